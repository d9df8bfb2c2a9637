/*
 * Reads the registered albums from the user's profile, lists the folders below an album, and turns
 * stored thumbnail bytes into square tiles. ReadCardAlbums runs one numbered read per kind into
 * its own list. AlbumNodeText and AlbumTextOfNode are inverses as long as both get the same
 * documents folder, which CardDocumentsFolder supplies. ScanAlbumFolders works on the disk alone
 * and returns paths relative to the root it is given.
 */
#include "print/cards/cardalbums.h"

#include "platform/ui/messagebox.h"
#include "store/files/filekind.h"
#include "store/sidefiles/sidefolderrule.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>

QString CardBrowserKey()
{
    return QStringLiteral("Software\\Tavrenco\\") + AppTitle() + QStringLiteral("\\Browser");
}

namespace {

void ReadKind(const QString& prefix, bool removable, QList<CardAlbum>& out)
{
    const QString key = CardBrowserKey();
    for (int n = 0;; ++n) {
        const QString number = QString::number(n);
        QString path = RegReadString(HKEY_CURRENT_USER, key, prefix + QStringLiteral("DesktopPath") + number);
        const QString volume
            = RegReadString(HKEY_CURRENT_USER, key, prefix + QStringLiteral("DesktopVolume") + number);
        // The test must come before the removable prefix is added: with the prefix the path would
        // never be empty and the loop would not end.
        if (path.isEmpty())
            break;
        if (removable)
            path = g_UserDataDir + QStringLiteral("RemovableDB/") + path;
        // A database in the root folder would make the whole disk the album.
        const qsizetype slash = path.lastIndexOf(u'/');
        // An unusable entry is skipped, not taken as the end, so later numbers are still read.
        // "/home/u/Pets/a.mdb" gives the folder "/home/u/Pets"; "/a.mdb" has its slash at 0 and is
        // dropped.
        if (slash <= 0 || !QFileInfo::exists(path))
            continue;
        out.append({volume, path.left(slash)});
    }
}

const QString kMyDocuments = QStringLiteral("マイ ドキュメント");

} // namespace

CardAlbumLists ReadCardAlbums()
{
    CardAlbumLists lists;
    ReadKind(QStringLiteral("Local"), false, lists.local);
    ReadKind(QStringLiteral("Network"), false, lists.network);
    ReadKind(QStringLiteral("Removable"), true, lists.removable);
    return lists;
}

QString CardDocumentsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With a trailing slash left on, AlbumNodeText would cut the separator away with the folder.
    // The size test keeps a bare "/" whole.
    while (documents.size() > 1 && documents.endsWith(u'/'))
        documents.chop(1);
    return documents;
}

QString AlbumNodeText(const QString& volume, const QString& documents)
{
    // Every text starts with an empty one, so without the first test an unknown documents folder
    // would put the label before each volume. With "/home/u/Documents", the volume
    // "/home/u/Documents/Pets" becomes "マイ ドキュメント/Pets".
    if (!documents.isEmpty() && volume.startsWith(documents))
        return kMyDocuments + volume.mid(documents.size());
    return volume;
}

QString AlbumTextOfNode(const QString& nodeText, const QString& documents)
{
    if (!documents.isEmpty() && nodeText.startsWith(kMyDocuments))
        return documents + nodeText.mid(kMyDocuments.size());
    return nodeText;
}

namespace {

bool IsShownLocation(const QString& folder)
{
    switch (ClassifyFolderLocation(folder)) {
    case FolderIsProgram:
    case FolderInProgram:
    case FolderIsSystem:
    case FolderInSystem:
    case FolderSystemUnknown:
        return false;
    default:
        return true;
    }
}

} // namespace

QStringList ScanAlbumFolders(const QString& root)
{
    QStringList found;
    // The empty relative path stands for the root, which is searched but never put in the result.
    QStringList queue{QString()};
    while (!queue.isEmpty()) {
        const QString relative = queue.takeFirst();
        const QDir dir(relative.isEmpty() ? root : root + u'/' + relative);
        const QFileInfoList entries
            = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& info : entries) {
            // The folders the album tree leaves out: hidden ones, the album's
            // own side folders, and the program's and the system's folders.
            if (!IsItemCandidate(info.fileName(), true) || !IsShownLocation(info.absoluteFilePath()))
                continue;
            const QString child = relative.isEmpty() ? info.fileName() : relative + u'/' + info.fileName();
            found.append(child);
            // Taking from the front and adding at the back gives the level order: A, B, then A/x.
            // A folder skipped above is not queued, so nothing below it is visited.
            queue.append(child);
        }
    }
    return found;
}

QImage PlaceholderTile()
{
    QImage tile(kPictureTile, kPictureTile, QImage::Format_RGB32);
    tile.fill(QColor(64, 64, 64));
    QPainter p(&tile);
    p.setPen(QPen(QColor(160, 160, 160), 2));
    // QPainter draws a rectangle's right and bottom edges at left + width and top + height, here 8
    // + 98 = 106, which is where the diagonals end.
    p.drawRect(QRect(8, 8, kPictureTile - 17, kPictureTile - 17));
    p.drawLine(8, 8, kPictureTile - 9, kPictureTile - 9);
    p.drawLine(8, kPictureTile - 9, kPictureTile - 9, 8);
    return tile;
}

QImage PictureTile(const QByteArray& thumbnail)
{
    QImage picture;
    // A row whose bytes do not decode (or decode to nothing) would make the
    // fitting divide by a zero size.
    if (thumbnail.isEmpty() || !picture.loadFromData(thumbnail) || picture.width() <= 0
        || picture.height() <= 0)
        return PlaceholderTile();
    QImage tile(kPictureTile, kPictureTile, QImage::Format_RGB32);
    tile.fill(Qt::black);
    // The longer side fills the tile and the other follows: 400 x 300 gives h = 300 * 115 / 400 =
    // 86, drawn from y = 14. The lower limit of 1 keeps a very thin picture visible, and the
    // 64-bit product cannot overflow.
    int w = kPictureTile, h = kPictureTile;
    if (picture.width() > picture.height())
        h = std::max(1, int(qint64(picture.height()) * kPictureTile / picture.width()));
    else
        w = std::max(1, int(qint64(picture.width()) * kPictureTile / picture.height()));
    QPainter p(&tile);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect((kPictureTile - w) / 2, (kPictureTile - h) / 2, w, h), picture);
    return tile;
}
