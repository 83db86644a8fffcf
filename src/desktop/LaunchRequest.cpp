/*
 * Turns a launch request into a message with a fixed header, and back. encode() builds the payload
 * first because the header carries its size. The receiving side asks expectedSize() how much to
 * read as bytes arrive, then gives the whole message to decode(), which checks the header again
 * and walks the payload with PayloadReader. encode() and decode() must keep the same order of
 * fields, since nothing in the payload names them.
 */
#include "desktop/LaunchRequest.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

constexpr char kMagic[] = "TWLR";
constexpr quint32 kEnqueue = 1;

void appendNumber(QByteArray& out, quint32 n) {
    char bytes[4];
    qToBigEndian(n, bytes);
    out.append(bytes, 4);
}

void appendText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    appendNumber(out, quint32(utf8.size()));
    out.append(utf8);
}

// Reads the payload front to back; any read past its end or of bad text spoils it.
class PayloadReader {
public:
    explicit PayloadReader(QByteArrayView bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    qsizetype remaining() const { return bytes_.size() - at_; }

    quint32 number() {
        // Once spoiled, the reader stays spoiled and later reads give 0 or an empty text, so
        // decode() may read several fields before it looks at ok().
        if (!ok_ || remaining() < 4) {
            ok_ = false;
            return 0;
        }
        const quint32 n = qFromBigEndian<quint32>(bytes_.data() + at_);
        at_ += 4;
        return n;
    }

    QString text() {
        const quint32 size = number();
        // Compared before slicing, so a false size cannot reach past the end of the payload.
        if (!ok_ || size > quint64(remaining())) {
            ok_ = false;
            return {};
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8(bytes_.sliced(at_, size));
        at_ += size;
        // A NUL would cut a path short on its way to the system.
        if (utf8.hasError() || decoded.contains(QChar(0)))
            ok_ = false;
        return decoded;
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

} // namespace

QByteArray LaunchMessage::encode(const LaunchRequest& request) {
    const bool withToken = !request.activationToken.isEmpty();
    if (withToken && request.activationToken.toUtf8().size() > kMaxTokenSize)
        return {};
    QByteArray payload;
    appendNumber(payload, request.enqueue ? kEnqueue : 0);
    appendText(payload, request.workingFolder);
    appendNumber(payload, quint32(request.files.size()));
    for (const QString& file : request.files) {
        appendText(payload, file);
        // Stops a huge list early instead of building it whole; the exact limit, with the header
        // counted, is checked after the loop.
        if (payload.size() > kMaxSize)
            return {};
    }
    if (withToken)
        appendText(payload, request.activationToken);
    if (kHeaderSize + payload.size() > kMaxSize)
        return {};
    QByteArray message(kMagic, 4);
    appendNumber(message, withToken ? kTokenVersion : kVersion);
    appendNumber(message, quint32(payload.size()));
    return message + payload;
}

qsizetype LaunchMessage::expectedSize(QByteArrayView received) {
    // Every byte already in must agree with the magic.
    const qsizetype magicBytes = std::min<qsizetype>(received.size(), 4);
    if (received.first(magicBytes) != QByteArrayView(kMagic, magicBytes))
        return -1;
    // The version is judged as soon as its four bytes are in, before the header is complete, so a
    // wrong one fails without waiting for more.
    if (received.size() >= 8) {
        const quint32 version = qFromBigEndian<quint32>(received.data() + 4);
        if (version != kVersion && version != kTokenVersion)
            return -1;
    }
    if (received.size() < kHeaderSize)
        return 0;
    const quint32 payload = qFromBigEndian<quint32>(received.data() + 8);
    // Allows a payload of up to 4194304 - 12 = 4194292 bytes, so that header and payload together
    // stay within kMaxSize.
    if (payload > quint64(kMaxSize - kHeaderSize))
        return -1;
    return kHeaderSize + qsizetype(payload);
}

std::optional<LaunchRequest> LaunchMessage::decode(QByteArrayView message) {
    // For an empty message expectedSize() gives 0, which equals its size; the second test is what
    // turns it away.
    if (expectedSize(message) != message.size() || message.size() < kHeaderSize)
        return std::nullopt;
    PayloadReader in(message.sliced(kHeaderSize));
    LaunchRequest request;
    const quint32 flags = in.number();
    // An unknown flag refuses the whole request rather than being ignored: flags of 3 leave 2
    // here.
    if (flags & ~kEnqueue)
        return std::nullopt;
    request.enqueue = flags & kEnqueue;
    request.workingFolder = in.text();
    if (!request.workingFolder.isEmpty() && !request.workingFolder.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const quint32 count = in.number();
    // Each file takes at least its size: a count beyond that is a lie.
    if (!in.ok() || count > quint64(in.remaining() / 4))
        return std::nullopt;
    // The check above also bounds this allocation: with 10 bytes left, a count over 2 has already
    // been refused.
    request.files.reserve(count);
    for (quint32 i = 0; i < count && in.ok(); ++i)
        request.files << in.text();
    if (qFromBigEndian<quint32>(message.data() + 4) == kTokenVersion) {
        // text() uses four bytes for the size and then the token, so the difference less 4 is the
        // token's length in UTF-8 bytes: "abc" uses 7 and counts as 3.
        const qsizetype before = in.remaining();
        request.activationToken = in.text();
        // Version 2 always carries one: without it the request is version 1's.
        if (request.activationToken.isEmpty() || before - in.remaining() - 4 > kMaxTokenSize)
            return std::nullopt;
    }
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    return request;
}
