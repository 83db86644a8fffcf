/*
 * Holds a descriptor that passes between owners by move alone, with -1 standing for none.
 */
#pragma once

#include <unistd.h>
#include <utility>

// An owned file descriptor, closed when it goes.
class UniqueDescriptor {
public:
    UniqueDescriptor() = default;
    explicit UniqueDescriptor(int fd) : fd_(fd) {}
    ~UniqueDescriptor() { reset(); }
    UniqueDescriptor(UniqueDescriptor&& other) noexcept : fd_(other.release()) {}
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept {
        // Without this check, moving an object onto itself would close its descriptor.
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    // Only lends the number: this object still closes it.
    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    explicit operator bool() const { return isValid(); }
    // Gives up ownership.
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        // The field becomes -1 before the close, so a second reset() does nothing.
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};
