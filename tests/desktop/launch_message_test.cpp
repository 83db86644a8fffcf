// The message a later launch sends the running window: what goes in comes out, and anything
// truncated, oversized, of another version or plain garbage is refused whole.
#include "desktop/LaunchRequest.h"
#include "DesktopPrinting.h"

#include <gtest/gtest.h>
#include <QtEndian>

namespace {

// Launch messages are built here, then handed whole, cut short or altered to the three calls that
// deal with them. encode() gives a header of three four-byte fields (magic, version, payload size,
// numbers big-endian) and then the payload, or nothing when a bound is passed. expectedSize()
// judges by the header: 0 means more bytes are needed, -1 means refused, anything else is the size
// of the whole message. decode() gives a request for a complete message or no value. Bad input
// comes from patching an encoded message or from framing a hand-made payload with messageOf().
const LaunchRequest kSample{false, "/home/user/Видео", {"a.mpg", "file:///x/b%20c.avi", "-"}};

// Works on its own copy, so the caller's message stays as it was. The length does not change, and
// four bytes must exist from position at onwards.
QByteArray withNumberAt(QByteArray message, qsizetype at, quint32 n) {
    qToBigEndian(n, message.data() + at);
    return message;
}

TEST(LaunchMessage, RoundTripsEveryRequest) {
    // The folder may be empty or absolute. A null QString compares equal to an empty one, so the
    // requests without a folder still match after the trip. The non-ASCII names check that sizes
    // count UTF-8 bytes, not characters.
    const LaunchRequest requests[] = {
        {},
        {true, "/", {}},
        kSample,
        {true, "/tmp", {"", "--help.mpg", "http:x.mpg", QString(5000, 'x'), "\U0001F3AC.dat"}},
        {false, QString(), {"/abs.mpg"}},
        {false, "/", {"a.mpg"}, "gnome-shell/Files/2817-4-host_TIME2103"},
        {true, "/", {}, QString(LaunchMessage::kMaxTokenSize, 't')},
        {false, "/", {"a.mpg"}, "токен"},
    };
    for (const LaunchRequest& request : requests) {
        const QByteArray message = LaunchMessage::encode(request);
        ASSERT_FALSE(message.isEmpty());
        EXPECT_EQ(LaunchMessage::expectedSize(message), message.size());
        EXPECT_EQ(LaunchMessage::decode(message), request);
    }
}

TEST(LaunchMessage, StartsWithItsMagicVersionAndSize) {
    const QByteArray message = LaunchMessage::encode(kSample);
    EXPECT_EQ(message.first(4), "TWLR");
    EXPECT_EQ(qFromBigEndian<quint32>(message.constData() + 4), LaunchMessage::kVersion);
    // The size field leaves out the 12 header bytes, unlike expectedSize(), which counts them.
    EXPECT_EQ(qFromBigEndian<quint32>(message.constData() + 8), message.size() - 12);
}

// A request without a token goes as version 1, byte for byte what every earlier window reads;
// one with a token as version 2, the token after the files.
TEST(LaunchMessage, ATokenMakesItVersionTwoAndWithoutOneItIsVersionOneAsBefore) {
    LaunchRequest withToken = kSample;
    withToken.activationToken = "kwin-42";
    const QByteArray v1 = LaunchMessage::encode(kSample);
    const QByteArray v2 = LaunchMessage::encode(withToken);
    EXPECT_EQ(qFromBigEndian<quint32>(v1.constData() + 4), 1u);
    EXPECT_EQ(qFromBigEndian<quint32>(v2.constData() + 4), 2u);
    // Past the header the two differ by the token alone: a four-byte 7 and the seven bytes of
    // kwin-42, 11 in all. The length is given because the literal begins with NULs.
    EXPECT_EQ(v2.sliced(12), v1.sliced(12) + QByteArray("\0\0\0\7kwin-42", 11));
    EXPECT_EQ(LaunchMessage::decode(v2), withToken);
}

TEST(LaunchMessage, ATokenIsNeverEmptyInVersionTwoNorOverItsBound) {
    LaunchRequest oversized = kSample;
    oversized.activationToken = QString(LaunchMessage::kMaxTokenSize + 1, 't');
    EXPECT_TRUE(LaunchMessage::encode(oversized).isEmpty());
    // Said by hand, as encode() never says them.
    QByteArray v1 = LaunchMessage::encode(kSample);
    // Sets the version to 2, appends the raw token field and corrects the payload size, so that
    // the framing holds and only the token can be the cause of a refusal.
    const auto asVersion2 = [&](const QByteArray& token) {
        QByteArray m = withNumberAt(v1, 4, 2) + token;
        return withNumberAt(m, 8, quint32(m.size() - 12));
    };
    const QByteArray empty("\0\0\0\0", 4);
    // 0x1001 is 4097, the number of bytes that follow, so the field is consistent and merely too
    // long.
    const QByteArray big = QByteArray("\0\0\x10\x01", 4) + QByteArray(4097, 't');
    const QByteArray withNul = QByteArray("\0\0\0\3", 4) + QByteArray("a\0b", 3);
    for (const QByteArray& token : {QByteArray(), empty, big, withNul})
        EXPECT_FALSE(LaunchMessage::decode(asVersion2(token))) << token.size();
    // The counterpart: the same helper with a valid token does decode.
    EXPECT_EQ(LaunchMessage::decode(asVersion2(QByteArray("\0\0\0\1x", 5)))->activationToken, "x");
}

TEST(LaunchMessage, EveryTruncationWaitsForMoreAndNeverDecodes) {
    const QByteArray message = LaunchMessage::encode(kSample);
    for (qsizetype n = 0; n < message.size(); ++n) {
        const QByteArray prefix = message.first(n);
        // The total is known once the 12th byte is in; before that a good beginning gives 0, not
        // -1.
        EXPECT_EQ(LaunchMessage::expectedSize(prefix), n < 12 ? 0 : message.size()) << n;
        EXPECT_FALSE(LaunchMessage::decode(prefix)) << n;
    }
}

TEST(LaunchMessage, AnotherMagicOrVersionIsRefusedFromItsFirstBytes) {
    const QByteArray message = LaunchMessage::encode(kSample);
    for (const QByteArray& wrong :
         {QByteArray("X"), QByteArray("TWLX"), QByteArray("GET / HTTP/1.1\r\n"),
          withNumberAt(message, 4, 3), withNumberAt(message, 4, 0)}) {
        EXPECT_EQ(LaunchMessage::expectedSize(wrong), -1) << wrong.toStdString();
        EXPECT_FALSE(LaunchMessage::decode(wrong));
    }
    // The version is judged as soon as it is in, before the size is.
    EXPECT_EQ(LaunchMessage::expectedSize(withNumberAt(message, 4, 7).first(8)), -1);
}

TEST(LaunchMessage, AnOversizedOneIsNeitherSentNorWaitedFor) {
    LaunchRequest huge{false, "/", {}};
    for (int i = 0; i < 5000; ++i)
        huge.files << QString(1000, 'f');
    EXPECT_TRUE(LaunchMessage::encode(huge).isEmpty());
    // Just at the bound it goes.
    LaunchRequest largest{false, "/", {QString()}};
    // Taken off are the header (12), the flags (4), the folder "/" with its size (5), the file
    // count (4) and this file's own size field (4). Each x is one byte, so the whole message is
    // exactly kMaxSize.
    largest.files[0] = QString(LaunchMessage::kMaxSize - 12 - 4 - 5 - 4 - 4, 'x');
    EXPECT_EQ(LaunchMessage::encode(largest).size(), LaunchMessage::kMaxSize);
    largest.files[0] += 'x';
    EXPECT_TRUE(LaunchMessage::encode(largest).isEmpty());
    // A header announcing more than the bound is refused before anything else arrives.
    const QByteArray message = LaunchMessage::encode(kSample);
    // The bound covers the header too: a payload of kMaxSize would make a message 12 bytes too
    // long.
    EXPECT_EQ(
        LaunchMessage::expectedSize(
            withNumberAt(message, 8, LaunchMessage::kMaxSize).first(LaunchMessage::kHeaderSize)),
        -1);
    // Adding the header's 12 to this in 32 bits would wrap round to 11, which looks like a small
    // message.
    EXPECT_EQ(LaunchMessage::expectedSize(withNumberAt(message, 8, 0xFFFFFFFF)), -1);
}

// Builds a message from raw payload parts, to say things encode() never says.
QByteArray messageOf(const QByteArray& payload) {
    QByteArray header("TWLR");
    // The bytes added by resize() are not initialised; the two writes below fill all eight.
    header.resize(12);
    qToBigEndian<quint32>(1, header.data() + 4);
    qToBigEndian<quint32>(quint32(payload.size()), header.data() + 8);
    return header + payload;
}

QByteArray number(quint32 n) {
    QByteArray bytes(4, 0);
    qToBigEndian(n, bytes.data());
    return bytes;
}

// A text is its size in bytes, then the bytes, with no terminator.
QByteArray text(const QByteArray& utf8) {
    return number(quint32(utf8.size())) + utf8;
}

TEST(LaunchMessage, GarbageInsideAWellFramedMessageIsRefused) {
    const QByteArray good = number(1) + text("/f") + number(1) + text("a.mpg");
    ASSERT_EQ(LaunchMessage::decode(messageOf(good)), (LaunchRequest{true, "/f", {"a.mpg"}}));
    // Each payload is framed with its true size, so the refusal has to come from reading the
    // payload. C3 needs a continuation byte and "(" is none; ED A0 80 would be U+D800, half of a
    // surrogate pair. The trailing x is counted in the header and yet belongs to no field.
    const struct {
        const char* what;
        QByteArray payload;
    } cases[] = {
        {"unknown flag", number(2) + text("/f") + number(1) + text("a.mpg")},
        {"relative folder", number(0) + text("f") + number(1) + text("a.mpg")},
        {"more files than bytes", number(0) + text("/f") + number(1000000) + text("a.mpg")},
        {"fewer files than given", number(0) + text("/f") + number(0) + text("a.mpg")},
        {"a text past the end", number(0) + text("/f") + number(1) + number(99) + "a.mpg"},
        {"a text size of 4 GiB", number(0) + text("/f") + number(1) + number(0xFFFFFFFF)},
        {"bad UTF-8", number(0) + text("/f") + number(1) + text("\xC3(.mpg")},
        {"a lone surrogate", number(0) + text("/f") + number(1) + text("\xED\xA0\x80.mpg")},
        {"a NUL in a file", number(0) + text("/f") + number(1) + text(QByteArray("a\0b", 3))},
        {"a NUL in the folder", number(0) + text(QByteArray("/\0", 2)) + number(0)},
        {"trailing bytes", good + "x"},
        {"no payload", {}},
        {"flags only", number(0)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LaunchMessage::decode(messageOf(c.payload))) << c.what;
}

TEST(LaunchMessage, EveryCorruptedByteIsRefusedOrReadsBackAsItsOwnMessage) {
    // Whatever one changed byte makes of a message, a request that comes out of it is exactly
    // what that message says: encoding it again gives the same bytes.
    for (const QByteArray& message : {LaunchMessage::encode({true, "/v", {"a.mpg", "бв"}, {}}),
                                      LaunchMessage::encode({true, "/v", {"a.mpg"}, "tok"})}) {
        for (qsizetype at = 0; at < message.size(); ++at) {
            for (int mask : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
                QByteArray changed = message;
                changed[at] = char(changed[at] ^ mask);
                const std::optional<LaunchRequest> request = LaunchMessage::decode(changed);
                if (request) {
                    // A refusal is fine as well. Flags 1 ^ 0x01 gives 0, a valid request that
                    // encodes to the same bytes; 1 ^ 0x02 gives 3, and reading that as 1 would
                    // show here, since encoding would write 1.
                    EXPECT_EQ(LaunchMessage::encode(*request), changed) << at << " ^ " << mask;
                }
            }
        }
    }
}

} // namespace
