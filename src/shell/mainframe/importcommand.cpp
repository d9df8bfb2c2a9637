/*
 * Runs an import from the choice of files to the redisplay of the folder. OnFileImport works out
 * how many items the selected folder can still take, lets SelectImportFiles ask for the files with
 * that limit, and then passes them one by one to ImportFile during a single CImportRun, with the
 * frame held in its modal state and a progress window open. The pattern lists built at the top
 * feed the dialog's filter, and the folder last chosen is shared through g_strLastImportDir.
 */
#include "shell/mainframe/importcommand.h"

#include "pipeline/dialogs/dlgimportfile.h"
#include "pipeline/import/importfile.h"
#include "pipeline/import/importrun.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "shell/progress/dlgimportprogress.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filekind.h"
#include "store/system/systeminfo.h"

#include <QDir>
#include <QStandardPaths>

QString g_strLastImportDir;

namespace {

const QString kImportCaption = QStringLiteral("インポート");
// The dialog's own order first; then every other ending the import takes, so
// that no file it would file (a MacPaint or fax page) is hidden from the list.
QString patterns(const char* base, const QStringList& taken)
{
    QString text = QString::fromLatin1(base);
    for (const QString& ending : taken) {
        const QString pattern = QStringLiteral("*.") + ending;
        // Whole patterns are compared, not parts of the text: a plain search for "*.tif" would
        // also hit "*.tiff". Splitting the grown text each time drops an ending repeated in the
        // list as well.
        if (!text.split(QStringLiteral("; ")).contains(pattern))
            text += QStringLiteral("; ") + pattern;
    }
    return text;
}

const QString kPictures
    = patterns("*.bmp; *.eps; *.gif; *.jpg; *.jpeg; *.pcx; *.dcx; *.png; *.psd; *.ras; *.tif; *.tiff; *.wmf",
        AlbumPictureEndings());
const QString kVideos
    = patterns("*.mpg; *.mpeg; *.mpeg2; *.mp2; *.avi; *.dat; *.asf; *.wmv; *.mov; *.3gp; *.3g2; *.mp4",
        AlbumVideoEndings());

// Where the dialog opens the first time: the user's pictures, else the home folder.
QString firstImportFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

} // namespace

QString ImportDialogFilter()
{
    // Labels and patterns alternate, parted by "|", and "||" closes the list.
    return QStringLiteral("全て|") + kPictures + QStringLiteral("; ") + kVideos + QStringLiteral("|画像|")
        + kPictures + QStringLiteral("|動画|") + kVideos + QStringLiteral("||");
}

std::unique_ptr<CDlgImport> MakeImportDialog(QWidget* owner, int room)
{
    auto dlg = std::make_unique<CDlgImport>(true, QString(), QString(),
        OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY
            | OFN_SHAREAWARE | OFN_NOTESTFILECREATE | OFN_NODEREFERENCELINKS,
        ImportDialogFilter(), owner);
    dlg->setObjectName(QStringLiteral("DlgImport"));
    dlg->setWindowTitle(QStringLiteral("ファイルのインポート"));
    dlg->setDirectory(g_strLastImportDir.isEmpty() ? firstImportFolder() : g_strLastImportDir);
    dlg->m_nMaxImportFiles = room;
    return dlg;
}

CImportCommand::CImportCommand(CMainFrame& frame)
    : m_frame(frame)
{
}

int CImportCommand::SelectImportFiles(QStringList& paths, int room)
{
    // Cleared first, so a cancelled dialog returns 0 with an empty list.
    paths.clear();
    const std::unique_ptr<CDlgImport> made = MakeImportDialog(&m_frame, room);
    CDlgImport& dlg = *made;
    if (dlg.DoModal() != IDOK)
        return 0;
    const QString folder = dlg.SelectionFolder();
    // A folder that already ends in "/", such as the root, gets no second one: "/" and "b.jpg"
    // make "/b.jpg".
    for (const QString& name : dlg.SelectionNames())
        paths << (folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name);
    // Keeps the part up to the last "/", so "/home/a/b.jpg" leaves "/home/a/". A cancelled dialog
    // has returned before this, and the former folder stays remembered.
    if (!paths.isEmpty())
        g_strLastImportDir = paths.first().left(paths.first().lastIndexOf(QLatin1Char('/')) + 1);
    return int(paths.size());
}

void CImportCommand::OnFileImport()
{
    g_bRequestBusy = 1;
    // The work sits in a lambda called on the spot, so each early return in it still reaches
    // ProcessExternalRequests at the end.
    [&] {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        QString folder;
        if (g_DesktopManager.GetFolderPath(node, &folder, true) != FP_OK)
            return;
        folder += QLatin1Char('/');
        if (CheckFreeSpaceForWork(folder))
            return;
        int count = 0;
        if (!g_DesktopManager.m_db.CountFolderItems(node.FolderNo, count))
            return;
        const int limit = m_frame.Settings().KankyoShowFolderMax2000;
        // A full folder stops here, so the room passed on below is at least 1: a limit of 2000
        // with 1990 items leaves 10.
        if (limit <= count) {
            ShowMessage(
                QStringLiteral("このフォルダは登録上限(%1件)を超えました。\n追加登録できません。").arg(limit),
                kImportCaption, MB_OK);
            return;
        }
        QStringList paths;
        if (SelectImportFiles(paths, limit - count) == 0)
            return;

        m_frame.raise();
        m_frame.activateWindow();
        // Disables the frame and marks the commands busy. There is no return between here and
        // EndModalState, which must be reached to enable the frame again.
        m_frame.BeginModalState();
        auto dlg = std::make_unique<CDlgImportProgress>();
        dlg->Create(&m_frame);
        // The files are put on the disk a group at a time, each group's rows
        // committed once its files are whole there; the run ends with all of
        // them on the disk.
        CImportRun run(g_DesktopManager.m_db);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            dlg->SetFileCount(int(i + 1), int(paths.size()));
            QString source = paths.at(i);
            dlg->SetFileName(source.mid(source.lastIndexOf(QLatin1Char('/')) + 1));
            dlg->SetPos(0);
            // Each file starts from the folder as chosen: a date-sorted import
            // moves only its own file into a date folder.
            QString folderPath = folder;
            FolderData target = node;
            bool created = false;
            // Only IMPORT_FAILED ends the loop; after any other result the next file follows.
            // Either way Finish below is still called.
            if (ImportFile(&g_DesktopManager.m_db, dlg.get(), nullptr, nullptr, source, folderPath, nullptr,
                    nullptr, false, nullptr, &target, &created, nullptr, false, false)
                == IMPORT_FAILED)
                break;
        }
        if (!run.Finish())
            ShowMessage(QStringLiteral("エラーが発生しました。\n処理を中断します。"), QString(), MB_OK);
        m_frame.EndModalState();
        m_frame.raise();
        m_frame.activateWindow();
        dlg->DestroyWindow();
        // The selection is read anew for the redisplay, and a frame without a view skips it.
        if (IMainView* view = m_frame.GetMainView()) {
            FolderData current;
            g_DesktopManager.GetSelection(&current, nullptr);
            view->RedisplayItems(current);
        }
    }();
    m_frame.ProcessExternalRequests();
}
