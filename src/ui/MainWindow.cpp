#include "ui/MainWindow.h"

#include "control/Controller.h"
#include "control/SliderRange.h"
#include "media/MediaPlayer.h"
#include "playlist/PlaylistFile.h"
#include "state/AtomicFile.h"
#include "state/SettingsStore.h"
#include "ui/DesignedFont.h"
#include "ui/DockLayout.h"
#include "ui/FullScreenMode.h"
#include "ui/Glyphs.h"
#include "ui/KeyboardFocus.h"
#include "ui/ListMenu.h"
#include "ui/OpenDialog.h"
#include "ui/Panels.h"
#include "ui/PictureControls.h"
#include "ui/PlaylistDialogs.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "ui/UrlDropFilter.h"
#include "ui/VideoView.h"
#include "ui/WindowAccessible.h"
#include "ui/WindowKeys.h"

#include <chrono>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, Glyph glyph,
                        const QRect& geometry) {
    auto* button = new QPushButton(glyphIcon(glyph), caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setIconSize({16, 16});
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

} // namespace

MainWindow::MainWindow(std::unique_ptr<MediaPlayer> player, QWidget* parent)
    : QWidget(parent), player_(std::move(player)), openDialog_(std::make_unique<OpenDialog>()),
      title_(applicationTitle(QCoreApplication::applicationFilePath())),
      presentError_(messageBoxPresenter(this)),
      playlistDialogs_(std::make_unique<PlaylistDialogs>()), placement_(*this),
      stateStorage_(SettingsStore::defaultPath()),
      memoryReading_(PlaybackMemoryFile::loadAhead(PlaybackMemoryFile::defaultPath())) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tarnwick v.1.01 (© 2026 команда Tarnwick)"));
    setFont(designedFont());
    // The designed file name; every open sets its own first, so it is never opened as such.
    player_->setFileName(QStringLiteral("C:\\Video\\001.mpg"));
    WindowAccessible::attach(this);
    createControls();
    keyboardFocus_ = std::make_unique<KeyboardFocus>(
        *this, QList<QAbstractButton*>{autoAdvanceBox, loopBox, clearButton, addButton, playButton,
                                       pauseButton});
    keyboardFocus_->setPicture(videoView);
    controller_ = std::make_unique<Controller>(playlist_, *player_, positionSlider->range(),
                                               static_cast<ControlView&>(*this));
    fullScreen_ = std::make_unique<FullScreenMode>(
        *this, placement_, FullScreenMode::Parts{listPanel, videoPanel, videoView, positionSlider});
    keys_ = std::make_unique<WindowKeys>(*this, *controller_, *fullScreen_, *playlistView);
    pictureControls_ = std::make_unique<PictureControls>(*controller_, *fullScreen_);
    pictureControls_->attach(videoView);
    bindEvents();
    stateStorage_.onProblem = [this](const QString& message) { showError(message); };
    bindCheckpoints();
    bindMemory();
    // The designed bounds: the client area at 209, 100, where the frame's corner lies too when
    // no window manager adds a frame.
    move(209, 100);
    resize(811, 542);
    playlistView->setFocus();
}

MainWindow::~MainWindow() {
    // Stop ticking before the controls and the player go; an open still to come is moot.
    controller_->positionTimer().stop();
    controller_->dropPendingOpen();
    checkpoints_.stop();
    controller_->guarded([this] { stateStorage_.saveOnDestroy(savedState()); });
    memorySaver_.finish();
    player_->close();
}

void MainWindow::createControls() {
    // Children in their designed creation order: among siblings a later one lies above.
    listPanel = new BevelPanel(true, this);
    listPanel->setObjectName(QStringLiteral("listPanel"));
    playlistView = new PlaylistView(listPanel);
    playlistView->setObjectName(QStringLiteral("playlistView"));
    playlistView->setAccessibleName(QStringLiteral("Список файлов"));
    playlistView->setModel(playlist_.model());
    // The list's own selection model replaces the one the view made for itself.
    std::unique_ptr<QItemSelectionModel> viewsOwn(playlistView->selectionModel());
    playlistView->setSelectionModel(playlist_.selectionModel());
    buttonPanel = new BevelPanel(false, listPanel);
    buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    pauseButton =
        makeButton(buttonPanel, "pauseButton", QStringLiteral("Остановить проигрывание файлов"),
                   Glyph::Stop, {7, 48, 265, 25});
    autoAdvanceBox =
        makeCheckBox(buttonPanel, "autoAdvanceBox",
                     QStringLiteral("Автоматически переходить на следующий файл"), {8, 8, 265, 17});
    loopBox = makeCheckBox(buttonPanel, "loopBox", QStringLiteral("Крутить все файлы в цикле"),
                           {8, 24, 201, 17});
    clearButton = makeButton(buttonPanel, "clearButton", QStringLiteral("Очистить список"),
                             Glyph::Clear, {8, 80, 113, 25});
    addButton = makeButton(buttonPanel, "addButton", QStringLiteral("Добавить в список..."),
                           Glyph::Add, {128, 80, 145, 25});
    playButton = makeButton(buttonPanel, "playButton", QStringLiteral("Проиграть файлы"),
                            Glyph::Play, {8, 48, 265, 25});
    // Only one of the two is there at a time; playing shows the pause button.
    pauseButton->hide();

    videoPanel = new VideoPanel(this);
    videoPanel->setObjectName(QStringLiteral("videoPanel"));
    videoView = new VideoView(videoPanel);
    videoView->setObjectName(QStringLiteral("videoView"));
    positionSlider = new PositionSlider(videoPanel);
    positionSlider->setObjectName(QStringLiteral("positionSlider"));
    positionSlider->range().setSingleStep(1);

    auto* windowLayout = new DockLayout(this);
    windowLayout->addWidget(listPanel, DockLayout::Edge::Right, 280);
    windowLayout->addWidget(videoPanel, DockLayout::Edge::Client);

    auto* listLayout = new DockLayout(listPanel);
    listLayout->setContentsMargins(2, 2, 2, 2);
    listLayout->addWidget(playlistView, DockLayout::Edge::Client);
    listLayout->addWidget(buttonPanel, DockLayout::Edge::Top, 111);

    auto* videoLayout = new DockLayout(videoPanel);
    const int b = VideoPanel::kBorder;
    videoLayout->setContentsMargins(b, b, b, b);
    videoLayout->addWidget(videoView, DockLayout::Edge::Client);
    videoLayout->addWidget(positionSlider, DockLayout::Edge::Bottom, 34);

    // The player draws its picture there; the view goes after the player, with the window.
    player_->setVideoTarget(videoView);

    setTabOrder(playlistView, autoAdvanceBox);
    setTabOrder(autoAdvanceBox, loopBox);
    setTabOrder(loopBox, clearButton);
    setTabOrder(clearButton, addButton);
    setTabOrder(addButton, playButton);
    setTabOrder(playButton, pauseButton);
    setTabOrder(pauseButton, positionSlider);
}

void MainWindow::bindEvents() {
    Controller& c = *controller_;
    connect(addButton, &QPushButton::clicked, this, &MainWindow::addFiles);
    connect(clearButton, &QPushButton::clicked, this, [&c] { c.run([&c] { c.clearList(); }); });
    connect(playButton, &QPushButton::clicked, this, [&c] { c.run([&c] { c.play(); }); });
    connect(pauseButton, &QPushButton::clicked, this, [&c] { c.run([&c] { c.pause(); }); });
    connect(playlistView, &PlaylistView::deletePressed, this,
            [&c] { c.run([&c] { c.deleteSelected(); }); });
    connect(playlistView, &PlaylistView::itemDoubleClicked, this,
            [&c] { c.run([&c] { c.activateItem(); }); });
    connect(playlistView, &PlaylistView::enterPressed, this,
            [&c] { c.run([&c] { c.activateItem(); }); });
    ListMenu::Commands listCommands;
    listCommands.saveList = [this] { saveList(); };
    listCommands.addPlaylist = [this] { addPlaylists(); };
    listCommands.deleteSelected = [&c] { c.run([&c] { c.deleteSelected(); }); };
    listCommands.clearList = [&c] { c.run([&c] { c.clearList(); }); };
    listMenu = new ListMenu(*playlistView, playlist_, std::move(listCommands));
    connect(videoView, &VideoView::doubleClicked, fullScreen_.get(), &FullScreenMode::toggle);
    // Drops: files on the list go where they are dropped, files on the video are played, and
    // the list's own items move.
    connect(playlistView, &PlaylistView::urlsDropped, this,
            [this, &c](const QList<QUrl>& urls, int row) {
                // The list may have changed since the drop.
                row = std::min(row, playlist_.count());
                c.run([&] { c.insertFiles(row, IncomingFiles::fromUrls(urls)); });
            });
    connect(playlistView, &PlaylistView::selectionDropped, this, [this, &c](int row) {
        row = std::min(row, playlist_.count());
        c.run([&c, row] { c.moveSelected(row); });
    });
    connect(new UrlDropFilter(videoPanel), &UrlDropFilter::urlsDropped, this,
            [&c](const QList<QUrl>& urls) {
                c.run([&] { c.openFiles(IncomingFiles::fromUrls(urls), true); });
            });

    PlaybackOptions& options = c.options();
    connect(autoAdvanceBox, &QCheckBox::toggled, &options, &PlaybackOptions::setAutoAdvance);
    connect(loopBox, &QCheckBox::toggled, &options, &PlaybackOptions::setLoop);
    connect(&options, &PlaybackOptions::autoAdvanceChanged, autoAdvanceBox, &QCheckBox::setChecked);
    connect(&options, &PlaybackOptions::loopChanged, loopBox, &QCheckBox::setChecked);
}

// Every change a save would see is a checkpoint's cue: the commands and ticks, the list and the
// options whoever changes them, and the window's moves, resizes and state changes.
void MainWindow::bindCheckpoints() {
    Checkpoints* c = &checkpoints_;
    c->onError = [this](const QString& message) { showError(message); };
    connect(controller_.get(), &Controller::changed, c, &Checkpoints::scheduleCheckpoint);
    connect(&playlist_, &Playlist::itemsChanged, c, &Checkpoints::scheduleCheckpoint);
    PlaybackOptions& options = controller_->options();
    connect(&options, &PlaybackOptions::autoAdvanceChanged, c, &Checkpoints::scheduleCheckpoint);
    connect(&options, &PlaybackOptions::loopChanged, c, &Checkpoints::scheduleCheckpoint);
    connect(&options, &PlaybackOptions::resumeChanged, c, &Checkpoints::scheduleCheckpoint);
    c->watch(this);
}

// The playback state file follows the memory: at once when playback pauses, stops or moves to
// another file; every few seconds while it plays; soon after a choice or a new volume.
void MainWindow::bindMemory() {
    memorySaver_.onError = [this](const QString& message) { showError(message); };
    connect(controller_.get(), &Controller::changed, this, [this] {
        const PlayerState state = player_->state();
        memorySaver_.setPlaying(state == PlayerState::Playing);
        if (state != memoryState_ || player_->fileName() != memoryFile_) {
            memoryState_ = state;
            memoryFile_ = player_->fileName();
            memorySaver_.saveNow();
        } else {
            memorySaver_.saveSoon();
        }
    });
    connect(&controller_->volume(), &VolumeControl::changed, &memorySaver_,
            &PlaybackMemorySaver::saveSoon);
}

void MainWindow::addFiles() {
    controller_->run([this] {
        const QStringList chosen = chooseFiles_ ? chooseFiles_() : openDialog_->execute(this);
        if (!chosen.isEmpty())
            controller_->openFiles(IncomingFiles::fromChosenFiles(chosen), false);
    });
}

void MainWindow::saveList() {
    controller_->run([this] {
        const QString path =
            chooseSaveFile_ ? chooseSaveFile_() : playlistDialogs_->chooseSaveFile(this);
        // Relative items are the current folder's, as the player takes them.
        if (!path.isEmpty())
            AtomicFile::save(path, PlaylistFile::writeM3u(playlist_.items(), QDir::currentPath()));
    });
}

void MainWindow::addPlaylists() {
    controller_->run([this] {
        const QStringList chosen =
            choosePlaylists_ ? choosePlaylists_() : playlistDialogs_->choosePlaylists(this);
        if (!chosen.isEmpty())
            controller_->openFiles(IncomingFiles::fromChosenFiles(chosen), false);
    });
}

SavedState MainWindow::savedState() const {
    SavedState state;
    state.placement = placement_.placement();
    state.screen = placement_.screen();
    state.playlist = playlist_.items();
    state.currentIndex = controller_->currentIndex();
    state.fileName = player_->fileName();
    state.autoAdvance = controller_->options().autoAdvance();
    state.loop = controller_->options().loop();
    state.resume = controller_->options().resume();
    return state;
}

void MainWindow::restoreState() {
    const auto applyPlacement = [this](const WindowPlacement& p) { placement_.setPlacement(p); };
    // A long list takes longer to read than the window to build. Meanwhile the list gets ready
    // to measure its items, which otherwise came after the read, before the window could show
    // (4 ms of 46 with 100,000 items, traced). Without a wait it would only move the work from
    // after the window shows to before.
    if (storedReading_.valid() &&
        storedReading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        playlistView->prepareItemMeasure();
    const RestoredState restored =
        storedReading_.valid()
            ? stateStorage_.restore(storedReading_.get(), savedState(), applyPlacement)
            : stateStorage_.restore(savedState(), applyPlacement);
    // Nothing stored: the designed place, where a run on X11 would first put the window.
    placement_.keepPosition(restored.storedPosition.value_or(pos()));
    placement_.setShowState(restored.showState);
    const SavedState& s = restored.state;
    // Shared with the list when nothing was read: no work then.
    if (s.playlist != playlist_.items()) {
        try {
            playlist_.setItems(s.playlist);
            // A filled list has its focus on the first item, as after adding.
            if (playlist_.count() > 0)
                playlist_.setFocusRow(0);
        } catch (const std::exception&) {
            // A list that does not fit whole keeps what fitted; the other values still come back.
        }
    }
    controller_->setCurrentIndex(s.currentIndex);
    player_->setFileName(s.fileName);
    controller_->options().setAutoAdvance(s.autoAdvance);
    controller_->options().setLoop(s.loop);
    controller_->options().setResume(s.resume);
    controller_->restoreCurrentItem();
}

PlaybackMemory MainWindow::memorySnapshot() {
    controller_->notePosition();
    return controller_->memory();
}

void MainWindow::restoreMemory() {
    if (!memoryReading_.valid())
        return;
    PlaybackMemoryFile::Loaded loaded = memoryReading_.get();
    controller_->setMemory(loaded.memory);
    if (!loaded.problem.isEmpty())
        showError(loaded.problem);
}

void MainWindow::setVisible(bool visible) {
    const bool first = visible && !restoreRan_;
    if (first) {
        restoreRan_ = true;
        // Before the settings: the restored item opens with what is remembered of it.
        restoreMemory();
        controller_->guarded([this] { restoreState(); });
    }
    QWidget::setVisible(visible);
    if (visible)
        placement_.windowShown();
    if (first) {
        checkpoints_.start();
        memorySaver_.start();
    }
    if (first && controller_->hasPendingOpen())
        openWhenExposed();
}

// Opening a clip blocks for a while (the engine starts its video output), so the window is
// drawn first and the restored item opened right after.
void MainWindow::openWhenExposed() {
    QWindow* window = windowHandle();
    if (window && !window->isExposed()) {
        window->installEventFilter(this);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { controller_->openPendingItem(); }, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // Posted, so the window paints this exposure before the open blocks.
        QMetaObject::invokeMethod(
            this, [this] { controller_->openPendingItem(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    controller_->dropPendingOpen();
    // A checkpoint still being written must not land after the save.
    checkpoints_.stop();
    controller_->guarded([this] { stateStorage_.save(savedState()); });
    memorySaver_.finish();
    event->accept();
}

void MainWindow::showPauseButton(bool inFront) {
    // The other one is hidden, not covered: Tab and assistive technology see one button.
    QPushButton* shown = inFront ? pauseButton : playButton;
    QPushButton* gone = inFront ? playButton : pauseButton;
    shown->show();
    // The keyboard stays where it pressed.
    if (gone->hasFocus())
        shown->setFocus(Qt::OtherFocusReason);
    gone->hide();
}

void MainWindow::repaintVideo() {
    videoPanel->repaint();
}

void MainWindow::repaintSlider() {
    positionSlider->repaint();
}

void MainWindow::showError(const QString& message) {
    // A captured mouse would keep the box from getting its click.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (presentError_)
        presentError_(title_, message);
}
