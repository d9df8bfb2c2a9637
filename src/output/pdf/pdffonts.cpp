/*
 * Turns a font's number, face and resource index into the complete text of its PDF object. A
 * CID-keyed face takes three objects that refer to each other by number: the Type0 font names its
 * descendant as its own number plus one, and the CID font its descriptor likewise, so the three
 * must be numbered in a row. They also share one row of the face table, which keeps the font name
 * the same in each.
 */
#include "output/pdf/pdffonts.h"

namespace {

// What differs between the three CID-keyed fonts; the names are the Shift_JIS
// bytes of the font names, every byte outside printable ASCII written as #XX.
struct CidFaceText {
    // Already in PDF name syntax, so it goes after the slash as it stands; a raw Shift_JIS byte
    // here would bypass the #XX escaping.
    const char* name;
    const char* encoding;
    int flags;
    const char* bbox;
    int capHeight;
    int xHeight;
    int ascent;
    int descent;
    // Twelve bytes as 24 hex digits, written between angle brackets as a PDF hex string.
    const char* panose;
};

// A face without a case of its own falls through to Mincho, so a new enumerator needs both a table
// and a case here.
const CidFaceText& FaceText(PdfCidFace face)
{
    static const CidFaceText mincho{"#82l#82r#96#BE#92#A9", "90ms-RKSJ-H", 7, "[ -250 -140 600 860 ]", 860,
        602, 860, -140, "010502020609000000000000"};
    static const CidFaceText vertical{"@#82l#82r#96#BE#92#A9", "90ms-RKSJ-V", 7, "[ -250 -136 600 864 ]", 864,
        604, 864, -136, "010502020609000000000000"};
    static const CidFaceText gothic{"#82l#82r#83S#83V#83b#83N", "90ms-RKSJ-H", 5, "[ -250 -140 600 860 ]",
        860, 602, 860, -140, "0805020B0609000000000000"};
    switch (face) {
    case PdfCidFace::MinchoVertical:
        return vertical;
    case PdfCidFace::Gothic:
        return gothic;
    case PdfCidFace::Mincho:
        break;
    }
    return mincho;
}

} // namespace

const QByteArray& CPdfType0Font::Write()
{
    const CidFaceText& f = FaceText(m_face);
    m_text = PdfFormat("%u 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type0\r\n/Name /F%d\r\n/BaseFont /%s\r\n"
                       "/DescendantFonts [ %u 0 R ]\r\n/Encoding /%s\r\n>>\r\nendobj\r\n",
        m_nNumber, m_nIndex, f.name, m_nDescendant, f.encoding);
    return m_text;
}

const QByteArray& CPdfCIDFont::Write()
{
    const CidFaceText& f = FaceText(m_face);
    // CIDs 231 to 389 and 631 are half width, every other CID full width.
    m_text
        = PdfFormat("%u 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /%s\r\n"
                    "/WinCharSet 128 /FontDescriptor %u 0 R\r\n/CIDSystemInfo\r\n<<\r\n/Registry(Adobe)\r\n"
                    "/Ordering(Japan1)\r\n/Supplement 2\r\n>>\r\n/DW 1000\r\n/W [\r\n231 389 500\r\n"
                    "631 631 500\r\n]\r\n>>\r\nendobj\r\n",
            m_nNumber, f.name, m_nDescriptor);
    return m_text;
}

const QByteArray& CPdfFontDescriptor::Write()
{
    const CidFaceText& f = FaceText(m_face);
    m_text = PdfFormat(
        "%u 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n/FontName /%s\r\n/Flags %d\r\n/FontBBox %s\r\n"
        "/MissingWidth 500\r\n/StemV 91\r\n/StemH 91\r\n/ItalicAngle 0\r\n/CapHeight %d\r\n"
        "/XHeight %d\r\n/Ascent %d\r\n/Descent %d\r\n/Leading 0\r\n/MaxWidth 1000\r\n"
        "/AvgWidth 500\r\n/Style\r\n<< /Panose <%s> >>\r\n>>\r\nendobj\r\n",
        m_nNumber, f.name, f.flags, f.bbox, f.capHeight, f.xHeight, f.ascent, f.descent, f.panose);
    return m_text;
}

const QByteArray& CPdfTrueTypeFont::Write()
{
    // A face other than Arial is written as Times New Roman.
    const char* base = m_face == PdfTrueTypeFace::Arial ? "Arial" : "TimesNewRoman";
    m_text
        = PdfFormat("%u 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name /F%d\r\n/BaseFont /%s\r\n"
                    "/Encoding /WinAnsiEncoding\r\n>>\r\nendobj\r\n",
            m_nNumber, m_nIndex, base);
    return m_text;
}
