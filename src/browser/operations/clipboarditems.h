#pragma once
// What copied or dragged items carry: the program's private references to the
// items (album, folder, title) and the items' files for other programs.
#include "browser/operations/itemchanges.h"
#include "pipeline/transfer/clipboardblock.h"

#include <QList>
#include <QUrl>

struct DesktopEntry;

namespace itemops {

struct ClipboardItems {
    QList<ClipboardItemRecord> records;
    // The files of the records whose folder could be found.
    QList<QUrl> files;
};

// The shown entries of the album (kind and registration as the desktop manager
// keeps them). A stack travels as its shown page, marked as a stack, so that the
// receiver takes the whole stack; a stack whose page cannot be read is left
// out. An album of another kind than local, network or removable carries
// nothing (no records).
ClipboardItems CollectClipboardItems(const AlbumAccess& album, int albumKind,
    const DesktopEntry& registration, const std::vector<ItemEntry>& entries);

} // namespace itemops
