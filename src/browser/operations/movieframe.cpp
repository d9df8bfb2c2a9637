#include "browser/operations/movieframe.h"

#include "pipeline/import/importkind.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/fs/newfilemode.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "platform/video/videoframegrabber.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The imaging control's JPEG format, saved at its finest quality factor.
constexpr short kJpegFormat = 10;
constexpr short kJpegQuality = 2;
// Linux names a file in at most this many UTF-8 bytes.
constexpr qsizetype kMaxNameBytes = 255;
// Numbered names tried before the extraction gives up.
constexpr int kMaxNameNumber = 10000;

enum class NameCheck { Free, Taken, TooLong, Failed };

// Whether "title.jpg" can be the new picture: neither a registered item of the
// folder nor a file in its directory may bear it.
NameCheck CheckName(CdbDatabase& db, qint32 folderNo, const QString& dir, const QString& title)
{
    const QString ext = QStringLiteral("jpg");
    const int chars = CheckFileNameChars(title, ext);
    if (chars == -2 || chars == -5 || (title + u'.' + ext).toUtf8().size() > kMaxNameBytes)
        return NameCheck::TooLong;
    bool found = false;
    int itemNo = 0;
    if (!db.FindItemByName(folderNo, title, ext, found, itemNo))
        return NameCheck::Failed;
    if (found)
        return NameCheck::Taken;
    const QFileInfo file(dir + title + u'.' + ext);
    return file.exists() || file.isSymLink() ? NameCheck::Taken : NameCheck::Free;
}

void Tell(itemops::FrameExtraction& out, const QString& text, unsigned flags)
{
    out.changes.messages.push_back({text, itemops::kExtractCaption, flags});
}

itemops::FrameExtraction& Stop(itemops::FrameExtraction& out, const QString& text = QString(),
    unsigned flags = MB_OK | MB_ICONEXCLAMATION)
{
    if (!text.isEmpty())
        Tell(out, text, flags);
    out.changes.stopped = true;
    return out;
}

} // namespace

namespace itemops {

bool GrabMoviePicture(const QString& moviePath, qint64 positionMs, CLeadEx& picture)
{
    CVideoFrameGrabber grabber;
    if (!grabber.Open(moviePath))
        return false;
    const qint64 ms = std::clamp<qint64>(positionMs, 0, std::numeric_limits<int32_t>::max());
    const unsigned char* bits = grabber.GrabFrame(int32_t(ms));
    if (!bits)
        return false;
    const VfgBitmapInfoHeader& header = grabber.m_VideoFormat.bmiHeader;
    const qint64 imageSize = header.biSizeImage;
    if (imageSize <= 0 || imageSize > grabber.m_nFrameBufferSize)
        return false;
    const QByteArray block = VfgFrameAsBmp(header, bits, imageSize);
    if (picture.LoadImageFromMemoryGuarded(block, 24, 1, 1, qint32(block.size())) != 0)
        return false;
    // The frame's pixels need not be square: the picture takes the shape the
    // video is shown in.
    const double width = picture.PictureWidth();
    const double height = picture.PictureHeight();
    const int ax = grabber.m_nPreferredAspectX;
    const int ay = grabber.m_nPreferredAspectY;
    if (ax <= 0 || ay <= 0 || width < 1 || height < 1)
        return true;
    const double rx = ax / width;
    const double ry = ay / height;
    if (rx == ry)
        return true;
    const double w = rx < ry ? width : std::trunc(width * rx / ry);
    const double h = rx < ry ? std::trunc(height * ry / rx) : height;
    return picture.ResizePicture(float(w), float(h), IMG_RESIZE_RESAMPLE) == 0;
}

FrameExtraction ExtractMovieFrame(const AlbumAccess& album, const FolderData& node, const ItemData* movie,
    const QString& moviePath, qint64 positionMs, int folderItemLimit)
{
    FrameExtraction out;
    CdbDatabase& db = album.db;
    if (node.Kind == NK_SEARCH_RESULT)
        return Stop(out);
    if (node.ReadOnly)
        return Stop(out, QStringLiteral("このメディアは書き込みできません。"));
    if (!movie)
        return Stop(out, QStringLiteral("データが見つかりません。"));
    int count = 0;
    if (!db.CountFolderItems(node.FolderNo, count))
        return Stop(out, QStringLiteral("データの登録に失敗しました。\n%1").arg(db.m_strError));
    if (count + 1 > folderItemLimit)
        return Stop(out, QStringLiteral("データの登録は、各フォルダ %1 件までです").arg(folderItemLimit));

    // The folder is looked up before the name: a file of its directory takes a
    // name as much as an item does.
    QString dir;
    if (!album.folderDir(node.FolderNo, &dir))
        return Stop(out, QStringLiteral("ファイルのパスが確認できません。"), MB_OK);
    if (!dir.endsWith(u'/'))
        dir += u'/';

    const QString base = QFileInfo(moviePath).completeBaseName() + QStringLiteral("の画像");
    QString name;
    for (int n = 1; name.isEmpty(); ++n) {
        if (n > kMaxNameNumber)
            return Stop(out);
        const QString candidate = n == 1 ? base : base + QStringLiteral("その%1").arg(n);
        switch (CheckName(db, node.FolderNo, dir, candidate)) {
        case NameCheck::Free:
            name = candidate;
            break;
        case NameCheck::Taken:
            break;
        case NameCheck::TooLong:
            out.raiseMainWindow = true;
            return Stop(out, QStringLiteral("画像を抽出するにはファイル名が長すぎます。"), MB_OK);
        case NameCheck::Failed:
            return Stop(out, QStringLiteral("データの登録に失敗しました。\n%1").arg(db.m_strError));
        }
    }

    CLeadEx picture;
    if (!GrabMoviePicture(moviePath, positionMs, picture))
        return Stop(out);

    // Written beside its place and moved there only while the name is free, so
    // that a file that came in the meantime stays as it is. The name is taken
    // owner-only and the picture written over it keeps that mode; once whole,
    // it is the user's picture like any other and gets what the umask gives.
    const QString target = dir + name + QStringLiteral(".jpg");
    QString written;
    {
        QTemporaryFile temp(dir + QStringLiteral(".extract-XXXXXX.jpg"));
        temp.setAutoRemove(false);
        if (!temp.open())
            return Stop(out);
        written = temp.fileName();
    }
    if (picture.SaveImageFixTiff(written, kJpegFormat, picture.PictureBits(), kJpegQuality, 0) != 0
        || !GiveNewFileMode(written) || RenameNoReplace(written, target) != 0) {
        QFile::remove(written);
        return Stop(out);
    }
    picture.SetPictureHandle(0);

    ItemData item;
    InitImportItemData(&item, IK_PICTURE, QStringLiteral("jpg"));
    item.Title = name;
    item.Ext = QStringLiteral("jpg");
    item.FolderNo = node.FolderNo;
    if (!db.AddItem(item)) {
        // A picture without its row would be a stranger in the folder.
        QFile::remove(target);
        return Stop(out, QStringLiteral("画像を登録できませんでした。\n%1").arg(db.m_strError));
    }
    ThumbPosData pos;
    pos.ItemNo = item.ItemNo;
    g_DesktopManager.StoreThumbPos(&db, pos);
    ThumbData thumb;
    if (MakeItemThumbnail(2, &thumb, item, target, 0.0, false, &db))
        g_DesktopManager.StoreThumbnail(&db, thumb);
    // Without a thumbnail the item is shown all the same, as one without a picture.
    out.picturePath = target;
    out.changes.inserted.push_back(item);
    return out;
}

ItemChanges SetMovieFrameThumbnail(
    CdbDatabase& db, const ItemData* item, const QString& moviePath, double positionSeconds)
{
    ItemChanges out;
    if (!item) {
        out.messages.push_back(
            {QStringLiteral("サムネイルが作成できません。"), kThumbnailCaption, MB_OK | MB_ICONEXCLAMATION});
        out.stopped = true;
        return out;
    }
    ThumbData thumb;
    if (!MakeItemThumbnail(2, &thumb, *item, moviePath, positionSeconds, false, &db)) {
        out.stopped = true;
        return out;
    }
    g_DesktopManager.StoreThumbnail(&db, thumb);
    out.pictureChanged << item->ItemNo;
    return out;
}

} // namespace itemops
