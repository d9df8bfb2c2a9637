#pragma once
// The export file dialog lent to the item browser's export.
#include "store/services/exportdialog.h"

class ExportDialogService final : public IExportDialog
{
public:
    int Run(ExportDialogValues& values, QWidget* owner) override;
};
