// The checkpoint writer and its scheduling, without widgets: a write that a test holds inside
// the worker thread shows the coalescing and the waits; the real settings file shows what lands
// there.
#include "common/Exception.h"
#include "state/Checkpoints.h"
#include "state/CheckpointWriter.h"
#include "state/StateStorage.h"
#include "StateTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <stdexcept>
#include <thread>

namespace {

// Lists of different length make unequal states, so a test can tell from a recorded state which
// call it came from. A count of 2 lists /m/0.mpg and /m/1.mpg.
SavedState stateWithList(int count) {
    SavedState s;
    for (int i = 0; i < count; ++i)
        s.playlist << QStringLiteral("/m/%1.mpg").arg(i);
    // The 209 is placement.left, which a later test moves by 10.
    s.placement = {0, 1, {-1, -1}, {-1, -1}, 209, 100, 1020, 642};
    s.screen = {96, {1280, 1024}};
    s.fileName = QStringLiteral("/m/0.mpg");
    return s;
}

// A write that records every state it gets and, while closed, keeps the worker inside it.
class GatedWrite {
public:
    // The function keeps a pointer to this object, so the gate must outlive any writer that holds
    // it; the tests declare the gate first.
    CheckpointWriter::Write function() {
        return [this](const SavedState& state) { return write(state); };
    }
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    // The lock is released before the wake-up, so the worker can take the mutex at once.
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // The next writes fail with this message; empty: they succeed.
    void failWith(const QString& message) {
        // A write reads the message after it has passed the gate, so this also reaches a write
        // that is still held.
        const std::lock_guard lock(mutex_);
        failure_ = message;
    }
    // Waits until that many writes have begun.
    bool waitUntilEntered(int count) {
        std::unique_lock lock(mutex_);
        // The time limit turns a write that never starts into a failed test instead of a hanging
        // one.
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return states_.size() >= count; });
    }
    QList<SavedState> states() const {
        const std::lock_guard lock(mutex_);
        return states_;
    }
    // Counts writes that got past the gate, the failing ones included, whereas states() already
    // holds a write that is still waiting.
    int finished() const {
        const std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    // Runs on the worker thread. The state is recorded and announced before the wait, which is how
    // waitUntilEntered() knows the worker is inside. A non-empty failure leaves as an exception,
    // and an empty return value means that no problem was met.
    QString write(const SavedState& state) {
        std::unique_lock lock(mutex_);
        states_ << state;
        changed_.notify_all();
        // The wait gives up the mutex, so the test can still call states(), failWith() and open()
        // while the write is held.
        changed_.wait(lock, [this] { return open_; });
        ++finished_;
        if (!failure_.isEmpty())
            throw SettingsError(failure_);
        return {};
    }

    // Mutable because the const getters lock it too.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    QString failure_;
    QList<SavedState> states_;
    int finished_ = 0;
};

// Opens the gate from another thread once the test thread is about to block on it.
class LateOpener {
public:
    explicit LateOpener(GatedWrite& gate)
        : thread_([this, &gate] {
              while (!blocking_)
                  std::this_thread::yield();
              gate.open();
          }) {}
    // join() returns only after aboutToBlock() has been called, so every use must call it before
    // this object goes.
    ~LateOpener() { thread_.join(); }
    void aboutToBlock() { blocking_ = true; }

private:
    // Must stay ahead of thread_: members are initialised in this order, and the new thread reads
    // the flag at once.
    std::atomic<bool> blocking_ = false;
    std::thread thread_;
};

TEST(CheckpointWriter, ChangesHandedOverDuringAWriteAreCoalescedIntoTheNextOne) {
    GatedWrite gate;
    CheckpointWriter writer(gate.function());
    QSignalSpy written(&writer, &CheckpointWriter::written);
    gate.close();
    writer.write(stateWithList(1));
    // Without this wait the next state could replace the first before the worker took it, and one
    // write would be seen instead of two.
    ASSERT_TRUE(gate.waitUntilEntered(1));
    for (int count = 2; count <= 5; ++count)
        writer.write(stateWithList(count));
    EXPECT_TRUE(writer.isBusy());
    gate.open();
    // Outcomes reach this thread through its event loop, which qWaitFor keeps running. Five calls
    // give two signals, one for each write made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 2 && !writer.isBusy(); }));
    const QList<SavedState> states = gate.states();
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[0], stateWithList(1));
    // The states for 2, 3 and 4 were each replaced while waiting; the newest one is written.
    EXPECT_EQ(states[1], stateWithList(5));
}

TEST(CheckpointWriter, FinishWaitsForTheWriteInFlightReportsItAndDropsTheOneWaiting) {
    GatedWrite gate;
    CheckpointWriter writer(gate.function());
    QSignalSpy written(&writer, &CheckpointWriter::written);
    gate.close();
    writer.write(stateWithList(1));
    ASSERT_TRUE(gate.waitUntilEntered(1));
    writer.write(stateWithList(2));
    {
        LateOpener opener(gate);
        opener.aboutToBlock();
        // Blocks this thread, so the gate has to be opened from another one.
        writer.finish();
        // Reported before finish() returned, with no event loop in between.
        EXPECT_EQ(gate.finished(), 1);
        EXPECT_EQ(written.count(), 1);
        EXPECT_FALSE(writer.isBusy());
    }
    // The waiting state was dropped; writing goes on afterwards.
    writer.write(stateWithList(3));
    // The count goes on from the write that finish() reported, so 2 means that state 3 was
    // written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 2; }));
    const QList<SavedState> states = gate.states();
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[1], stateWithList(3));
}

TEST(CheckpointWriter, GoingAwayWaitsForTheWriteInFlight) {
    GatedWrite gate;
    gate.close();
    {
        // Destruction runs in reverse, so the opener has to come before the writer: the writer's
        // destructor waits for the held write while the opener's thread is still there to let it
        // go.
        LateOpener opener(gate);
        CheckpointWriter writer(gate.function());
        writer.write(stateWithList(1));
        ASSERT_TRUE(gate.waitUntilEntered(1));
        writer.write(stateWithList(2));
        opener.aboutToBlock();
        // The writer goes first, with its write still held.
    }
    EXPECT_EQ(gate.finished(), 1);
    // The second state was still waiting and is dropped, not written on the way out.
    EXPECT_EQ(gate.states().size(), 1);
}

TEST(CheckpointWriter, ReportsEachOutcomeOnItsOwnThread) {
    // What a write does and the signals it must cause. A returned text is a problem but still a
    // written file, so that case expects both signals; an exception gives a failure and no written
    // signal.
    struct Case {
        const char* name;
        CheckpointWriter::Write write;
        QStringList failures;
        QStringList problems;
        int written;
    };
    const Case cases[] = {
        {"success", [](const SavedState&) { return QString(); }, {}, {}, 1},
        {"a problem met on the way",
         [](const SavedState&) { return QStringLiteral("moved aside"); },
         {},
         {"moved aside"},
         1},
        {"a settings error",
         [](const SavedState&) -> QString { throw SettingsError(QStringLiteral("disk full")); },
         {"disk full"},
         {},
         0},
        {"any other exception",
         [](const SavedState&) -> QString { throw std::runtime_error("out of luck"); },
         {"out of luck"},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckpointWriter writer(c.write);
        QStringList failures, problems;
        QList<bool> onThisThread;
        int written = 0;
        // The connections below name no receiver object, so the lambdas run on whichever thread
        // emits. Comparing with the writer's thread therefore shows an emission made from the
        // worker.
        const auto here = [&] { onThisThread << (QThread::currentThread() == writer.thread()); };
        QObject::connect(&writer, &CheckpointWriter::failed, [&](const QString& m) {
            failures << m;
            here();
        });
        QObject::connect(&writer, &CheckpointWriter::problemFound, [&](const QString& m) {
            problems << m;
            here();
        });
        QObject::connect(&writer, &CheckpointWriter::written, [&] {
            ++written;
            here();
        });
        writer.write(stateWithList(1));
        // Waits for a signal as well as for idleness, so the checks do not run before the outcome
        // is in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !writer.isBusy() && !onThisThread.isEmpty(); }));
        // Delivers whatever is still queued, so a signal too many would be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(written, c.written);
        EXPECT_FALSE(onThisThread.contains(false));
    }
}

class CheckpointFile : public TempSettingsFile {
protected:
    // A file as the restore leaves it, then saved once by the close-time save.
    QByteArray savedByClose(const QString& file, const SavedState& state) {
        // Restore comes before save, as in a normal run. The callback does nothing because there
        // is no window to place.
        StateStorage storage(file);
        storage.restore(SavedState(), [](const WindowPlacement&) {});
        storage.save(state);
        return readBytes(file);
    }
};

TEST_F(CheckpointFile, WritesExactlyWhatTheCloseTimeSaveWrites) {
    SavedState state = stateWithList(3);
    // Letters outside ASCII and quotes inside a name bring the file's encoding and escaping into
    // the comparison.
    state.playlist[1] = QStringLiteral("/m/кадр \"1\".mpg");
    state.currentIndex = 1;
    state.autoAdvance = true;
    const QByteArray expected = savedByClose(base() + QStringLiteral("/close.reg"), state);
    // Guards the comparison below: readBytes() gives empty bytes for a file it cannot open, and
    // two empty results would be equal.
    ASSERT_TRUE(expected.contains("\"Visible\"=\"0\""));

    StateStorage storage(path());
    // Brings this file to the same starting point as the one savedByClose() wrote.
    storage.restore(SavedState(), [](const WindowPlacement&) {});
    EXPECT_EQ(CheckpointWriter::intoSettingsFile(path())(state), QString());
    EXPECT_EQ(readBytes(path()), expected);
    // A checkpoint does not count as the close-time save, which is still to come.
    EXPECT_FALSE(storage.isSaved());
}

TEST_F(CheckpointFile, AFailedWriteThrowsTheFilesReasonAndLeavesTheFileAsItWas) {
    const SavedState before = stateWithList(2);
    const QByteArray stored = savedByClose(path(), before);
    // A folder where the temporary file must go.
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral(".tmp")));
    QString message;
    try {
        // If nothing is thrown the message stays empty, and the check for the path in it fails.
        CheckpointWriter::intoSettingsFile(path())(stateWithList(5));
    } catch (const SettingsError& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(path())) << message.toStdString();
    EXPECT_EQ(readBytes(path()), stored);
}

TEST_F(CheckpointFile, AFileThatIsNoExportIsMovedAsideAndTheWriteSaysWhere) {
    writeBytes(path(), "not an export\n\x01");
    const QString problem = CheckpointWriter::intoSettingsFile(path())(stateWithList(1));
    QStringList aside = QDir(folder()).entryList({"registry.reg.*"}, QDir::Files);
    // The lock file matches the pattern as well, but it is not the file moved aside.
    aside.removeAll(QStringLiteral("registry.reg.lock"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(problem.contains(aside[0])) << problem.toStdString();
    // The write goes on after moving the old file away, so the new state is stored even though a
    // problem is returned.
    EXPECT_TRUE(readBytes(path()).contains("\"Item0\"=\"/m/0.mpg\""));
}

// Checkpoints over a storage restored from a file, a state the test changes and a gated write.
class CheckpointRules : public TempSettingsFile {
protected:
    // The members below are built before this runs, but Checkpoints reads the state through a
    // function, so it sees the list set here.
    void SetUp() override {
        TempSettingsFile::SetUp();
        current = stateWithList(3);
    }
    // Restores from the file as it is; false when the restore stopped on a wrong type.
    bool restore() {
        try {
            storage.restore(current, [](const WindowPlacement&) {});
        } catch (const SettingsError&) {
        }
        return storage.isRestored();
    }
    // The revision goes up along with the list, because Checkpoints is given a getter for each. A
    // test that changes something other than the list schedules the checkpoint itself.
    void change(int count) {
        current = stateWithList(count);
        ++listRevision;
        checkpoints.scheduleCheckpoint();
    }
    // Until nothing waits to be taken or written, and every outcome is in.
    bool settle() {
        const bool idle = QTest::qWaitFor([&] { return !checkpoints.isPending(); });
        // The last outcome may still be queued when nothing is pending any more, so it is
        // delivered before the test checks.
        QCoreApplication::processEvents();
        return idle;
    }

    SavedState current;
    quint64 listRevision = 0;
    GatedWrite gate;
    StateStorage storage{path()};
    // Declared after the gate and the storage it uses, so it is destroyed before them and a last
    // write still finds both.
    Checkpoints checkpoints{storage, [this] { return current; }, [this] { return listRevision; },
                            gate.function()};
    QStringList errors;
};

TEST_F(CheckpointRules, NothingIsWrittenBeforeTheRestoreNorInARunWhoseRestoreStopped) {
    // Before any restore, start() finds nothing restored.
    checkpoints.start();
    // Scheduling before a successful start does nothing, so no timer is left to go off later.
    change(4);
    EXPECT_FALSE(checkpoints.isRunning());
    EXPECT_FALSE(checkpoints.isPending());

    // NormPos is stored here as a dword, a type the restore does not accept for it.
    writeBytes(path(), "Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"
                       "\"NormPos\"=dword:00000001\n");
    ASSERT_FALSE(restore());
    checkpoints.start();
    change(5);
    EXPECT_FALSE(checkpoints.isRunning());
    EXPECT_FALSE(checkpoints.isPending());
    EXPECT_TRUE(gate.states().isEmpty());
}

TEST_F(CheckpointRules, AChangeIsWrittenOnceAndAnUnchangedStateNotAtAll) {
    ASSERT_TRUE(restore());
    checkpoints.start();
    // A tick: nothing a save writes changed.
    checkpoints.scheduleCheckpoint();
    // Scheduling does not compare anything; that the state is unchanged is found when the
    // checkpoint is taken, and then no write is made.
    EXPECT_TRUE(checkpoints.isPending());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(gate.states().isEmpty());

    // A burst is taken as one.
    for (int count = 4; count <= 8; ++count)
        change(count);
    ASSERT_TRUE(settle());
    ASSERT_EQ(gate.states().size(), 1);
    // The state is read when the timer goes off, not when it is scheduled, so five changes end as
    // one write of the last list.
    EXPECT_EQ(gate.states()[0], stateWithList(8));
    EXPECT_FALSE(storage.isSaved());

    // A change of the placement alone is a change too.
    current.placement.left += 10;
    // The revision is left as it was, so the placement has to be compared in its own right.
    checkpoints.scheduleCheckpoint();
    ASSERT_TRUE(settle());
    ASSERT_EQ(gate.states().size(), 2);
    // 209 from stateWithList() plus 10.
    EXPECT_EQ(gate.states()[1].placement.left, 219);
}

TEST_F(CheckpointRules, TheWindowsMovesResizesAndStateChangesAreChanges) {
    ASSERT_TRUE(restore());
    checkpoints.start();
    // Any QObject will do, since the events are sent to it directly.
    QObject window;
    checkpoints.watch(&window);
    for (QEvent::Type type : {QEvent::Move, QEvent::Resize, QEvent::WindowStateChange}) {
        SCOPED_TRACE(int(type));
        // Clears what the event before left pending, so the check below speaks for this event
        // alone.
        ASSERT_TRUE(settle());
        QEvent event(type);
        QCoreApplication::sendEvent(&window, &event);
        EXPECT_TRUE(checkpoints.isPending());
    }
    ASSERT_TRUE(settle());
    QEvent paint(QEvent::Paint);
    QCoreApplication::sendEvent(&window, &paint);
    // sendEvent() returns after delivery, so the result can be checked with no wait.
    EXPECT_FALSE(checkpoints.isPending());
}

TEST_F(CheckpointRules, AFailureIsShownOnceAndAgainOnlyAfterASuccess) {
    checkpoints.onError = [this](const QString& m) { errors << m; };
    ASSERT_TRUE(restore());
    checkpoints.start();
    gate.failWith(QStringLiteral("No space left on device"));
    change(4);
    ASSERT_TRUE(settle());
    EXPECT_EQ(errors, QStringList({"No space left on device"}));
    // Tried again at the next change, and not shown again.
    change(5);
    ASSERT_TRUE(settle());
    // The second failure was a real attempt, although nothing more was shown.
    EXPECT_EQ(gate.states().size(), 2);
    EXPECT_EQ(errors.size(), 1);
    // An unchanged state is not a change, even after a failure.
    checkpoints.scheduleCheckpoint();
    ASSERT_TRUE(settle());
    // A state that failed to be written still counts as taken, so a tick without a change does not
    // repeat the attempt.
    EXPECT_EQ(gate.states().size(), 2);

    // An empty message lets writes succeed again, and that success is what makes the next failure
    // visible.
    gate.failWith({});
    change(6);
    ASSERT_TRUE(settle());
    EXPECT_EQ(gate.states().size(), 3);
    EXPECT_EQ(errors.size(), 1);

    gate.failWith(QStringLiteral("Read-only file system"));
    change(7);
    ASSERT_TRUE(settle());
    // Shown because a success came in between, not because the text differs.
    EXPECT_EQ(errors, QStringList({"No space left on device", "Read-only file system"}));
}

TEST_F(CheckpointRules, StopWaitsForTheWriteInFlightAndNothingRunsAfterIt) {
    checkpoints.onError = [this](const QString& m) { errors << m; };
    ASSERT_TRUE(restore());
    checkpoints.start();
    gate.close();
    // The held write is going to fail, which lets the test see whether stop() keeps that failure
    // to itself.
    gate.failWith(QStringLiteral("No space left on device"));
    change(4);
    // The timer runs on this thread's event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.states().size() == 1; }));
    {
        LateOpener opener(gate);
        opener.aboutToBlock();
        // Blocks until the held write is through, so the close-time save cannot meet it on the
        // same file.
        checkpoints.stop();
        EXPECT_EQ(gate.finished(), 1);
    }
    // The close-time save that follows writes the same and reports for itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    // After stop() a change is not even scheduled, and the gate sees no second write.
    change(5);
    EXPECT_FALSE(checkpoints.isPending());
    EXPECT_EQ(gate.states().size(), 1);
}

} // namespace
