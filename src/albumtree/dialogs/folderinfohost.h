#pragma once
// The windows of the folder information: its one-line progress dialog over the
// main window and the album property dialog.
#include "pipeline/sync/folderinfo.h"

class CFolderInfoHost final : public IFolderInfoHost
{
public:
    IProgress* CreateProgressText(const QString& caption, const QString& text) override;
    void DestroyProgress(IProgress* dlg) override;
    int ShowAlbumProperty(const AlbumPropertyData& data) override;
};
