#include "output/pdf/pdfconversion.h"

#include "output/pdf/pdfdocument.h"
#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/burninannotations.h"
#include "store/records/records.h"

#include <cmath>

void AddPicturePage(CPdfDocument& doc, qint32 itemNo, const QString& path, double scale, bool annotation)
{
    CPdfPageSource source;
    // The picture is prepared as it is held, at the depth chosen for it, without
    // a bitmap file in between: nothing outside sees it.
    CLeadEx picture;
    if (picture.LoadImageGuarded(path, 0, 1, 1, 1) == IMG_SUCCESS) {
        if (annotation)
            BurnInAnnotations(&picture, itemNo);
        int bits = 24;
        if (picture.PictureBits() == 1)
            bits = 1;
        else if (picture.PictureBits() == 8 && picture.IsGrayscale())
            bits = 8;
        // A picture without a stored resolution counts as 72 dots per inch; a
        // reduced one keeps at least one dot per inch and one pixel.
        const int xres = PdfUsableResolution(picture.XResolution());
        const int yres = PdfUsableResolution(picture.YResolution());
        const int width = qMax(1, int(picture.PictureWidth() * scale));
        const int height = qMax(1, int(picture.PictureHeight() * scale));
        const int newXres = qMax(1, int(xres * scale));
        const int newYres = qMax(1, int(yres * scale));
        if (width != int(picture.PictureWidth()) || height != int(picture.PictureHeight()))
            (void)picture.ResizePicture(float(width), float(height), IMG_RESIZE_RESAMPLE);
        picture.SetXResolution(short(qMin(newXres, 32767)));
        picture.SetYResolution(short(qMin(newYres, 32767)));
        source.SetPixelSize(int(picture.PictureWidth()), int(picture.PictureHeight()), newXres);
        (void)PreparePdfImage(source, picture, bits); // a picture that fails keeps its page, empty
    }
    doc.AddPage(source);
}

PdfConversionResult ConvertPicturesToPdf(
    const PdfConversionJob& job, const std::function<void(const QString& title)>& progress)
{
    CPdfDocument doc;
    bool first = true;
    const size_t count = qMin(job.itemNos.size(), size_t(job.paths.size()));
    for (size_t i = 0; i < count; ++i) {
        ItemData item;
        item.ItemNo = job.itemNos[i];
        if (!g_DesktopManager.m_db.GetItem(item) || item.ItemType != IT_PICTURE)
            continue;
        if (progress)
            progress(item.Title);
        AddPicturePage(doc, item.ItemNo, job.paths[int(i)], job.scale, job.annotation);
        if (first) {
            first = false;
            doc.SetTitle(item.Title);
            doc.SetSubject(QString());
            doc.SetAuthor(QString());
            doc.SetKeywords(item.Comment);
            doc.SetCreator(item.Creator);
            doc.SetProducer(QString());
        }
    }
    switch (doc.SaveAs(job.outPath)) {
    case 1:
        return PDF_WRITTEN;
    case 0:
        return PDF_NOTHING;
    default:
        return PDF_FAILED;
    }
}
