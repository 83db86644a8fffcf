#include "ui/TForm1.h"

#include "playback/AbstractMediaPlayer.h"
#include "state/SettingsStore.h"
#include "ui/DockLayout.h"
#include "ui/Glyphs.h"
#include "ui/ListBox.h"
#include "ui/OpenDialog.h"
#include "ui/Panels.h"
#include "ui/PositionSlider.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <utility>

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

TForm1::Commands::Commands(TForm1& form)
    : context{form.Items, form.FileIndex, form.PlayPos->range(), form.MPlayer, form},
      playback(context), editing(context, playback),
      tracker(context, playback, [&form] { form.PlayPosChange(); }) {}

TForm1::TForm1(std::unique_ptr<AbstractMediaPlayer> player, QWidget* parent)
    : QWidget(parent), MPlayer(*player), player_(std::move(player)),
      openDialog_(std::make_unique<OpenDialog>()),
      title_(applicationTitle(QCoreApplication::applicationFilePath())),
      presentError_(messageBoxPresenter(this)), placement_(*this),
      FormStorage1(SettingsStore::defaultPath(), QStringLiteral(".\\Tarnwick.ini"),
                   QStringLiteral("TForm1"), placement_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarnwick v.1.01 (© 2026 команда Tarnwick)"));
    // The designed face, else one with the same metrics, so every caption fits its control.
    QFont designed;
    designed.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("Arial")});
    designed.setPixelSize(11);
    setFont(designed);
    // The designed file name; every open sets its own first, so it is never opened as such.
    MPlayer.setFileName(QStringLiteral("C:\\Video\\001.mpg"));
    createControls();
    commands_ = std::make_unique<Commands>(*this);
    bindEvents();
    publishStoredProperties();
    // The designed bounds: the client area at 209, 100, where the frame's corner lies too when
    // no window manager adds a frame.
    move(209, 100);
    resize(811, 542);
    ListBox1->setFocus();
    Timer1->start();
}

TForm1::~TForm1() {
    // Stop ticking before the controls and the player go; an open still to come is moot.
    Timer1->stop();
    openPending_ = false;
    guarded([this] { FormStorage1.saveOnDestroy(); });
    MPlayer.Close();
}

void TForm1::publishStoredProperties() {
    using Value = StoredProperty::Value;
    FormStorage1.setPublishedProperties({
        {QStringLiteral("ListBox1"), QStringLiteral("Items"),
         [this] { return Value(Items.itemTexts()); },
         [this](const Value& v) {
             Items.setItems(std::get<TextSource>(v));
             // A filled list has its focus on the first item, as after adding.
             if (Items.Count() > 0)
                 Items.setItemIndex(0);
         }},
        {QStringLiteral("FileIndex"), QStringLiteral("Value"),
         [this] { return Value(FileIndex.Value()); },
         [this](const Value& v) { FileIndex.setValue(std::get<int>(v)); }},
        {QStringLiteral("MPlayer"), QStringLiteral("FileName"),
         [this] { return Value(MPlayer.FileName()); },
         [this](const Value& v) { MPlayer.setFileName(std::get<QString>(v)); }},
        {QStringLiteral("AutoNext"), QStringLiteral("Checked"),
         [this] { return Value(AutoNext->isChecked()); },
         [this](const Value& v) { AutoNext->setChecked(std::get<bool>(v)); }},
        {QStringLiteral("Loop"), QStringLiteral("Checked"),
         [this] { return Value(Loop->isChecked()); },
         [this](const Value& v) { Loop->setChecked(std::get<bool>(v)); }},
    });
    FormStorage1.setStoredProps(
        {QStringLiteral("ListBox1.Items"), QStringLiteral("FileIndex.Value"),
         QStringLiteral("MPlayer.FileName"), QStringLiteral("AutoNext.Checked"),
         QStringLiteral("Loop.Checked")});
    FormStorage1.onRestorePlacement = [this] { FormStorage1RestorePlacement(); };
    FormStorage1.onProblem = [this](const QString& message) { showError(message); };
}

void TForm1::setVisible(bool visible) {
    const bool first = visible && !restoreRan_;
    if (first) {
        restoreRan_ = true;
        guarded([this] { FormStorage1.restore(); });
    }
    QWidget::setVisible(visible);
    if (visible)
        placement_.windowShown();
    if (first && openPending_)
        openWhenExposed();
}

// Opening a clip blocks for a while (the engine starts its video output), so the window is
// drawn first and the restored item opened right after.
void TForm1::openWhenExposed() {
    QWindow* window = windowHandle();
    if (window && !window->isExposed()) {
        window->installEventFilter(this);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { openRestoredItem(); }, Qt::QueuedConnection);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // Posted, so the window paints this exposure before the open blocks.
        QMetaObject::invokeMethod(
            this, [this] { openRestoredItem(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Runs the restore's open once, if it has not run yet. Every command that touches the list or
// the player calls this first, so it finds the player as a finished restore leaves it and the
// open never lands on top of it later. The tick does not: its end-of-file step acts only in
// list playback, which only the play command starts.
void TForm1::openRestoredItem() {
    if (!std::exchange(openPending_, false))
        return;
    guarded([this] { commands_->playback.openRestoredItem(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close drops an open still to come; the restore has named the file, so the save is the
    // same either way.
    openPending_ = false;
    guarded([this] { FormStorage1.save(); });
    // Once the close is accepted Qt destroys the native windows, the video area's among them:
    // the engine must let go of it first. The file stays open until the form goes.
    MPlayer.setDisplay(0);
    event->accept();
}

void TForm1::FormStorage1RestorePlacement() {
    openPending_ = commands_->playback.restoreCurrentItem();
}

void TForm1::createControls() {
    // Children in their designed creation order: among siblings a later one lies above.
    Panel1 = new BevelPanel(true, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ListBox1 = new ListBox(Panel1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setModel(Items.model());
    // The list's own selection model replaces the one the view made for itself.
    std::unique_ptr<QItemSelectionModel> viewsOwn(ListBox1->selectionModel());
    ListBox1->setSelectionModel(Items.selectionModel());
    Panel3 = new BevelPanel(false, Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    StopBtn = makeButton(Panel3, "StopBtn", QStringLiteral("Остановить проигрывание файлов"),
                         Glyph::Stop, {7, 48, 265, 25});
    AutoNext =
        makeCheckBox(Panel3, "AutoNext",
                     QStringLiteral("Автоматически переходить на следующий файл"), {8, 8, 265, 17});
    Loop =
        makeCheckBox(Panel3, "Loop", QStringLiteral("Крутить все файлы в цикле"), {8, 24, 201, 17});
    ClearBtn = makeButton(Panel3, "ClearBtn", QStringLiteral("Очистить список"), Glyph::Clear,
                          {8, 80, 113, 25});
    BitBtn1 = makeButton(Panel3, "BitBtn1", QStringLiteral("Добавить в список..."), Glyph::Add,
                         {128, 80, 145, 25});
    PlayBtn = makeButton(Panel3, "PlayBtn", QStringLiteral("Проиграть файлы"), Glyph::Play,
                         {8, 48, 265, 25});

    Panel2 = new VideoPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    VideoArea = new VideoSurface(Panel2);
    VideoArea->setObjectName(QStringLiteral("VideoArea"));
    PlayPos = new PositionSlider(Panel2);
    PlayPos->setObjectName(QStringLiteral("PlayPos"));
    PlayPos->range().setIncrement(1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);

    auto* formLayout = new DockLayout(this);
    formLayout->addWidget(Panel1, DockLayout::Edge::Right, 280);
    formLayout->addWidget(Panel2, DockLayout::Edge::Client);

    auto* listLayout = new DockLayout(Panel1);
    listLayout->setContentsMargins(2, 2, 2, 2);
    listLayout->addWidget(ListBox1, DockLayout::Edge::Client);
    listLayout->addWidget(Panel3, DockLayout::Edge::Top, 111);

    auto* videoLayout = new DockLayout(Panel2);
    const int b = VideoPanel::kBorder;
    videoLayout->setContentsMargins(b, b, b, b);
    videoLayout->addWidget(VideoArea, DockLayout::Edge::Client);
    videoLayout->addWidget(PlayPos, DockLayout::Edge::Bottom, 34);

    // Only a real X window can take the engine's video; elsewhere (offscreen) video goes nowhere.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        VideoArea->setAttribute(Qt::WA_NativeWindow);
        MPlayer.setDisplay(quintptr(VideoArea->winId()));
    }

    setTabOrder(ListBox1, AutoNext);
    setTabOrder(AutoNext, Loop);
    setTabOrder(Loop, ClearBtn);
    setTabOrder(ClearBtn, BitBtn1);
    setTabOrder(BitBtn1, PlayBtn);
    setTabOrder(PlayBtn, StopBtn);
    setTabOrder(StopBtn, PlayPos);
}

void TForm1::bindEvents() {
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(ClearBtn, &QPushButton::clicked, this,
            [this] { guarded([this] { ClearBtnClick(); }); });
    connect(PlayBtn, &QPushButton::clicked, this, [this] { guarded([this] { PlayBtnClick(); }); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { guarded([this] { StopBtnClick(); }); });
    connect(ListBox1, &ListBox::keyDown, this, [this](int* key, Qt::KeyboardModifiers shift) {
        guarded([&] { ListBox1KeyDown(*key, shift); });
    });
    connect(ListBox1, &ListBox::doubleClicked, this,
            [this] { guarded([this] { ListBox1DblClick(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    PlayPos->range().setOnChange([this] { PlayPosChange(); });
}

void TForm1::showError(const QString& message) {
    // A captured mouse would keep the box from getting its click.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (presentError_)
        presentError_(title_, message);
}

void TForm1::BitBtn1Click() {
    openRestoredItem();
    const QStringList chosen = chooseFiles_ ? chooseFiles_() : openDialog_->execute(this);
    if (!chosen.isEmpty())
        commands_->editing.add(chosen);
}

void TForm1::ClearBtnClick() {
    openRestoredItem();
    commands_->editing.clear();
}

void TForm1::ListBox1KeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Delete) {
        openRestoredItem();
        commands_->editing.deleteSelected();
    }
}

void TForm1::PlayBtnClick() {
    openRestoredItem();
    commands_->playback.play();
}
void TForm1::StopBtnClick() {
    openRestoredItem();
    commands_->playback.stop();
}
void TForm1::ListBox1DblClick() {
    openRestoredItem();
    commands_->playback.doubleClick();
}
void TForm1::Timer1Timer() {
    commands_->tracker.tick();
}
void TForm1::PlayPosChange() {
    openRestoredItem();
    commands_->tracker.seek();
}

void TForm1::bringPlayButtonToFront() {
    PlayBtn->raise();
}
void TForm1::bringStopButtonToFront() {
    StopBtn->raise();
}
void TForm1::repaintVideoPanel() {
    Panel2->repaint();
}
void TForm1::repaintSlider() {
    PlayPos->repaint();
}

void TForm1::setTimerEnabled(bool enabled) {
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

bool TForm1::autoNextChecked() const {
    return AutoNext->isChecked();
}
bool TForm1::loopChecked() const {
    return Loop->isChecked();
}
void TForm1::clickPlayButton() {
    PlayBtnClick();
}
