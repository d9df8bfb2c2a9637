#pragma once
// The property and comment dialogs as the album store asks for them: the
// store's data goes into the dialog's members and, after OK, back.
#include "store/services/commentdialog.h"
#include "store/services/propertydialog.h"

class CItemDialogService final : public IPropertyDialog, public ICommentDialog
{
public:
    int DoModal(PropertyDialogData& data) override;
    int DoModal(CommentDialogData& data) override;
};
