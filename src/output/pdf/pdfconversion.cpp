#include "output/pdf/pdfconversion.h"

#include "output/pdf/pdfdocument.h"
#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/burninannotations.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>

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

namespace {

// The page of one picture. With an item to burn in, its annotations are drawn
// on the picture at full size; without, a reduced picture may be decoded at a
// fraction of its size (JPEG decodes in eighths) as long as it stays at least as
// large as the reduction. Touches the album only to burn in, so a page without
// annotations can be made on any thread.
CPdfPageSource PicturePage(const QString& path, double scale, qint32 burnInItem)
{
    CPdfPageSource source;
    // The picture is prepared as it is held, at the depth chosen for it, without
    // a bitmap file in between: nothing outside sees it.
    CLeadEx picture;
    int fullWidth = 0, fullHeight = 0;
    if (scale < 1.0 && burnInItem == 0 && picture.Info().ReadFileInfo(path, 0, 0) == IMG_SUCCESS
        && picture.Info().InfoWidth() >= 1 && picture.Info().InfoHeight() >= 1) {
        fullWidth = int(picture.Info().InfoWidth());
        fullHeight = int(picture.Info().InfoHeight());
        picture.SetLoadSizeHint(qMax(1, int(fullWidth * scale)), qMax(1, int(fullHeight * scale)));
    }
    if (picture.LoadImageGuarded(path, 0, 1, 1, 1) == IMG_SUCCESS) {
        if (fullWidth < 1 || fullHeight < 1) {
            fullWidth = int(picture.PictureWidth());
            fullHeight = int(picture.PictureHeight());
        }
        if (burnInItem != 0)
            BurnInAnnotations(&picture, burnInItem);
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
    return source;
}

// Pages made ahead of the one being added, each on a thread of its own.
int PagesInFlight()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

} // namespace

void AddPicturePage(CPdfDocument& doc, qint32 itemNo, const QString& path, double scale, bool annotation)
{
    // Annotations are placed in the full picture's pixels.
    const bool burnIn = annotation && HasAnnotations(itemNo);
    doc.AddPage(PicturePage(path, scale, burnIn ? itemNo : 0));
}

PdfConversionResult ConvertPicturesToPdf(const PdfConversionJob& job,
    const std::function<void(const QString& title)>& progress, const std::function<bool()>& cancelled)
{
    // The album is read here, on the caller's thread; pictures without
    // annotations are decoded and encoded on worker threads a few pages ahead,
    // and the pages are added in the order given.
    struct Page {
        ItemData item;
        QString path;
        bool burnIn = false;
        std::future<CPdfPageSource> made;
    };
    std::vector<Page> pages;
    const size_t count = qMin(job.itemNos.size(), size_t(job.paths.size()));
    for (size_t i = 0; i < count; ++i) {
        Page page;
        page.item.ItemNo = job.itemNos[i];
        if (!g_DesktopManager.m_db.GetItem(page.item) || page.item.ItemType != IT_PICTURE)
            continue;
        page.path = job.paths[int(i)];
        page.burnIn = job.annotation && HasAnnotations(page.item.ItemNo);
        pages.push_back(std::move(page));
    }
    std::atomic<bool> stop{false};
    auto start = [&](Page& page) {
        if (page.burnIn || page.made.valid())
            return;
        page.made = std::async(std::launch::async, [&stop, path = page.path, scale = job.scale] {
            return stop ? CPdfPageSource() : PicturePage(path, scale, 0);
        });
    };
    // Every page started is waited for before the pages go, whatever ends the run.
    const auto finish = qScopeGuard([&] {
        stop = true;
        for (Page& page : pages)
            if (page.made.valid())
                page.made.wait();
    });
    const size_t ahead = size_t(PagesInFlight());
    CPdfDocument doc;
    for (size_t i = 0; i < pages.size(); ++i) {
        for (size_t k = i; k < pages.size() && k < i + ahead; ++k)
            start(pages[k]);
        Page& page = pages[i];
        if (progress)
            progress(page.item.Title);
        if (cancelled && cancelled())
            return PDF_CANCELLED;
        CPdfPageSource source;
        if (page.burnIn) {
            source = PicturePage(page.path, job.scale, page.item.ItemNo);
        } else {
            // The window is kept answering while the page is made.
            while (page.made.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
                if (cancelled && cancelled())
                    return PDF_CANCELLED;
            source = page.made.get();
        }
        doc.AddPage(source);
        if (i == 0) {
            doc.SetTitle(page.item.Title);
            doc.SetSubject(QString());
            doc.SetAuthor(QString());
            doc.SetKeywords(page.item.Comment);
            doc.SetCreator(page.item.Creator);
            doc.SetProducer(QString());
        }
    }
    if (cancelled && cancelled())
        return PDF_CANCELLED;
    switch (doc.SaveAs(job.outPath)) {
    case 1:
        return PDF_WRITTEN;
    case 0:
        return PDF_NOTHING;
    default:
        return PDF_FAILED;
    }
}
