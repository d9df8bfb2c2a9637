#pragma once
// The program's PDF writer: tagged PDF 1.4, one page per picture, each picture
// drawn over its page and tagged as a figure of the document's structure. The
// document holds every object in memory and writes the file in one pass at the
// end, building the cross-reference table from the objects' lengths.
//
// Numbering: objects 1 to 18 are fixed (information, procedure set, catalog,
// page tree, the eleven font objects, structure root, Document element,
// ParentTree); every page then takes the page, its content stream and its MCID
// array, and each of its pictures an image and a Figure element.
#include "output/pdf/pdfimage.h"
#include "output/pdf/pdfobject.h"

#include <QSize>
#include <QString>
#include <memory>
#include <vector>

// The sides a page may have, in points.
inline constexpr int kPdfMinPagePt = 72;
inline constexpr int kPdfMaxPagePt = 3240;

// The factor a page's pictures are drawn by: 1, or less for a picture whose
// longer side is beyond the upper limit.
double PdfPictureScale(int widthPt, int heightPt);
// The page size for a picture of the given size in points: the picture's size
// by that factor, each side then held within the limits alone.
QSize PdfMediaSize(int widthPt, int heightPt);

class CPdfType0Font;
class CPdfCIDFont;
class CPdfFontDescriptor;
class CPdfTrueTypeFont;

class CPdfDocument
{
public:
    CPdfDocument();
    ~CPdfDocument();
    CPdfDocument(const CPdfDocument&) = delete;
    CPdfDocument& operator=(const CPdfDocument&) = delete;

    // The document information; a later call replaces the value.
    void SetCreator(const QString& text);
    void SetProducer(const QString& text);
    void SetTitle(const QString& text);
    void SetSubject(const QString& text);
    void SetAuthor(const QString& text);
    void SetKeywords(const QString& text);

    // Adds a page of the source's size with its pictures; the number of pages
    // now in the document.
    int AddPage(const CPdfPageSource& source);
    int PageCount() const { return int(m_pages.size()); }
    quint32 LastObjectNumber() const { return m_nLastNumber; }

    // Writes the file: 1 written, 0 no page (nothing is created), -1 the file
    // could not be written. The file is written beside the target under another
    // name and renamed at the end, so a failure leaves no partial file and an
    // older file whole.
    int SaveAs(const QString& path);

private:
    quint32 NextNumber() { return ++m_nLastNumber; }
    int WriteFile();

    QString m_strPath;
    quint32 m_nLastNumber = 0;
    std::unique_ptr<CPdfInfo> m_info;
    std::unique_ptr<CPdfProcSet> m_procSet;
    std::unique_ptr<CPdfCatalog> m_catalog;
    std::unique_ptr<CPdfPages> m_pagesNode;
    std::vector<std::unique_ptr<CPdfObject>> m_fonts; // objects 5 to 15
    std::unique_ptr<CPdfStructTreeRoot> m_structRoot;
    std::unique_ptr<CPdfStructDocument> m_structDocument;
    std::unique_ptr<CPdfParentTree> m_parentTree;
    std::vector<std::unique_ptr<CPdfPage>> m_pages;
    std::vector<std::unique_ptr<CPdfContents>> m_contents;
    std::vector<std::unique_ptr<CPdfImage>> m_images;
    std::vector<std::unique_ptr<CPdfStructElem>> m_structElems;
    std::vector<std::unique_ptr<CPdfMcidArray>> m_mcidArrays;
};
