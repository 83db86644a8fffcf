/*
 * Passes each call straight to the POSIX function behind it, with no retry and no translation, so
 * the return value and errno reach the caller as the system left them. An interrupted call or a
 * short read or write is therefore the caller's to handle, for instance with retryOnSignal.
 */
#include "state/FileSystem.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileSystem::~FileSystem() = default;

int FileSystem::openFile(const char* path, int flags, mode_t mode) {
    // The mode counts only when the flags create a file, and the umask is then taken off it.
    return ::open(path, flags, mode);
}
ssize_t FileSystem::readFile(int fd, void* buffer, size_t size) {
    return ::read(fd, buffer, size);
}
ssize_t FileSystem::writeFile(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int FileSystem::syncFile(int fd) {
    return ::fsync(fd);
}
int FileSystem::closeFile(int fd) {
    return ::close(fd);
}
int FileSystem::changeMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int FileSystem::lockFile(int fd, int operation) {
    return ::flock(fd, operation);
}
int FileSystem::statPath(const char* path, struct stat* info) {
    return ::stat(path, info);
}
int FileSystem::statFile(int fd, struct stat* info) {
    return ::fstat(fd, info);
}
int FileSystem::makeDirectory(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}
int FileSystem::renameFile(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileSystem::removeFile(const char* path) {
    return ::unlink(path);
}
