// The saved state end to end: a run fills the list through the real open dialog, sets the
// options, plays an item, moves the window and ends on SIGTERM; the settings file must then hold
// exactly that state, and the next run must come back in it with the current item loaded.
#include "support/TestClips.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kCaption = QStringLiteral("Tarnwick v.1.01");
const QString kFormSection = QStringLiteral("HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1");
const QString kListSection =
    QStringLiteral("HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items");

// Places in the window's client area; with no window manager the frame is the client area.
constexpr int kRightPanelX = 531;
constexpr int kItemHeight = 13;
QRect inButtonPanel(int x, int y, int w, int h) {
    return {kRightPanelX + 2 + x, 2 + y, w, h};
}
const QRect kAddButton = inButtonPanel(128, 80, 145, 25);
const QRect kClearButton = inButtonPanel(8, 80, 113, 25);
const QRect kPlayStopButton = inButtonPanel(8, 48, 265, 25);
// The check boxes' indicators, left of their captions.
const QRect kAutoAdvanceBox = inButtonPanel(8, 8, 16, 17);
const QRect kLoopBox = inButtonPanel(8, 24, 16, 17);
QRect listRow(int row) {
    return {kRightPanelX + 2, 113 + row * kItemHeight, 276, kItemHeight};
}
// The middle of the video area, where a 4:3 picture lies whatever the panel's size.
const QRect kVideoMiddle(165, 153, 200, 200);
// The position slider along the video panel's bottom.
const QRect kSlider(2, 542 - 2 - 34, 527, 34);

struct Clip {
    QString name;
    QColor colour;
};
// The second is the item the test makes current.
const QList<Clip> kClips = {{QStringLiteral("first.mpg"), QColor(255, 0, 0)},
                            {QStringLiteral("кадр é.mpg"), QColor(0, 0, 255)},
                            {QStringLiteral("third.mpg"), QColor(0, 255, 0)}};
constexpr int kCurrent = 1;

using Values = QList<QPair<QString, QString>>;
using Sections = QMap<QString, Values>;

// A plain reading of the export the program writes: sections with their quoted string values,
// in file order. Any other value form is kept raw, so it shows up as a difference.
Sections readRegistryExport(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sections sections;
    QString section;
    for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        if (!line.startsWith(QLatin1Char('"')))
            continue;
        // "name"="text" with \\ and \" escaped.
        QStringList parts;
        QString current;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted && c == QLatin1Char('\\') && i + 1 < line.size()) {
                current += line[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = !quoted;
                if (!quoted) {
                    parts << current;
                    current.clear();
                }
            } else if (quoted) {
                current += c;
            } else if (c != QLatin1Char('=') || parts.size() != 1) {
                current += c;
            }
        }
        if (!current.isEmpty())
            parts << QStringLiteral("raw:") + current;
        sections[section].append({parts.value(0), parts.mid(1).join(QLatin1Char('|'))});
    }
    // Keys without values say nothing about the state.
    for (auto it = sections.begin(); it != sections.end();)
        it = it.value().isEmpty() ? sections.erase(it) : std::next(it);
    return sections;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return condition();
}

// Pixels that differ between two pictures of the same size.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!nearColour(a.pixelColor(x, y), b.pixelColor(x, y), 8))
                ++count;
    return count;
}

// A list row as seen: its background (white, or the selection's colour) and which pixels are
// the ink of its text. The inside only: the focus item's outline lies on the row's edges.
struct ListRow {
    QColor background;
    QList<bool> ink;
    int inkCount() const { return int(ink.count(true)); }
};

ListRow readRow(const QImage& screen, const QRect& row) {
    const QRect inner = row.adjusted(2, 2, -2, -2);
    ListRow seen{screen.pixelColor(inner.right(), inner.center().y()), {}};
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            seen.ink << !nearColour(screen.pixelColor(x, y), seen.background, 80);
    return seen;
}

int inkDifference(const ListRow& a, const ListRow& b) {
    int count = 0;
    for (qsizetype i = 0; i < a.ink.size() && i < b.ink.size(); ++i)
        count += a.ink[i] != b.ink[i] ? 1 : 0;
    return count;
}

// What the program wrote, once it has been ended.
std::string stopped(AppProcess& app) {
    app.terminate(SIGKILL);
    return app.output().toStdString();
}

std::string describe(const Sections& sections) {
    std::string out;
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        out += "[" + it.key().toStdString() + "]\n";
        for (const auto& [name, text] : it.value())
            out += "  " + name.toStdString() + " = " + text.toStdString() + "\n";
    }
    return out;
}

class SavedStateE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(clips.isValid() && config.isValid());
        for (const Clip& clip : kClips)
            ASSERT_TRUE(
                TestClips::ffmpeg({"-f", "lavfi", "-i",
                                   QStringLiteral("color=c=%1:size=160x120:rate=25:duration=10")
                                       .arg(clip.colour.name()),
                                   "-c:v", "mpeg1video", "-q:v", "4", path(clip.name)}))
                << clip.name.toStdString();
    }

    QString path(const QString& name) const { return QDir(clips.path()).filePath(name); }
    QString storePath() const { return config.path() + "/tarnwick/registry.reg"; }

    // Points are in the window's client area, at the window's current place.
    void click(QPoint at, int count = 1) {
        const QPoint p = origin + at;
        x.run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click",
                          "--repeat", QString::number(count), "--delay", "80", "1"});
    }
    // Off the window, so no control is drawn hovered.
    void moveMouseAway() { x.run("xdotool", {"mousemove", "1270", "1010"}); }
    void type(const QString& text) {
        x.run("xdotool", {"type", "--delay", "60", text});
        x.run("xdotool", {"key", "Return"});
    }
    void key(const char* name) {
        x.run("xdotool", {"key", name});
        QThread::msleep(300);
    }

    // The real dialog: change to the clips' folder, then pick the three files at once. A
    // character the keyboard map lacks makes xdotool remap a key for a moment, and a program
    // slow to follow can miss it; a name so lost leaves the list short, and the add is then
    // made again on an empty list.
    bool addClipsThroughTheDialog() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                std::cerr << "the add left the list short; once more\n";
                key("Escape"); // a "file not found" box
                key("Escape"); // the dialog
                click(kClearButton.center());
                waitUntil([&] { return row(shot(), 0).inkCount() == 0; });
            }
            click(kAddButton.center());
            const qulonglong dialog = x.waitForWindow(QStringLiteral("^Open$"));
            if (dialog == 0)
                continue;
            // Typing must not start before the dialog has the keyboard.
            x.run("xdotool", {"windowfocus", "--sync", QString::number(dialog)});
            QThread::msleep(300);
            type(clips.path());
            QThread::msleep(500);
            type(QStringLiteral("\"%1\" \"%2\" \"%3\"")
                     .arg(kClips[0].name, kClips[1].name, kClips[2].name));
            if (waitUntil([&] { return rowHasText(shot(), 2); }, 8000))
                return true;
        }
        return false;
    }

    QRect onScreen(const QRect& r) const { return r.translated(origin); }
    QImage shot() const { return x.screenshot(); }
    QColor colourAt(const QImage& s, QPoint at) const { return s.pixelColor(origin + at); }
    bool videoShows(const QImage& s, QColor colour) const {
        const QRect r = onScreen(kVideoMiddle);
        return countColour(s, r, colour, 60) > r.width() * r.height() * 95 / 100;
    }
    // The play button's caption is short, the stop button's long.
    bool playButtonInFront(const QImage& s) const {
        const int width = contentWidth(s, onScreen(kPlayStopButton), face);
        return width > 60 && width < 150;
    }
    bool stopButtonInFront(const QImage& s) const {
        return contentWidth(s, onScreen(kPlayStopButton), face) > 180;
    }
    ListRow row(const QImage& s, int index) const { return readRow(s, onScreen(listRow(index))); }
    // A row with text on the list's white.
    bool rowHasText(const QImage& s, int index) const {
        const ListRow seen = row(s, index);
        return seen.background == QColor(Qt::white) && seen.inkCount() > 20;
    }
    QImage part(const QImage& s, const QRect& r) const { return s.copy(onScreen(r)); }

    XvfbSession x;
    QTemporaryDir clips;
    QTemporaryDir config;
    QPoint origin{209, 100};
    QColor face;
};

TEST_F(SavedStateE2E, ListOptionsCurrentItemAndPlaceSurviveARestart) {
    const QStringList items = {path(kClips[0].name), path(kClips[1].name), path(kClips[2].name)};
    const QPoint moved(150, 60);
    // How the first run left the list and the option boxes.
    QList<ListRow> rows;
    QList<QImage> checkedBoxes;
    {
        AppProcess app(x, config.path());
        const qulonglong window = x.waitForWindow(kCaption, 60000);
        ASSERT_NE(window, 0u) << "no window; the program said:\n" << stopped(app);
        ASSERT_EQ(x.windowGeometry(window), QRect(origin, QSize(811, 542)));
        moveMouseAway();
        QImage s;
        ASSERT_TRUE(waitUntil([&] {
            s = shot();
            return colourAt(s, listRow(20).center()) == QColor(Qt::white);
        })) << "the window was never painted";
        face = colourAt(s, {250, 250});
        const QImage unchecked = s;

        ASSERT_TRUE(addClipsThroughTheDialog()) << "the files never reached the list";
        EXPECT_FALSE(rowHasText(shot(), 3));

        click(kAutoAdvanceBox.center());
        click(kLoopBox.center());
        // The double click's first press selects the item and gives it the focus.
        click(listRow(kCurrent).center(), 2);
        moveMouseAway();
        ASSERT_TRUE(waitUntil([&] {
            s = shot();
            return videoShows(s, kClips[kCurrent].colour) && stopButtonInFront(s);
        })) << "the double-clicked item never played";
        for (int i = 0; i < 4; ++i)
            rows << row(s, i);
        for (const QRect& box : {kAutoAdvanceBox, kLoopBox}) {
            checkedBoxes << part(s, box);
            EXPECT_GT(differingPixels(part(unchecked, box), checkedBoxes.last()), 10)
                << "an option box looks unchecked";
        }

        click(kPlayStopButton.center());
        moveMouseAway();
        ASSERT_TRUE(waitUntil([&] { return playButtonInFront(shot()); }))
            << "stop never brought the play button back";

        x.run("xdotool", {"windowmove", QString::number(window), QString::number(moved.x()),
                          QString::number(moved.y())});
        ASSERT_TRUE(waitUntil([&] { return x.windowGeometry(window).topLeft() == moved; }));
        QThread::msleep(300);
        EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
    }

    const QString normal = QStringLiteral("%1,%2,%3,%4")
                               .arg(moved.x())
                               .arg(moved.y())
                               .arg(moved.x() + 811)
                               .arg(moved.y() + 542);
    const Values form = {{"Flags", "0"},
                         {"ShowCmd", "1"},
                         {"PixelsPerInch", "96"},
                         {"MinMaxPos(1280x1024)", "-1,-1,-1,-1"},
                         {"MinMaxPos", "-1,-1,-1,-1"},
                         {"NormPos(1280x1024)", normal},
                         {"NormPos", normal},
                         {"Visible", "0"},
                         {"FileIndex_Value", QString::number(kCurrent)},
                         {"MPlayer_FileName", items[kCurrent]},
                         {"AutoNext_Checked", "True"},
                         {"Loop_Checked", "True"}};
    Values list = {{"Count", QString::number(items.size())}};
    for (qsizetype i = 0; i < items.size(); ++i)
        list.append({QStringLiteral("Item%1").arg(i), items[i]});
    const Sections expected = {{kFormSection, form}, {kListSection, list}};
    const Sections stored = readRegistryExport(storePath());
    ASSERT_EQ(stored, expected) << "stored:\n"
                                << describe(stored) << "expected:\n"
                                << describe(expected);
    // Names outside ASCII are kept as readable text, not as hex.
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(kClips[kCurrent].name.toUtf8()));

    {
        AppProcess app(x, config.path());
        const qulonglong window = x.waitForWindow(kCaption, 60000);
        ASSERT_NE(window, 0u) << "no window; the program said:\n" << stopped(app);
        EXPECT_EQ(x.windowGeometry(window), QRect(moved, QSize(811, 542)));
        origin = moved;
        QImage s;
        ASSERT_TRUE(waitUntil([&] {
            s = shot();
            return videoShows(s, kClips[kCurrent].colour);
        })) << "the current item's first frame never showed";
        // mpv draws on its own; the list may be painted a moment later.
        waitUntil(
            [&] {
                s = shot();
                return row(s, 0).inkCount() > 0;
            },
            5000);
        // The same rows, the current one selected, and both options checked.
        for (int i = 0; i < rows.size(); ++i) {
            const ListRow seen = row(s, i);
            EXPECT_TRUE(nearColour(seen.background, rows[i].background, 8)) << "row " << i;
            EXPECT_EQ(seen.inkCount() > 0, i < items.size()) << "row " << i;
            EXPECT_LE(inkDifference(seen, rows[i]), seen.ink.size() / 50) << "row " << i;
        }
        EXPECT_NE(rows[kCurrent].background, QColor(Qt::white));
        EXPECT_EQ(differingPixels(part(s, kAutoAdvanceBox), checkedBoxes[0]), 0);
        EXPECT_EQ(differingPixels(part(s, kLoopBox), checkedBoxes[1]), 0);
        // Loaded, not playing: the play button in front and the slider standing still.
        EXPECT_TRUE(playButtonInFront(s));
        QThread::msleep(800);
        const QImage later = shot();
        EXPECT_EQ(differingPixels(part(s, kSlider), part(later, kSlider)), 0);
        EXPECT_TRUE(videoShows(later, kClips[kCurrent].colour));
        EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
    }
    // Nothing changed in the second run, so its save stores the same.
    EXPECT_EQ(readRegistryExport(storePath()), expected);
}

} // namespace
