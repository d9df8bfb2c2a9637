#include "output/pdf/pdfconversion.h"

#include "output/pdf/pdfdocument.h"
#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/burninannotations.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

#include <cmath>

namespace {

// Whether the item has annotations to draw; an album that cannot tell counts
// as having some, so that the picture is drawn on at its full size.
bool HasAnnotations(qint32 itemNo)
{
    ItemAnnotations annotations;
    annotations.ItemNo = itemNo;
    return !g_DesktopManager.m_db.GetAnnotations(annotations) || !annotations.Lines.isEmpty();
}

} // namespace

void AddPicturePage(CPdfDocument& doc, qint32 itemNo, const QString& path, double scale, bool annotation)
{
    CPdfPageSource source;
    // The picture is prepared as it is held, at the depth chosen for it, without
    // a bitmap file in between: nothing outside sees it.
    CLeadEx picture;
    // A reduced picture may be decoded at a fraction of its size (JPEG decodes in
    // eighths) as long as it stays at least as large as the reduction, unless
    // annotations are to be drawn: they are placed in the full picture's pixels.
    int fullWidth = 0, fullHeight = 0;
    if (scale < 1.0 && !(annotation && HasAnnotations(itemNo))
        && picture.ReadFileInfo(path, 0, 0) == IMG_SUCCESS && picture.InfoWidth() >= 1
        && picture.InfoHeight() >= 1) {
        fullWidth = int(picture.InfoWidth());
        fullHeight = int(picture.InfoHeight());
        picture.SetLoadSizeHint(qMax(1, int(fullWidth * scale)), qMax(1, int(fullHeight * scale)));
    }
    if (picture.LoadImageGuarded(path, 0, 1, 1, 1) == IMG_SUCCESS) {
        if (fullWidth < 1 || fullHeight < 1) {
            fullWidth = int(picture.PictureWidth());
            fullHeight = int(picture.PictureHeight());
        }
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
        const int width = qMax(1, int(fullWidth * scale));
        const int height = qMax(1, int(fullHeight * scale));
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
