/*
 * Shows the two modal dialogs of a PDF conversion; the scale and annotation choice travel between
 * them in a PdfImageSize.
 */
#include "output/pdf/pdfmakerservice.h"

#include "output/pdf/dlgimagesize.h"
#include "output/pdf/dlgpdfconvert.h"

bool CPdfMakerService::AskImageSize(QWidget* parent, const QString& question, PdfImageSize& size)
{
    CDlgImageSize dlg(parent);
    dlg.m_strPrompt = question;
    if (dlg.DoModal() != IDOK)
        return false;
    // Reached only after OK, so a cancelled question leaves the caller's size as it was.
    size.scale = dlg.m_dScale;
    size.annotation = dlg.m_bAnnotation;
    return true;
}

bool CPdfMakerService::Convert(QWidget* parent, const QStringList& files, const std::vector<qint32>& itemNos,
    const QString& output, const PdfImageSize& size)
{
    CDlgPdfConvert dlg(parent);
    dlg.m_strPaths = files;
    dlg.m_dwItemNos = itemNos;
    dlg.m_strOutPath = output;
    dlg.m_dScale = size.scale;
    dlg.m_bAnnotation = size.annotation;
    return dlg.DoModal() == IDOK;
}
