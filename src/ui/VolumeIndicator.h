#pragma once

#include <QLabel>
#include <QTimer>

// The volume over the picture for a moment after it changed ("Громкость: 70%", "Звук
// выключен"): an ordinary child of the widget that shows the picture, in its top left corner,
// hidden again after kShowMs.
class VolumeIndicator : public QLabel {
    Q_OBJECT
public:
    static constexpr int kShowMs = 1500;

    // Owned by the picture.
    explicit VolumeIndicator(QWidget* picture);

    // The text for a level from 0 to 1.
    static QString textFor(double level, bool muted);
    // Shows the level, and hides it kShowMs after the last change.
    void showVolume(double level, bool muted);
    QTimer& hideTimer() { return hideTimer_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer hideTimer_;
};
