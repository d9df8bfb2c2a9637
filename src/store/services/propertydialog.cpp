#include "store/services/propertydialog.h"

#include "platform/ui/messagebox.h"

namespace {

class SubstitutePropertyDialog final : public IPropertyDialog
{
public:
    int DoModal(PropertyDialogData&) override { return IDCANCEL; }
};

IPropertyDialog*& dialogSlot()
{
    static IPropertyDialog* dialog = nullptr;
    return dialog;
}

} // namespace

IPropertyDialog& PropertyDialog()
{
    static SubstitutePropertyDialog substitute;
    IPropertyDialog* d = dialogSlot();
    return d ? *d : substitute;
}

void SetPropertyDialog(IPropertyDialog* dialog)
{
    dialogSlot() = dialog;
}
