#include "support/storefakes.h"

#include "platform/ui/messagebox.h"

namespace testsupport {

int FakeDesktopTree::SelectFolderByPath(const QString& path)
{
    selected.append(path);
    return selectResult;
}

FakeMainFrame::FakeMainFrame()
    : settings(MainFrame().Settings())
{
}

int FakeMainFrame::PromptMediaSwap(const QString& serialText, const QString& volumeLabel)
{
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
    if (answer == IDOK)
        data.Comment = newComment;
    return answer;
}

int FakePropertyDialog::DoModal(PropertyDialogData& data)
{
    ++calls;
    shown = data;
    if (edit)
        edit(data);
    return answer;
}

} // namespace testsupport
