#include "browser/context/itembrowser.h"

#include "browser/context/browsercontext.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"
#include "store/services/mainframe.h"

#include <QMenu>

namespace {

class LoneItemBrowser final : public IItemBrowser
{
public:
    LoneItemBrowser()
        : m_context(g_ItemArray)
    {
    }
    CBrowserContext& Context() const override { return m_context; }
    int SelectedCountOfKind(unsigned) const override { return 0; }
    void ReleasePreviewMovie() override { }
    std::unique_ptr<QMenu> ItemMenu(int) override { return nullptr; }
    int OpenedItemIndex() const override { return -1; }
    void SetOpenedItem(int) override { }
    IDesktopTree* Tree() override { return nullptr; }
    TreeNode SelectedNode() const override { return 0; }
    void RedisplayItems(const FolderData&) override { }
    void RelayoutPanes() override { }
    void SetWordWarningShown(bool) override { }

private:
    mutable CBrowserContext m_context;
};

} // namespace

IItemBrowser& ItemBrowser()
{
    if (auto* browser = dynamic_cast<IItemBrowser*>(MainFrame().GetMainView()))
        return *browser;
    static LoneItemBrowser lone;
    return lone;
}

CBrowserContext& ShownContext()
{
    return ItemBrowser().Context();
}
