#pragma once
// Where the card maker finds pictures: the registered albums read from the
// profile, their folders on disk, the documents folder shown as
// "マイ ドキュメント", and the thumbnail tiles of the picture list.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

struct CardAlbum {
    QString volume; // the registration's volume text (the node's text)
    QString folder; // the album's folder (removable: its per-user database folder)
};

struct CardAlbumLists {
    QList<CardAlbum> local;
    QList<CardAlbum> network; // read, never shown
    QList<CardAlbum> removable;
    bool IsEmpty() const { return local.isEmpty() && network.isEmpty() && removable.isEmpty(); }
};

// The profile key of the album registrations.
QString CardBrowserKey();
// Reads the registrations of the three kinds, in number order, up to the first
// number without a path. An album is listed when its database path lies in a
// folder below the file system's root and exists.
CardAlbumLists ReadCardAlbums();

// The documents folder without a trailing "/".
QString CardDocumentsFolder();
// The node text of an album's volume text: a text beginning with the documents
// folder is shown as "マイ ドキュメント" and the rest.
QString AlbumNodeText(const QString& volume, const QString& documents);
// The album text of a node text: the shown "マイ ドキュメント" replaced back.
QString AlbumTextOfNode(const QString& nodeText, const QString& documents);

// The sub-folders of an album's folder, breadth-first, as relative paths with
// "/" between the parts (no leading "/"). The folders the album tree does not
// show are left out with everything below them: hidden ones (names beginning
// with "."), the album's side folders ("QF_desktop.mdb.xml" ...), and the
// program's and the system's folders; links are not followed.
QStringList ScanAlbumFolders(const QString& root);

// The picture list's square.
inline constexpr int kPictureTile = 115;
// A tile of the thumbnail bytes: the picture fitted into 115 x 115 and centred
// on black. Bytes that do not decode give the placeholder tile.
QImage PictureTile(const QByteArray& thumbnail);
// The placeholder tile.
QImage PlaceholderTile();
