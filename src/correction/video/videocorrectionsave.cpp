#include "correction/video/videocorrectionsave.h"

#include "browser/operations/firstversion.h"
#include "browser/rewrite/videoconversion.h"
#include "correction/save/drivetext.h"
#include "platform/fs/writeprotected.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/systeminfo.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

const QString kCaption = QStringLiteral("修整");
const QString kFailure = QStringLiteral("修整中にエラーが発生しました。");
const QString kAvi = QStringLiteral("avi");

// Something, a dangling link included, is at the path.
bool Taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name for the conversion's work file beside the target, hidden and free.
QString WorkFileIn(const QString& folder)
{
    for (int n = 1;; ++n) {
        const QString path = folder + QStringLiteral(".TVCTmp%1.avi").arg(n);
        if (!Taken(path))
            return path;
    }
}

class VideoSave
{
public:
    VideoSave(qint32 itemNo, int rotation, int effect, const SaveAsRequest& request,
        const std::function<void()>& releaseFile)
        : m_itemNo(itemNo)
        , m_rotation(rotation)
        , m_effect(effect)
        , m_request(request)
        , m_releaseFile(releaseFile)
    {
    }

    VideoSaveOutcome Run()
    {
        const bool saveAs = m_request.m_bSaveAsNew != 0;
        CdbDatabase& db = g_DesktopManager.m_db;

        // 1. The item and its video.
        ItemData source;
        QString folder;
        if (!g_DesktopManager.GetItemFolder(m_itemNo, &source, &folder, false)) {
            // The row is read before its file is looked for: one whose name
            // would leave its folder is named, not merely failed.
            return source.ItemNo == m_itemNo && !IsItemFileNameSafe(source) ? Unsafe(source) : Fail();
        }
        // A row whose name would leave the folder names no video of the album:
        // nothing is read, converted or removed for it.
        const QString video = ItemFilePath(folder, source);
        if (video.isEmpty())
            return Unsafe(source);
        if (!QFileInfo(video).isFile())
            return Fail();

        // 2. The record the result belongs to: the new item's in save-as mode.
        ItemData target = source;
        ItemData replaced;
        if (saveAs) {
            if (m_request.m_nSaveAsNewItemNo == 0)
                return Fail();
            target = ItemData();
            target.ItemNo = m_request.m_nSaveAsNewItemNo;
            if (!db.GetItem(target))
                return Fail();
            if (m_request.m_nSaveAsReplacedItemNo != 0
                && m_request.m_nSaveAsReplacedItemNo != target.ItemNo) {
                replaced.ItemNo = m_request.m_nSaveAsReplacedItemNo;
                if (!db.GetItem(replaced))
                    replaced = ItemData();
            }
        } else if (IsWriteProtected(video)) {
            // 3. A read-only video is not overwritten.
            return ReadOnly(ItemFileName(source));
        }

        // The result's own name in the folder, checked before anything is
        // written: the new item's row in save-as mode comes from the album too.
        auto aviOf = [&](const QString& title) {
            ItemData named = target;
            named.Title = title;
            named.Ext = kAvi;
            return ItemFilePath(folder, named);
        };
        if (aviOf(target.Title).isEmpty())
            return Unsafe(target);

        // 4. No player may hold the file.
        if (m_releaseFile)
            m_releaseFile();

        // 5. Room for the result beside the video and in the work folder.
        const qint64 size = QFileInfo(video).size();
        const quint64 needed = VideoSaveSpaceNeeded(size, saveAs);
        for (const QString& place : {video, g_DesktopManager.GetTmpDir() + u'/'}) {
            quint64 free = 0;
            if (GetDriveFreeSpace(place, &free) != 0)
                free = 0;
            if (free < needed) {
                RemoveNewItem();
                m_out.result = VIDEO_SAVE_NO_SPACE;
                m_out.message = DriveTextOf(place)
                    + QStringLiteral(" ドライブの空き容量が十分でない為、修整処理を中止します。");
                return m_out;
            }
        }

        // 6. The target: the title with ".avi". It may replace the item's own
        // file, and in save-as mode the file of the item the user agreed to
        // replace; any other file keeps its name, and the result takes a
        // numbered one.
        QString title = target.Title;
        // A replaced item whose row names no file of the folder has no file
        // to give up: the result then takes a free name.
        const QString own
            = saveAs ? (replaced.ItemNo != 0 ? ItemFilePath(folder, replaced) : QString()) : video;
        QString path = aviOf(title);
        bool replacing = !own.isEmpty() && path == own;
        if (!replacing) {
            for (int n = 2; Taken(path); ++n) {
                title = target.Title + QStringLiteral("その%1").arg(n);
                path = aviOf(title);
            }
        } else if (saveAs && IsWriteProtected(path)) {
            return ReadOnly(title + u'.' + kAvi);
        }

        // 7. The conversion, into a work file beside the target.
        const QString work = WorkFileIn(folder);
        QSize refused;
        const int converted
            = ConvertVideoFile(video, work, m_rotation, m_effect, 0, QString(), nullptr, &refused);
        if (converted != 1) {
            (void)DeleteFileForce(work); // whatever is left of it
            if (converted == 2) {
                RemoveNewItem();
                m_out.result = VIDEO_SAVE_CANCELLED;
                return m_out;
            }
            if (!refused.isEmpty()) {
                RemoveNewItem();
                m_out.result = VIDEO_SAVE_FAILED;
                m_out.message = VideoTooLargeMessage(refused);
                m_out.caption = kCaption;
                return m_out;
            }
            return Fail();
        }

        ItemData changed = target;
        changed.Title = title;
        changed.Ext = kAvi;
        return saveAs ? CommitSaveAs(work, path, replacing, changed, replaced)
                      : CommitOverwrite(work, video, path, source, changed);
    }

private:
    // The new file takes the item's place. Each step can be undone until the
    // row names the new file; the old video goes last.
    VideoSaveOutcome CommitOverwrite(const QString& work, const QString& video, const QString& path,
        const ItemData& source, const ItemData& changed)
    {
        CdbDatabase& db = g_DesktopManager.m_db;
        const bool keepFirst = WantsFirstVersion(m_itemNo);
        if (path == video) {
            // The item is already an AVI of this name: the row stays as it is
            // and is written first; then the old video goes aside and the new
            // one takes its name in one step.
            if (!db.UpdateItem(CdbDatabase::UPD_TITLE, changed)) {
                (void)DeleteFileForce(work);
                return Fail();
            }
            if (keepFirst && !StoreFirstVersion(m_itemNo, video, source.Ext, true)) {
                (void)DeleteFileForce(work);
                return Fail();
            }
            if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0) {
                PutBack(video, keepFirst);
                (void)DeleteFileForce(work);
                return Fail();
            }
            return Done(changed, path);
        }
        if (MoveFileForce(work, path) != 0) {
            (void)DeleteFileForce(work);
            return Fail();
        }
        if (keepFirst && !StoreFirstVersion(m_itemNo, video, source.Ext, true)) {
            (void)DeleteFileForce(path);
            return Fail();
        }
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, changed)) {
            (void)DeleteFileForce(path);
            PutBack(video, keepFirst);
            return Fail();
        }
        if (!keepFirst)
            (void)DeleteFileForce(video); // the new file and its row are complete
        return Done(changed, path);
    }

    // The source stays as it is; the new item's row names the new file before
    // the file appears.
    VideoSaveOutcome CommitSaveAs(const QString& work, const QString& path, bool replacing,
        const ItemData& changed, const ItemData& replaced)
    {
        CdbDatabase& db = g_DesktopManager.m_db;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, changed)) {
            (void)DeleteFileForce(work);
            return Fail();
        }
        const bool placed = replacing
            ? std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) == 0
            : MoveFileForce(work, path) == 0;
        if (!placed) {
            (void)DeleteFileForce(work);
            return Fail();
        }
        // The item whose place the user gave the new one goes, shown or not.
        if (replaced.ItemNo != 0 && db.DeleteItem(replaced.ItemNo)) {
            DeleteItemSideFiles(replaced.ItemNo);
            m_out.changes.removed.append(replaced.ItemNo);
        }
        return Done(changed, path);
    }

    // The kept first version goes back under the video's name.
    void PutBack(const QString& video, bool kept)
    {
        QString first;
        if (kept && FindOriginalFile(m_itemNo, &first))
            (void)MoveFileForce(first, video);
    }

    VideoSaveOutcome Done(const ItemData& changed, const QString& path)
    {
        // The stored thumbnail shows a frame of the new video.
        (void)RemakeItemThumbnail(changed.ItemNo);
        m_out.result = VIDEO_SAVE_DONE;
        m_out.savedItemNo = changed.ItemNo;
        m_out.savedPath = path;
        m_out.changes.pictureChanged.append(changed.ItemNo);
        return m_out;
    }

    // The new item registered for a save-as goes again when its save does not
    // happen.
    void RemoveNewItem()
    {
        if (m_request.m_bSaveAsNew == 0 || m_request.m_nSaveAsNewItemNo == 0)
            return;
        if (g_DesktopManager.m_db.DeleteItem(m_request.m_nSaveAsNewItemNo)) {
            DeleteItemSideFiles(m_request.m_nSaveAsNewItemNo);
            m_out.changes.removed.append(m_request.m_nSaveAsNewItemNo);
        }
    }

    // The item is named, under the dialog's caption.
    VideoSaveOutcome Unsafe(const ItemData& row)
    {
        RemoveNewItem();
        m_out.result = VIDEO_SAVE_FAILED;
        m_out.message = UnsafeItemFileNameText(row);
        m_out.caption = kCaption;
        return m_out;
    }

    VideoSaveOutcome ReadOnly(const QString& fileName)
    {
        RemoveNewItem();
        m_out.result = VIDEO_SAVE_FAILED;
        m_out.message = QStringLiteral("ファイル ") + fileName
            + QStringLiteral(" 書き込み禁止になっていますので、修整を行うことができませんでした。");
        m_out.caption = kCaption;
        return m_out;
    }

    VideoSaveOutcome Fail()
    {
        RemoveNewItem();
        m_out.result = VIDEO_SAVE_FAILED;
        m_out.message = kFailure;
        m_out.caption.clear();
        return m_out;
    }

    qint32 m_itemNo;
    int m_rotation;
    int m_effect;
    SaveAsRequest m_request;
    std::function<void()> m_releaseFile;
    VideoSaveOutcome m_out;
};

} // namespace

quint64 VideoSaveSpaceNeeded(qint64 videoSize, bool saveAs)
{
    const quint64 size = videoSize > 0 ? quint64(videoSize) : 0;
    return saveAs ? size * 2 : size;
}

QString VideoTooLargeMessage(const QSize& frameSize)
{
    return QStringLiteral("この動画は画像サイズ（%1×%2）が大きすぎるので修整を行うことができません。")
        .arg(frameSize.width())
        .arg(frameSize.height());
}

VideoSaveOutcome ApplyVideoCorrectionAndSave(qint32 itemNo, int rotation, int effect,
    const SaveAsRequest& request, const std::function<void()>& releaseFile)
{
    return VideoSave(itemNo, rotation, effect, request, releaseFile).Run();
}
