/*
 * Checks how a failure thrown under the controller's guarded() becomes something the user sees:
 * the text with its closing full stop, the title taken from the program's path, and the modal box
 * itself. The two text functions are tested from plain tables, while the fixture tests build a
 * real MainWindow and throw through its controller. One of them works the real box from a timer
 * callback, since guarded() does not return while the box is open; the other swaps the box for a
 * presenter that records title and message.
 */
#include "common/Exception.h"
#include "control/Controller.h"
#include "media/MpvPlayer.h"
#include "support/Wait.h"
#include "ui/ErrorBox.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

// The code of the last character decides: 'd' and '/' (0x2F) lie above '.' (0x2E) and get a full
// stop, while ')' (0x29) and '.' itself do not. Empty text stays empty.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersAboveIt) {
    const std::pair<QString, QString> cases[] = {
        {"No MCI device open", "No MCI device open."},
        {"List index out of bounds (3)", "List index out of bounds (3)"},
        {"Already stopped.", "Already stopped."},
        {"Ends in a dash -", "Ends in a dash -"}, // '-' lies below '.'
        {"Ends in a slash /", "Ends in a slash /."},
        {"Файл не найден", "Файл не найден."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(errorBoxText(message), shown) << message.toStdString();
}

// The directory is dropped first, so the dot in "/a.b/PLAYER" does not count. "TarnWick.v2.exe" is
// then cut to "TarnWick" and becomes "Tarnwick"; the first letter keeps its case, as "tarnwick"
// shows.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/tarnwick", "tarnwick"}, {"/opt/Tarnwick.exe", "Tarnwick"},
        {"/opt/TARNWICK.EXE", "Tarnwick"}, {"C:/x/TarnWick.v2.exe", "Tarnwick"},
        {"/a.b/PLAYER", "Player"},         {".hidden", ""},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(applicationTitle(path), title) << path.toStdString();
}

class ErrorBoxTest : public ::testing::Test {
protected:
    MainWindow form{std::make_unique<MpvPlayer>(MpvPlayerOptions{"null", "null"})};
};

TEST_F(ErrorBoxTest, ShowsAModalCriticalBoxWhileTheTimerGoesOn) {
    form.show();
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    int ticksWhileOpen = 0;
    // Queued before the throw, because the box runs a nested event loop: the timer fires inside
    // that loop, when the box is already the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        const int before = form.controller().tracker().tickCount();
        waitWithEvents([&] { return form.controller().tracker().tickCount() - before >= 2; });
        ticksWhileOpen = form.controller().tracker().tickCount() - before;
        // Closing the box ends its event loop, and only then does guarded() return to the test.
        box->button(QMessageBox::Ok)->click();
    });
    bool afterwards = false;
    form.controller().guarded([] { throw MediaError("No MCI device open"); });
    form.controller().guarded([&] { afterwards = true; });

    EXPECT_EQ(title, form.title());
    EXPECT_EQ(text, "No MCI device open.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_GE(ticksWhileOpen, 2);
    EXPECT_TRUE(afterwards);
}

TEST_F(ErrorBoxTest, EveryEscapingFailureReachesThePresenterAndTheRestOfTheHandlerIsSkipped) {
    std::vector<std::pair<QString, QString>> shown;
    form.setErrorPresenter([&](const QString& t, const QString& m) { shown.emplace_back(t, m); });
    bool skipped = true;
    // The flag starts true and would be cleared by the statement after the throw, so it stays true
    // only if the handler was left at the throw.
    form.controller().guarded([&] {
        throw ListIndexError(listIndexOutOfBounds(3));
        skipped = false;
    });
    form.controller().guarded([] { throw std::runtime_error("plain failure"); });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(form.title(), QString("List index out of bounds (3)")));
    // There is no full stop here: the presenter gets the message as thrown, before errorBoxText()
    // would add one.
    EXPECT_EQ(shown[1].second, "plain failure");
    EXPECT_TRUE(skipped);
}

} // namespace
