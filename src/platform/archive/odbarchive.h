#pragma once
// Backup files (".odb"): a pax tar archive whose first member is the manifest
// (odbmanifest.h), followed by the album's folders and regular files under
// their paths relative to the album folder. Links and special files are never
// written: a walk of an album takes regular files and folders only.
//
// Writing goes to a temporary file beside the target that is renamed over it
// at the end, so a failed or cancelled backup leaves no partial file and an
// older backup whole. Reading trusts nothing in the file: see ExtractOdbArchive.
#include "platform/archive/odbmanifest.h"

#include <QList>
#include <QString>

class IArchiveProgress;

// A file or folder outside the album folder that goes into the backup under a
// name of the album's own (a removable album's database and its side folders,
// which live in the per-user data folder).
struct OdbExtraMember {
    QString sourcePath; // a regular file or a folder (walked like the album)
    QString archiveName; // its relative name in the backup
};

struct OdbBackupSource {
    QString albumDir;
    QList<OdbExtraMember> extras;
};

enum class OdbResult : int {
    Ok = 0,
    Cancelled,
    NoSource, // the album folder cannot be read
    NoSpace, // the target's volume cannot hold the data
    ReadFailed, // a file of the album could not be read
    WriteFailed, // the target could not be written
    Unreadable, // the backup file cannot be opened or is no tar archive
    Foreign, // no manifest of ours first, or a version that is no number
    NewerVersion, // written by a later version than this reader knows
    UnsafeMember, // an absolute name, "..", NUL, a link, a device, a name too long
    Damaged, // cut off, or a member's data does not match its header
    Conflict, // the target holds a link or a different kind of entry at a member's path
};

struct OdbOutcome {
    OdbResult result = OdbResult::Ok;
    // The member, file or path concerned, when there is one.
    QString detail;
    bool ok() const { return result == OdbResult::Ok; }
};

// Writes the backup of the source to target. The free space of the target's
// volume is checked before anything is written. The progress (may be null) runs
// from 0 to the number of members and is asked for a cancel between blocks.
OdbOutcome WriteOdbArchive(const OdbBackupSource& source, const OdbManifest& manifest, const QString& target,
    IArchiveProgress* progress);

// The manifest of a backup file; Unreadable or Foreign when it has none.
OdbOutcome ReadOdbManifest(const QString& archive, OdbManifest* manifest);

// Restores the backup into the target folder (made when missing).
//
// Every member is checked before anything is written: only regular files and
// folders, relative names without "." or ".." parts or NUL, parts of at most
// 255 bytes, no member twice, and all the data must fit on the target's volume.
// The members are then written into a hidden temporary folder inside the target
// and moved into place at the end; a file of the same name in the target is
// replaced, a folder merged. Any refusal, failure or cancel removes the
// temporary folder and leaves the target as it was.
//
// maxVersion: the highest manifest version this reader accepts; title: the only
// title it accepts.
OdbOutcome ExtractOdbArchive(const QString& archive, const QString& target, const QString& title,
    int maxVersion, IArchiveProgress* progress);
