#pragma once
// The commands that bring an album or its thumbnails in step with the disk: the
// refresh of the selected folder tree (asking first), the same after an album
// was added, and the full thumbnail refresh. The main view owns it; its rows of
// the command registry live as long as the view.
class CCmdUI;
class CDlgProgressText;
class CMainView;
class IBrowserFrame;
class QString;
struct FolderData;
struct ItemData;

class CFolderRefresh
{
public:
    CFolderRefresh(CMainView& view, IBrowserFrame& frame);

    // Puts the three commands' rows into the command registry.
    void Register();
    void OnRefresh();
    void OnRefreshAfterAdd();
    void OnRefreshAllThumbnails();

private:
    int SelectedNodeKind() const;
    bool RefreshChecksPass(bool allowSearchResults);
    void RunRefresh();
    void RefreshFolderNode();
    void RefreshRemovableRegistration(const FolderData& current, int albumNo);
    bool RefreshItemThumbnail(CDlgProgressText& dlg, const ItemData& item, const QString& path);
    void UpdateRefreshCommand(CCmdUI& ui);

    CMainView& m_view;
    IBrowserFrame& m_frame;
};
