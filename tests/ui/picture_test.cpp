// The picture's own controls over the fake player: its menu (a right click, the Menu key,
// Shift+F10, in full screen too), the wheel and the keys for the volume, shown over it for a
// moment, Home to start again, and the subtitle dialog.
#include "control/Controller.h"
#include "ui/FullScreenMode.h"
#include "ui/Panels.h"
#include "ui/PictureControls.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "ui/VideoView.h"
#include "ui/VolumeIndicator.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

namespace {

using Kind = MediaTrack::Kind;

class Picture : public ShownWindow {
protected:
    Picture() {
        player->setTracks("/m/a.mpg", {{Kind::Audio, 1, "eng", {}, {}, true},
                                       {Kind::Audio, 2, "rus", {}, {}, false},
                                       {Kind::Subtitles, 1, "eng", "Forced", {}, false}});
    }

    QWidget* picture() const { return window->videoView; }
    VolumeIndicator* indicator() { return window->pictureControls().indicator(); }
    void playFirst() {
        list().setFocusRow(0);
        QTest::mouseClick(window->playButton, Qt::LeftButton);
        ASSERT_EQ(player->state(), PlayerState::Playing);
    }
    void wheel(int delta) {
        const QPointF at = picture()->rect().center();
        QWheelEvent event(at, picture()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture(), &event);
    }

    // Runs `open`, which is to show the picture's menu, and hands the menu to `use` while it
    // shows; closes it afterwards. Returns the menu's items as "text" ("text *" when checked),
    // a submenu's as "text > ...". Empty when no menu showed.
    QStringList withMenu(const std::function<void()>& open,
                         const std::function<void(QMenu&)>& use = {}) {
        QStringList items;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            items = describe(*menu);
            if (use)
                use(*menu);
            menu->close();
        });
        timer.start(0);
        open();
        timer.stop();
        return items;
    }
    static QStringList describe(const QMenu& menu) {
        QStringList out;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                out << "---";
            else if (action->menu())
                out << action->text() + " > " + describe(*action->menu()).join(", ");
            else
                out << action->text() + (action->isChecked() ? " *" : "");
        }
        return out;
    }
    static QAction* find(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text)
                return action;
            if (action->menu())
                if (QAction* inner = find(*action->menu(), text))
                    return inner;
        }
        return nullptr;
    }
};

TEST_F(Picture, ARightClickTheMenuKeyAndShiftF10ShowTheMenuForWhatIsOpen) {
    const QStringList nothingOpen = {"Продолжать с места остановки *", "Во весь экран\tF11"};
    // Through the window, as the platform delivers a click: Qt makes the menu request of it.
    const QPoint middle = picture()->mapTo(window.get(), picture()->rect().center());
    EXPECT_EQ(
        withMenu([&] { QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, middle); }),
        nothingOpen);
    // Right-clicked, the picture has the window's focus for its keys.
    EXPECT_EQ(window->focusWidget(), picture());
    playFirst();
    const QStringList playing = {
        "Звуковая дорожка > 1. Английский *, 2. Русский",
        "Субтитры > Без субтитров *, 1. Английский (Forced), ---, Загрузить субтитры...",
        "---",
        "Начать сначала\tHome",
        "Продолжать с места остановки *",
        "Во весь экран\tF11"};
    picture()->setFocus();
    EXPECT_EQ(withMenu([&] { QTest::keyClick(picture(), Qt::Key_F10, Qt::ShiftModifier); }),
              playing);
    EXPECT_EQ(withMenu([&] { QTest::keyClick(picture(), Qt::Key_Menu); }), playing);
    // The request Qt makes of the Menu key where it does.
    EXPECT_EQ(withMenu([&] {
                  QContextMenuEvent request(QContextMenuEvent::Keyboard, {10, 10},
                                            picture()->mapToGlobal(QPoint(10, 10)));
                  QApplication::sendEvent(picture(), &request);
              }),
              playing);
    // Elsewhere the keys are not the picture's.
    window->playlistView->setFocus();
    EXPECT_TRUE(withMenu([&] {
                    QTest::keyClick(window->playlistView, Qt::Key_F10, Qt::ShiftModifier);
                }).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Picture, TheMenusItemsDoWhatTheySay) {
    playFirst();
    const auto choose = [&](const QString& text) {
        withMenu([&] { window->pictureControls().showMenu(picture()->mapToGlobal(QPoint(5, 5))); },
                 [&](QMenu& menu) {
                     QAction* action = find(menu, text);
                     ASSERT_TRUE(action) << text.toStdString();
                     action->trigger();
                 });
    };
    choose("2. Русский");
    EXPECT_EQ(player->tracks()[1].selected, true);
    choose("1. Английский (Forced)");
    EXPECT_EQ(player->tracks()[2].selected, true);
    choose("Без субтитров");
    EXPECT_EQ(player->tracks()[2].selected, false);

    player->addSubtitles("/m/a.srt", "eng");
    window->pictureControls().setSubtitleChooser([] { return QString("/m/a.srt"); });
    choose("Загрузить субтитры...");
    EXPECT_EQ(player->tracks().last().externalFile, "/m/a.srt");
    EXPECT_TRUE(player->tracks().last().selected);
    // Cancelled: nothing happens.
    window->pictureControls().setSubtitleChooser([] { return QString(); });
    player->clearCalls();
    choose("Загрузить субтитры...");
    EXPECT_TRUE(player->calls().isEmpty());

    player->advance(1500);
    choose("Начать сначала\tHome");
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(player->state(), PlayerState::Playing);

    choose("Продолжать с места остановки");
    EXPECT_FALSE(controller().options().resume());
    choose("Продолжать с места остановки");
    EXPECT_TRUE(controller().options().resume());

    choose("Во весь экран\tF11");
    ASSERT_TRUE(window->fullScreen().isActive());
    // In full screen the menu is there too, and the picture has the keys.
    EXPECT_EQ(window->focusWidget(), picture());
    EXPECT_TRUE(withMenu([&] {
                    QTest::keyClick(picture(), Qt::Key_F10, Qt::ShiftModifier);
                }).contains("Во весь экран\tF11 *"));
    choose("Во весь экран\tF11");
    EXPECT_FALSE(window->fullScreen().isActive());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Picture, TheWheelAndTheKeysSetTheVolumeShownOverThePictureForAMoment) {
    VolumeControl& volume = controller().volume();
    EXPECT_FALSE(indicator()->isVisible());
    wheel(-120);
    EXPECT_DOUBLE_EQ(volume.level(), 0.95);
    EXPECT_TRUE(indicator()->isVisible());
    EXPECT_EQ(indicator()->text(), "Громкость: 95%");
    EXPECT_EQ(indicator()->parentWidget(), picture());
    // A touchpad's small steps add up to a notch.
    for (int i = 0; i < 3; ++i)
        wheel(-40);
    EXPECT_DOUBLE_EQ(volume.level(), 0.9);
    wheel(-40);
    EXPECT_DOUBLE_EQ(volume.level(), 0.9);

    picture()->setFocus();
    QTest::keyClick(picture(), Qt::Key_Down);
    QTest::keyClick(picture(), Qt::Key_Down);
    QTest::keyClick(picture(), Qt::Key_Up);
    EXPECT_DOUBLE_EQ(volume.level(), 0.85);
    EXPECT_EQ(indicator()->text(), "Громкость: 85%");
    QTest::keyClick(picture(), Qt::Key_M);
    EXPECT_TRUE(player->isMuted());
    EXPECT_EQ(indicator()->text(), "Звук выключен");
    // With the Russian layout the same key gives Ь.
    QKeyEvent softSign(QEvent::KeyPress, 0x042C, Qt::NoModifier, QStringLiteral("ь"));
    QApplication::sendEvent(picture(), &softSign);
    EXPECT_FALSE(player->isMuted());
    EXPECT_DOUBLE_EQ(player->volume(), 0.85);

    // Hidden once its moment is over.
    QTimer& timer = indicator()->hideTimer();
    EXPECT_EQ(timer.interval(), VolumeIndicator::kShowMs);
    ASSERT_TRUE(timer.isActive());
    timer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !indicator()->isVisible(); }));

    // The list keeps its own arrows.
    window->playlistView->setFocus();
    QTest::keyClick(window->playlistView, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(volume.level(), 0.85);
    EXPECT_FALSE(indicator()->isVisible());
}

TEST_F(Picture, HomeOnThePictureStartsTheFileAgain) {
    playFirst();
    player->advance(2000);
    picture()->setFocus();
    QTest::keyClick(picture(), Qt::Key_Home);
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(window->positionSlider->range().value(), 0);
    EXPECT_EQ(player->state(), PlayerState::Playing);
}

} // namespace
