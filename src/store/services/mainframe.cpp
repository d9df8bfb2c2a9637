/*
 * Gives the store a frame to run against without a window, passes entry changes on to the main
 * view, and turns an album node's kind and number into its registration and folder. The
 * notifications fetch the view on each call and do nothing without one.
 */
#include "store/services/mainframe.h"

#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"

#include <QFileInfo>

namespace {

class SubstituteMainFrame final : public IMainFrame
{
public:
    MainFrameSettings& Settings() override { return m_settings; }
    IMainView* GetMainView() override { return nullptr; }
    void BeginModalState() override { }
    void EndModalState() override { }
    bool IsQuickTimeReady() const override { return true; }
    int PromptMediaSwap(const QString&, const QString&) override { return IDCANCEL; }

private:
    MainFrameSettings m_settings;
};

} // namespace

IMainFrame& IMainFrame::Substitute()
{
    static SubstituteMainFrame substitute;
    return substitute;
}

void NotifyEntryChanged(qint32 itemNo)
{
    if (IMainView* view = MainFrame().GetMainView())
        view->entryChanged(itemNo);
}

void NotifyEntriesRemoved(const QList<qint32>& itemNos)
{
    if (itemNos.isEmpty())
        return;
    if (IMainView* view = MainFrame().GetMainView())
        view->entriesRemoved(itemNos);
}

int ResolveAlbumNode(int kind, int number, const QString& subPath, ResolvedNode* out)
{
    // Folder kind 276 (0x114) passes and is looked up as 274, its album's kind; group root 273
    // (0x111) and search results 32768 return 2.
    const int low = kind & 0xFFFF;
    if ((low & 0x3F00) != NK_ALBUM_CLASS || (low & 7) == NK_GROUP_ROOT
        || !(low & (NK_ALBUM_ROOT | NK_SUBFOLDER)))
        return 2;
    // The album of a folder node: its root kind.
    const int albumKind = (low & ~NK_SUBFOLDER) | NK_ALBUM_ROOT;
    DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(albumKind, number);
    if (!entry)
        return 3;
    // Filled only once the lookup has succeeded, so a nonzero return leaves the caller's struct as
    // it was.
    out->Kind = low;
    out->DesktopNo = number;
    out->Entry = entry;
    out->AlbumDir = QFileInfo(entry->Path).path();
    out->SubPath = (low & NK_SUBFOLDER) ? subPath : QString();
    return 0;
}
