#pragma once

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

// The system calls the settings file goes through, so tests can make any of them fail. Each
// returns what the system call returns and leaves the reason in errno. This one holds no state,
// so one object may serve any number of threads.
class FileSystem {
public:
    virtual ~FileSystem();

    virtual int openFile(const char* path, int flags, mode_t mode);
    virtual ssize_t readFile(int fd, void* buffer, size_t size);
    virtual ssize_t writeFile(int fd, const void* data, size_t size);
    virtual int syncFile(int fd);
    virtual int closeFile(int fd);
    virtual int changeMode(int fd, mode_t mode);
    virtual int lockFile(int fd, int operation);
    virtual int statPath(const char* path, struct stat* info);
    virtual int statFile(int fd, struct stat* info);
    virtual int makeDirectory(const char* path, mode_t mode);
    virtual int renameFile(const char* from, const char* to);
    virtual int removeFile(const char* path);
};

// Closes a descriptor it owns when it goes.
class FileDescriptor {
public:
    FileDescriptor(FileSystem& fileSystem, int fd) : fileSystem_(&fileSystem), fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            fileSystem_->closeFile(fd_);
    }

    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    // Closes now and reports what close says (a network file system reports late write errors
    // only there).
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return fileSystem_->closeFile(fd);
    }

private:
    FileSystem* fileSystem_;
    int fd_;
};

// Calls the system call again for as long as a signal interrupts it.
template <class Call> auto retryOnSignal(Call call) {
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}
