#pragma once

#include "control/PictureMenu.h"

#include <functional>
#include <memory>
#include <QObject>
#include <QPointer>

class Controller;
class FullScreenMode;
class QMenu;
class QPoint;
class OpenDialog;
class QWidget;
class VolumeIndicator;

// What the picture answers to beyond the window's keys: its menu (a right click, the Menu key,
// Shift+F10), the wheel and Up and Down for the volume, M to mute, Home to start the file again;
// and the volume shown over it as these change it. All of it is attached to the widget that
// shows the picture by one call; the widget only needs to take the focus when clicked, and in
// full screen it takes it.
class PictureControls : public QObject {
    Q_OBJECT
public:
    PictureControls(Controller& controller, FullScreenMode& fullScreen, QObject* parent = nullptr);
    ~PictureControls() override;

    // Takes the picture's events from now on, and shows the volume over it.
    void attach(QWidget* picture);
    QWidget* picture() const { return picture_; }
    VolumeIndicator* indicator() const { return indicator_; }

    // The menu for what is open now, each action running its command when triggered.
    std::unique_ptr<QMenu> makeMenu();
    // Shows the menu at the point on the screen until it closes; its command has run then.
    void showMenu(const QPoint& globalPosition);
    // Replaces the subtitle dialog, for tests: returns the chosen file, empty when cancelled.
    void setSubtitleChooser(std::function<QString()> chooser) {
        chooseSubtitles_ = std::move(chooser);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(const MenuItem& item);
    void loadSubtitles();
    void changeVolume(int steps);
    void toggleMute();
    bool handleKey(const class QKeyEvent& key);

    Controller& controller_;
    FullScreenMode& fullScreen_;
    QPointer<QWidget> picture_;
    VolumeIndicator* indicator_ = nullptr;
    std::unique_ptr<OpenDialog> subtitleDialog_;
    std::function<QString()> chooseSubtitles_;
    // What the wheel has turned short of a notch (a touchpad's small steps add up).
    int wheelRemainder_ = 0;
};
