#include "pipeline/import/importsource.h"

#include "platform/fs/descriptorcloser.h"
#include "platform/fs/regularfile.h"

#include <cerrno>
#include <unistd.h>

bool ImportSource::Read(const QString& path)
{
    m_held = false;
    m_bytes.clear();
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return false;
    const DescriptorCloser closeLater{fd};
    if (::fstat(fd, &m_status) != 0 || m_status.st_size > kMaxHeldSource)
        return false;
    QByteArray bytes(qsizetype(m_status.st_size), Qt::Uninitialized);
    qsizetype have = 0;
    // One byte more than the size is asked for: a file that grew since its
    // status was read is not taken half, it is left to the readers by name.
    for (;;) {
        if (have == bytes.size()) {
            char extra = 0;
            ssize_t n;
            do
                n = ::read(fd, &extra, 1);
            while (n < 0 && errno == EINTR);
            if (n != 0)
                return false;
            break;
        }
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            // It shrank meanwhile: what was read is the file.
            bytes.truncate(have);
            break;
        }
        have += n;
    }
    m_bytes = std::move(bytes);
    m_status.st_size = m_bytes.size();
    m_held = true;
    return true;
}
