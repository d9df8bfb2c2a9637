#pragma once
// The file being imported, read once. Its kind, its encryption tag, its pages,
// its EXIF block and side file, its thumbnail and the stored copy all come from
// the same bytes: the source is opened once instead of once for each of them,
// and what is stored is exactly what was examined, even when the file changes
// on its medium while the import runs.
//
// Given the folder the file is imported into, the kernel copies the file into a
// hidden file there at once (no byte passes through this process) and the
// examination reads that copy through a mapping: the copy that is examined is
// the very file that is then renamed into place, put on the disk as a copy
// would be. Without a folder, or where the copy cannot be made there, the file
// is read into memory and written out from there.
//
// A file larger than kMaxHeldSource is not held (a long video would take its
// whole size of memory for a copy the kernel can make itself); it is read by its
// name as before.
#include "store/files/copyfileprogress.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <sys/stat.h>

class CPendingPageFiles;

class ImportSource
{
public:
    static constexpr qint64 kMaxHeldSource = qint64(64) << 20;

    ImportSource() = default;
    // Drops a copy that was not stored.
    ~ImportSource();
    ImportSource(const ImportSource&) = delete;
    ImportSource& operator=(const ImportSource&) = delete;

    // Opens the regular file at path (never waiting on a pipe or a device) and
    // holds its bytes, copied into stagingFolder when one is given. false when it
    // cannot be opened or read, or is too large to hold, or grew while it was
    // read; nothing is held then.
    bool Read(const QString& path, const QString& stagingFolder = QString());

    bool Held() const { return m_held; }
    // The file's bytes; empty when nothing is held. Valid while this object is.
    const QByteArray& Bytes() const { return m_bytes; }
    // Keeps the memory of Bytes() (and of its copies) valid after this object
    // is gone, for work on the bytes that ends later; null where the bytes are
    // a buffer of their own, which its copies keep anyway.
    std::shared_ptr<const void> BytesKeeper() const { return m_mapping; }
    qint64 Size() const { return m_bytes.size(); }
    // The file's status when it was read (mode, times), for its copy.
    const struct stat& Status() const { return m_status; }
    // Whether the bytes are a copy already on the disk in the folder given to Read.
    bool Staged() const { return m_stagedFd >= 0 && !m_stagedTaken; }

    // Puts the held bytes at target (a file of the folder given to Read), with
    // the results of CopyBytesProgress: the copy made by Read is renamed there
    // when it was made, else the bytes are written. Once the copy is renamed
    // (or failed), later calls write the bytes.
    int Store(const QString& target, int failIfExists, const CopyProgressCallback& callback) const;

    // Hands the copy made by Read to `files` as the file that becomes target
    // once the run of imports puts its group on the disk (see CImportRun). The
    // results of Store; on any but 0 the copy is gone. Store writes the bytes
    // after this.
    int StoreLater(
        const QString& target, const CopyProgressCallback& callback, CPendingPageFiles* files) const;

private:
    void Release();
    // Copies the open source `in` into a hidden file of folder and maps it; false
    // when that cannot be done here (nothing is held then). *grew is set when the
    // source was longer than its status said.
    bool Stage(int in, const QString& folder, bool* grew);

    QByteArray m_bytes;
    struct stat m_status {
    };
    bool m_held = false;
    // The copy made in the import's folder and its mapping.
    int m_stagedFd = -1;
    QByteArray m_stagedPath;
    // Unmapped once neither this object nor a keeper holds it.
    std::shared_ptr<const void> m_mapping;
    // Store renamed the copy away (or tried and dropped it).
    mutable bool m_stagedTaken = false;
};
