#pragma once
// Keeps an album's removable medium in its drive while the viewer shows one of its
// items: an optical drive holding the album's mount gets its door locked; any
// other medium (a card, a stick, a hard disk) is left as it is, silently.
#include <QString>
#include <functional>

// What the lock asks of the system; tests replace it.
struct MediaLockOps {
    // The device holding the mount of a path ("/dev/sr0"); empty when none.
    std::function<QString(const QString& path)> deviceOf;
    // True for a CD, DVD or Blu-ray drive.
    std::function<bool(const QString& device)> isOptical;
    // A handle for the door control, or -1.
    std::function<int(const QString& device)> open;
    std::function<bool(int handle, bool lock)> lockDoor;
    std::function<void(int handle)> close;
};

class CMediaLock
{
public:
    CMediaLock() = default;
    ~CMediaLock();
    CMediaLock(const CMediaLock&) = delete;
    CMediaLock& operator=(const CMediaLock&) = delete;

    // Locks the door of the optical drive that holds the path's mount. Nothing
    // happens while a lock is taken; the lock counts as taken afterwards also when
    // the drive is of another kind or cannot be opened.
    void Lock(const QString& albumPath);
    // Opens the door again and lets a later Lock lock anew.
    void Unlock();
    bool IsLocked() const { return m_bLocked; }
    bool HoldsDevice() const { return m_hDevice >= 0; }

    // The system's operations (the real ones when none are set); returns the old.
    static MediaLockOps SetOps(MediaLockOps ops);

private:
    int m_hDevice = -1;
    bool m_bLocked = false;
};
