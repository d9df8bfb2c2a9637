#pragma once
// The conversion of picture items into one PDF file, apart from the dialog that
// shows its progress: one page per picture item, in the order given, each
// picture reduced by the scale and, when asked, with its annotations drawn in.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CPdfDocument;

struct PdfConversionJob {
    std::vector<qint32> itemNos;
    QStringList paths; // same order and count as the item numbers
    QString outPath;
    double scale = 1.0;
    bool annotation = true;
};

enum PdfConversionResult {
    PDF_FAILED = -1, // the file could not be written; nothing of it is left
    PDF_NOTHING = 0, // no picture item: no file
    PDF_WRITTEN = 1,
    PDF_CANCELLED = 2, // stopped by the user: no file, an old one left as it was
};

// Items that are not pictures, or cannot be read, are passed over; the
// document information comes from the first picture. `progress` is told each
// picture's title before its page is added; `cancelled` is asked often while
// the pages are made (it may dispatch the window's events) and stops the run
// when true. The file is written only once every page is made.
PdfConversionResult ConvertPicturesToPdf(const PdfConversionJob& job,
    const std::function<void(const QString& title)>& progress, const std::function<bool()>& cancelled = {});

// Adds the page of one picture. A picture that cannot be loaded or encoded
// still gives a page (of its size, when known), without image.
void AddPicturePage(CPdfDocument& doc, qint32 itemNo, const QString& path, double scale, bool annotation);
