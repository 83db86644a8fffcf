// Later launches handing their requests to the first over the socket, with real sockets and
// real processes for another user: who listens, what is taken, and what is refused.
#include "desktop/InstanceServer.h"
#include "desktop/SingleInstance.h"
#include "DesktopPrinting.h"
#include "support/Wait.h"

#include <fcntl.h>
#include <future>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = SingleInstance::Outcome;

// Runs launches against a socket and a lock file in a temporary folder made for each test.
// SingleInstance::claim either yields a listening descriptor, which an InstanceServer then takes
// over, or hands its request to whoever listens. That server answers from the event loop of the
// test's thread, so whatever waits for its answer has to block on another thread while this one
// runs waitWithEvents. Some tests replace one side: RawClient sends chosen bytes to the real
// server, and a thread or a forked process takes the window's place. Spies are set up before the
// request is sent, so no signal is missed.
class Instance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        address = {dir.filePath("display-0.socket"), dir.filePath("display-0.lock")};
    }

    // A launch as main() makes it, from another thread, so this one can run the window's loop.
    std::future<SingleInstance::Claim> launch(const LaunchRequest& request, int timeoutMs = 10000) {
        // The request and the timeout are copied, as the caller's temporaries may be gone when the
        // thread runs. The deadline starts in the thread, not at the call. A future from
        // std::async waits for its thread when destroyed, so a launch cannot outlive the test
        // body.
        return std::async(std::launch::async, [this, request, timeoutMs] {
            return SingleInstance::claim(address, request, QDeadlineTimer(timeoutMs));
        });
    }
    // Blocks this thread for up to 10 s without running its loop. Use it only where no answer is
    // due from a server living on this thread: nobody listens, the listener is another process, or
    // another thread answers.
    SingleInstance::Claim claimHere(const LaunchRequest& request = {}) {
        return SingleInstance::claim(address, request, QDeadlineTimer(10000));
    }
    // The first launch: listening, answered by a server.
    void startServer() {
        SingleInstance::Claim first = claimHere();
        // An ASSERT in a helper leaves only the helper, which is why callers wrap startServer in
        // ASSERT_NO_FATAL_FAILURE: otherwise they would go on with a null server.
        ASSERT_EQ(first.outcome, Outcome::Listening) << first.problem.toStdString();
        server = std::make_unique<InstanceServer>(std::move(first.listener), address);
        ASSERT_TRUE(server->isListening());
    }

    // A client of the test's own: connects, sends the bytes, and tells what came back.
    enum class Answer { Accepted, ClosedUnanswered, NoConnection };
    // After a failed connect the descriptor is empty, and answer() reports that as NoConnection,
    // apart from a server that hung up.
    struct RawClient {
        UniqueDescriptor fd;
        explicit RawClient(const QString& path) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
            // Zero filled, so the path copied in below is followed by its terminating null.
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
            // Connecting to a listening Unix socket succeeds as soon as the backlog has room,
            // before anyone accepts. The constructor can therefore run on the loop's own thread,
            // as exchange() does.
            if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                fd.reset();
        }
        // The server may have closed already. MSG_NOSIGNAL turns the SIGPIPE that would end the
        // test program into a plain error, which shows up later as a missing answer.
        void send(const QByteArray& bytes) const {
            ::send(fd.get(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        }
        // Blocks: run it off the event loop's thread.
        Answer answer() const {
            if (!fd)
                return Answer::NoConnection;
            char c = 0;
            // recv gives 0 when the server closes and -1 on an error such as a reset. Both count
            // as unanswered, and so does a byte other than kAccepted.
            return ::recv(fd.get(), &c, 1, 0) == 1 && c == LaunchMessage::kAccepted
                       ? Answer::Accepted
                       : Answer::ClosedUnanswered;
        }
    };
    // Sends the bytes and waits, running the loop, for the server's answer.
    Answer exchange(const QByteArray& bytes) {
        // Declared before the future, so it is destroyed after it: the thread holds a reference to
        // this client.
        RawClient client(address.socketPath);
        client.send(bytes);
        auto answer = std::async(std::launch::async, [&client] { return client.answer(); });
        waitWithEvents(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    }

    // First of the members, so destroyed last: the server closes while its folder still exists.
    QTemporaryDir dir;
    InstanceAddress address;
    std::unique_ptr<InstanceServer> server;
};

TEST_F(Instance, TheFirstLaunchListensAndALaterOneHandsItsRequestOver) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    const LaunchRequest request{true, "/home/u", {"a.mpg", "-", "file:///x.avi"}};
    auto later = launch(request);
    // The launch's thread is waiting for an answer that only this loop can give, so the loop has
    // to run before later.get() blocks.
    ASSERT_TRUE(waitWithEvents([&] { return !received.isEmpty(); }));
    const SingleInstance::Claim claim = later.get();
    EXPECT_EQ(claim.outcome, Outcome::HandedOver) << claim.problem.toStdString();
    EXPECT_FALSE(claim.listener.isValid());
    ASSERT_EQ(received.size(), 1);
    // The dash and the file URL must arrive exactly as given, in order, with the folder and the
    // flag.
    EXPECT_EQ(received[0][0].value<LaunchRequest>(), request);

    // Without files too: the window then only comes to the front.
    auto bare = launch({});
    ASSERT_TRUE(waitWithEvents([&] { return received.size() == 2; }));
    EXPECT_EQ(bare.get().outcome, Outcome::HandedOver);
    EXPECT_EQ(received[1][0].value<LaunchRequest>(), LaunchRequest{});
}

TEST_F(Instance, ManyLaunchesAtOnceMakeOneListenerThatTakesAllTheOthers) {
    constexpr int kLaunches = 8;
    std::vector<std::future<SingleInstance::Claim>> launches;
    for (int i = 0; i < kLaunches; ++i)
        launches.push_back(launch({false, "/", {QString::number(i)}}));
    std::vector<SingleInstance::Claim> done(kLaunches);
    // get() may be called once on a future, and wait_for is not allowed after it, so launches
    // already collected are skipped.
    std::vector<bool> finished(kLaunches, false);
    int listening = 0;
    std::unique_ptr<QSignalSpy> received;
    ASSERT_TRUE(waitWithEvents([&] {
        for (int i = 0; i < kLaunches; ++i) {
            if (finished[i] ||
                launches[i].wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                continue;
            finished[i] = true;
            done[i] = launches[i].get();
            if (done[i].outcome == Outcome::Listening) {
                ++listening;
                // The server has to be made inside the wait: the other launches can finish only
                // once somebody answers them. The spy follows before the loop runs again, so it
                // sees the first request.
                server = std::make_unique<InstanceServer>(std::move(done[i].listener), address);
                received =
                    std::make_unique<QSignalSpy>(server.get(), &InstanceServer::requestReceived);
            }
        }
        // Of 8 launches one listens and 7 hand over, so 7 requests are due. The spy is null until
        // the listener is found, hence the check before its size is read.
        return std::count(finished.begin(), finished.end(), true) == kLaunches && received &&
               received->size() == kLaunches - 1;
    }));
    EXPECT_EQ(listening, 1);
    for (const SingleInstance::Claim& claim : done)
        EXPECT_TRUE(claim.outcome == Outcome::HandedOver || claim.outcome == Outcome::Listening)
            << claim.problem.toStdString();
}

TEST_F(Instance, ASocketLeftByAKilledProgramIsReplaced) {
    {
        // Bound and never closed by its program: the file stays, nobody listens.
        QString problem;
        // Closing the descriptor at the end of this block does not remove the file: a bound Unix
        // socket keeps its name until it is unlinked.
        UniqueDescriptor dead = SingleInstance::listenAt(address.socketPath, &problem);
        ASSERT_TRUE(dead.isValid()) << problem.toStdString();
    }
    ASSERT_TRUE(QFile::exists(address.socketPath));
    ASSERT_NO_FATAL_FAILURE(startServer());
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    auto later = launch({false, "/", {"b.mpg"}});
    ASSERT_TRUE(waitWithEvents([&] { return !received.isEmpty(); }));
    EXPECT_EQ(later.get().outcome, Outcome::HandedOver);
}

TEST_F(Instance, SomethingElseInTheSocketsPlaceIsLeftAloneAndTheLaunchRunsAlone) {
    QFile file(address.socketPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const SingleInstance::Claim claim = claimHere();
    // Alone, not Failed: the launch may still run, only without listening for later ones. The file
    // must survive, as it may be somebody's data.
    EXPECT_EQ(claim.outcome, Outcome::Alone);
    EXPECT_EQ(claim.problem, address.socketPath + " is in the way: not a socket");
    EXPECT_TRUE(QFile::exists(address.socketPath));
}

TEST_F(Instance, ClosingRemovesTheSocketAndTheNextLaunchListens) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    server.reset();
    EXPECT_FALSE(QFile::exists(address.socketPath));
    // Had the old listener still been there with nobody answering, this would not come out as
    // Listening.
    EXPECT_EQ(claimHere().outcome, Outcome::Listening);
}

TEST_F(Instance, AWindowOnItsWayOutIsAskedAgainUntilItHasGone) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    server->stopAnswering();
    // Refused each time it asks, the launch gives up when its time is up...
    auto refused = launch({false, "/", {"a.mpg"}}, 300);
    // The loop runs meanwhile so that the server can turn the launch away each time; the launch's
    // own 300 ms end the attempt.
    ASSERT_TRUE(waitWithEvents(
        [&] { return refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const SingleInstance::Claim claim = refused.get();
    EXPECT_EQ(claim.outcome, Outcome::Failed);
    EXPECT_EQ(claim.problem, "Tarnwick runs on this display but does not answer");
    EXPECT_TRUE(received.isEmpty());
    // ... and takes the window's place once it has gone.
    server.reset();
    EXPECT_EQ(claimHere().outcome, Outcome::Listening);
}

TEST_F(Instance, GarbageTruncatedOversizedAndSilentClientsAreClosedUnansweredChangingNothing) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    // Set before the clients that fall silent: each of those is closed only when its reading time
    // is up.
    server->setReadTimeout(300);
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    const QByteArray good = LaunchMessage::encode({false, "/", {"a.mpg"}});
    QByteArray oversized = good;
    // Bytes 8 to 11 of the header hold the payload's size, big-endian, the same field the
    // hand-made window reads in a later test.
    qToBigEndian<quint32>(LaunchMessage::kMaxSize, oversized.data() + 8);
    QByteArray badFlags = good;
    // 4 is binary 100, so only the third bit is set. The version at byte 4 and the size at byte 8
    // stay as in the good message, leaving the flag as the one reason to refuse.
    badFlags[15] = 4;
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", "GET / HTTP/1.0\r\n\r\n"},
        {"a truncated message, then silence", good.first(good.size() - 1)},
        {"only a header, then silence", good.first(LaunchMessage::kHeaderSize)},
        {"nothing at all", {}},
        {"an oversized header", oversized.first(LaunchMessage::kHeaderSize)},
        {"a flag of a later version", badFlags},
        {"two messages at once", good + good},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exchange(c.bytes), Answer::ClosedUnanswered) << c.what;
    // A request the server takes is queued before its connection closes: once what is posted
    // has been delivered, none of these can still arrive.
    deliverPostedEvents();
    EXPECT_TRUE(received.isEmpty());
    // The server still takes a good one.
    EXPECT_EQ(exchange(good), Answer::Accepted);
    ASSERT_TRUE(waitWithEvents([&] { return received.size() == 1; }));
}

TEST_F(Instance, TheTokenTravelsWithTheRequest) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    const LaunchRequest request{false, "/", {"a.mpg"}, "gnome-shell/Files/42"};
    auto later = launch(request);
    ASSERT_TRUE(waitWithEvents([&] { return !received.isEmpty(); }));
    EXPECT_EQ(later.get().outcome, Outcome::HandedOver);
    EXPECT_EQ(received[0][0].value<LaunchRequest>(), request);
}

// A window started before an upgrade reads version 1 only and closes on anything else unread:
// the launch's files still reach it, without the token.
TEST_F(Instance, AWindowOfAnEarlierVersionGetsTheRequestWithoutTheToken) {
    SingleInstance::Claim first = claimHere();
    ASSERT_EQ(first.outcome, Outcome::Listening);
    // Borrowed, not taken: first still owns the descriptor and must stay alive until the thread is
    // done with it.
    const int listener = first.listener.get();
    // Blocking, on a thread of its own: answers connections until it has taken one.
    ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) & ~O_NONBLOCK);
    // Written by the thread and read here only after earlierWindow.get(), which orders the two, so
    // no lock is needed.
    std::vector<quint32> versionsSeen;
    auto earlierWindow = std::async(std::launch::async, [&]() -> QByteArray {
        for (;;) {
            UniqueDescriptor connection(::accept(listener, nullptr, nullptr));
            // accept fails once the listener is shut down, and the empty result ends the thread.
            if (!connection)
                return {};
            QByteArray message(LaunchMessage::kHeaderSize, 0);
            // MSG_WAITALL, as a stream may deliver the header in pieces.
            if (::recv(connection.get(), message.data(), size_t(message.size()), MSG_WAITALL) !=
                message.size())
                continue;
            const quint32 version = qFromBigEndian<quint32>(message.constData() + 4);
            versionsSeen.push_back(version);
            // Going round again destroys the connection and so closes it unanswered, which is what
            // makes the launch try the older version.
            if (version != 1)
                continue;
            QByteArray payload(qFromBigEndian<quint32>(message.constData() + 8), 0);
            ::recv(connection.get(), payload.data(), size_t(payload.size()), MSG_WAITALL);
            ::send(connection.get(), &LaunchMessage::kAccepted, 1, MSG_NOSIGNAL);
            return message + payload;
        }
    });
    const LaunchRequest request{true, "/v", {"a.mpg", "b.mpg"}, "kwin-7"};
    const SingleInstance::Claim claim = claimHere(request);
    EXPECT_EQ(claim.outcome, Outcome::HandedOver) << claim.problem.toStdString();
    // Should the launch have given up, the window stops waiting.
    if (claim.outcome != Outcome::HandedOver)
        ::shutdown(listener, SHUT_RDWR);
    const QByteArray taken = earlierWindow.get();
    // One attempt with version 2, then one with version 1, and no more.
    EXPECT_EQ(versionsSeen, std::vector<quint32>({2, 1}));
    EXPECT_EQ(LaunchMessage::decode(taken), (LaunchRequest{true, "/v", {"a.mpg", "b.mpg"}, {}}));
}

TEST_F(Instance, ASlowClientDoesNotHoldUpTheOthers) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    const QByteArray good = LaunchMessage::encode({false, "/", {"a.mpg"}});
    RawClient slow(address.socketPath);
    // Five bytes end inside the header, one byte into the version, so the server cannot yet know
    // the message's size.
    slow.send(good.first(5));
    EXPECT_EQ(exchange(good), Answer::Accepted);
    ASSERT_TRUE(waitWithEvents([&] { return received.size() == 1; }));
    // The slow one finishes later and is taken too.
    slow.send(good.sliced(5));
    auto answer = std::async(std::launch::async, [&slow] { return slow.answer(); });
    ASSERT_TRUE(waitWithEvents([&] { return received.size() == 2; }));
    EXPECT_EQ(answer.get(), Answer::Accepted);
}

TEST_F(Instance, AConnectionOfAnotherUserIsClosedUnanswered) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    // Launches of this very process, as if they were another user's.
    server->setUser(::getuid() + 1);
    EXPECT_EQ(exchange(LaunchMessage::encode({false, "/", {"a.mpg"}})), Answer::ClosedUnanswered);
    deliverPostedEvents();
    EXPECT_TRUE(received.isEmpty());
}

// Runs the function in a child process that has become the user nobody; returns its exit
// code, or -1. The child only makes system calls.
int asNobody(const std::function<int()>& body, const std::function<void()>& whileWaiting) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The groups go first: once setuid has given up root, the process may no longer change
        // them. Code 100 keeps a failed switch apart from the body's own results.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    waitWithEvents([&] {
        whileWaiting();
        // With WNOHANG waitpid returns 0 while the child runs and its id once it has ended.
        // Polling keeps the loop going, so the server can answer the child.
        return ::waitpid(child, &status, WNOHANG) == child;
    });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Instance, AnotherUsersLaunchIsRefusedByTheKernelsWordOnWhoItIs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    ASSERT_NO_FATAL_FAILURE(startServer());
    QSignalSpy received(server.get(), &InstanceServer::requestReceived);
    // Let nobody reach the socket at all, as a careless folder would.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
    ::chmod(QFile::encodeName(address.socketPath).constData(), 0666);
    const QByteArray message = LaunchMessage::encode({false, "/", {"/etc/passwd"}});
    const int result = asNobody(
        [&] {
            RawClient client(address.socketPath);
            if (!client.fd)
                return 2;
            client.send(message);
            return client.answer() == Answer::Accepted ? 1 : 0;
        },
        [] {});
    // A 2 would mean that the connection itself failed, so the server's check of the user had not
    // been reached.
    EXPECT_EQ(result, 0) << "0: closed unanswered, 1: accepted, 2: no connection";
    deliverPostedEvents();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(Instance, ALaunchNeverHandsItsRequestToAnotherUsersSocket) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    // Nobody listens in the folder; the launch must not talk to it.
    int ready[2];
    // Closing the test's end of this pipe is the signal to finish: the child's read then returns
    // 0. That is why the child first closes its own copy of the writing end, which would keep the
    // pipe open.
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const QByteArray path = QFile::encodeName(address.socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
        ::umask(0);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0)
            ::_exit(101);
        // Sent only after listen has succeeded, so the launch cannot come too early and find no
        // socket.
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        // Until the test is done.
        (void)!::read(done[0], &c, 1);
        ::unlink(path.constData());
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char c = 0;
    // The test has closed its own writing end, so a child that exits early makes this read return
    // 0 instead of blocking.
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other user's listener did not start";
    const SingleInstance::Claim claim = claimHere({false, "/", {"a.mpg"}});
    EXPECT_EQ(claim.outcome, Outcome::Failed);
    // The child never accepts or answers, so the message matters: it shows that the socket's owner
    // was the reason, not the silence.
    EXPECT_EQ(claim.problem, address.socketPath + " is held by another user");
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
