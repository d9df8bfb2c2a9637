/*
 * Collects a PDF document in memory and writes it in one go. The constructor makes the objects the
 * whole document shares, AddPage adds those of one page, and SaveAs writes them all, followed by
 * the cross-reference table. Objects refer to each other by number, so their order in the file is
 * free, but every number drawn from NextNumber needs an object that WriteFile writes. Texts and
 * pages have to be set before SaveAs to get into the file.
 */
#include "output/pdf/pdfdocument.h"

#include "output/pdf/pdffonts.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

constexpr char kHeader[] = "%PDF-1.4\r\n";

} // namespace

// Only ever shrinks. With the limit of 3240 points, a picture 6480 points long gets 0.5, and one
// of 3240 or less gets 1.0.
double PdfPictureScale(int widthPt, int heightPt)
{
    const int longer = std::max({widthPt, heightPt, 1});
    return longer > kPdfMaxPagePt ? double(kPdfMaxPagePt) / longer : 1.0;
}

QSize PdfMediaSize(int widthPt, int heightPt)
{
    // Each side alone is held within the limits, after a picture too long for
    // a page was brought down by one factor; a thin picture's page is made
    // wider than it is, never the picture stretched.
    const double factor = PdfPictureScale(widthPt, heightPt);
    // A picture of 6480 by 100 points comes down by 0.5 to 3240 by 50, and the short side is then
    // raised to 72. A side of 0 or less counts as 1 and also ends at 72.
    auto side = [factor](int v) {
        return std::clamp(int(std::lround(std::max(v, 1) * factor)), kPdfMinPagePt, kPdfMaxPagePt);
    };
    return QSize(side(widthPt), side(heightPt));
}

CPdfDocument::CPdfDocument()
{
    m_info = std::make_unique<CPdfInfo>(NextNumber());
    m_procSet = std::make_unique<CPdfProcSet>(NextNumber());
    m_catalog = std::make_unique<CPdfCatalog>(NextNumber());
    m_pagesNode = std::make_unique<CPdfPages>(NextNumber());
    const struct {
        PdfCidFace face;
        int resource;
    } cidFonts[] = {{PdfCidFace::Mincho, 0}, {PdfCidFace::MinchoVertical, 4}, {PdfCidFace::Gothic, 1}};
    // Each face takes three places in m_fonts with its Type0 font first, so those stand at 0, 3
    // and 6, and the TrueType fonts at 9 and 10. AddPage picks its fonts by these positions, so a
    // new order here has to be followed there.
    for (const auto& f : cidFonts) {
        const quint32 type0 = NextNumber();
        m_fonts.push_back(std::make_unique<CPdfType0Font>(type0, f.face, f.resource));
        m_fonts.push_back(std::make_unique<CPdfCIDFont>(NextNumber(), f.face));
        m_fonts.push_back(std::make_unique<CPdfFontDescriptor>(NextNumber(), f.face));
    }
    m_fonts.push_back(std::make_unique<CPdfTrueTypeFont>(NextNumber(), PdfTrueTypeFace::TimesNewRoman, 2));
    m_fonts.push_back(std::make_unique<CPdfTrueTypeFont>(NextNumber(), PdfTrueTypeFace::Arial, 3));
    m_structRoot = std::make_unique<CPdfStructTreeRoot>(NextNumber());
    m_structDocument = std::make_unique<CPdfStructDocument>(NextNumber());
    m_parentTree = std::make_unique<CPdfParentTree>(NextNumber());

    // The links need only the numbers, but those of both ends, so they are set once all the shared
    // objects exist.
    m_catalog->m_nPages = m_pagesNode->Number();
    m_catalog->m_nStructTreeRoot = m_structRoot->Number();
    m_structRoot->m_nParentTree = m_parentTree->Number();
    m_structRoot->m_nDocument = m_structDocument->Number();
    m_structDocument->m_nParent = m_structRoot->Number();
}

CPdfDocument::~CPdfDocument() = default;

// Like the other text setters, keeps the text as PdfHexText gives it and replaces what was set
// before.
void CPdfDocument::SetCreator(const QString& text)
{
    m_info->m_strCreator = PdfHexText(text);
}

void CPdfDocument::SetProducer(const QString& text)
{
    m_info->m_strProducer = PdfHexText(text);
}

void CPdfDocument::SetTitle(const QString& text)
{
    m_info->m_strTitle = PdfHexText(text);
}

void CPdfDocument::SetSubject(const QString& text)
{
    m_info->m_strSubject = PdfHexText(text);
}

void CPdfDocument::SetAuthor(const QString& text)
{
    m_info->m_strAuthor = PdfHexText(text);
}

void CPdfDocument::SetKeywords(const QString& text)
{
    m_info->m_strKeywords = PdfHexText(text);
}

// Returns the number of pages so far, which is the new page's number counted from 1. A source
// without images still gets a page.
int CPdfDocument::AddPage(const CPdfPageSource& source)
{
    const int k = int(m_pages.size());
    auto page = std::make_unique<CPdfPage>(NextNumber());
    auto contents = std::make_unique<CPdfContents>(NextNumber());
    auto mcids = std::make_unique<CPdfMcidArray>(NextNumber());

    // The page keeps the place of its array in the parent tree, so the array has to be added
    // before its index is asked for.
    m_parentTree->AddKid(mcids->Number());
    page->m_nStructParents = m_parentTree->IndexOf(mcids->Number());
    // The document opens on its first page.
    if (k == 0)
        m_catalog->m_nOpenAction = page->Number();
    m_pagesNode->AddKid(page->Number());
    page->m_nParent = m_pagesNode->Number();
    page->m_nProcSet = m_procSet->Number();
    page->m_nContents = contents->Number();
    // F0 horizontal Mincho, F4 vertical Mincho, F1 Gothic, F2 and F3 TrueType.
    const struct {
        int resource;
        size_t font;
    } fonts[] = {{0, 0}, {4, 3}, {1, 6}, {2, 9}, {3, 10}};
    for (const auto& f : fonts)
        page->AddFont(f.resource, m_fonts[f.font]->Number());
    // Readers take pages of 72 to 3240 points a side. A picture longer than
    // that is brought down by one factor for both sides, its pictures drawn by
    // the same factor, so the whole picture stays on its page in its own
    // proportions; a side shorter than that gets a larger page, the picture
    // drawn at its own size.
    const int widthPt = source.GetWidthPt(), heightPt = source.GetHeightPt();
    const QSize media = PdfMediaSize(widthPt, heightPt);
    page->SetMediaSize(media.width(), media.height());
    const double scale = PdfPictureScale(widthPt, heightPt);
    // Sizes and positions go through the same factor, each rounded on its own: at 0.5 an offset of
    // 101 becomes 51. At 1.0 the values pass unchanged.
    auto along = [scale](int value) { return scale != 1.0 ? int(std::lround(value * scale)) : value; };

    for (int i = 0; i < source.GetImageCount(); ++i) {
        // Counts the images of the whole document, so a later page does not reuse a name. It has
        // to be read before the image joins m_images at the end of the loop.
        const int nameIndex = int(m_images.size());
        auto image = std::make_unique<CPdfImage>(NextNumber(), nameIndex, source.GetImage(i));
        page->AddImage(nameIndex, image->Number());
        // The returned marked-content number ties the drawing on the page to its structure
        // element. PDF finds the element by using that number as an index into the page's array,
        // so the elements are added in the order of the figures.
        const int mcid = contents->AddFigure(along(image->WidthPt()), along(image->HeightPt()),
            along(image->X()), along(image->Y()), image->NameIndex());
        auto element = std::make_unique<CPdfStructElem>(NextNumber());
        element->m_strType = "Figure";
        element->m_nParent = m_structDocument->Number();
        element->m_nPage = page->Number();
        element->m_nMcid = mcid;
        // FEFF is the byte order mark that tells a PDF reader the string is big-endian UTF-16.
        element->m_strTitle = "FEFF" + PdfHexText(QStringLiteral("図"));
        element->m_strAlt = element->m_strTitle;
        m_structDocument->AddKid(element->Number());
        mcids->AddKid(element->Number());
        m_images.push_back(std::move(image));
        m_structElems.push_back(std::move(element));
    }
    // m_pages and m_contents grow together, because WriteFile pairs them by index.
    m_pages.push_back(std::move(page));
    m_contents.push_back(std::move(contents));
    m_mcidArrays.push_back(std::move(mcids));
    return int(m_pages.size());
}

int CPdfDocument::SaveAs(const QString& path)
{
    m_strPath = path;
    return WriteFile();
}

// Returns 1 when the file is in place, -1 when it could not be written, and 0 without pages, in
// which case no file is touched.
int CPdfDocument::WriteFile()
{
    if (m_pages.empty())
        return 0;
    std::vector<qint64> offsets(size_t(m_nLastNumber) + 1, 0);
    m_info->StampCreationDate();
    // Has to be settled before the object is written below, and is known only once all pages are
    // added.
    m_procSet->m_bImage = !m_images.empty();

    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed run
    // leaves an older file as it was.
    QSaveFile file(m_strPath);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    qint64 written = file.write(kHeader, sizeof(kHeader) - 1);
    if (written != qint64(sizeof(kHeader) - 1)) {
        file.cancelWriting();
        return -1;
    }
    bool ok = true;
    auto put = [&](CPdfObject& object) {
        if (!ok)
            return;
        // The bytes written so far are the position where this object begins. After a failure the
        // remaining objects are skipped, since their offsets would no longer hold.
        offsets[object.Number()] = written;
        const qint64 n = object.WriteToFile(file);
        object.ReleaseText();
        if (n < 0)
            ok = false;
        else
            written += n;
    };
    put(*m_info);
    put(*m_procSet);
    put(*m_catalog);
    put(*m_pagesNode);
    for (auto& font : m_fonts)
        put(*font);
    put(*m_structRoot);
    put(*m_structDocument);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        put(*m_pages[i]);
        put(*m_contents[i]);
    }
    for (auto& image : m_images)
        put(*image);
    for (auto& element : m_structElems)
        put(*element);
    put(*m_parentTree);
    for (auto& mcids : m_mcidArrays)
        put(*mcids);
    if (!ok) {
        file.cancelWriting();
        return -1;
    }

    // Entry 0, the head of the free list, is counted too, so the size is one more than the last
    // number.
    const int size = int(m_nLastNumber) + 1;
    QByteArray xref = PdfFormat("xref\r\n0 %d\r\n0000000000 65535 f\r\n", size);
    // Readers find an entry by its position, so each must be exactly 20 bytes, line end included.
    // The header takes 10 bytes, so the information object, written first, gets 0000000010.
    for (quint32 n = 1; n <= m_nLastNumber; ++n)
        xref += PdfFormat("%010lld 00000 n\r\n", static_cast<long long>(offsets[n]));
    // The table was not added to written, which therefore still holds the table's own offset, the
    // value startxref has to give.
    xref += PdfFormat(
        "trailer\r\n<<\r\n/Size %d\r\n/Root %u 0 R\r\n/Info %u 0 R\r\n>>\r\nstartxref\r\n%lld\r\n"
        "%%%%EOF\r\n",
        size, m_catalog->Number(), m_info->Number(), static_cast<long long>(written));
    if (file.write(xref) != xref.size()) {
        file.cancelWriting();
        return -1;
    }
    return file.commit() ? 1 : -1;
}
