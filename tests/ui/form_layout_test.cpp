#include "playback/MediaPlayer.h"
#include "ui/ListBox.h"
#include "ui/Panels.h"
#include "ui/PositionSlider.h"
#include "ui/TForm1.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct Placement {
    const char* name;
    const char* parent;
    QRect designed; // at 811 x 542
    QRect enlarged; // at 1000 x 700
};

// Positions relative to the parent's client area, as designed.
const Placement kPlacements[] = {
    {"Panel1", "Form1", {531, 0, 280, 542}, {720, 0, 280, 700}},
    {"ListBox1", "Panel1", {2, 113, 276, 427}, {2, 113, 276, 585}},
    {"Panel3", "Panel1", {2, 2, 276, 111}, {2, 2, 276, 111}},
    {"StopBtn", "Panel3", {7, 48, 265, 25}, {7, 48, 265, 25}},
    {"AutoNext", "Panel3", {8, 8, 265, 17}, {8, 8, 265, 17}},
    {"Loop", "Panel3", {8, 24, 201, 17}, {8, 24, 201, 17}},
    {"ClearBtn", "Panel3", {8, 80, 113, 25}, {8, 80, 113, 25}},
    {"BitBtn1", "Panel3", {128, 80, 145, 25}, {128, 80, 145, 25}},
    {"PlayBtn", "Panel3", {8, 48, 265, 25}, {8, 48, 265, 25}},
    {"Panel2", "Form1", {0, 0, 531, 542}, {0, 0, 720, 700}},
    {"PlayPos", "Panel2", {0, 504, 527, 34}, {0, 662, 716, 34}},
};

class FormTest : public ::testing::Test {
protected:
    TForm1 form{std::make_unique<MediaPlayer>(MediaPlayerOptions{"null", "null"})};

    QRect clientGeometry(const char* name) {
        auto* w = form.findChild<QWidget*>(QLatin1String(name));
        if (!w)
            return {};
        // The video panel's client area lies inside its two-pixel border.
        const int border = w->parentWidget() == form.Panel2 ? VideoPanel::kBorder : 0;
        return w->geometry().translated(-border, -border);
    }
};

TEST_F(FormTest, ControlsSitWhereDesignedAndFollowResizes) {
    EXPECT_EQ(form.objectName(), "Form1");
    form.show();
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(209, 100));
    EXPECT_EQ(form.size(), QSize(811, 542));
    for (const Placement& p : kPlacements) {
        auto* w = form.findChild<QWidget*>(QLatin1String(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->parentWidget()->objectName(), p.parent) << p.name;
        EXPECT_EQ(clientGeometry(p.name), p.designed) << p.name;
    }
    form.resize(1000, 700);
    for (const Placement& p : kPlacements)
        EXPECT_EQ(clientGeometry(p.name), p.enlarged) << p.name;
    // The video area takes the video panel's client area above the slider.
    EXPECT_EQ(form.VideoArea->geometry(), QRect(2, 2, 716, 662));
}

TEST_F(FormTest, CaptionsAndStartingState) {
    EXPECT_TRUE(form.windowTitle().startsWith("Tarnwick v.1.01 ("));
    EXPECT_TRUE(form.windowTitle().endsWith(")"));
    EXPECT_EQ(form.PlayBtn->text(), "Проиграть файлы");
    EXPECT_EQ(form.StopBtn->text(), "Остановить проигрывание файлов");
    EXPECT_EQ(form.ClearBtn->text(), "Очистить список");
    EXPECT_EQ(form.BitBtn1->text(), "Добавить в список...");
    EXPECT_EQ(form.AutoNext->text(), "Автоматически переходить на следующий файл");
    EXPECT_EQ(form.Loop->text(), "Крутить все файлы в цикле");
    for (QPushButton* b : {form.PlayBtn, form.StopBtn, form.ClearBtn, form.BitBtn1}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_FALSE(b->autoDefault());
    }
    EXPECT_FALSE(form.AutoNext->isChecked());
    EXPECT_FALSE(form.Loop->isChecked());
    EXPECT_FALSE(form.ListPlaying());
    EXPECT_EQ(form.FileIndex.Value(), 0);
    EXPECT_EQ(form.MPlayer.FileName(), "C:\\Video\\001.mpg");
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 100);
    EXPECT_EQ(form.PlayPos->range().MinValue(), 0);
    EXPECT_EQ(form.PlayPos->range().MaxValue(), 100);
    EXPECT_EQ(form.PlayPos->range().Increment(), 1);
    EXPECT_EQ(form.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(form.ListBox1->uniformItemSizes());

    form.show();
    form.activateWindow();
    EXPECT_EQ(form.focusWidget(), form.ListBox1);
    // The play button covers its twin.
    EXPECT_EQ(form.Panel3->childAt(form.PlayBtn->geometry().center()), form.PlayBtn);
    EXPECT_TRUE(form.StopBtn->isVisible());
}

TEST_F(FormTest, TabVisitsTheControlsInDesignedOrder) {
    const std::vector<QWidget*> expected{form.ListBox1, form.AutoNext, form.Loop,    form.ClearBtn,
                                         form.BitBtn1,  form.PlayBtn,  form.StopBtn, form.PlayPos};
    std::vector<QWidget*> visited{form.ListBox1};
    for (QWidget* w = form.ListBox1->nextInFocusChain(); w != form.ListBox1;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            visited.push_back(w);
    EXPECT_EQ(visited, expected);
}

} // namespace
