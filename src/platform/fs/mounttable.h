#pragma once
// The kernel's table of the process's mounts (/proc/self/mountinfo), read as
// the kernel writes it: each name with its escapes undone ("\040" a space,
// "\011" a tab, "\012" a newline, "\134" a backslash) and its bytes kept as the
// file system has them, whatever their encoding. A watch learns of a change of
// the table from the kernel itself instead of reading it again and again.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

struct MountEntry {
    QByteArray mountPoint; // the path's own bytes
    QByteArray source; // the device, "host:path", "none" ...
    QByteArray fsType; // "vfat", "ext4", "tmpfs" ...

    // The mount point as a path of the program: exact where the bytes are text
    // in the file names' encoding.
    QString Path() const;
};

// A field of the table with its octal escapes ("\ooo") undone; anything else,
// a backslash that starts no escape among them, is kept.
QByteArray UnescapeMountField(const QByteArray& field);

// The mounts of a mountinfo text, in its order; lines that are not a mount are
// passed over.
QList<MountEntry> ParseMountInfo(const QByteArray& text);

// The process's mounts now; empty when the table cannot be read.
QList<MountEntry> ReadMountTable();

// Tells when the process's mount table changes (a medium mounted or taken
// away). The kernel marks the open table when it changes; nothing is read
// until it does.
class CMountWatch : public QObject
{
    Q_OBJECT
public:
    explicit CMountWatch(QObject* parent = nullptr);
    ~CMountWatch() override;
    CMountWatch(const CMountWatch&) = delete;
    CMountWatch& operator=(const CMountWatch&) = delete;

    // Whether the kernel's table could be opened to be watched.
    bool IsWatching() const { return m_fd >= 0; }

signals:
    void changed();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
