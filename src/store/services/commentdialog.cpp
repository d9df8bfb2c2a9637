/*
 * The fallback comment dialog is a single function-local static, built on first use, that leaves
 * the caller's data untouched.
 */
#include "store/services/commentdialog.h"

#include "platform/ui/messagebox.h"

namespace {

class SubstituteCommentDialog final : public ICommentDialog
{
public:
    int DoModal(CommentDialogData&) override { return IDCANCEL; }
};

} // namespace

ICommentDialog& ICommentDialog::Substitute()
{
    static SubstituteCommentDialog substitute;
    return substitute;
}
