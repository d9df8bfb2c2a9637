#include "print/command/printdialogservice.h"

#include "print/dialog/dlgprint.h"
#include "store/services/mainframe.h"

#include <QPrintDialog>

void CPrintDialogService::Run(
    QWidget* parent, std::vector<quint32>& workItems, bool& reload, ItemChanges& changes)
{
    CDlgPrint dlg(MainFrame().Settings(), workItems, parent);
    (void)dlg.DoModal();
    dlg.OnDestroy();
    reload = dlg.m_bReload;
    changes = dlg.m_itemChanges;
}

bool CPrinterDialog::Run(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}
