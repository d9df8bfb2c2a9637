#pragma once
// Configurable fakes of the album store's seams: the main frame with its view and
// album tree, and the browser's comment and property dialogs. Install them with a
// ScopedSeams:
//     testsupport::FakeMainFrame frame;
//     ScopedSeams seams(SeamSet().set<IMainFrame>(&frame));
#include "platform/ui/messagebox.h"
#include "store/items/itemproperties.h"
#include "store/records/records.h"
#include "store/services/commentdialog.h"
#include "store/services/mainframe.h"
#include "store/services/propertydialog.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace testsupport {

class FakeDesktopTree : public IDesktopTree
{
public:
    int syncs = 0; // SyncFolderNodes calls
    QStringList selected; // paths asked for by SelectFolderByPath
    int selectResult = 0; // its answer (1: nothing could be selected)
    int createResult = 0; // CreateSubfolder's answer
    // The tree's nodes: kind, album number and folder path; a node's handle is its
    // position plus 1. Album nodes resolve against the desktop manager's
    // registrations.
    QList<FolderData> nodes;
    int removableRefreshes = 0, removableRelabels = 0, saves = 0;
    QList<QPair<quint32, QString>> removableSelections;

    int writableResult = 1; // SelectWritableAlbum's answer
    QList<int> writableAsked; // its arguments, in order

    TreeNode AddNode(int kind, int number = 0, const QString& path = QString());
    std::function<void()> onSync; // runs inside SyncFolderNodes
    void SyncFolderNodes() override
    {
        ++syncs;
        if (onSync)
            onSync();
    }
    int CreateSubfolder(QString&, bool) override { return createResult; }
    int SelectFolderByPath(const QString& path) override;
    int SelectWritableAlbum(int noRemovable) override
    {
        writableAsked.append(noRemovable);
        return writableResult;
    }
    void BuildAlbumTree(bool, bool) override { }
    int SelectPath(const QString& path) override { return SelectFolderByPath(path); }
    // Recorded; nothing is selected.
    int SelectRemovableFolder(quint32 serial, const QString& path) override
    {
        removableSelections.append({serial, path});
        return 1;
    }
    void SaveDesktopEntries() override { ++saves; }
    int searchResultSelections = 0; // SelectSearchResults calls
    void SelectSearchResults() override { ++searchResultSelections; }
    void GetNodeData(TreeNode node, int* kind, int* number) override;
    int ResolveNode(TreeNode node, ResolvedNode* out) override;
    void RefreshRemovableAlbums() override { ++removableRefreshes; }
    void RelabelRemovableAlbums() override { ++removableRelabels; }
    // The child nodes of each node, in order; the nodes SelectNode selected, in
    // order, and what the test does on each.
    std::map<TreeNode, std::vector<TreeNode>> children;
    QList<TreeNode> selectedNodes;
    std::function<void(TreeNode)> onSelectNode;
    std::vector<TreeNode> ChildNodes(TreeNode node) override;
    bool SelectNode(TreeNode node) override;
};

class FakeMainView : public IMainView
{
public:
    QList<FolderData> redisplayed; // every RedisplayItems node, in order
    FakeDesktopTree tree;
    bool withTree = true; // false: Tree() answers null
    QList<qint32> changed; // every entryChanged item, in order
    QList<QList<qint32>> removed; // every entriesRemoved call, in order

    void RedisplayItems(const FolderData& node) override { redisplayed.append(node); }
    IDesktopTree* Tree() override { return withTree ? &tree : nullptr; }
    void entryChanged(qint32 itemNo) override { changed.append(itemNo); }
    void entriesRemoved(const QList<qint32>& itemNos) override { removed.append(itemNos); }
};

class FakeMainFrame : public IMainFrame
{
public:
    // Settings start as a copy of the frame in use when the fake is made.
    FakeMainFrame();

    MainFrameSettings settings;
    FakeMainView view;
    bool withView = true; // false: GetMainView() answers null
    bool videoLayerReady = true;
    int modalDepth = 0; // BeginModalState minus EndModalState

    struct Prompt {
        QString serial;
        QString label;
    };
    QList<Prompt> prompts; // every PromptMediaSwap
    std::deque<int> answers; // its answers, IDCANCEL once they run out
    std::function<void()> onPrompt; // what the user does before answering

    MainFrameSettings& Settings() override { return settings; }
    IMainView* GetMainView() override { return withView ? &view : nullptr; }
    void BeginModalState() override { ++modalDepth; }
    void EndModalState() override { --modalDepth; }
    bool IsQuickTimeReady() const override { return videoLayerReady; }
    int PromptMediaSwap(const QString& serialText, const QString& volumeLabel) override;
};

// Records what it was shown, lets the test act while it is open, and answers.
class FakeCommentDialog : public ICommentDialog
{
public:
    int answer = IDOK;
    QString newComment; // written to the data on IDOK
    std::function<void()> whileOpen;
    QList<CommentDialogData> shown;

    int DoModal(CommentDialogData& data) override;
};

// Records what it was shown, lets the test edit the fields as a user would, and
// answers.
class FakePropertyDialog : public IPropertyDialog
{
public:
    int calls = 0;
    PropertyDialogData shown; // the data of the last call, as it came in
    int answer = IDOK;
    std::function<void(PropertyDialogData&)> edit;

    int DoModal(PropertyDialogData& data) override;
};

} // namespace testsupport
