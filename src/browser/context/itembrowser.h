#pragma once
// What the features above the browser (correction, print, output, viewer,
// search) reach of it for their item commands: the context with the shown items,
// the selection and the current item, and the few things the preview and the
// data pane hold for them. A command reads the context, runs its operation and
// hands the ItemChanges back to the context; the views follow the list. None of
// them sees a browser pane or the main frame's class, nor looks the browser up:
// whoever makes a feature's window or registers its commands hands it in.
#include "store/services/mainframe.h"

#include <memory>

class CBrowserContext;
class CItemPtrArray;
class QMenu;
struct FolderData;

class IItemBrowser
{
public:
    virtual ~IItemBrowser() = default;
    virtual CBrowserContext& Context() const = 0;
    // How many selected items are of the kinds of the mask, as the data pane
    // counts them for its commands' enabling.
    virtual int SelectedCountOfKind(unsigned mask) const = 0;
    // The preview closes and hides a video it plays: its file may be rewritten,
    // moved or removed by the command.
    virtual void ReleasePreviewMovie() = 0;
    // The preview lets go of the file it shows (a picture too), which is about
    // to be replaced.
    virtual void ReleasePreviewFile() = 0;
    // The preview's item menu for the entry at the index; none without a preview.
    virtual std::unique_ptr<QMenu> ItemMenu(int index) = 0;
    // The entry the data pane remembers as opened (by the viewer or a
    // correction), -1 when there is none; and the one to remember.
    virtual int OpenedItemIndex() const = 0;
    virtual void SetOpenedItem(int index) = 0;

    // ---- what the navigators hand on ----
    // The album tree (null while there is none) and its selected node.
    virtual IDesktopTree* Tree() = 0;
    virtual TreeNode SelectedNode() const = 0;
    // Makes the node the selection and reads its items into the list; the
    // panes are laid out again, keeping the separators where they are.
    virtual void RedisplayItems(const FolderData& node) = 0;
    virtual void RelayoutPanes() = 0;
    // The output navigator warned about the selection itself: the word
    // processor's command does not warn again.
    virtual void SetWordWarningShown(bool shown) = 0;
};

// A browser over a list alone, for a feature's window shown without the main
// view (a tool, a test): its own context over the list, no preview, no opened
// item, no tree.
class CListItemBrowser final : public IItemBrowser
{
public:
    explicit CListItemBrowser(CItemPtrArray& items);
    ~CListItemBrowser() override;
    CBrowserContext& Context() const override { return *m_context; }
    int SelectedCountOfKind(unsigned) const override { return 0; }
    void ReleasePreviewMovie() override { }
    void ReleasePreviewFile() override { }
    std::unique_ptr<QMenu> ItemMenu(int) override;
    int OpenedItemIndex() const override { return -1; }
    void SetOpenedItem(int) override { }
    IDesktopTree* Tree() override { return nullptr; }
    TreeNode SelectedNode() const override { return 0; }
    void RedisplayItems(const FolderData&) override { }
    void RelayoutPanes() override { }
    void SetWordWarningShown(bool) override { }

private:
    std::unique_ptr<CBrowserContext> m_context;
};
