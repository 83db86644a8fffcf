/*
 * Checks a newly built main window against fixed expectations: where its controls sit, what they
 * say, which state it starts in, how Tab moves through them and which sizes its icon offers. The
 * window tests share a fixture that builds the window over an MpvPlayer but leaves showing it to
 * each test, so state can be read before and after show(). Layout is driven by a table of object
 * names, each looked up in the widget tree and compared at two window sizes. The icon test needs
 * no window.
 */
#include "control/Controller.h"
#include "media/MpvPlayer.h"
#include "ui/Glyphs.h"
#include "ui/MainWindow.h"
#include "ui/Panels.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "ui/VideoView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// One row of the layout table. Both names are Qt object names, so renaming a widget in the window
// breaks its row.
struct Placement {
    const char* name;
    const char* parent;
    QRect designed; // at 811 x 542
    // The window grows by 189 x 158 between the two sizes. The list panel keeps its width and
    // moves right (531 + 189 = 720), the video panel takes the extra width, and the list takes the
    // extra height (427 + 158 = 585).
    QRect enlarged; // at 1000 x 700
};

// Positions relative to the parent's client area, as designed.
const Placement kPlacements[] = {
    {"listPanel", "mainWindow", {531, 0, 280, 542}, {720, 0, 280, 700}},
    {"playlistView", "listPanel", {2, 113, 276, 427}, {2, 113, 276, 585}},
    {"buttonPanel", "listPanel", {2, 2, 276, 111}, {2, 2, 276, 111}},
    {"pauseButton", "buttonPanel", {7, 48, 265, 25}, {7, 48, 265, 25}},
    {"autoAdvanceBox", "buttonPanel", {8, 8, 265, 17}, {8, 8, 265, 17}},
    {"loopBox", "buttonPanel", {8, 24, 201, 17}, {8, 24, 201, 17}},
    {"clearButton", "buttonPanel", {8, 80, 113, 25}, {8, 80, 113, 25}},
    {"addButton", "buttonPanel", {128, 80, 145, 25}, {128, 80, 145, 25}},
    {"playButton", "buttonPanel", {8, 48, 265, 25}, {8, 48, 265, 25}},
    {"videoPanel", "mainWindow", {0, 0, 531, 542}, {0, 0, 720, 700}},
    {"positionSlider", "videoPanel", {0, 504, 527, 34}, {0, 662, 716, 34}},
};

class FormTest : public ::testing::Test {
protected:
    MainWindow form{std::make_unique<MpvPlayer>(MpvPlayerOptions{"null", "null"})};

    // Finds the widget by object name at any depth and gives its place in the parent's client
    // area. The slider's designed top of 504 is thus 506 in the video panel's own coordinates. An
    // unknown name gives an empty rectangle, which matches no row of the table.
    QRect clientGeometry(const char* name) {
        auto* w = form.findChild<QWidget*>(QLatin1String(name));
        if (!w)
            return {};
        // The video panel's client area lies inside its two-pixel border.
        const int border = w->parentWidget() == form.videoPanel ? VideoPanel::kBorder : 0;
        return w->geometry().translated(-border, -border);
    }
};

TEST_F(FormTest, ControlsSitWhereDesignedAndFollowResizes) {
    EXPECT_EQ(form.objectName(), "mainWindow");
    form.show();
    // The position is that of the window's frame, while size() leaves the frame out.
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(209, 100));
    EXPECT_EQ(form.size(), QSize(811, 542));
    for (const Placement& p : kPlacements) {
        auto* w = form.findChild<QWidget*>(QLatin1String(p.name));
        // Stops the test here, as the next line dereferences the pointer.
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->parentWidget()->objectName(), p.parent) << p.name;
        EXPECT_EQ(clientGeometry(p.name), p.designed) << p.name;
    }
    // No events are processed before the geometries are read again, so the children have to follow
    // within the resize itself.
    form.resize(1000, 700);
    for (const Placement& p : kPlacements)
        EXPECT_EQ(clientGeometry(p.name), p.enlarged) << p.name;
    // The video area takes the video panel's client area above the slider.
    EXPECT_EQ(form.videoView->geometry(), QRect(2, 2, 716, 662));
}

TEST_F(FormTest, CaptionsAndStartingState) {
    // Only the two ends of the title are fixed; the text inside the parentheses may vary.
    EXPECT_TRUE(form.windowTitle().startsWith("Tarnwick v.1.01 ("));
    EXPECT_TRUE(form.windowTitle().endsWith(")"));
    EXPECT_EQ(form.playButton->text(), "Проиграть файлы");
    EXPECT_EQ(form.pauseButton->text(), "Остановить проигрывание файлов");
    EXPECT_EQ(form.clearButton->text(), "Очистить список");
    EXPECT_EQ(form.addButton->text(), "Добавить в список...");
    EXPECT_EQ(form.autoAdvanceBox->text(), "Автоматически переходить на следующий файл");
    EXPECT_EQ(form.loopBox->text(), "Крутить все файлы в цикле");
    for (QPushButton* b : {form.playButton, form.pauseButton, form.clearButton, form.addButton}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_FALSE(b->autoDefault());
    }
    // From here to show() the state comes from construction alone: the position timer, for one,
    // already runs before the window is visible.
    EXPECT_FALSE(form.autoAdvanceBox->isChecked());
    EXPECT_FALSE(form.loopBox->isChecked());
    EXPECT_FALSE(form.controller().isListPlaying());
    EXPECT_EQ(form.controller().currentIndex(), 0);
    EXPECT_EQ(form.player().fileName(), "C:\\Video\\001.mpg");
    EXPECT_TRUE(form.controller().positionTimer().isActive());
    EXPECT_EQ(form.controller().positionTimer().interval(), 100);
    EXPECT_EQ(form.positionSlider->range().minimum(), 0);
    EXPECT_EQ(form.positionSlider->range().maximum(), 100);
    EXPECT_EQ(form.positionSlider->range().singleStep(), 1);
    EXPECT_EQ(form.playlistView->selectionMode(), QAbstractItemView::ExtendedSelection);

    form.show();
    form.activateWindow();
    // This is the window's own record of its focused child, so the check need not wait for the
    // window to become active.
    EXPECT_EQ(form.focusWidget(), form.playlistView);
    // The play button is there, its twin hidden in the same place.
    EXPECT_EQ(form.buttonPanel->childAt(form.playButton->geometry().center()), form.playButton);
    // isVisible() also depends on the ancestors being shown, so it can only be true after show().
    EXPECT_TRUE(form.playButton->isVisible());
    EXPECT_FALSE(form.pauseButton->isVisible());
}

// Tab goes through the controls in their designed order, past the hidden pause button; the
// picture takes the focus from a click only.
TEST_F(FormTest, TabVisitsTheControlsInDesignedOrder) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // clicks below need a receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto tabbing = [&] {
        form.playlistView->setFocus();
        std::vector<QWidget*> visited{QApplication::focusWidget()};
        // Seven controls form the cycle: the seventh Tab returns to the list, and the eighth shows
        // that the round starts over in the same order.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        return visited;
    };
    EXPECT_EQ(tabbing(),
              (std::vector<QWidget*>{form.playlistView, form.autoAdvanceBox, form.loopBox,
                                     form.clearButton, form.addButton, form.playButton,
                                     form.positionSlider, form.playlistView, form.autoAdvanceBox}));
    EXPECT_EQ(form.videoView->focusPolicy(), Qt::ClickFocus);
}

} // namespace

namespace {

TEST(ProgramIcon, OffersTheProgramsOwnDrawingAtEveryWindowIconSize) {
    const QIcon icon = programIcon();
    // A null icon is never handed to the window system.
    EXPECT_FALSE(icon.isNull());
    const QList<QSize> sizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    // The list comparison is exact, so a missing, extra or reordered size fails.
    EXPECT_EQ(icon.availableSizes(), sizes);
    // QIcon may return a pixmap smaller than the one asked for, so the size is checked for each.
    for (const QSize& size : sizes)
        EXPECT_EQ(icon.pixmap(size).size(), size) << size.width();
}

} // namespace
