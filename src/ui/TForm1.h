#pragma once

#include "common/Exception.h"
#include "playback/PlaybackCommands.h"
#include "playback/PlaybackContext.h"
#include "playback/PositionTracker.h"
#include "playlist/FileIndexHolder.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistCommands.h"
#include "state/FormStorage.h"
#include "ui/ErrorBox.h"
#include "ui/FormPlacement.h"

#include <functional>
#include <memory>
#include <QWidget>

class AbstractMediaPlayer;
class BevelPanel;
class ListBox;
class OpenDialog;
class PositionSlider;
class QCheckBox;
class QPushButton;
class QTimer;
class VideoPanel;
class VideoSurface;

// The main window. It owns every control under its designed name, binds their events to the
// handlers below and shows any failure that leaves a handler in the error box. The commands
// themselves live in the core classes the handlers call.
class TForm1 : public QWidget, private PlaybackView {
    Q_OBJECT
public:
    explicit TForm1(std::unique_ptr<AbstractMediaPlayer> player, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, owned through Qt's parent chain.
    BevelPanel* Panel1;
    ListBox* ListBox1;
    BevelPanel* Panel3;
    QPushButton* StopBtn;
    QCheckBox* AutoNext;
    QCheckBox* Loop;
    QPushButton* ClearBtn;
    QPushButton* BitBtn1;
    QPushButton* PlayBtn;
    VideoPanel* Panel2;
    VideoSurface* VideoArea;
    PositionSlider* PlayPos;
    QTimer* Timer1;

    AbstractMediaPlayer& MPlayer;
    FileIndexHolder FileIndex;
    Playlist Items;

    bool ListPlaying() const { return commands_->context.listPlaying; }

    // Event handlers.
    void BitBtn1Click();
    void ClearBtnClick();
    void ListBox1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void PlayBtnClick();
    void StopBtnClick();
    void ListBox1DblClick();
    void Timer1Timer();
    void PlayPosChange();
    void FormStorage1RestorePlacement();

    // Restores the saved state before the window first appears; the current item is opened
    // once the window is on screen.
    void setVisible(bool visible) override;
    // The restored current item is still to be opened.
    bool hasPendingOpen() const { return openPending_; }

    PositionTracker& positionTracker() { return commands_->tracker; }

    // The application title the error box carries.
    const QString& title() const { return title_; }
    // Replaces the error box, for tests.
    void setErrorPresenter(ErrorPresenter presenter) { presentError_ = std::move(presenter); }
    // Replaces the open-file dialog, for tests: returns the chosen files, empty when cancelled.
    void setFileChooser(std::function<QStringList()> chooser) { chooseFiles_ = std::move(chooser); }

    // Runs a handler; a failure leaving it goes to the error box and the program goes on.
    template <typename Handler> void guarded(Handler&& handler) {
        try {
            handler();
        } catch (const Exception& e) {
            showError(e.message());
        } catch (const std::exception& e) {
            showError(QString::fromLocal8Bit(e.what()));
        }
    }

protected:
    // Saves the state whenever the window is asked to close; closing is always allowed.
    void closeEvent(QCloseEvent* event) override;
    // Watches the window for its first exposure.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void publishStoredProperties();
    void bindEvents();
    void showError(const QString& message);
    void openWhenExposed();
    void openRestoredItem();

    // PlaybackView
    void bringPlayButtonToFront() override;
    void bringStopButtonToFront() override;
    void repaintVideoPanel() override;
    void repaintSlider() override;
    void setTimerEnabled(bool enabled) override;
    bool autoNextChecked() const override;
    bool loopChecked() const override;
    void clickPlayButton() override;

    std::unique_ptr<AbstractMediaPlayer> player_;
    std::unique_ptr<OpenDialog> openDialog_;
    // The commands over the controls; made once the controls exist.
    struct Commands {
        Commands(TForm1& form);
        PlaybackContext context;
        PlaybackCommands playback;
        PlaylistCommands editing;
        PositionTracker tracker;
    };
    std::unique_ptr<Commands> commands_;
    QString title_;
    ErrorPresenter presentError_;
    std::function<QStringList()> chooseFiles_;
    FormPlacement placement_;
    bool restoreRan_ = false;
    bool openPending_ = false;

public:
    // Restores in the first show, saves in the close and, if no save completed, at destroy.
    FormStorage FormStorage1;
};
