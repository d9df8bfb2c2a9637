#include "pipeline/import/importsource.h"

#include "pipeline/import/importrun.h"
#include "platform/fs/descriptorcloser.h"
#include "platform/fs/regularfile.h"
#include "platform/fs/workfilename.h"
#include "store/sidefiles/workfiles.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

ImportSource::~ImportSource()
{
    Release();
}

void ImportSource::Release()
{
    m_bytes = QByteArray();
    m_mapping.reset();
    if (m_stagedFd >= 0) {
        ::close(m_stagedFd);
        if (!m_stagedTaken)
            ::unlink(m_stagedPath.constData());
    }
    m_stagedFd = -1;
    m_stagedPath.clear();
    m_stagedTaken = false;
    m_held = false;
}

bool ImportSource::Stage(int in, const QString& folder, bool* grew)
{
    QByteArray path = QFile::encodeName(folder);
    if (!path.endsWith('/'))
        path += '/';
    path += ".orrinda-copy-";
    const int out = CreateMarkedWorkFile(QByteArray(path), QByteArray(), 0600, &path);
    if (out < 0)
        return false;
    HoldWorkFile(out);
    m_stagedFd = out;
    m_stagedPath = path;
    const qint64 size = m_status.st_size;
    qint64 copied = 0;
    bool kernelCopy = true;
    while (copied < size) {
        // Inside the kernel: within one file system, or between any two files
        // by way of the page cache.
        const size_t want = size_t(size - copied);
        ssize_t n = kernelCopy ? ::copy_file_range(in, nullptr, out, nullptr, want, 0)
                               : ::sendfile(out, in, nullptr, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && kernelCopy && copied == 0
            && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF
                || errno == EPERM)) {
            kernelCopy = false;
            continue;
        }
        if (n < 0) {
            Release();
            return false;
        }
        if (n == 0)
            break; // it shrank meanwhile: what was copied is the file
        copied += n;
    }
    // A file that grew since its status was read is not taken half: it is left
    // to the readers by name.
    char extra = 0;
    ssize_t more;
    do
        more = ::pread(in, &extra, 1, copied);
    while (more < 0 && errno == EINTR);
    if (more != 0) {
        *grew = more > 0;
        Release();
        return false;
    }
    m_status.st_size = copied;
    if (copied > 0) {
        void* map = ::mmap(nullptr, size_t(copied), PROT_READ, MAP_SHARED, out, 0);
        if (map == MAP_FAILED) {
            Release();
            return false;
        }
        const size_t length = size_t(copied);
        m_mapping = std::shared_ptr<const void>(
            map, [length](const void* pages) { ::munmap(const_cast<void*>(pages), length); });
        // The bytes are the copy's pages themselves, read where they lie.
        m_bytes = QByteArray::fromRawData(static_cast<const char*>(map), qsizetype(copied));
    }
    m_held = true;
    return true;
}

bool ImportSource::Read(const QString& path, const QString& stagingFolder)
{
    Release();
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return false;
    const DescriptorCloser closeLater{fd};
    if (::fstat(fd, &m_status) != 0 || m_status.st_size > kMaxHeldSource)
        return false;
    if (!stagingFolder.isEmpty()) {
        bool grew = false;
        if (Stage(fd, stagingFolder, &grew))
            return true;
        if (grew || ::lseek(fd, 0, SEEK_SET) != 0)
            return false;
    }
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

int ImportSource::Store(const QString& target, int failIfExists, const CopyProgressCallback& callback) const
{
    if (Staged()) {
        m_stagedTaken = true; // renamed away, or dropped by the commit
        const int result
            = CommitStagedCopy(m_stagedFd, m_stagedPath, m_status, target, failIfExists, callback);
        // The file at target is its caller's now, who holds it as it likes:
        // this object's hold ends with the rename, not with this object.
        (void)::flock(m_stagedFd, LOCK_UN);
        return result;
    }
    return CopyBytesProgress(m_bytes, m_status, target, failIfExists, callback);
}

int ImportSource::StoreLater(
    const QString& target, const CopyProgressCallback& callback, CPendingPageFiles* files) const
{
    if (!Staged())
        return Store(target, 1, callback);
    m_stagedTaken = true; // the run's now, or gone
    const int result = PrepareStagedCopy(m_stagedFd, m_status, target, callback);
    const int fd = result == 0 ? ::fcntl(m_stagedFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        ::unlink(m_stagedPath.constData());
        return result != 0 ? result : Store(target, 1, callback);
    }
    files->Add(fd, QFile::decodeName(m_stagedPath), target, false);
    return 0;
}
