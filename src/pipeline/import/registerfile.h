#pragma once
// Registering a file that already lies in the selected folder (put there by the
// camera-watch tool, or met on a camera card) as a new item of that folder. The
// file keeps its name and is neither copied nor converted; a name already
// registered is passed over, and an item is kept even when no thumbnail can be
// made of its file.
//
// This is the desktop manager's member; it is a free function here so that the
// pipeline owns it, and it works on g_DesktopManager's selection.
#include <QString>

struct ItemData;
struct ThumbData;

enum RegisterFileResult : int {
    REGISTER_FOLDER_FULL = -1, // the folder's item limit is reached (message shown): stop
    REGISTER_SKIPPED = 0, // not registered (a message may have been shown)
    REGISTER_DONE = 1,
};

// name is the file's name without folder. On REGISTER_DONE the outputs (may be
// null) receive the new item's record and its thumbnail (0 x 0 and no bytes when
// none could be made).
int ImportFileToSelectedFolder(const QString& name, ItemData* outItem, ThumbData* outThumb);
