#include "store/services/exportdialog.h"

#include "platform/ui/messagebox.h"

namespace {

// Without the output layer there is no dialog to ask: nothing is exported.
class NoExportDialog final : public IExportDialog
{
public:
    int Run(ExportDialogValues&, QWidget*) override { return IDCANCEL; }
};

} // namespace

IExportDialog& IExportDialog::Substitute()
{
    static NoExportDialog substitute;
    return substitute;
}

int RunExportDialog(ExportDialogValues& values, QWidget* owner)
{
    return Seam<IExportDialog>().Run(values, owner);
}
