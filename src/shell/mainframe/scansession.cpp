/*
 * Takes pages from a scanner and imports them into the selected album folder. OnScan and
 * ServeHotScan follow one path: make sure of a writable target, set g_bRequestBusy, ready the work
 * folder with PrepareScanOutput, run the scanner, then import. OnScannerPage writes each page as
 * 1.bmp, 2.bmp and so on, and ImportScannedPages finds them again by counting up. The numbered
 * files are thus the link between scanning and importing, and their numbers must run without a
 * gap.
 */
#include "shell/mainframe/scansession.h"

#include "pipeline/import/importfile.h"
#include "platform/scan/scandib.h"
#include "platform/scan/scanlibrary.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "shell/progress/dlgprogressnocancel.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/desktop/desktoptreesubstitute.h"
#include "store/files/filefunctions.h"
#include "store/system/systeminfo.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

namespace {

const QString kScanCaption = QStringLiteral("スキャン");
// Room that must be free beyond the page itself: 2 MiB.
constexpr quint64 kPageMargin = 2097152;

} // namespace

CScanSession::CScanSession(CMainFrame& frame)
    : m_frame(frame)
{
}

QWidget* CScanSession::pane() const
{
    return m_frame.View() ? m_frame.View()->Widget() : nullptr;
}

// The calendar view refuses first, whatever is selected. Local and network nodes pass by their
// kind alone; a removable one also needs an entry that is found and not read-only.
bool CScanSession::OnUpdateScan() const
{
    if (m_frame.Settings().m_bCalendarView)
        return false;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    switch (node.Kind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
        return true;
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER: {
        // Looked up as an album even when a folder is selected, so a folder is judged by the album
        // entry of its DesktopNo.
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, node.DesktopNo);
        return entry && !entry->ReadOnly;
    }
    default:
        return false;
    }
}

void CScanSession::SelectScanner()
{
    // Whether a scanner was chosen does not matter here: the next scan uses the
    // current one, whichever it is.
    (void)m_scanner.ScanQuery(&m_frame);
}

// An unwritable album, or one without a directory, is refused before the scanner starts. Waiting
// requests are served on both ways out.
void CScanSession::OnScan()
{
    const QString refused = QStringLiteral(
        "このフォルダにはインポートできません。\n書き込み可能なフォルダに移動してください。");
    if (!IsCurrentAlbumWritable() || g_DesktopManager.GetCurrentAlbumDir(false).isEmpty()) {
        ShowMessage(refused, kScanCaption, MB_OK);
        m_frame.ProcessExternalRequests();
        return;
    }
    g_bRequestBusy = 1;
    PrepareScanOutput();
    // Whether the scan ran or not, the pages stored meanwhile are imported.
    (void)m_scanner.ScanAcquire(&m_frame, pane(), 0);
    // OnScannerPage sets the block at each page and doesn't lift it, so it is lifted here once the
    // scanner is done.
    m_frame.SetPagesBlocked(false);
    ImportScannedPages();
    m_frame.ProcessExternalRequests();
}

// Unlike OnScan, this doesn't refuse an unwritable selection but has the tree select a writable
// album, and gives up only when there is no tree or that fails.
void CScanSession::ServeHotScan()
{
    IMainView* view = m_frame.GetMainView();
    IDesktopTree* tree = view ? view->Tree() : nullptr;
    if (!tree || !tree->SelectWritableAlbum(0)) {
        ShowMessage(QStringLiteral("書き込み可能なデスクトップが存在しません。"), kScanCaption,
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    g_bRequestBusy = 1;
    PrepareScanOutput();
    (void)m_scanner.ScanAcquireHot(&m_frame, pane(), 0);
    m_frame.SetPagesBlocked(false);
    ImportScannedPages();
    if (QWidget* view = pane())
        view->repaint();
    // Serves, inside this run, what was queued during the scan.
    m_frame.ProcessExternalRequests();
}

// The folder is emptied before the kept pages move in, or they would be deleted with the old ones.
// Two kept pages become 1.bmp and 2.bmp, m_nScanPageNo ends at 3, and the first new page is stored
// as 3.bmp.
int CScanSession::PrepareScanOutput()
{
    m_nScanPageNo = 1;
    m_strScanOutDir = g_UserDataDir + QStringLiteral("scanout");
    QDir().mkpath(m_strScanOutDir);
    DeleteFolderContents(m_strScanOutDir);
    // Pages of an earlier scan that found no folder lead this scan's pages, so
    // that they are imported with them.
    const QString kept = g_UserDataDir + QStringLiteral("scankept");
    // Ends at the first number that is missing or can't be moved. m_nScanPageNo grows only after a
    // successful move, so no gap arises in the work folder.
    for (int n = 1;; ++n) {
        const QString page = kept + QStringLiteral("/%1.bmp").arg(n);
        if (!QFileInfo(page).isFile()
            || !QFile::rename(page, m_strScanOutDir + QStringLiteral("/%1.bmp").arg(m_nScanPageNo)))
            break;
        ++m_nScanPageNo;
    }
    return 1;
}

// The result is 1 on every path: a page that can't be stored is reported by a message box, not to
// the caller. Other events and empty pages are passed over.
int CScanSession::OnScannerPage(int code, const QByteArray& dib)
{
    if (code != SCAN_EVENT_PAGE || dib.isEmpty())
        return 1;
    m_frame.SetPagesBlocked(true);
    quint64 freeBytes = 0;
    if (GetDriveFreeSpace(m_strScanOutDir, &freeBytes) != 0) {
        BringMainWindowToFront();
        ShowMessage(QStringLiteral("ﾄﾞﾗｲﾌﾞ情報が取得できませんでした。"), QString(), MB_OK);
        return 1;
    }
    // A page of 1,000,000 bytes needs 3,097,152 bytes free.
    if (freeBytes < quint64(dib.size()) + kPageMargin) {
        BringMainWindowToFront();
        ShowMessage(
            QStringLiteral("tmpの空き容量が不足しています。\n画像を保存できません。"), QString(), MB_OK);
        return 1;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString path = m_strScanOutDir + QStringLiteral("/%1.bmp").arg(m_nScanPageNo);
    const bool stored = SaveDIBAsBitmapFile(path, dib);
    QApplication::restoreOverrideCursor();
    if (!stored) {
        // The page number stays: a gap would end the import of the pages before
        // every page after it.
        BringMainWindowToFront();
        ShowMessage(QStringLiteral("スキャンした画像を保存できませんでした。"), kScanCaption,
            MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    ++m_nScanPageNo;
    return 1;
}

// Writes a 14-byte file header, then all that the page holds before its pixels, then the rows at
// info.rowBytes each. QSaveFile puts the file in place only at commit, so a failure on the way
// leaves no half-written page under path.
bool CScanSession::SaveDIBAsBitmapFile(const QString& path, const QByteArray& dib)
{
    DibInfo info;
    if (!ReadDibInfo(dib, &info))
        return false;
    const uchar* p = reinterpret_cast<const uchar*>(dib.constData());
    // Offset 20 is the image size field of a BITMAPINFOHEADER, which may be 0 for uncompressed
    // pages; the row length then comes from the bytes after the header.
    const quint32 imageSize = qFromLittleEndian<quint32>(p + 20);
    const qint64 headerSize = info.pixelOffset;
    const qint64 dstRow = info.rowBytes;
    // The rows as the page holds them; a size field that would put rows past the
    // end of the page is not believed.
    qint64 srcRow = imageSize ? qint64(imageSize) / info.height : (dib.size() - headerSize) / info.height;
    // With 100 rows of 300 bytes, a size field of 30400 gives 304 a row; if only 30000 bytes
    // follow the header, that overruns the page and 300 is taken.
    if (srcRow < dstRow || headerSize + srcRow * info.height > dib.size())
        srcRow = dstRow;
    const qint64 pixelBytes = dstRow * info.height;
    // The file size field of a bitmap has 32 bits, so a larger total can't be recorded.
    if (pixelBytes > UINT32_MAX - headerSize - 14)
        return false;

    // With a headerSize of 40 the pixels start at 54, the value stored at offset 10. The reserved
    // bytes 6 to 9 stay zero from the fill.
    QByteArray head(14 + int(headerSize), '\0');
    head[0] = 'B';
    head[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + headerSize + pixelBytes), head.data() + 2);
    qToLittleEndian<quint32>(quint32(14 + headerSize), head.data() + 10);
    std::memcpy(head.data() + 14, p, size_t(headerSize));
    // Has to follow the memcpy, which brings in the page's own size field; the new value counts
    // the rows as they are written.
    qToLittleEndian<quint32>(quint32(pixelBytes), head.data() + 14 + 20);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    if (srcRow == dstRow) {
        // Rows already of the padded length go out in one piece.
        if (file.write(reinterpret_cast<const char*>(p + headerSize), pixelBytes) != pixelBytes)
            return false;
    } else {
        // Only the first dstRow bytes of each source row are taken; the extra bytes at its end are
        // dropped.
        QByteArray row(int(dstRow), '\0');
        for (int y = 0; y < info.height; ++y) {
            std::memcpy(row.data(), p + headerSize + y * srcRow, size_t(dstRow));
            if (file.write(row) != row.size())
                return false;
        }
    }
    return file.commit();
}

// Joins up to three parts: the base name, the date (1 with the year, 2 without) and the time (1 in
// 24 hours, 2 in halves of the day); other values leave the part out. A base of "A" with 2 and 2,
// on 3 May at 13:05, gives "A／5月3日／午後1時5分". With no part the title is empty.
QString CScanSession::MakeScanTitle() const
{
    // One reading serves both date and time, so they can't fall on different sides of midnight.
    // m_scanClock, when set, stands in for the system clock.
    const QDateTime now = m_scanClock ? m_scanClock() : QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    QString title = m_frame.Settings().KankyoScanNameBase;
    const auto add = [&title](const QString& part) {
        if (!title.isEmpty())
            title += QStringLiteral("／");
        title += part;
    };
    if (m_frame.Settings().KankyoScanNameDate == 1)
        add(QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()));
    else if (m_frame.Settings().KankyoScanNameDate == 2)
        add(QStringLiteral("%1月%2日").arg(d.month()).arg(d.day()));
    // In the second form the hour runs from 0 to 11, so noon is 午後0時 and midnight 午前0時.
    if (m_frame.Settings().KankyoScanNameTime == 1)
        add(QStringLiteral("%1時%2分").arg(t.hour()).arg(t.minute()));
    else if (m_frame.Settings().KankyoScanNameTime == 2)
        add(t.hour() < 12 ? QStringLiteral("午前%1時%2分").arg(t.hour()).arg(t.minute())
                          : QStringLiteral("午後%1時%2分").arg(t.hour() - 12).arg(t.minute()));
    return title;
}

// A sole page is imported without a page number, several with one and under a progress box;
// without a destination the pages are set aside. The pane's painting is off meanwhile, so each way
// out must switch it on again.
void CScanSession::ImportScannedPages()
{
    QWidget* pane = m_frame.View() ? m_frame.View()->Widget() : nullptr;
    if (pane)
        pane->setUpdatesEnabled(false);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const QString dest = g_DesktopManager.GetSelectedFolderDir(false);
    const QString out = m_strScanOutDir;
    // Counts every bitmap in the folder, while the loops below go by number and end at the first
    // one missing.
    const int count = int(QDir(out).entryList({QStringLiteral("*.bmp")}, QDir::Files).size());

    // Each page starts from the folder as it was: a date-sorted import moves
    // only its own page into a date folder. The pages that land in the shown
    // folder are added to the shown list; any other makes the folder read again.
    QList<qint32> added;
    bool elsewhere = false;
    const auto importPage = [&](const QString& pagePath, const QString& name) {
        QString source = pagePath;
        QString folderPath = dest;
        FolderData folder = node;
        bool created = false;
        ItemData item;
        const int result = ImportFile(&g_DesktopManager.m_db, nullptr, &item, nullptr, source, folderPath,
            &name, nullptr, true, nullptr, &folder, &created, nullptr, false, false);
        // A page that created a folder counts as elsewhere even if its import failed, so the new
        // folder still leads to a fresh reading.
        if (result == IMPORT_DONE && item.ItemNo > 0 && item.FolderNo == node.FolderNo && !created)
            added << item.ItemNo;
        else if (result == IMPORT_DONE || created)
            elsewhere = true;
        return result;
    };

    if (!dest.isEmpty() && count == 1) {
        const QString page = out + QStringLiteral("/1.bmp");
        if (QFileInfo(page).isFile())
            (void)importPage(page, MakeScanTitle() + QStringLiteral(".bmp"));
    } else if (!dest.isEmpty() && count > 1) {
        CDlgProgressNoCancel dlg(QStringLiteral("インポート中です。"));
        dlg.Create(&m_frame);
        dlg.SetRange(0, count);
        dlg.SetPos(0);
        QString title;
        for (int n = 1;; ++n) {
            const QString page = out + QStringLiteral("/%1.bmp").arg(n);
            if (!QFileInfo(page).isFile())
                break;
            // Made once, at the first page, so that all pages carry the same time however long the
            // import takes: "Aの1頁目.bmp", "Aの2頁目.bmp".
            if (n == 1)
                title = MakeScanTitle();
            // A page that fails is left out; the next one is imported.
            (void)importPage(page, title + QStringLiteral("の%1頁目.bmp").arg(n));
            dlg.SetPos(n);
        }
        dlg.DestroyWindow();
    }
    if (dest.isEmpty() && count > 0) {
        // The folder went during the scan (its medium was taken out): the pages
        // are kept, outside the work folder that each start empties, and come
        // with the next scan into the folder then selected.
        const QString kept = g_UserDataDir + QStringLiteral("scankept");
        QDir().mkpath(kept);
        // Goes on after the pages already kept: with 1.bmp and 2.bmp there, the first page moved
        // becomes 3.bmp.
        int next = 1;
        while (QFileInfo::exists(kept + QStringLiteral("/%1.bmp").arg(next)))
            ++next;
        bool allKept = true;
        for (int n = 1;; ++n) {
            const QString page = out + QStringLiteral("/%1.bmp").arg(n);
            if (!QFileInfo(page).isFile())
                break;
            // next moves on only after a success, which leaves no gap at which PrepareScanOutput
            // would stop early.
            if (QFile::rename(page, kept + QStringLiteral("/%1.bmp").arg(next)))
                ++next;
            else
                allKept = false;
        }
        const QString lost
            = QStringLiteral("取り込み先のフォルダが見つからないため、スキャンした画像をインポートで"
                             "きませんでした。\n");
        BringMainWindowToFront();
        ShowMessage(allKept ? lost
                    + QStringLiteral("画像は保存してあり、次のスキャンで選択中のフォルダにインポー"
                                     "トします。")
                            : lost + QStringLiteral("画像は次のフォルダに残してあります。\n") + out,
            kScanCaption, MB_OK | MB_ICONEXCLAMATION);
        // Leaves before the work folder is emptied, since the pages that couldn't be moved are
        // still in it and the message names it.
        if (!allKept) {
            if (pane)
                pane->setUpdatesEnabled(true);
            return;
        }
    }
    DeleteFolderContents(out);
    if (pane)
        pane->setUpdatesEnabled(true);
    if (IMainView* view = m_frame.GetMainView()) {
        // An empty list leads to a full reading too, even when no page came. The selection is
        // fetched again because node dates from before the import.
        if (elsewhere || added.isEmpty()) {
            FolderData current;
            g_DesktopManager.GetSelection(&current, nullptr);
            view->RedisplayItems(current);
        } else {
            // Shown where they are, the last page selected.
            view->entriesAdded(added);
        }
    }
}
