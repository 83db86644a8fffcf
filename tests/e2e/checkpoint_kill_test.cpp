// Checkpoints end to end: an editing session on the real program (deletes, option clicks, an
// add through the real dialog, a window move) is ended again and again by SIGKILL at moments
// chosen from a fixed table, some of them while the settings file is being written. Each time
// the file must hold a whole state of that session, the last one or an earlier one, never a
// torn or an empty file, and never older than the state of two seconds before the kill; the
// next run goes on from whatever it holds.
#include "support/SettingsFile.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>

namespace {

using namespace MainWindowLayout;

// Long enough that writing the file takes a while, so kills land inside writes too.
constexpr int kItems = 5000;
constexpr int kTwoSeconds = 2000;

QString summary(const StoredSession& s) {
    return QStringLiteral("%1 items, current %2, auto-next %3, loop %4, at %5,%6")
        .arg(s.items.size())
        .arg(s.current)
        .arg(s.autoNext)
        .arg(s.loop)
        .arg(s.origin.x())
        .arg(s.origin.y());
}

// The first values in which two files differ, for the failure message.
QString differences(const StoredKeys& a, const StoredKeys& b) {
    QStringList out;
    for (const QString& section :
         QSet<QString>(a.keyBegin(), a.keyEnd()) | QSet<QString>(b.keyBegin(), b.keyEnd())) {
        const StoredValues va = a.value(section), vb = b.value(section);
        for (qsizetype i = 0; i < std::max(va.size(), vb.size()) && out.size() < 5; ++i)
            if (va.value(i) != vb.value(i))
                out << QStringLiteral("%1: %2=%3 / %4=%5")
                           .arg(section.section('\\', -1), va.value(i).first, va.value(i).second,
                                vb.value(i).first, vb.value(i).second);
    }
    return out.join(QLatin1Char('\n'));
}

QString summary(const StoredKeys& keys) {
    const StoredValues form = keys.value(SettingsKeys::kForm);
    QStringList parts{QStringLiteral("%1 list values").arg(keys.value(SettingsKeys::kList).size())};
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

    void apply(StoredSession& s) const {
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
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_size, info.st_mtim};
}

class CheckpointKillE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(clips.isValid() && config.isValid());
        ASSERT_TRUE(TestClips::ffmpeg(TestClips::colourClip("blue", 1, path("clip.mpg"))));
        // Every item is a file of its own, all of them the one clip.
        for (int i = 0; i < kItems + 2; ++i)
            ASSERT_TRUE(QFile::link(path("clip.mpg"), path(itemName(i))));
        QDir().mkpath(config.path() + "/tarnwick");
    }

    static QString itemName(int i) {
        return QStringLiteral("item%1.mpg").arg(i, 5, 10, QChar('0'));
    }
    QString path(const QString& name) const { return QDir(clips.path()).filePath(name); }
    QString storePath() const { return settingsFilePath(config.path()); }
    void TearDown() override { x.saveScreenOnFailure(); }

    void click(QPoint at) {
        const QPoint p = origin + at;
        x.xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    void moveMouseAway() { x.xdotool({"mousemove", "1270", "1010"}); }
    WindowShot shot() const { return WindowShot(x.screenshot(), origin); }
    // The list's first row holds text: the restored list is on screen.
    bool listPainted() const { return shot().row(0).inkCount() > 20; }

    // Sends the edit's input. An add returns once its dialog has gone; false when it went wrong.
    bool perform(const Edit& edit) {
        switch (edit.kind) {
        case Edit::AutoNext:
            click(kAutoAdvanceBox.center());
            return true;
        case Edit::Loop:
            click(kLoopBox.center());
            return true;
        case Edit::Delete:
            click(listRow(edit.row).center());
            x.xdotool({"key", "Delete"});
            return true;
        case Edit::DeleteAgain:
            x.xdotool({"key", "Delete"});
            return true;
        case Edit::Move:
            x.xdotool({"windowmove", QString::number(window), QString::number(edit.to.x()),
                       QString::number(edit.to.y())});
            origin = edit.to;
            return waitWithEvents([&] { return x.windowGeometry(window).topLeft() == edit.to; },
                                  20000);
        case Edit::Add:
            click(kAddButton.center());
            return x.pickInOpenDialog({}, {edit.name});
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
    StoredSession state;
    for (int i = 0; i < kItems; ++i)
        state.items << path(itemName(i));
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(state.exported());
    }
    ASSERT_EQ(readSettings(state.exported()), state.keys());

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
        ASSERT_TRUE(waitWithEvents([&] { return listPainted(); }, 20000))
            << "the list never showed";
        // The start shows the options as the file holds them: the issue's own check is the kill
        // two seconds after the first click on the loop box.
        const WindowShot start = shot();
        EXPECT_EQ(start.isChecked(kAutoAdvanceBox), state.autoNext);
        EXPECT_EQ(start.isChecked(kLoopBox), state.loop);

        QList<StoredSession> states{state};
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
        const StoredKeys stored = readSettings(bytes);
        qsizetype found = -1;
        for (qsizetype k = states.size() - 1; k >= 0 && found < 0; --k)
            if (states[k].keys() == stored)
                found = k;
        ASSERT_GE(found, 0) << "the file holds no state of the session: "
                            << summary(stored).toStdString()
                            << "\nlast state: " << summary(states.last()).toStdString()
                            << "\nfirst differences from the state before the last edit:\n"
                            << differences(stored, states[states.size() - 2].keys()).toStdString();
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
    ASSERT_TRUE(waitWithEvents([&] { return listPainted(); }, 20000));
    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(readSettings(file.readAll()), state.keys());
}

} // namespace
