#pragma once
// The print dialog as the browser's print command runs it, the system's
// printer dialog behind the printing control, and the save dialog that names
// the PDF file a printout goes to when there is no printer.
#include "browser/launch/printservice.h"
#include "print/control/vsprinter.h"

class CPrintDialogService final : public IPrintDialog
{
public:
    bool IsAvailable() const override { return true; }
    void Run(QWidget* parent, std::vector<quint32>& workItems, bool& reload, ItemChanges& changes) override;
};

class CPrinterDialog final : public IPrinterDialog
{
public:
    bool Run(QWidget* parent, QPrinter& printer) override;
};

class CPrintFileChooser final : public IPrintFileChooser
{
public:
    QString Run(QWidget* parent, const QString& suggested) override;
};
