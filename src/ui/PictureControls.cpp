/*
 * Turns the events of one watched widget into calls on the controller and the full-screen mode.
 * The event filter is the way in for the wheel, the keys and menu requests; a menu is built afresh
 * for each showing, and its actions come back through run(), which carries out the command. Volume
 * and mute changes read the state back from the volume control and show it on the indicator.
 * attach() must come first, since the handlers need the picture and the indicator it sets.
 */
#include "ui/PictureControls.h"

#include "control/Controller.h"
#include "ui/FullScreenMode.h"
#include "ui/OpenDialog.h"
#include "ui/VolumeIndicator.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>
#include <QWidget>

namespace {
// One notch of a mouse wheel, in eighths of a degree.
constexpr int kNotch = 120;
// Qt's key for Ь, which the M key gives in the Russian layout.
constexpr int kCyrillicSoftSign = 0x042C;
} // namespace

PictureControls::PictureControls(Controller& controller, FullScreenMode& fullScreen,
                                 QObject* parent)
    : QObject(parent), controller_(controller), fullScreen_(fullScreen),
      subtitleDialog_(std::make_unique<OpenDialog>(OpenDialog::forSubtitles())) {
    // In full screen the list is gone: the picture's keys are the ones a viewer reaches for.
    connect(&fullScreen_, &FullScreenMode::activeChanged, this, [this](bool active) {
        if (active && picture_)
            picture_->setFocus(Qt::OtherFocusReason);
    });
}

// Defined here, where OpenDialog is a complete type, as the unique_ptr needs to delete it.
PictureControls::~PictureControls() = default;

void PictureControls::attach(QWidget* picture) {
    if (picture_)
        picture_->removeEventFilter(this);
    picture_ = picture;
    picture->installEventFilter(this);
    // Key presses go to the widget with the focus, so the picture must be able to take it; a
    // policy it already has is kept.
    if (picture->focusPolicy() == Qt::NoFocus)
        picture->setFocusPolicy(Qt::ClickFocus);
    delete indicator_;
    indicator_ = new VolumeIndicator(picture);
}

bool PictureControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched != picture_)
        return false;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        // A request from the keyboard has no pointer position to go by, so the menu opens at the
        // picture's centre.
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        showMenu(menu->reason() == QContextMenuEvent::Mouse
                     ? menu->globalPos()
                     : picture_->mapToGlobal(picture_->rect().center()));
        return true;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Example: a touchpad sends 50, 50 and 50. The sum reaches 150 at the third, which gives
        // 150 / 120 = 1 notch and leaves 30 for the next event. Turned the other way, -150 gives
        // -1 and leaves -30, since the division rounds towards zero.
        wheelRemainder_ += wheel->angleDelta().y();
        const int notches = wheelRemainder_ / kNotch;
        wheelRemainder_ -= notches * kNotch;
        if (notches != 0)
            changeVolume(notches);
        return true;
    }
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

bool PictureControls::handleKey(const QKeyEvent& key) {
    // Arrows and Home on the numeric keypad carry this flag; without it they compare as the plain
    // keys.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    // Qt makes a menu request of the Menu key itself on some platforms only.
    if ((key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
        (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
        showMenu(picture_->mapToGlobal(picture_->rect().center()));
        return true;
    }
    // The menu keys are tested above because Shift+F10 would not get past this line. False hands
    // the key on to the picture itself.
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Up:
        changeVolume(1);
        return true;
    case Qt::Key_Down:
        changeVolume(-1);
        return true;
    case Qt::Key_M:
    // The same key with the Russian layout on: Ь.
    case kCyrillicSoftSign:
        // A held key is swallowed but toggles once, or the sound would go on and off.
        if (!key.isAutoRepeat())
            toggleMute();
        return true;
    case Qt::Key_Home:
        controller_.run([this] { controller_.startOver(); });
        return true;
    default:
        return false;
    }
}

void PictureControls::changeVolume(int steps) {
    VolumeControl& volume = controller_.volume();
    volume.step(steps);
    indicator_->showVolume(volume.level(), volume.isMuted());
}

void PictureControls::toggleMute() {
    VolumeControl& volume = controller_.volume();
    volume.toggleMute();
    indicator_->showVolume(volume.level(), volume.isMuted());
}

namespace {

void addItems(QMenu& menu, const QList<MenuItem>& items,
              const std::function<void(const MenuItem&)>& run) {
    // The items checked within one list of tracks exclude each other.
    QActionGroup* tracks = nullptr;
    for (const MenuItem& item : items) {
        if (!item.submenu.isEmpty()) {
            // A submenu calls this again with its own menu, so each list has its own group:
            // choosing a subtitle track in one submenu leaves the audio track checked in another.
            addItems(*menu.addMenu(item.text), item.submenu, run);
            continue;
        }
        if (item.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        // The key is shown beside the text only: the keys themselves are the picture's and the
        // window's.
        QAction* action = menu.addAction(
            item.shortcut.isEmpty() ? item.text : item.text + QLatin1Char('\t') + item.shortcut);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        const bool isTrack = item.command == MenuItem::Command::AudioTrack ||
                             item.command == MenuItem::Command::SubtitleTrack;
        if (isTrack) {
            if (!tracks)
                tracks = new QActionGroup(&menu);
            tracks->addAction(action);
        }
        // The item and the function are copied into the connection, since the action fires after
        // this call has returned.
        QObject::connect(action, &QAction::triggered, &menu, [item, run] { run(item); });
    }
}

} // namespace

std::unique_ptr<QMenu> PictureControls::makeMenu() {
    auto menu = std::make_unique<QMenu>(picture_);
    menu->setObjectName(QStringLiteral("pictureMenu"));
    addItems(*menu, controller_.pictureMenu(fullScreen_.isActive()),
             [this](const MenuItem& item) { run(item); });
    return menu;
}

void PictureControls::showMenu(const QPoint& globalPosition) {
    // What the menu offers depends on the file: the restored one is opened first.
    controller_.openPendingItem();
    const std::unique_ptr<QMenu> menu = makeMenu();
    menu->exec(globalPosition);
}

void PictureControls::run(const MenuItem& item) {
    // The lambdas below hold references to item and c, so they must run before this function
    // returns.
    Controller& c = controller_;
    switch (item.command) {
    case MenuItem::Command::AudioTrack:
        c.run([&] { c.selectAudioTrack(item.track); });
        break;
    case MenuItem::Command::SubtitleTrack:
        c.run([&] { c.selectSubtitleTrack(item.track); });
        break;
    case MenuItem::Command::LoadSubtitles:
        loadSubtitles();
        break;
    case MenuItem::Command::StartOver:
        c.run([&] { c.startOver(); });
        break;
    case MenuItem::Command::Resume:
        c.options().setResume(!c.options().resume());
        break;
    case MenuItem::Command::FullScreen:
        fullScreen_.toggle();
        break;
    case MenuItem::Command::None:
        break;
    }
}

void PictureControls::loadSubtitles() {
    QString chosen;
    if (chooseSubtitles_) {
        chosen = chooseSubtitles_();
    } else {
        // Subtitles are mostly kept beside their film: the dialog opens there first.
        const QString film = controller_.player().fileName();
        // value(0) gives an empty string for a cancelled dialog's empty list, and an empty name
        // adds nothing below.
        chosen =
            subtitleDialog_
                ->execute(picture_ ? picture_->window() : nullptr, QFileInfo(film).absolutePath())
                .value(0);
    }
    if (!chosen.isEmpty())
        controller_.run([&] { controller_.addSubtitleFiles({chosen}); });
}
