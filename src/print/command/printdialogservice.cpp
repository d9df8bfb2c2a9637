/*
 * Puts real dialogs behind three print interfaces and hands the answers back by return value or
 * through the caller's references. The print command's dialog gives a reload flag and the item
 * changes, the printer dialog alters the QPrinter it was handed, and the file chooser returns a
 * path. Each call builds its own dialog, so no state is kept between calls.
 */
#include "print/command/printdialogservice.h"

#include "print/dialog/dlgprint.h"
#include "store/services/mainframe.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

void CPrintDialogService::Run(
    QWidget* parent, std::vector<quint32>& workItems, bool& reload, ItemChanges& changes)
{
    CDlgPrint dlg(MainFrame().Settings(), workItems, parent);
    (void)dlg.DoModal();
    // The results are read after OnDestroy has run, and they are copied however the dialog was
    // closed, since DoModal's answer is dropped.
    dlg.OnDestroy();
    reload = dlg.m_bReload;
    changes = dlg.m_itemChanges;
}

bool CPrinterDialog::Run(QWidget* parent, QPrinter& printer)
{
    // A PDF file is offered beside the printers, and is all there is on a
    // machine without one.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        printer.setOutputFileName(QDir(folder).filePath(QStringLiteral("印刷.pdf")));
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

QString CPrintFileChooser::Run(QWidget* parent, const QString& suggested)
{
    QFileDialog dialog(
        parent, QStringLiteral("PDF ファイルに印刷"), suggested, QStringLiteral("PDF ファイル (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // An empty string stands for a cancel, on which ChooseDestination returns false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
