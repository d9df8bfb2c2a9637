#pragma once
// Copies and moves single files block by block, so that a progress dialog stays
// responsive and can cancel while large videos are copied into an album. Every
// failure ends in one numbered message. A copy is written to a temporary file
// beside the target and renamed into place only when complete: a failed or
// cancelled copy leaves no partial target, and a target being replaced stays whole
// until its replacement is.
#include <QByteArray>
#include <QString>
#include <functional>

class ICopyProgress;
struct stat;

// Called with (1, bytes copied so far, file length) before each 64 KiB block; a
// non-zero answer stops the copy and becomes its result. Called once with (2, 0, 0)
// after a read or write failure; that answer is ignored.
using CopyProgressCallback = std::function<int(int step, qint64 copied, qint64 length)>;

// Copies source to target with its permission bits and access and modification
// times. Results: 0 copied; 2 no source; 3 the target's free space cannot be read;
// 112 not enough free space; 80 the target exists and failIfExists is set; a
// Windows error code when opening, reading or writing failed; or the callback's
// non-zero answer. Every result but 0 and the callback's shows one message first.
int CopyFileProgress(
    const QString& source, const QString& target, int failIfExists, const CopyProgressCallback& callback);

// The same for a file already read whole: `bytes` are written to the target,
// which takes the permission bits and times of `source`, the file's status
// read with them. The results of CopyFileProgress but 2.
int CopyBytesProgress(const QByteArray& bytes, const struct stat& source, const QString& target,
    int failIfExists, const CopyProgressCallback& callback);

// The same for a copy written whole already, beside the target in its folder,
// as the file `staged` open for writing as `fd`: the copy takes the permission
// bits and times of `source`, is put on the disk and renamed to the target. The
// callback is asked once, before. The results of CopyBytesProgress but 3 and
// 112 (the copy has its room already); on any result but 0 the staged file is
// gone. `fd` stays the caller's.
int CommitStagedCopy(int fd, const QByteArray& staged, const struct stat& source, const QString& target,
    int failIfExists, const CopyProgressCallback& callback);

// The checks of CommitStagedCopy (the target's name free, the callback asked
// once) for a copy that is put in place later by its caller, with the source's
// permission bits (and the owner's write permission) and times given to it
// now. 0, or the result after its message; the staged file stays the caller's.
int PrepareStagedCopy(
    int fd, const struct stat& source, const QString& target, const CopyProgressCallback& callback);

// The callback of MoveOrCopyFileWithProgress: -1 once the dialog reports a cancel
// request (its lines then say that the cancel is being handled), otherwise 0.
int MoveCopyProgressCallback(int step, qint64 copied, qint64 length);

// Copies (copyFlag non-zero) or moves (copyFlag 0) sourceFolder/name to
// targetFolder/name. false on success, true on failure; every failure has shown its
// message. A move within one file system is a rename (which fails when the target
// exists) and drops the source's companion "name.txt"; across file systems it is a
// copy, after which the source is deleted.
bool MoveOrCopyFileWithProgress(ICopyProgress* dlg, const QString& sourceFolder, const QString& targetFolder,
    const QString& name, int copyFlag);

// The dialog of the MoveOrCopyFileWithProgress call that is running, null otherwise.
extern ICopyProgress* g_pMoveProgressDlg;
