#pragma once
// Closes a file descriptor when the scope that opened it ends, on every return.
#include <unistd.h>

struct DescriptorCloser {
    explicit DescriptorCloser(int descriptor)
        : fd(descriptor)
    {
    }
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;
    ~DescriptorCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
    const int fd;
};
