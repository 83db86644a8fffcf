// Checkpoints end to end: an editing session on the real program (deletes, option clicks, an
// add through the real dialog, a window move) is ended again and again by SIGKILL at moments
// chosen from a fixed table, some of them while the settings file is being written. Each time
// the file must hold a whole state of that session, the last one or an earlier one, never a
// torn or an empty file, and never older than the state of two seconds before the kill; the
// next run goes on from whatever it holds.
#include "support/TestClips.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>

namespace {

const QString kCaption = QStringLiteral("Tarnwick v.1.01");
const QString kFormSection = QStringLiteral("HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1");
const QString kListSection =
    QStringLiteral("HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items");
// Long enough that writing the file takes a while, so kills land inside writes too.
constexpr int kItems = 5000;
constexpr int kTwoSeconds = 2000;

// Places in the window's client area (the frame is the client area without a window manager).
constexpr int kRightPanelX = 531;
constexpr int kItemHeight = 13;
QRect inButtonPanel(int x, int y, int w, int h) {
    return {kRightPanelX + 2 + x, 2 + y, w, h};
}
const QRect kAddButton = inButtonPanel(128, 80, 145, 25);
const QRect kAutoNextBox = inButtonPanel(8, 8, 16, 17);
const QRect kLoopBox = inButtonPanel(8, 24, 16, 17);
QRect listRow(int row) {
    return {kRightPanelX + 2, 113 + row * kItemHeight, 276, kItemHeight};
}

using Values = QList<QPair<QString, QString>>;
using Sections = QMap<QString, Values>;

// What the session keeps, as the test follows it.
struct SessionState {
    QStringList items;
    int current = 0;
    bool autoNext = false;
    bool loop = false;
    QPoint origin{209, 100};

    // The file a checkpoint (or the close-time save) writes for this state.
    Sections stored() const {
        const QString normal = QStringLiteral("%1,%2,%3,%4")
                                   .arg(origin.x())
                                   .arg(origin.y())
                                   .arg(origin.x() + 811)
                                   .arg(origin.y() + 542);
        const auto boolean = [](bool on) { return on ? QStringLiteral("True") : "False"; };
        const Values form = {{"Flags", "0"},
                             {"ShowCmd", "1"},
                             {"PixelsPerInch", "96"},
                             {"MinMaxPos(1280x1024)", "-1,-1,-1,-1"},
                             {"MinMaxPos", "-1,-1,-1,-1"},
                             {"NormPos(1280x1024)", normal},
                             {"NormPos", normal},
                             {"Visible", "0"},
                             {"FileIndex_Value", QString::number(current)},
                             {"MPlayer_FileName", items.value(current)},
                             {"AutoNext_Checked", boolean(autoNext)},
                             {"Loop_Checked", boolean(loop)}};
        Values list = {{"Count", QString::number(items.size())}};
        list.reserve(items.size() + 1);
        for (qsizetype i = 0; i < items.size(); ++i)
            list.append({QStringLiteral("Item%1").arg(i), items[i]});
        return {{kFormSection, form}, {kListSection, list}};
    }

    QByteArray exported() const {
        QByteArray out = "Windows Registry Editor Version 5.00\r\n\r\n";
        const Sections sections = stored();
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            out += "[" + it.key().toUtf8() + "]\r\n";
            for (const auto& [name, text] : it.value())
                out += "\"" + name.toUtf8() + "\"=\"" + text.toUtf8() + "\"\r\n";
            out += "\r\n";
        }
        return out;
    }
};

// The export as written: sections with their quoted values in file order. Anything else,
// including a value cut short, is kept raw and shows up as a difference.
Sections readExport(const QByteArray& bytes) {
    Sections sections;
    QString section;
    for (QString line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1String("Windows Registry Editor")))
            continue;
        const qsizetype split = line.indexOf(QLatin1String("\"=\""));
        if (line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')) && split > 0)
            sections[section].append(
                {line.mid(1, split - 1), line.mid(split + 3, line.size() - split - 4)});
        else
            sections[section].append({QStringLiteral("raw"), line});
    }
    for (auto it = sections.begin(); it != sections.end();)
        it = it.value().isEmpty() ? sections.erase(it) : std::next(it);
    return sections;
}

QString summary(const SessionState& s) {
    return QStringLiteral("%1 items, current %2, auto-next %3, loop %4, at %5,%6")
        .arg(s.items.size())
        .arg(s.current)
        .arg(s.autoNext)
        .arg(s.loop)
        .arg(s.origin.x())
        .arg(s.origin.y());
}

// The first values in which two files differ, for the failure message.
QString differences(const Sections& a, const Sections& b) {
    QStringList out;
    for (const QString& section :
         QSet<QString>(a.keyBegin(), a.keyEnd()) | QSet<QString>(b.keyBegin(), b.keyEnd())) {
        const Values va = a.value(section), vb = b.value(section);
        for (qsizetype i = 0; i < std::max(va.size(), vb.size()) && out.size() < 5; ++i)
            if (va.value(i) != vb.value(i))
                out << QStringLiteral("%1: %2=%3 / %4=%5")
                           .arg(section.section('\\', -1), va.value(i).first, va.value(i).second,
                                vb.value(i).first, vb.value(i).second);
    }
    return out.join(QLatin1Char('\n'));
}

QString summary(const Sections& sections) {
    const Values form = sections.value(kFormSection);
    QStringList parts{QStringLiteral("%1 list values").arg(sections.value(kListSection).size())};
    for (const auto& [name, text] : form)
        if (name == "FileIndex_Value" || name.endsWith("_Checked") || name == "NormPos")
            parts << name + "=" + text;
    return parts.join(QStringLiteral(", "));
}

// One step of the session: what the user does, and what it makes of the state.
struct Edit {
    enum Kind { AutoNext, Loop, Delete, DeleteAgain, Add, Move } kind;
    int row = 0;  // Delete: the row clicked first
    QString name; // Add: the file typed into the dialog, in full
    QPoint to;    // Move: the window's new place

    void apply(SessionState& s) const {
        switch (kind) {
        case AutoNext:
            s.autoNext = !s.autoNext;
            break;
        case Loop:
            s.loop = !s.loop;
            break;
        case Delete:
        case DeleteAgain: {
            // The focus item goes; the focus stays on its row (or the last one) and the item
            // there becomes the current one.
            const int removed = kind == Delete ? row : s.current;
            s.items.removeAt(removed);
            s.current = std::min(removed, int(s.items.size()) - 1);
            break;
        }
        case Add:
            s.items.append(name);
            break;
        case Move:
            s.origin = to;
            break;
        }
    }
};

Edit toggleAutoNext() {
    return {Edit::AutoNext, 0, {}, {}};
}
Edit toggleLoop() {
    return {Edit::Loop, 0, {}, {}};
}
Edit deleteRow(int row) {
    return {Edit::Delete, row, {}, {}};
}
// Delete once more: the item that took the deleted one's place is the focus and selected.
Edit deleteAgain() {
    return {Edit::DeleteAgain, 0, {}, {}};
}
Edit add(const QString& name) {
    return {Edit::Add, 0, name, {}};
}
Edit moveTo(QPoint to) {
    return {Edit::Move, 0, {}, to};
}

// When the program is killed, after the cycle's last edit was sent.
struct Kill {
    int afterMs = 0;
    // Instead: as soon as the temporary file of a write appears.
    bool whileWriting = false;
};
Kill after(int ms) {
    return {ms, false};
}
Kill whileWriting() {
    return {0, true};
}

struct Cycle {
    QList<Edit> edits;
    Kill kill;
};

// What the file system says of a file, to tell a new write from what an earlier kill left.
struct FileStamp {
    bool exists = false;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};
FileStamp stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_size, info.st_mtim};
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// Pixels of an option box's indicator that are not the white of an empty box: its check mark.
int checkMarkPixels(const QImage& box) {
    int count = 0;
    for (int y = 4; y < box.height() - 4; ++y)
        for (int x = 4; x < box.width() - 4; ++x)
            count += nearColour(box.pixelColor(x, y), Qt::white, 100) ? 0 : 1;
    return count;
}

class CheckpointKillE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(clips.isValid() && config.isValid());
        ASSERT_TRUE(
            TestClips::ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=25:duration=1",
                               "-c:v", "mpeg1video", "-q:v", "4", path("clip.mpg")}));
        // Every item is a file of its own, all of them the one clip.
        for (int i = 0; i < kItems + 2; ++i)
            ASSERT_TRUE(QFile::link(path("clip.mpg"), path(itemName(i))));
        QDir().mkpath(config.path() + "/tarnwick");
    }

    static QString itemName(int i) {
        return QStringLiteral("item%1.mpg").arg(i, 5, 10, QChar('0'));
    }
    QString path(const QString& name) const { return QDir(clips.path()).filePath(name); }
    QString storePath() const { return config.path() + "/tarnwick/registry.reg"; }

    void click(QPoint at) {
        const QPoint p = origin + at;
        x.run("xdotool",
              {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    void moveMouseAway() { x.run("xdotool", {"mousemove", "1270", "1010"}); }
    QImage part(const QRect& r) const { return x.screenshot().copy(r.translated(origin)); }
    bool checked(const QRect& box) const { return checkMarkPixels(part(box)) > 8; }
    // The list's first row holds text: the restored list is on screen.
    bool listPainted() const {
        const QImage row = part(listRow(0).adjusted(2, 2, -2, -2));
        int ink = 0;
        for (int yy = 0; yy < row.height(); ++yy)
            for (int xx = 0; xx < row.width(); ++xx)
                ink += nearColour(row.pixelColor(xx, yy), row.pixelColor(row.width() - 1, yy), 80)
                           ? 0
                           : 1;
        return ink > 20;
    }

    // Sends the edit's input. An add returns once its dialog has gone; false when it went wrong.
    bool perform(const Edit& edit) {
        switch (edit.kind) {
        case Edit::AutoNext:
            click(kAutoNextBox.center());
            return true;
        case Edit::Loop:
            click(kLoopBox.center());
            return true;
        case Edit::Delete:
            click(listRow(edit.row).center());
            x.run("xdotool", {"key", "Delete"});
            return true;
        case Edit::DeleteAgain:
            x.run("xdotool", {"key", "Delete"});
            return true;
        case Edit::Move:
            x.run("xdotool", {"windowmove", QString::number(window), QString::number(edit.to.x()),
                              QString::number(edit.to.y())});
            origin = edit.to;
            return waitUntil([&] { return x.windowGeometry(window).topLeft() == edit.to; });
        case Edit::Add: {
            click(kAddButton.center());
            const qulonglong dialog = x.waitForWindow(QStringLiteral("^Open$"), 20000);
            if (dialog == 0)
                return false;
            // Typing must not start before the dialog has the keyboard.
            x.run("xdotool", {"windowfocus", "--sync", QString::number(dialog)});
            x.run("xdotool", {"type", "--delay", "40", edit.name});
            x.run("xdotool", {"key", "Return"});
            return waitUntil([&] {
                return x.run("xdotool", {"search", "--onlyvisible", "--name", "^Open$"})
                    .trimmed()
                    .isEmpty();
            });
        }
        }
        return false;
    }

    XvfbSession x;
    QTemporaryDir clips;
    QTemporaryDir config;
    QPoint origin{209, 100};
    qulonglong window = 0;
};

TEST_F(CheckpointKillE2E, EveryKillLeavesAWholeStateOfTheSessionNoOlderThanTwoSeconds) {
    SessionState state;
    for (int i = 0; i < kItems; ++i)
        state.items << path(itemName(i));
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(state.exported());
    }
    ASSERT_EQ(readExport(state.exported()), state.stored());

    // Moments measured from the last edit sent, or taken from the file itself.
    const QList<Cycle> cycles = {
        {{toggleLoop()}, after(kTwoSeconds)},
        {{deleteRow(2), toggleAutoNext()}, after(0)},
        {{deleteRow(0), deleteAgain(), deleteAgain()}, whileWriting()},
        {{add(path(itemName(kItems))), toggleLoop()}, after(300)},
        {{toggleAutoNext(), deleteRow(5)}, whileWriting()},
        {{moveTo({150, 60}), deleteRow(1), toggleLoop()}, after(kTwoSeconds)},
        {{deleteRow(3), deleteAgain(), add(path(itemName(kItems + 1)))}, after(1000)},
        {{toggleLoop(), deleteRow(0)}, after(150)},
        {{toggleAutoNext(), deleteRow(4), deleteAgain()}, whileWriting()},
        {{toggleAutoNext()}, after(2500)},
    };
    for (qsizetype c = 0; c < cycles.size(); ++c) {
        SCOPED_TRACE("cycle " + std::to_string(c + 1));
        const Cycle& cycle = cycles[c];
        origin = state.origin;
        AppProcess app(x, config.path());
        window = x.waitForWindow(kCaption, 60000);
        ASSERT_NE(window, 0u) << "no window; the program said:\n"
                              << (app.terminate(SIGKILL), app.output().toStdString());
        ASSERT_EQ(x.windowGeometry(window).topLeft(), state.origin);
        moveMouseAway();
        ASSERT_TRUE(waitUntil([&] { return listPainted(); })) << "the list never showed";
        // The start shows the options as the file holds them: the issue's own check is the kill
        // two seconds after the first click on the loop box.
        EXPECT_EQ(checked(kAutoNextBox), state.autoNext);
        EXPECT_EQ(checked(kLoopBox), state.loop);

        QList<SessionState> states{state};
        QList<qint64> sentAt{-1000000};
        const FileStamp leftover = stampOf(storePath() + ".tmp");
        QElapsedTimer clock;
        clock.start();
        for (const Edit& edit : cycle.edits) {
            ASSERT_TRUE(perform(edit)) << "edit " << int(edit.kind) << " went wrong";
            sentAt << clock.elapsed();
            edit.apply(state);
            states << state;
        }
        bool caughtWriting = false;
        if (cycle.kill.whileWriting) {
            // Polled closely: a write lasts tens of milliseconds.
            QDeadlineTimer deadline(10000);
            while (!caughtWriting && !deadline.hasExpired()) {
                const FileStamp now = stampOf(storePath() + ".tmp");
                caughtWriting = now.exists && !(now == leftover);
                if (!caughtWriting)
                    QThread::usleep(200);
            }
        } else {
            const qint64 at = sentAt.last() + cycle.kill.afterMs;
            while (clock.elapsed() < at)
                QThread::usleep(500);
        }
        const qint64 killedAt = clock.elapsed();
        app.terminate(SIGKILL);

        const QByteArray bytes = [&] {
            QFile file(storePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        ASSERT_FALSE(bytes.isEmpty()) << "the kill left no settings file";
        const Sections stored = readExport(bytes);
        qsizetype found = -1;
        for (qsizetype k = states.size() - 1; k >= 0 && found < 0; --k)
            if (states[k].stored() == stored)
                found = k;
        ASSERT_GE(found, 0)
            << "the file holds no state of the session: " << summary(stored).toStdString()
            << "\nlast state: " << summary(states.last()).toStdString()
            << "\nfirst differences from the state before the last edit:\n"
            << differences(stored, states[states.size() - 2].stored()).toStdString();
        qsizetype twoSecondsBefore = 0;
        for (qsizetype k = 0; k < sentAt.size(); ++k)
            if (sentAt[k] <= killedAt - kTwoSeconds)
                twoSecondsBefore = k;
        EXPECT_GE(found, twoSecondsBefore)
            << "the file lost the state of two seconds before the kill: it holds "
            << summary(stored).toStdString();
        std::cerr << "cycle " << c + 1 << ": killed "
                  << (caughtWriting             ? "while the file was being written, "
                      : cycle.kill.whileWriting ? "(no write caught) "
                                                : "")
                  << killedAt - sentAt.last() << " ms after the last of " << cycle.edits.size()
                  << " edits; the file holds state " << found << " of " << states.size() - 1
                  << " (no older than " << twoSecondsBefore << ")\n";
        state = states[found];
    }

    // A last run ends as the user ends it: the close-time save writes the same state.
    origin = state.origin;
    AppProcess app(x, config.path());
    window = x.waitForWindow(kCaption, 60000);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return listPainted(); }));
    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(readExport(file.readAll()), state.stored());
}

} // namespace
