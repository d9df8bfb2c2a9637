#pragma once
// Putting an item's kept first version back in place of its changed file, and
// emptying an album's kept first versions. Item operations of the current
// album: they do the files and rows and return what changed and what to tell
// the user; the restore dialog and the commands ask and show.
#include "browser/operations/itemchanges.h"

#include <QString>
#include <functional>

// What a restore ended in: the entry was restored, it was not (its message
// says why; the run goes on), or a drive lacks room (the run stops).
enum class RestoreStatus { Restored, NotHandled, NoSpace };

struct RestoreOutcome {
    RestoreStatus status = RestoreStatus::NotHandled;
    ItemChanges changes;
    // The message to show ("" none) and its caption ("" the application title).
    QString message;
    QString caption;
};

// Points at which a test looks at the files between the steps: after the
// changed file was parked beside the item.
struct RestoreProbe {
    std::function<void(const QString& parked)> afterPark;
};

// Restores item itemNo: its changed file is parked beside it (".tmp<n>"), the
// kept first version moves into its place (under the kept version's
// extension, which becomes the item's), the row follows, and only then is the
// parked file deleted. A name taken by another file is never replaced; any
// failure puts both files back where they were. The item's EXIF side file
// follows a restored JPEG; its feature file goes and its blur values are reset.
RestoreOutcome RestoreFirstVersion(qint32 itemNo, const RestoreProbe& probe = {});

// Whether the item has a kept first version in the current album.
bool HasFirstVersion(qint32 itemNo);

// The kept first versions of the current album: whether its ".Original" folder
// holds anything, and the deletion of all it holds (the folder stays; links
// are deleted as links, never followed). false when something stayed.
bool AlbumHasFirstVersions(const QString& dbPath);
bool DeleteAlbumFirstVersions(const QString& dbPath);
