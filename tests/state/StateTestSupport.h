#pragma once

#include "state/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

inline QString strerrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What Windows writes: a byte-order mark, then UTF-16LE.
inline QByteArray utf16le(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Bytes as regedit lists them after hex(N): ("a1,b2,..."), breaking the line after every
// perLine bytes with a trailing backslash.
inline QString hexList(const QByteArray& data, int perLine, const QString& lineEnd) {
    QString out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += QStringLiteral("%1").arg(uchar(data[i]), 2, 16, QChar(u'0'));
        if (i + 1 < data.size()) {
            out += u',';
            if ((i + 1) % perLine == 0)
                out += u'\\' + lineEnd + QStringLiteral("  ");
        }
    }
    return out;
}

// The UTF-16LE bytes of a registry string, with the closing NUL.
inline QByteArray registryString(const QString& text) {
    QByteArray bytes;
    for (QChar c : text + QChar(0)) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A settings file path in a fresh folder, two levels below a temporary one so the store must
// create both.
class TempSettingsFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString base() const { return dir_.path(); }
    QString configFolder() const { return dir_.path() + QStringLiteral("/config"); }
    QString folder() const { return configFolder() + QStringLiteral("/tarnwick"); }
    QString path() const { return folder() + QStringLiteral("/registry.reg"); }

private:
    QTemporaryDir dir_;
};

// Fails one step of writing the new file.
class FaultyFileSystem : public FileSystem {
public:
    enum class Step { None, Write, Sync, Close, Rename };
    Step failing = Step::None;
    int error = 0;

    ssize_t writeFile(int fd, const void* data, size_t size) override {
        writtenFd_ = fd;
        if (failing != Step::Write)
            return FileSystem::writeFile(fd, data, size);
        // The disk fills up half way.
        if (!wroteSome_ && size > 1) {
            wroteSome_ = true;
            return FileSystem::writeFile(fd, data, size / 2);
        }
        return fault();
    }
    int syncFile(int fd) override {
        return failing == Step::Sync && fd == writtenFd_ ? fault() : FileSystem::syncFile(fd);
    }
    int closeFile(int fd) override {
        const int result = FileSystem::closeFile(fd);
        return failing == Step::Close && fd == writtenFd_ ? fault() : result;
    }
    int renameFile(const char* from, const char* to) override {
        return failing == Step::Rename ? fault() : FileSystem::renameFile(from, to);
    }

private:
    int fault() const {
        errno = error;
        return -1;
    }
    int writtenFd_ = -1;
    bool wroteSome_ = false;
};

// Each step of writing a file failing with a reason the system gives there.
struct FileFault {
    const char* name;
    FaultyFileSystem::Step step;
    int error;
};
inline const FileFault kFileFaults[] = {
    {"disk full while writing", FaultyFileSystem::Step::Write, ENOSPC},
    {"flush fails", FaultyFileSystem::Step::Sync, EIO},
    {"close reports a late error", FaultyFileSystem::Step::Close, EDQUOT},
    {"rename fails", FaultyFileSystem::Step::Rename, EXDEV},
};
