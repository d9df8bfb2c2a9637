#pragma once
// Which directory entries are never items of an album.
//
// An album folder holds, besides the user's pictures, the album's database and
// its side data. On Linux nothing marks them hidden, so every walk that turns
// files into items (folder synchronisation, subfolder registration, camera
// cards, the import destination) asks this one rule and passes over:
//   - every dot-file and dot-folder (what Linux hides; also our temporary files);
//   - the side folders, named after the database file: "<db>.xml",
//     "<db>.Original", "<db>.feat" (and the bare ".xml" ... names);
//   - the album database's own files: "QF_desktop.mdb", "QF_Thumbs.db",
//     "QF_info.ini", "QF_info.bk", "QF_info.mdb", "*.mdb.bk", "*.bkbk", and the
//     journal the database engine may leave beside a database ("*.mdb-journal",
//     "*.mdb-wal", "*.mdb-shm").
// The fixed names are matched without regard to case: a medium written on
// another system may spell them otherwise.
#include <QString>

class QFileInfo;

// true when the entry of that name may become an item (or, for a folder, be
// walked into); false for the entries listed above.
bool IsItemCandidate(const QString& name, bool isDir);

// true when the entry belongs to the album itself and never becomes an item.
bool IsAlbumSideEntry(const QFileInfo& entry);
