/*
 * Supplies the substitute extension-list dialog, which reports itself unavailable and returns
 * false from Edit, leaving the list untouched.
 */
#include "shell/preferences/extensionlistdialog.h"

namespace {

class NoExtensionListDialog final : public IExtensionListDialog
{
public:
    bool IsAvailable() const override { return false; }
    bool Edit(QWidget*, int, QString&) override { return false; }
};

} // namespace

IExtensionListDialog& IExtensionListDialog::Substitute()
{
    static NoExtensionListDialog s;
    return s;
}
