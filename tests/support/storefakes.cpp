/*
 * Stands in for the album tree, main frame and dialogs: calls are logged, optional callbacks play
 * the user's part, and preset fields give the answers. Tree nodes live in a list that AddNode
 * fills, and a handle is checked against its size before that list is read.
 */
#include "support/storefakes.h"

#include "platform/ui/messagebox.h"

namespace testsupport {

int FakeDesktopTree::SelectFolderByPath(const QString& path)
{
    selected.append(path);
    return selectResult;
}

TreeNode FakeDesktopTree::AddNode(int kind, int number, const QString& path)
{
    FolderData node;
    node.Kind = kind;
    node.DesktopNo = number;
    node.Path = path;
    nodes.append(node);
    // Taken after the append, so the first node gets 1 and 0 is no node's handle.
    return TreeNode(nodes.size());
}

void FakeDesktopTree::GetNodeData(TreeNode node, int* kind, int* number)
{
    const bool known = node >= 1 && node <= TreeNode(nodes.size());
    *kind = known ? nodes[int(node) - 1].Kind : 0;
    *number = known ? nodes[int(node) - 1].DesktopNo : 0;
}

int FakeDesktopTree::ResolveNode(TreeNode node, ResolvedNode* out)
{
    if (node < 1 || node > TreeNode(nodes.size()))
        return 2;
    const FolderData& n = nodes[int(node) - 1];
    return ResolveAlbumNode(n.Kind, n.DesktopNo, n.Path, out);
}

std::vector<TreeNode> FakeDesktopTree::ChildNodes(TreeNode node)
{
    const auto it = children.find(node);
    return it == children.end() ? std::vector<TreeNode>() : it->second;
}

bool FakeDesktopTree::SelectNode(TreeNode node)
{
    if (node < 1 || node > TreeNode(nodes.size()))
        return false;
    // Logged before the callback, which thus finds its own node last in selectedNodes.
    selectedNodes.append(node);
    if (onSelectNode)
        onSelectNode(node);
    return true;
}

FakeMainFrame::FakeMainFrame()
    : settings(MainFrame().Settings())
{
}

int FakeMainFrame::PromptMediaSwap(const QString& serialText, const QString& volumeLabel)
{
    // Logged first and answered last, so onPrompt can still queue the answer this very call
    // returns.
    prompts.append({serialText, volumeLabel});
    if (onPrompt)
        onPrompt();
    if (answers.empty())
        return IDCANCEL;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

int FakeCommentDialog::DoModal(CommentDialogData& data)
{
    shown.append(data);
    if (whileOpen)
        whileOpen();
    // On any other answer the caller's comment is not replaced.
    if (answer == IDOK)
        data.Comment = newComment;
    return answer;
}

int FakePropertyDialog::DoModal(PropertyDialogData& data)
{
    ++calls;
    // Copied before edit runs, so it keeps the incoming values; the edits reach the caller
    // whatever the answer.
    shown = data;
    if (edit)
        edit(data);
    return answer;
}

} // namespace testsupport
