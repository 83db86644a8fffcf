#include "control/IncomingFiles.h"

#include "playlist/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most names the message lists; the rest are counted.
constexpr int kNamedAtMost = 20;

// "scheme://": anything else is a path, however it looks.
bool looksLikeUri(const QString& argument) {
    static const QRegularExpression uri(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return uri.match(argument).hasMatch();
}

bool isThisComputer(const QString& host) {
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

QString reasonOf(int error) {
    return error == ENOENT || error == ENOTDIR ? QStringLiteral("no such file or folder")
                                               : qt_error_string(error);
}

// Closes the descriptor when it goes.
class OpenFile {
public:
    explicit OpenFile(const QByteArray& name)
        : fd_(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A playlist file's bytes; on failure nothing, and why in `why`.
std::optional<QByteArray> readPlaylistFile(const QString& path, QString& why) {
    const OpenFile file(QFile::encodeName(path));
    struct stat st = {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0) {
        why = reasonOf(errno);
        return std::nullopt;
    }
    // Checked again on what was opened: the name may have been given to another file since.
    if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    if (st.st_size > IncomingFiles::kMaxPlaylistBytes) {
        why = QStringLiteral("too large for a playlist");
        return std::nullopt;
    }
    // One byte more than the size, so that the end is seen without growing; a file that grows
    // meanwhile is read on, up to the limit.
    constexpr qsizetype limit = IncomingFiles::kMaxPlaylistBytes;
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit) {
                why = QStringLiteral("too large for a playlist");
                return std::nullopt;
            }
            bytes.resize(std::min(2 * used, limit + 1));
        }
        const ssize_t got = ::read(file.fd(), bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = reasonOf(errno);
            return std::nullopt;
        }
        if (got == 0)
            break;
        used += got;
    }
    bytes.truncate(used);
    return bytes;
}

} // namespace

const QStringList& IncomingFiles::moviePatterns() {
    static const QStringList patterns{QStringLiteral("*.mpg"), QStringLiteral("*.mpeg"),
                                      QStringLiteral("*.avi"), QStringLiteral("*.mov"),
                                      QStringLiteral("*.dat")};
    return patterns;
}

IncomingFiles IncomingFiles::fromArguments(const QStringList& arguments,
                                           const QString& baseFolder) {
    IncomingFiles incoming;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) {
            incoming.refuse(QStringLiteral("\"\""), QStringLiteral("no such file or folder"));
        } else if (looksLikeUri(argument)) {
            incoming.addUrl(QUrl(argument), argument, Source::Given);
        } else if (argument.startsWith(QLatin1Char('/'))) {
            incoming.addLocal(argument, Source::Given);
        } else if (baseFolder.isEmpty()) {
            incoming.refuse(argument, QStringLiteral("the current folder is unknown"));
        } else {
            // Joined, not resolved by QDir: nothing in the name is read as anything but a name.
            incoming.addLocal(baseFolder + QLatin1Char('/') + argument, Source::Given);
        }
    }
    return incoming;
}

IncomingFiles IncomingFiles::fromUrls(const QList<QUrl>& urls) {
    IncomingFiles incoming;
    for (const QUrl& url : urls)
        incoming.addUrl(url, url.toDisplayString(), Source::Given);
    return incoming;
}

IncomingFiles IncomingFiles::fromChosenFiles(const QStringList& paths) {
    IncomingFiles incoming;
    for (const QString& path : paths) {
        if (PlaylistFile::formatOf(path))
            incoming.addLocal(path, Source::Given);
        else
            incoming.files_.append(path);
    }
    return incoming;
}

void IncomingFiles::addUrl(const QUrl& url, const QString& shown, Source source) {
    // The user's own text can hold a password: show it without one.
    const QString name = url.isValid() ? url.toDisplayString() : shown;
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
        refuse(name, QStringLiteral("not a local file"));
        return;
    }
    if (!isThisComputer(url.host())) {
        refuse(name, QStringLiteral("on another computer"));
        return;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/'))) {
        refuse(name, QStringLiteral("not a local file"));
        return;
    }
    addLocal(path, source);
}

void IncomingFiles::addLocal(const QString& given, Source source) {
    const QString path = QDir::cleanPath(given);
    // A name with a NUL in it would reach the system cut short: another file.
    if (path.contains(QChar(0))) {
        refuse(QString(path).replace(QChar(0), QChar(0xFFFD)),
               QStringLiteral("not a valid file name"));
        return;
    }
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        refuse(path, reasonOf(errno));
        return;
    }
    const std::optional<PlaylistFile::Format> playlist =
        S_ISREG(st.st_mode) ? PlaylistFile::formatOf(path) : std::nullopt;
    if (S_ISDIR(st.st_mode))
        addFolder(path);
    else if (playlist && source == Source::Playlist)
        refuse(path, QStringLiteral("a playlist inside a playlist"));
    else if (playlist)
        addPlaylist(path, *playlist);
    else if (S_ISREG(st.st_mode))
        files_.append(path);
    else
        // A pipe or a device could block the player for good.
        refuse(path, QStringLiteral("not a regular file"));
}

void IncomingFiles::addFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), R_OK | X_OK) != 0) {
        refuse(path, QStringLiteral("the folder cannot be read"));
        return;
    }
    // Case-blind, as the dialog matches: a video CD's files are AVSEQ01.DAT.
    QDir folder(path, QString(), QDir::NoSort, QDir::Files);
    folder.setNameFilters(moviePatterns());
    QStringList names = folder.entryList();
    if (names.isEmpty()) {
        refuse(path, QStringLiteral("a folder with no movie files"));
        return;
    }
    // The C locale's collator compares code points and ignores the numeric mode.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // Names the collator takes as equal still come in one fixed order.
        return order != 0 ? order < 0 : a < b;
    });
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const QString& file : names)
        files_.append(prefix + file);
}

void IncomingFiles::addPlaylist(const QString& path, PlaylistFile::Format format) {
    QString why;
    const std::optional<QByteArray> bytes = readPlaylistFile(path, why);
    if (!bytes) {
        refuse(path, why);
        return;
    }
    const QByteArray codePage = CodePage::ofThisProcess();
    const QStringList entries = PlaylistFile::read(
        *bytes, format, [&](QByteArrayView text) { return CodePage::decode(text, codePage); });
    if (entries.isEmpty()) {
        refuse(path, QStringLiteral("a playlist naming no files"));
        return;
    }
    // The path is clean and absolute: its folder is all before the last slash.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    files_.reserve(files_.size() + entries.size());
    for (const QString& entry : entries) {
        if (looksLikeUri(entry))
            addUrl(QUrl(entry), entry, Source::Playlist);
        else if (entry.startsWith(QLatin1Char('/')))
            addLocal(entry, Source::Playlist);
        else
            addLocal(folder + entry, Source::Playlist);
    }
}

void IncomingFiles::refuse(const QString& name, const QString& why) {
    refused_.append(QStringLiteral("%1 (%2)").arg(name, why));
}

QString IncomingFiles::refusalMessage() const {
    if (refused_.isEmpty())
        return {};
    QStringList lines{refused_.size() == 1
                          ? QStringLiteral("Not added to the list:")
                          : QStringLiteral("Not added to the list (%1):").arg(refused_.size())};
    lines += refused_.first(std::min<qsizetype>(refused_.size(), kNamedAtMost));
    if (refused_.size() > kNamedAtMost)
        lines << QStringLiteral("and %1 more").arg(refused_.size() - kNamedAtMost);
    return lines.join(QLatin1Char('\n'));
}
