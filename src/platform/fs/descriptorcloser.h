#pragma once
// Closes a file descriptor when its owner ends, on every return. It can be
// moved to a longer-lived owner, or released where the caller closes the
// descriptor itself to see close's own result.
#include <unistd.h>

class DescriptorCloser
{
public:
    explicit DescriptorCloser(int descriptor = -1)
        : m_fd(descriptor)
    {
    }
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;
    DescriptorCloser(DescriptorCloser&& other) noexcept
        : m_fd(other.release())
    {
    }
    DescriptorCloser& operator=(DescriptorCloser&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.release();
        }
        return *this;
    }
    ~DescriptorCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};
