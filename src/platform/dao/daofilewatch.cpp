#include "platform/dao/daofilewatch.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/inotify.h>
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

// The process's one inotify instance, read without waiting by whoever asks.
class Notices
{
public:
    static Notices& instance()
    {
        static Notices notices;
        return notices;
    }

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
        list.erase(std::remove(list.begin(), list.end(), watch), list.end());
        if (list.empty()) {
            m_watchers.erase(it);
            if (m_fd >= 0)
                (void)::inotify_rm_watch(m_fd, wd);
        }
    }

    // Reads every notice that waits and tells the watches they concern.
    void drain()
    {
        const std::lock_guard lock(m_lock);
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
                    // Notices were lost: any file may have changed.
                    for (auto& [wd, watches] : m_watchers)
                        for (CDaoFileWatch* watch : watches)
                            watch->Touched();
                    continue;
                }
                const auto it = m_watchers.find(event->wd);
                if (it == m_watchers.end())
                    continue;
                const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
                for (CDaoFileWatch* watch : it->second)
                    // A folder's notice concerns the file of that name alone.
                    if (name.isEmpty() || name == watch->Name())
                        watch->Touched();
            }
        }
    }

private:
    Notices()
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
    }

    std::mutex m_lock;
    int m_fd = -1;
    std::map<int, std::vector<CDaoFileWatch*>> m_watchers;
};

} // namespace

CDaoFileWatch::CDaoFileWatch(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (path.isEmpty() || IsRemoteFileSystem(folder))
        return;
    m_name = QFile::encodeName(info.fileName());
    Notices& notices = Notices::instance();
    m_fileWatch = notices.add(QFile::encodeName(path),
        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW, this);
    m_folderWatch
        = notices.add(QFile::encodeName(folder), IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE, this);
}

CDaoFileWatch::~CDaoFileWatch()
{
    Notices& notices = Notices::instance();
    if (m_fileWatch >= 0)
        notices.remove(m_fileWatch, this);
    if (m_folderWatch >= 0)
        notices.remove(m_folderWatch, this);
}

bool CDaoFileWatch::MayHaveChanged()
{
    if (!Watching())
        return true;
    Notices::instance().drain();
    m_checked.store(m_touches.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return m_checked.load(std::memory_order_relaxed) != m_settled.load(std::memory_order_relaxed);
}

void CDaoFileWatch::Settled()
{
    m_settled.store(m_checked.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
