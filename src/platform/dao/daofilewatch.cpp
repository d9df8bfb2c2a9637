#include "platform/dao/daofilewatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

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

// The process's one inotify instance and, where the kernel lets this user have
// one, its one fanotify instance; both read without waiting by whoever asks.
class Notices
{
public:
    static Notices& instance()
    {
        static Notices notices;
        return notices;
    }

    // name: the name in the watched folder the watch is about; empty for the
    // watched file itself.
    int add(const QByteArray& path, uint32_t mask, CDaoFileWatch* watch)
    {
        const std::lock_guard lock(m_lock);
        if (m_fd < 0)
            return -1;
        // IN_MASK_ADD: a folder watched for another album keeps its mask.
        const int wd = ::inotify_add_watch(m_fd, path.constData(), mask | IN_MASK_ADD);
        if (wd >= 0)
            m_watchers[wd].push_back(watch);
        return wd;
    }

    void remove(int wd, CDaoFileWatch* watch)
    {
        const std::lock_guard lock(m_lock);
        const auto it = m_watchers.find(wd);
        if (it == m_watchers.end())
            return;
        auto& list = it->second;
        const auto at = std::find(list.begin(), list.end(), watch);
        if (at != list.end())
            list.erase(at);
        if (list.empty()) {
            m_watchers.erase(it);
            if (m_fd >= 0)
                (void)::inotify_rm_watch(m_fd, wd);
        }
    }

    // Marks the folder for writes into its files; the folder's handle, or an
    // empty one where the kernel or the file system cannot tell writers apart.
    QByteArray mark(const QByteArray& folder, CDaoFileWatch* watch)
    {
        const std::lock_guard lock(m_lock);
        if (m_fanFd < 0)
            return QByteArray();
        const QByteArray key = FolderHandle(folder);
        if (key.isEmpty())
            return key;
        auto& list = m_writers[key];
        if (list.empty()
            && ::fanotify_mark(
                   m_fanFd, FAN_MARK_ADD, kWriteMask | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.constData())
                != 0) {
            m_writers.erase(key);
            return QByteArray();
        }
        list.push_back(watch);
        m_markPaths[key] = folder;
        return key;
    }

    void unmark(const QByteArray& key, CDaoFileWatch* watch)
    {
        const std::lock_guard lock(m_lock);
        const auto it = m_writers.find(key);
        if (it == m_writers.end())
            return;
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), watch), list.end());
        if (list.empty()) {
            (void)::fanotify_mark(m_fanFd, FAN_MARK_REMOVE, kWriteMask | FAN_EVENT_ON_CHILD, AT_FDCWD,
                m_markPaths[key].constData());
            m_markPaths.erase(key);
            m_writers.erase(it);
        }
    }

    // Reads every notice that waits and tells the watches they concern.
    void drain()
    {
        const std::lock_guard lock(m_lock);
        drainInotify();
        drainFanotify();
    }

    std::vector<int> descriptors() const
    {
        std::vector<int> fds;
        if (m_fd >= 0)
            fds.push_back(m_fd);
        if (m_fanFd >= 0)
            fds.push_back(m_fanFd);
        return fds;
    }

private:
    Notices()
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        // Notices of writes that name the folder and the file written, and the
        // process that wrote; open to a user without privileges since Linux
        // 5.13.
        , m_fanFd(
              ::fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_NONBLOCK | FAN_CLOEXEC, O_RDONLY))
        , m_pid(::getpid())
    {
    }

    void everything()
    {
        for (auto& [wd, watches] : m_watchers)
            for (CDaoFileWatch* watch : watches)
                for (int k = 0; k < CDaoFileWatch::KindCount; ++k)
                    watch->Touched(CDaoFileWatch::Kind(k));
        for (auto& [key, watches] : m_writers)
            for (CDaoFileWatch* watch : watches) {
                watch->Touched(CDaoFileWatch::ForeignFile);
                watch->Touched(CDaoFileWatch::ForeignLog);
            }
    }

    void drainInotify()
    {
        if (m_fd < 0)
            return;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return; // EAGAIN: nothing more waits
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    everything(); // notices were lost: any file may have changed
                    continue;
                }
                const auto it = m_watchers.find(event->wd);
                if (it == m_watchers.end())
                    continue;
                const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
                for (CDaoFileWatch* watch : it->second) {
                    if (!watch->Concerns(event->wd, name))
                        continue;
                    if (!name.isEmpty() || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                        watch->Touched(CDaoFileWatch::Names);
                    if (name.isEmpty() && (event->mask & IN_ATTRIB))
                        watch->Touched(CDaoFileWatch::Attributes);
                    if (name.isEmpty() && (event->mask & IN_MODIFY))
                        watch->Touched(CDaoFileWatch::FileModified);
                    if (name.isEmpty() && (event->mask & IN_CLOSE_WRITE))
                        watch->Touched(CDaoFileWatch::FileClosedWritten);
                }
            }
        }
    }

    void drainFanotify()
    {
        if (m_fanFd < 0 || m_writers.empty())
            return;
        alignas(fanotify_event_metadata) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fanFd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at + ssize_t(sizeof(fanotify_event_metadata)) <= n;) {
                const auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer + at);
                if (event->event_len < sizeof(fanotify_event_metadata) || at + ssize_t(event->event_len) > n)
                    break;
                at += event->event_len;
                if (event->mask & FAN_Q_OVERFLOW) {
                    everything();
                    continue;
                }
                // This process's own writes are the connection's (or made
                // under its lock); a user without privileges sees another
                // process's number as 0.
                if (event->pid == m_pid)
                    continue;
                const char* info = reinterpret_cast<const char*>(event) + event->metadata_len;
                const char* end = reinterpret_cast<const char*>(event) + event->event_len;
                while (info + sizeof(fanotify_event_info_header) <= end) {
                    const auto* header = reinterpret_cast<const fanotify_event_info_header*>(info);
                    if (header->len == 0 || info + header->len > end)
                        break;
                    if (header->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME
                        && header->len >= sizeof(fanotify_event_info_fid) + sizeof(file_handle))
                        noteWrite(info, header->len, (event->mask & FAN_MODIFY) != 0);
                    info += header->len;
                }
            }
        }
    }

    // modified: a write; else only the close of a descriptor opened for
    // writing (a touch opens one too).
    void noteWrite(const char* info, size_t len, bool modified)
    {
        const auto* fid = reinterpret_cast<const fanotify_event_info_fid*>(info);
        const auto* handle = reinterpret_cast<const file_handle*>(fid->handle);
        const size_t handleAt = sizeof(fanotify_event_info_fid) + sizeof(file_handle);
        if (handleAt + handle->handle_bytes >= len)
            return;
        QByteArray key(reinterpret_cast<const char*>(&handle->handle_type), sizeof handle->handle_type);
        key.append(reinterpret_cast<const char*>(handle->f_handle), int(handle->handle_bytes));
        const auto it = m_writers.find(key);
        if (it == m_writers.end())
            return;
        const char* name = info + handleAt + handle->handle_bytes;
        const QByteArray written(name, int(qstrnlen(name, uint(len - handleAt - handle->handle_bytes))));
        for (CDaoFileWatch* watch : it->second) {
            CDaoFileWatch::Kind kind = watch->KindOfWrittenName(written);
            if (kind == CDaoFileWatch::ForeignFile && !modified)
                kind = CDaoFileWatch::FileClosedWritten;
            if (kind != CDaoFileWatch::KindCount)
                watch->Touched(kind);
        }
    }

    std::mutex m_lock;
    int m_fd = -1;
    int m_fanFd = -1;
    pid_t m_pid = 0;
    std::map<int, std::vector<CDaoFileWatch*>> m_watchers;
    std::map<QByteArray, std::vector<CDaoFileWatch*>> m_writers; // by folder handle
    std::map<QByteArray, QByteArray> m_markPaths;
};

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray("/");
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

CDaoFileWatch::CDaoFileWatch(const QString& path, const QString& target, int wakeFd)
    : m_wakeFd(wakeFd)
{
    if (path.isEmpty() || IsRemoteFileSystem(QFileInfo(path).absolutePath())
        || IsRemoteFileSystem(QFileInfo(target).absolutePath()))
        return;
    Notices& notices = Notices::instance();
    // The file itself, wherever the links lead: a watch of a link would hear
    // nothing of the writes into the file it names.
    const QByteArray file = QFile::encodeName(target);
    m_fileWatch
        = notices.add(file, IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF, this);
    // Every name on the way: the link's, each link's it leads through, and the
    // file's own. Any of them pointed elsewhere puts another file under the
    // album's name.
    QByteArray at = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; hops < 40; ++hops) {
        const int wd = notices.add(FolderOf(at), IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE, this);
        if (wd >= 0)
            m_folderWatches.emplace_back(wd, NameOf(at));
        struct stat st {
        };
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.constData(), link.data(), size_t(link.size()));
        if (n <= 0 || n >= link.size())
            break;
        link.truncate(int(n));
        at = QFile::encodeName(
            QDir::cleanPath(QDir(QFile::decodeName(FolderOf(at))).absoluteFilePath(QFile::decodeName(link))));
    }
    const QByteArray folder = FolderOf(file);
    const bool listed = std::any_of(m_folderWatches.begin(), m_folderWatches.end(),
        [&](const auto& w) { return w.second == NameOf(file); });
    if (!listed) {
        const int wd = notices.add(folder, IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE, this);
        if (wd >= 0)
            m_folderWatches.emplace_back(wd, NameOf(file));
    }
    m_targetName = NameOf(file);
    m_dirHandle = notices.mark(folder, this);
}

CDaoFileWatch::~CDaoFileWatch()
{
    Notices& notices = Notices::instance();
    if (m_fileWatch >= 0)
        notices.remove(m_fileWatch, this);
    for (const auto& [wd, name] : m_folderWatches)
        notices.remove(wd, this);
    if (!m_dirHandle.isEmpty())
        notices.unmark(m_dirHandle, this);
}

bool CDaoFileWatch::Concerns(int wd, const QByteArray& name) const
{
    if (name.isEmpty())
        return wd == m_fileWatch;
    return std::any_of(m_folderWatches.begin(), m_folderWatches.end(),
        [&](const auto& w) { return w.first == wd && w.second == name; });
}

CDaoFileWatch::Kind CDaoFileWatch::KindOfWrittenName(const QByteArray& name) const
{
    if (name == m_targetName || name == m_targetName + "-journal")
        return ForeignFile;
    if (name == m_targetName + "-wal")
        return ForeignLog;
    return KindCount;
}

void CDaoFileWatch::Touched(Kind kind)
{
    m_counts[kind].fetch_add(1, std::memory_order_acq_rel);
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

void CDaoFileWatch::Drain()
{
    Notices::instance().drain();
}

std::vector<int> CDaoFileWatch::NoticeDescriptors()
{
    return Notices::instance().descriptors();
}
