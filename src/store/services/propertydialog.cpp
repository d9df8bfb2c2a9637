/*
 * Answers each request for the property dialog with a cancel and leaves the caller's data as it
 * was.
 */
#include "store/services/propertydialog.h"

#include "platform/ui/messagebox.h"

namespace {

class SubstitutePropertyDialog final : public IPropertyDialog
{
public:
    int DoModal(PropertyDialogData&) override { return IDCANCEL; }
};

} // namespace

IPropertyDialog& IPropertyDialog::Substitute()
{
    static SubstitutePropertyDialog substitute;
    return substitute;
}
