/*
 * Exports items one after another: Run finds each item's file, ChooseTarget settles where it goes,
 * and the file is then either copied or converted. Until the user picks the batch, the export
 * dialog asks for each item and its answers are kept in the members as the start for the next.
 * From then on BatchTarget names the targets without asking, and the existence of the batch dialog
 * switches Run to batch progress and CopyAsIs to working without a dialog of its own.
 */
#include "browser/rewrite/itemexport.h"

#include "browser/operations/exportpicture.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/mainframe/browserframe.h"
#include "shell/progress/dlgcopyprogress.h"
#include "shell/progress/dlgprogressstatus.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/copyfileprogress.h"
#include "store/files/itempath.h"
#include "store/services/exportdialog.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

const QString CItemExport::kCaption = QStringLiteral("エクスポート");

namespace {

const QString kBrowser = QStringLiteral("Browser");
const QString kAnnotationValue = QStringLiteral("AddAnnotationExport");

QString FolderOf(const QString& path)
{
    // The slash stays on, so a file name can be appended directly: "/a/b.jpg" gives "/a/", and
    // "b.jpg" gives an empty string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FileNameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

CItemExport::CItemExport(IBrowserFrame& frame, QWidget* dialogParent)
    : m_frame(frame)
    , m_dialogParent(dialogParent)
    , m_album(CurrentAlbumAccess(true))
{
}

// Defined here because the header only declares CDlgProgressStatus, and unique_ptr needs the
// complete type to delete it.
CItemExport::~CItemExport() = default;

int CItemExport::QualityFactor(int format, int position)
{
    if (format != 10 || position < 0 || position > 26)
        return 0;
    if (position == 0)
        return 2;
    if (position == 26)
        return 255;
    // Positions 1 to 25 give 10 to 250; the two ends, 2 and 255, do not fit the product and are
    // handled above.
    return 10 * position;
}

void CItemExport::Run(const std::vector<qint32>& itemNos)
{
    IBrowserFrame& frame = m_frame;
    g_bRequestBusy = 1;
    m_bAnnotation = GetProfileInt(kBrowser, kAnnotationValue, 1);

    m_strLastPath = frame.ExportPath();
    if (m_strLastPath.isEmpty()) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // The closing slash makes FolderOf return the desktop itself and not its parent.
        if (!desktop.isEmpty())
            m_strLastPath = desktop + QLatin1Char('/');
    }

    const int count = int(itemNos.size());
    int firstShown = -1;
    bool cancelled = false;
    // The loop is left by break and not by return, so that the batch dialog is taken down, the
    // path stored and the waiting requests handled however the run ends.
    for (int i = 0; i < count; ++i) {
        ItemData item;
        item.ItemNo = itemNos[size_t(i)];
        if (!m_album.db.GetItem(item))
            continue;
        QString folder;
        // A folder that cannot be had ends the run, while a missing row above only passes over its
        // item.
        if (!m_album.folderDir(item.FolderNo, &folder))
            break;
        const QString source = ItemFilePath(folder, item);
        // Stays NotHandled when the file is missing or its name refused, so the run goes on with
        // the next item after the message.
        int outcome = NotHandled;
        if (source.isEmpty()) {
            // The row's name would leave its folder: no file outside the album
            // is exported in its name.
            ShowMessage(UnsafeItemFileNameText(item), kCaption, MB_OK);
        } else if (!QFileInfo(source).isFile()) {
            ShowMessage(
                QStringLiteral(
                    "データ「 %1.%2 」をエクスポートしようとしましたが、ファイルを発見できませんでした。")
                    .arg(item.Title, item.Ext),
                kCaption, MB_OK);
        } else if (item.ItemType == IT_PICTURE) {
            outcome = ExportPicture(source, item);
        } else {
            outcome = ExportFile(source, item);
        }
        // Skipped and NotHandled do not end the run.
        if (outcome == Stop)
            break;
        if (m_batchDlg) {
            if (firstShown < 0)
                firstShown = i;
            // The share is counted from the item that started the batch. With 5 items and a batch
            // begun at i = 1, each is worth 25: the bar goes 25, 50, 75, 100.
            const int position = int(100.0 / (count - firstShown) * (i - firstShown + 1));
            m_batchDlg->SetPos(std::min(position, 100));
            if (m_batchDlg->CheckCancel()) {
                cancelled = true;
                break;
            }
        }
    }

    if (m_batchDlg) {
        if (!cancelled) {
            m_batchDlg->SetPos(100);
            // Leaves the full bar on screen for a moment before the dialog goes.
            QThread::msleep(100);
        }
        m_batchDlg->DestroyWindow();
        m_batchDlg.reset();
    }
    frame.SetExportPath(m_strLastPath);
    frame.ProcessExternalRequests();
}

int CItemExport::ChooseTarget(const QString& source, const ItemData& item, bool picture, QString* target)
{
    if (m_bBatch)
        return BatchTarget(item, target);

    // The suggestion: the last folder with the source's name, in the format
    // chosen before in this run.
    QString suggested = m_strLastPath.isEmpty() ? source : FolderOf(m_strLastPath) + FileNameOf(source);
    // Format 0 keeps the item's own format, so the suggested name keeps its extension.
    if (m_nFormat != 0) {
        const QString ext = GetFileFormatExt(short(m_nFormat), QString());
        if (!ext.isEmpty()) {
            const qsizetype slash = suggested.lastIndexOf(QLatin1Char('/'));
            const qsizetype dot = suggested.lastIndexOf(QLatin1Char('.'));
            // A dot before the last slash belongs to a folder: "/a.b/pic" must become
            // "/a.b/pic.jpg", not "/a.jpg".
            if (dot > slash)
                suggested.truncate(dot);
            suggested += QLatin1Char('.') + ext;
        }
    }

    ExportDialogValues values;
    values.m_nMode = picture ? 1 : 3;
    values.m_strFileName = suggested;
    values.m_nFormat = m_nFormat;
    values.m_nDepth = m_nDepth;
    values.m_nCompression = m_frame.Settings().ExportComp;
    if (picture) {
        CLeadEx info;
        if (info.Info().ReadFileInfo(source, 0, 0) == 0)
            values.m_nLongSide = int(std::max(info.Info().InfoWidth(), info.Info().InfoHeight()));
    }
    values.m_bAnnotation = GetProfileInt(kBrowser, kAnnotationValue, 1);
    values.m_strDefaultExt = item.Ext;
    values.m_bSkipEnabled = 1;
    const int answer = RunExportDialog(values, m_dialogParent);
    if (answer != IDOK)
        return Stop;
    // Returned before the choices are taken over, so skipping an item leaves those of the previous
    // one in force.
    if (values.m_nResult == -1)
        return Skipped;

    m_nFormat = values.m_nFormat;
    m_nDepth = values.m_nDepth;
    m_nCompression = values.m_nCompression;
    m_nLongSide = values.m_nLongSide;
    m_bAnnotation = values.m_bAnnotation;
    // The batch begins with the item the dialog was opened for, so this one is named by the batch
    // rules too.
    if (values.m_nResult == -2) {
        m_bBatch = true;
        m_strBatchPath = values.m_strPath;
        m_strBatchExt = values.m_strBatchExt;
        return BatchTarget(item, target);
    }
    *target = values.m_strPath;
    m_strLastPath = values.m_strPath;
    return Exported;
}

int CItemExport::BatchTarget(const ItemData& item, QString* target)
{
    // Created with the first batch item; Run takes it down after the loop.
    if (!m_batchDlg) {
        m_batchDlg = std::make_unique<CDlgProgressStatus>(QStringLiteral("一括エクスポート中"));
        m_batchDlg->SetRange(0, 100);
        (void)m_batchDlg->Create(m_frame.Window());
        m_batchDlg->SetPos(0);
    }
    ItemData row;
    row.ItemNo = item.ItemNo;
    if (!m_album.db.GetItem(row))
        return NotHandled;
    // With the format kept, each item brings its own extension; otherwise the one chosen for the
    // batch serves all.
    const QString ext = m_nFormat == 0 ? row.Ext : m_strBatchExt;
    if (ext.isEmpty())
        return NotHandled;
    const QString folder = FolderOf(m_strBatchPath);
    QString title = row.Title;
    // If "a.jpg" is taken, "aのコピー.jpg" is tried, then "aのコピーその2.jpg" and so on. exists() follows
    // links and is false for one whose target is gone, so isSymLink is needed to count such a name
    // as taken.
    for (int n = 1; QFileInfo::exists(folder + title + QLatin1Char('.') + ext)
         || QFileInfo(folder + title + QLatin1Char('.') + ext).isSymLink();
         ++n)
        title = n == 1 ? row.Title + QStringLiteral("のコピー")
                       : row.Title + QStringLiteral("のコピーその%1").arg(n);
    *target = folder + title + QLatin1Char('.') + ext;
    m_batchDlg->SetText(QStringLiteral("データのエクスポート中...\n\n") + title + QLatin1Char('.') + ext);
    // Makes the batch folder the path that Run hands back to the frame.
    m_strLastPath = m_strBatchPath;
    return Exported;
}

int CItemExport::ExportPicture(const QString& source, const ItemData& item)
{
    QString target;
    const int chosen = ChooseTarget(source, item, true, &target);
    if (chosen != Exported)
        return chosen;

    WaitCursor wait;
    // Stored only once a target is chosen; ChooseTarget reads it back for the next dialog.
    WriteProfileInt(kBrowser, kAnnotationValue, m_bAnnotation);
    const int quality = QualityFactor(m_nFormat, m_nCompression);

    // With the format kept and no annotations to draw, the file is copied without being decoded
    // and saved again.
    if (m_nFormat == 0 && !m_bAnnotation)
        return CopyAsIs(source, target);
    const ItemChanges written = itemops::ExportPicture(
        item, source, target, {m_nFormat, m_nDepth, quality, m_bAnnotation != 0, m_nLongSide});
    for (const ItemMessage& m : written.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // A failed conversion lets the run go on, unlike a failed copy, which gives Stop.
    return written.failed.isEmpty() ? Exported : NotHandled;
}

int CItemExport::ExportFile(const QString& source, const ItemData& item)
{
    QString target;
    const int chosen = ChooseTarget(source, item, false, &target);
    if (chosen != Exported)
        return chosen;
    WaitCursor wait;
    return CopyAsIs(source, target);
}

int CItemExport::CopyAsIs(const QString& source, const QString& target)
{
    IBrowserFrame& frame = m_frame;
    frame.Window()->activateWindow();
    // Paired with EndModalState below; a return added between the two would leave the frame in its
    // modal state.
    frame.BeginModalState();
    std::unique_ptr<CDlgCopyProgress> dlg;
    // In a batch no copy dialog is made and m_copyDlg stays null, so the copy callback does
    // nothing and Run looks for a cancel between items.
    if (!m_batchDlg) {
        dlg = std::make_unique<CDlgCopyProgress>();
        dlg->SetOperation(5);
        dlg->SetTexts(FileNameOf(source), QString());
        (void)dlg->Create(frame.Window());
        m_copyDlg = dlg.get();
    }
    const int result = CopyFileProgress(
        source, target, 1, [this](int event, qint64, qint64) { return OnExportCopyProgress(event); });
    // The pointer is only borrowed from dlg and must not outlive it.
    m_copyDlg = nullptr;
    frame.EndModalState();
    frame.Window()->activateWindow();
    if (dlg)
        dlg->DestroyWindow();
    return result == 0 ? Exported : Stop;
}

int CItemExport::OnExportCopyProgress(int event)
{
    if (!m_copyDlg)
        return 0;
    if (event == 1) {
        if (m_copyDlg->CheckCancel()) {
            m_copyDlg->SetTexts(QStringLiteral("キャンセル処理中..."), QString());
            // The nonzero result asks the copy to stop; the text tells the user that the cancel
            // was noticed.
            return -1;
        }
    } else if (event == 2) {
        m_copyDlg->SetTexts(QStringLiteral("キャンセル処理中..."), QString());
    }
    return 0;
}
