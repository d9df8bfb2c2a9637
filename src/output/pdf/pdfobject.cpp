/*
 * Renders PDF objects as text, each Write filling m_text anew from the object's number and its
 * current fields. Objects point at one another by number alone ("%u 0 R"), and no number is
 * checked here, so they must be set before writing. Tagged figures depend on matching positions:
 * the MCID from AddFigure belongs in the figure's CPdfStructElem and is also that element's index
 * in the page's CPdfMcidArray. That array's index in CPdfParentTree is in turn the page's
 * m_nStructParents.
 */
#include "output/pdf/pdfobject.h"

#include <QDateTime>
#include <QIODevice>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Formats twice: the first pass only measures, the second fills a buffer of that size. An empty
// result or a formatting error gives an empty array.
QByteArray PdfFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A va_list is used up by one vsnprintf call, so the measuring pass gets its own copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    QByteArray out;
    if (length > 0) {
        out.resize(length);
        // The extra byte is for the closing NUL, which QByteArray keeps room for beyond its size.
        std::vsnprintf(out.data(), size_t(length) + 1, format, args);
    }
    va_end(args);
    return out;
}

// A character outside the basic plane is two code units and gives eight digits: U+1F600 becomes
// "D83DDE00". No byte-order mark is added.
QByteArray PdfHexText(const QString& text)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() * 4);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        out.append(digits[(u >> 12) & 0xF]);
        out.append(digits[(u >> 8) & 0xF]);
        out.append(digits[(u >> 4) & 0xF]);
        out.append(digits[u & 0xF]);
    }
    return out;
}

qint64 CPdfObject::WriteToFile(QIODevice& file)
{
    // The reference is to m_text, which stays filled after the write until ReleaseText is called.
    const QByteArray& text = Write();
    return file.write(text) == text.size() ? text.size() : -1;
}

namespace {

// The byte-order mark, then the language code "ja" between two escapes.
constexpr const char kInfoPrefix[] = "FEFF001B6A61001B";

} // namespace

const QByteArray& CPdfInfo::Write()
{
    // The prefix is added here, so the fields must hold plain PdfHexText output without a mark of
    // their own.
    m_text = PdfFormat(
        "%u 0 obj\r\n<<\n/Creator <%s%s>\r\n/CreationDate (D:%s)\r\n/Producer <%s%s>\r\n"
        "/Title <%s%s>\r\n/Subject <%s%s>\r\n/Author <%s%s>\r\n/Keywords <%s%s>\r\n>>\nendobj\r\n",
        m_nNumber, kInfoPrefix, m_strCreator.constData(), m_strCreationDate.constData(), kInfoPrefix,
        m_strProducer.constData(), kInfoPrefix, m_strTitle.constData(), kInfoPrefix, m_strSubject.constData(),
        kInfoPrefix, m_strAuthor.constData(), kInfoPrefix, m_strKeywords.constData());
    return m_text;
}

void CPdfInfo::StampCreationDate()
{
    // The clock is read once, so that date and time belong to the same instant. An offset of 32400
    // seconds gives 9 hours, written "+09'00'".
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // Only whole hours and always "+": the program runs in one fixed zone.
    const int hours = std::abs(now.offsetFromUtc()) / 3600;
    m_strCreationDate = PdfFormat("%04d%02d%02d%02d%02d%02d+%02d'00'", d.year(), d.month(), d.day(), t.hour(),
        t.minute(), t.second(), hours);
}

const QByteArray& CPdfProcSet::Write()
{
    m_text = m_bImage ? PdfFormat("%u 0 obj\r\n[ /PDF /Text /ImageB /ImageC ]\r\nendobj\r\n", m_nNumber)
                      : PdfFormat("%u 0 obj\r\n[ /PDF /Text ]\r\nendobj\r\n", m_nNumber);
    return m_text;
}

const QByteArray& CPdfCatalog::Write()
{
    m_text = PdfFormat("%u 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages %u 0 R\r\n/StructTreeRoot %u 0 R\r\n"
                       "/MarkInfo << /Marked true >>\r\n/OpenAction [ %u 0 R /Fit ]\r\n",
        m_nNumber, m_nPages, m_nStructTreeRoot, m_nOpenAction);
    // Appended as plain text; it also closes the dictionary that the first part opened.
    m_text += "/DefaultGray [/CalGray\r\n<<\r\n/WhitePoint [0.9643 1 0.8251 ]\r\n/Gamma 1.9002\r\n>>\r\n]\r\n"
              "/DefaultRGB [/CalRGB\r\n<<\r\n/WhitePoint [0.9643 1 0.8251 ]\r\n/Gamma [1.9002 1.9002 1.9002 "
              "]\r\n"
              "/Matrix [0.5347 0.2919 0.0252 0.3 0.653 0.1177 0.129 0.055 0.6812 "
              "]\r\n>>\r\n]\r\n>>\r\nendobj\r\n";
    return m_text;
}

int CPdfNumberList::IndexOf(quint32 number) const
{
    // A number added twice is found at its first position.
    for (size_t i = 0; i < m_kids.size(); ++i)
        if (m_kids[i] == number)
            return int(i);
    return -1;
}

const QByteArray& CPdfPages::Write()
{
    m_text = PdfFormat("%u 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [ ", m_nNumber);
    for (quint32 kid : m_kids)
        m_text += PdfFormat("%u 0 R ", kid);
    // The count equals the number of kids only because the tree is flat: each kid has to be a
    // page, not another /Pages node.
    m_text += PdfFormat("]\r\n/Count %d\r\n>>\r\nendobj\r\n", int(m_kids.size()));
    return m_text;
}

const QByteArray& CPdfParentTree::Write()
{
    m_text = PdfFormat("%u 0 obj\r\n<<\r\n/Nums [ ", m_nNumber);
    // The position in the list is the key a page names in /StructParents, so the order of AddKid
    // calls matters.
    for (size_t i = 0; i < m_kids.size(); ++i)
        m_text += PdfFormat("%d %u 0 R ", int(i), m_kids[i]);
    m_text += "]\r\n>>\r\nendobj\r\n";
    return m_text;
}

const QByteArray& CPdfMcidArray::Write()
{
    m_text = PdfFormat("%u 0 obj\r\n[ ", m_nNumber);
    // A reader looks an element up by its MCID as the index, so kids must be added in MCID order,
    // from 0.
    for (quint32 kid : m_kids)
        m_text += PdfFormat("%u 0 R ", kid);
    m_text += "]\r\nendobj\r\n";
    return m_text;
}

const QByteArray& CPdfStructTreeRoot::Write()
{
    m_text
        = PdfFormat("%u 0 obj\r\n<<\r\n/Type /StructTreeRoot\r\n/ParentTree %u 0 R\r\n/K [ %u 0 R ]\r\n>>\r\n"
                    "endobj\r\n",
            m_nNumber, m_nParentTree, m_nDocument);
    return m_text;
}

const QByteArray& CPdfStructDocument::Write()
{
    m_text = PdfFormat(
        "%u 0 obj\r\n<<\r\n/Type /StructElem\r\n/S /Document\r\n/P %u 0 R\r\n/K [ ", m_nNumber, m_nParent);
    for (quint32 kid : m_kids)
        m_text += PdfFormat("%u 0 R ", kid);
    m_text += "]\r\n>>\r\nendobj\r\n";
    return m_text;
}

void CPdfPage::SetMediaSize(int width, int height)
{
    // The sides are clamped separately, so the proportions can change: 5000 by 50 becomes 3240 by
    // 72.
    m_nWidth = qBound(72, width, 3240);
    m_nHeight = qBound(72, height, 3240);
}

void CPdfPage::AddFont(int resourceIndex, quint32 number)
{
    m_fonts += PdfFormat("/F%d %u 0 R\r\n", resourceIndex, number);
}

void CPdfPage::AddImage(int nameIndex, quint32 number)
{
    // The index must be the one given to AddFigure, whose "/im%d Do" looks the image up by this
    // name.
    m_images += PdfFormat("/im%d %u 0 R\r\n", nameIndex, number);
}

const QByteArray& CPdfPage::Write()
{
    m_text
        = PdfFormat("%u 0 obj\r\n<<\r\n/Type /Page\r\n/Parent %u 0 R\r\n/Resources <<\r\n/Font <<\r\n%s>>\r\n"
                    "/XObject <<\r\n%s>>\r\n/ProcSet %u 0 R\r\n>>\r\n/Contents [ %u 0 R ]\r\n"
                    "/MediaBox [ 0 0 %d %d ]\r\n/StructParents %d\r\n>>\r\nendobj\r\n",
            m_nNumber, m_nParent, m_fonts.constData(), m_images.constData(), m_nProcSet, m_nContents,
            m_nWidth, m_nHeight, m_nStructParents);
    return m_text;
}

int CPdfContents::AddFigure(int width, int height, int x, int y, int nameIndex)
{
    // MCIDs count from 0 within each contents object. The matrix stretches the unit-square image
    // to width by height with its lower left corner at x, y; q and Q keep it from affecting the
    // next figure.
    const int mcid = m_nMcid++;
    m_items += PdfFormat("/Figure << /MCID %d >>\rBDC\rq\r%d 0 0 %d %d %d cm\r/im%d Do\rQ\rEMC\r", mcid,
        width, height, x, y, nameIndex);
    return mcid;
}

const QByteArray& CPdfContents::Write()
{
    // /Length covers m_items alone, the bytes between the line end after "stream" and "endstream";
    // anything added to the stream must be counted too.
    m_text = PdfFormat("%u 0 obj\r\n<<\r\n/Length %d\r\n>>\rstream\r\n", m_nNumber, int(m_items.size()));
    m_text += m_items;
    m_text += "endstream\r\nendobj\r\n";
    return m_text;
}

const QByteArray& CPdfStructElem::Write()
{
    // The MCID has meaning only together with /Pg, since each page's contents number their figures
    // from 0. The hex texts go in unchanged, without the prefix CPdfInfo adds.
    m_text = PdfFormat(
        "%u 0 obj\r\n<<\r\n/Type /StructElem\r\n/S /%s\r\n/P %u 0 R\r\n/K [ %d ]\r\n/Pg %u 0 R\r\n"
        "/T <%s>\r\n/Alt <%s>\r\n/Lang <%s>\r\n>>\r\nendobj\r\n",
        m_nNumber, m_strType.constData(), m_nParent, m_nMcid, m_nPage, m_strTitle.constData(),
        m_strAlt.constData(), m_strLang.constData());
    return m_text;
}
