/*
 * Gathers a finished gallery in a staging folder and passes the resulting list of paths to a modal
 * writing dialog. Staging rebuilds the folder and fills the list; the output function chooses the
 * folder beforehand and decides afterwards whether the dialog is opened. Results of the individual
 * copies are dropped, so success means only that the stage folder exists once the copying is over.
 */
#include "output/gallery/gallerycdoutput.h"

#include "output/gallery/htmlgallerywriter.h"
#include "platform/archive/archivecommands.h"
#include "platform/ui/messagebox.h"
#include "shell/dialogs/dlgcdwriting.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool StageGalleryForCd(const QString& topPage, const QString& stage, QStringList* staged)
{
    staged->clear();
    (void)DeleteFolderContents(stage);
    // The top page keeps its link into the gallery folder, which keeps its own
    // name: "album.html" still reaches "index001.html" there.
    (void)QFile::copy(topPage, stage + QStringLiteral("/album.html"));
    const QString folder = GalleryFolderOf(topPage);
    if (QFileInfo(folder).isDir()) {
        const QString target = stage + u'/' + QFileInfo(folder).fileName();
        if (QDir().mkpath(target))
            (void)CopyFolderTree(folder, target);
    }
    const QDir dir(stage);
    if (!dir.exists())
        return false;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir() && !fi.fileName().contains(QLatin1String(".files")))
            continue;
        staged->append(stage + u'/' + fi.fileName());
    }
    return true;
}

void OutputGalleryToCd(const QString& topPage, int method, const QString& program)
{
    QString stage;
    // Without a temporary path the desktop manager's own burn folder serves as the stage.
    if (!GetTempBurnStagePath(&stage)) {
        stage = g_DesktopManager.GetCdBurnDir();
        g_DesktopManager.ClearCdBurnDir();
    }
    QStringList staged;
    // The empty test must come first: with an empty stage, the copy's target would become
    // "/album.html" at the root of the file system.
    const bool listed = !stage.isEmpty() && StageGalleryForCd(topPage, stage, &staged);
    if (method == 0)
        return; // no disc writing of the system's own to hand the stage to
    if (!listed) {
        ShowMessage(QStringLiteral("ＣＤ書き込み用ファイルが作成できません。"));
        return;
    }
    CDlgCDWriting dlg;
    dlg.m_paths = staged;
    dlg.m_strWritingProgram = program;
    (void)dlg.DoModal();
}
