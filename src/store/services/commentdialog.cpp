#include "store/services/commentdialog.h"

#include "platform/ui/messagebox.h"

namespace {

class SubstituteCommentDialog final : public ICommentDialog
{
public:
    int DoModal(CommentDialogData&) override { return IDCANCEL; }
};

ICommentDialog*& dialogSlot()
{
    static ICommentDialog* dialog = nullptr;
    return dialog;
}

} // namespace

ICommentDialog& CommentDialog()
{
    static SubstituteCommentDialog substitute;
    ICommentDialog* d = dialogSlot();
    return d ? *d : substitute;
}

void SetCommentDialog(ICommentDialog* dialog)
{
    dialogSlot() = dialog;
}
