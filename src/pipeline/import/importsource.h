#pragma once
// The file being imported, read once. Its kind, its encryption tag, its pages,
// its EXIF block and side file, its thumbnail and the stored copy all come from
// the same bytes: the source is opened once instead of once for each of them,
// and what is stored is exactly what was examined, even when the file changes
// on its medium while the import runs.
//
// A file larger than kMaxHeldSource is not held (a long video would take its
// whole size of memory for a copy the kernel can make itself); it is read by its
// name as before.
#include <QByteArray>
#include <QString>
#include <sys/stat.h>

class ImportSource
{
public:
    static constexpr qint64 kMaxHeldSource = qint64(64) << 20;

    // Opens the regular file at path (never waiting on a pipe or a device) and
    // reads it whole. false when it cannot be opened or read, or is too large
    // to hold; nothing is held then.
    bool Read(const QString& path);

    bool Held() const { return m_held; }
    // The file's bytes; empty when nothing is held.
    const QByteArray& Bytes() const { return m_bytes; }
    qint64 Size() const { return m_bytes.size(); }
    // The file's status when it was read (mode, times), for its copy.
    const struct stat& Status() const { return m_status; }

private:
    QByteArray m_bytes;
    struct stat m_status {
    };
    bool m_held = false;
};
