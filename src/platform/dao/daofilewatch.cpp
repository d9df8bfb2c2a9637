#include "platform/dao/daofilewatch.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// File systems whose files other machines change without a notice here.
bool IsRemoteFileSystem(const QString& path)
{
    struct statfs fs {
    };
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL: // NFS
    case 0x517BUL: // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case 0x73757245UL: // Coda
    case 0x5346414FUL: // AFS
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x564CUL: // NCP
    case 0x7461636FUL: // OCFS2
    case 0x01161970UL: // GFS2
        return true;
    default:
        return false;
    }
}

// Writes, and the close of a descriptor opened for writing: a program that
// writes through a shared mapping sends no notice of its stores, but it opened
// the file for writing.
constexpr uint64_t kWriteMask = FAN_MODIFY | FAN_CLOSE_WRITE;

// A folder as fanotify names it in its notices: the type and bytes of its
// file handle.
QByteArray FolderHandle(const QByteArray& folder)
{
    alignas(file_handle) char buffer[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(buffer);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(AT_FDCWD, folder.constData(), handle, &mountId, 0) != 0)
        return QByteArray();
    QByteArray key(reinterpret_cast<const char*>(&handle->handle_type), sizeof handle->handle_type);
    key.append(reinterpret_cast<const char*>(handle->f_handle), int(handle->handle_bytes));
    return key;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray("/");
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

CDaoFileWatch::CDaoFileWatch(const QString& target)
    : m_pid(::getpid())
{
    if (target.isEmpty() || IsRemoteFileSystem(QFileInfo(target).absolutePath()))
        return;
    const QByteArray file = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    m_inFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The file itself, wherever the album's links lead: a watch of a link
    // would hear nothing of the writes into the file it names.
    if (m_inFd >= 0)
        m_fileWatch = ::inotify_add_watch(m_inFd, file.constData(), IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB);
    if (m_fileWatch < 0)
        closeFd(m_inFd);
    m_targetName = file.mid(file.lastIndexOf('/') + 1);
    // Notices of writes that name the folder and the file written, and the
    // process that wrote; open to a user without privileges since Linux 5.13.
    m_fanFd = ::fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_NONBLOCK | FAN_CLOEXEC, O_RDONLY);
    const QByteArray folder = FolderOf(file);
    if (m_fanFd >= 0) {
        m_dirHandle = FolderHandle(folder);
        if (m_dirHandle.isEmpty()
            || ::fanotify_mark(
                   m_fanFd, FAN_MARK_ADD, kWriteMask | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.constData())
                != 0)
            closeFd(m_fanFd);
    }
}

CDaoFileWatch::~CDaoFileWatch()
{
    // Closing an instance removes its watches and marks with it.
    closeFd(m_inFd);
    closeFd(m_fanFd);
}

std::vector<int> CDaoFileWatch::Descriptors() const
{
    std::vector<int> fds;
    if (m_inFd >= 0)
        fds.push_back(m_inFd);
    if (m_fanFd >= 0)
        fds.push_back(m_fanFd);
    return fds;
}

void CDaoFileWatch::Drain()
{
    drainInotify();
    drainFanotify();
}

void CDaoFileWatch::everything()
{
    for (quint64& count : m_counts)
        ++count;
}

void CDaoFileWatch::drainInotify()
{
    if (m_inFd < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_inFd, buffer, sizeof buffer);
        if (n <= 0)
            return; // EAGAIN: nothing more waits
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                everything(); // notices were lost: the file may have changed
                continue;
            }
            if (event->wd != m_fileWatch)
                continue;
            if (event->mask & IN_ATTRIB)
                ++m_counts[Attributes];
            if (event->mask & IN_MODIFY)
                ++m_counts[FileModified];
            if (event->mask & IN_CLOSE_WRITE)
                ++m_counts[FileClosedWritten];
        }
    }
}

void CDaoFileWatch::drainFanotify()
{
    if (m_fanFd < 0)
        return;
    alignas(fanotify_event_metadata) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fanFd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        // Events carrying a name are of any length, so the next one may start
        // at any byte: each record is copied out before it is read.
        for (ssize_t at = 0; at + ssize_t(sizeof(fanotify_event_metadata)) <= n;) {
            fanotify_event_metadata event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.event_len < sizeof(fanotify_event_metadata) || at + ssize_t(event.event_len) > n)
                break;
            const char* start = buffer + at;
            at += event.event_len;
            if (event.mask & FAN_Q_OVERFLOW) {
                everything();
                continue;
            }
            // This process's own writes are the connection's (or made under
            // its lock); a user without privileges sees another process's
            // number as 0.
            if (event.pid == m_pid)
                continue;
            const char* info = start + event.metadata_len;
            const char* end = start + event.event_len;
            while (info + sizeof(fanotify_event_info_header) <= end) {
                fanotify_event_info_header header;
                std::memcpy(&header, info, sizeof header);
                if (header.len == 0 || info + header.len > end)
                    break;
                if (header.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME
                    && header.len >= sizeof(fanotify_event_info_fid) + sizeof(file_handle))
                    noteWrite(info, header.len, (event.mask & FAN_MODIFY) != 0);
                info += header.len;
            }
        }
    }
}

// modified: a write; else only the close of a descriptor opened for writing
// (a touch opens one too).
void CDaoFileWatch::noteWrite(const char* info, size_t len, bool modified)
{
    // The record may start at any byte (see drainFanotify): the handle's
    // head is copied out before it is read.
    file_handle handle;
    std::memcpy(&handle, info + sizeof(fanotify_event_info_fid), sizeof handle);
    const size_t handleAt = sizeof(fanotify_event_info_fid) + sizeof(file_handle);
    if (handleAt + handle.handle_bytes >= len)
        return;
    QByteArray key(reinterpret_cast<const char*>(&handle.handle_type), sizeof handle.handle_type);
    key.append(info + handleAt, int(handle.handle_bytes));
    if (key != m_dirHandle)
        return;
    const char* name = info + handleAt + handle.handle_bytes;
    const QByteArray written(name, int(qstrnlen(name, uint(len - handleAt - handle.handle_bytes))));
    if (written == m_targetName || written == m_targetName + "-journal")
        ++m_counts[modified ? ForeignFile : FileClosedWritten];
    else if (written == m_targetName + "-wal")
        ++m_counts[modified ? ForeignLog : FileClosedWritten];
}
