/*
 * Puts a progress window and the album property dialog over the main window. The caller of
 * CreateProgressText owns the result until it hands it to DestroyProgress, which closes the window
 * and deletes the object.
 */
#include "albumtree/dialogs/folderinfohost.h"

#include "albumtree/dialogs/dlgalbumproperty.h"
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgprogresstext.h"

IProgress* CFolderInfoHost::CreateProgressText(const QString& caption, const QString& text)
{
    auto* dlg = new CDlgProgressText(caption);
    // Without a window the object is deleted here, and the caller must be ready for null.
    if (!dlg->Create(Seam<IMainWindow>().Widget())) {
        delete dlg;
        return nullptr;
    }
    dlg->SetText(text);
    return dlg;
}

void CFolderInfoHost::DestroyProgress(IProgress* progress)
{
    // The cast gives null for a null pointer or another kind of IProgress, which is then left
    // undeleted.
    auto* dlg = dynamic_cast<CDlgProgressText*>(progress);
    if (!dlg)
        return;
    dlg->DestroyWindow();
    delete dlg;
}

int CFolderInfoHost::ShowAlbumProperty(const AlbumPropertyData& data)
{
    CDlgAlbumProperty dlg(Seam<IMainWindow>().Widget());
    dlg.m_strAlbumPath = data.Place;
    dlg.m_nNodeKind = data.NodeKind;
    dlg.m_nMode = data.Mode;
    dlg.m_nFolderCount = data.FolderCount;
    dlg.m_nDataSize = qint64(data.DataSize);
    dlg.m_nItemCount = data.FileCount;
    dlg.m_nDBSize = data.DatabaseSize;
    dlg.m_nOriginalSize = qint64(data.OriginalsSize);
    return dlg.DoModal();
}
