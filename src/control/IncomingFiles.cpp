#include "control/IncomingFiles.h"

#include <algorithm>
#include <cerrno>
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
            incoming.addUrl(QUrl(argument), argument);
        } else if (argument.startsWith(QLatin1Char('/'))) {
            incoming.addLocal(argument);
        } else if (baseFolder.isEmpty()) {
            incoming.refuse(argument, QStringLiteral("the current folder is unknown"));
        } else {
            // Joined, not resolved by QDir: nothing in the name is read as anything but a name.
            incoming.addLocal(baseFolder + QLatin1Char('/') + argument);
        }
    }
    return incoming;
}

IncomingFiles IncomingFiles::fromUrls(const QList<QUrl>& urls) {
    IncomingFiles incoming;
    for (const QUrl& url : urls)
        incoming.addUrl(url, url.toDisplayString());
    return incoming;
}

void IncomingFiles::addUrl(const QUrl& url, const QString& shown) {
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
    addLocal(path);
}

void IncomingFiles::addLocal(const QString& given) {
    const QString path = QDir::cleanPath(given);
    // A name with a NUL in it would reach the system cut short: another file.
    if (path.contains(QChar(0))) {
        refuse(QString(path).replace(QChar(0), QChar(0xFFFD)),
               QStringLiteral("not a valid file name"));
        return;
    }
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int error = errno;
        refuse(path, error == ENOENT || error == ENOTDIR ? QStringLiteral("no such file or folder")
                                                         : qt_error_string(error));
        return;
    }
    if (S_ISDIR(st.st_mode))
        addFolder(path);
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
