// Tables over the imaging control's format ids.
#include "platform/imaging/formattables.h"

#include "platform/imaging/lead.h"
#include "platform/text/cp932.h"

#include <QComboBox>
#include <cmath>
#include <initializer_list>

namespace {

// Linear membership test. The list holds ints and v is promoted to int, so a negative or unknown
// id simply matches nothing and the caller falls through to its default.
bool in(short v, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == v)
            return true;
    return false;
}

// One row pairs a format id with its text. The rows of kNames are decoded as UTF-8 and those of
// kConstants as Latin-1, so Japanese text belongs only in the first table. Lookups scan from the
// top and stop at the first match, so an id should stand in one table only.
struct Name {
    short format;
    const char* text;
};

// Formats with a name of their own.
const Name kNames[] = {
    {1, "ZSoft PCX"},
    {2, "CompuServe GIF"},
    {3, "TIFF"},
    {4, "TARGA"},
    {5, "LEAD圧縮形式 CMP"},
    {6, "Windows BMP"},
    {10, "JPEG (4:4:4)"},
    {11, "TIFF JPEG圧縮 (4:4:4)"},
    {14, "OS/2 BMP version 1.x"},
    {15, "Windows Meta File"},
    {16, "Encapsulated PostScript"},
    {17, "TIFF LZW圧縮"},
    {20, "LEAD圧縮形式"},
    {21, "JPEG (4:1:1)"},
    {22, "TIFF JPEG圧縮 (4:1:1)"},
    {23, "JPEG (4:2:2)"},
    {24, "TIFF JPEG圧縮 (4:2:2)"},
    {25, "TIFF CCITT圧縮"},
    {26, "LEAD 1bit圧縮"},
    {27, "TIFF G3 1次元圧縮"},
    {28, "TIFF G3 2次元圧縮"},
    {29, "TIFF G4圧縮"},
    {50, "CALS Raster"},
    {51, "MacPaint"},
    {52, "GEM Image"},
    {53, "Microsoft Paint"},
    {54, "Word Perfect"},
    {55, "Sun Raster"},
    {56, "MacPict"},
    {57, "Kodak PhotoCD"},
    {63, "EPS TIFF"},
    {64, "EPS WMF"},
    {66, "FAX G3 1次元圧縮"},
    {67, "FAX G3 2次元圧縮"},
    {68, "FAX G4圧縮"},
    {69, "Winfax G3 1次元圧縮"},
    {70, "Winfax G4圧縮"},
    {71, "IOCA G3 1次元圧縮"},
    {72, "IOCA G3 2次元圧縮"},
    {73, "IOCA G4圧縮"},
    {74, "OS/2 BMP version 2.x"},
    {75, "Portable Network Graphics"},
    {76, "Adobe Photoshop 3.0"},
    {77, "IOCA G3 1次元圧縮 MO:DCAなし"},
    {78, "IOCA G3 2次元圧縮 MO:DCAなし"},
    {79, "IOCA G4圧縮 MO:DCAなし"},
    {80, "FlashPix 圧縮なし"},
    {81, "FlashPix 単色圧縮"},
    {82, "FlashPix JPEG圧縮"},
    {83, "FlashPix JPEG圧縮"},
    {85, "TIFF (CMYK)"},
    {86, "TIFF LZW圧縮 (CMYK)"},
    {87, "TIFF RLE圧縮"},
    {88, "TIFF RLE圧縮 (CMYK)"},
    {89, "DICOM Gray"},
    {90, "DICOM Color"},
    {93, "TIFF (YCbCr)"},
    {94, "TIFF LZW圧縮 (YCbCr)"},
    {95, "TIFF RLE圧縮 (YCbCr)"},
    {96, "Exif TIFF (RGB)"},
    {97, "Exif TIFF (YCbCr)"},
    {98, "Exif JPEG"},
    {101, "Exif JPEG (4:1:1)"},
};

// Formats that the control knows only by its constant name.
const Name kConstants[] = {
    {30, "FILE_LEAD_NOLOSS"},
    {58, "FILE_DXF"},
    {65, "FILE_CMPNOLOSS"},
    {99, "FILE_AWD"},
    {100, "FILE_FASTEST"},
    {102, "FILE_PBM_ASCII"},
    {103, "FILE_PBM_BINARY"},
    {104, "FILE_PGM_ASCII"},
    {105, "FILE_PGM_BINARY"},
    {106, "FILE_PPM_ASCII"},
    {107, "FILE_PPM_BINARY"},
    {108, "FILE_CUT"},
    {109, "FILE_XPM"},
    {110, "FILE_XBM"},
    {111, "FILE_IFF_ILBM"},
    {112, "FILE_IFF_CAT"},
    {113, "FILE_XWD"},
    {114, "FILE_CLP"},
    {115, "FILE_JBIG"},
    {116, "FILE_EMF"},
    {117, "FILE_ICA_IBM_MMR"},
    {118, "FILE_RAWICA_IBM_MMR"},
    {119, "FILE_ANI"},
    {120, "FILE_ANI_RLE"},
    {121, "FILE_LASERDATA"},
    {122, "FILE_INTERGRAPH_RLE"},
    {123, "FILE_INTERGRAPH_VECTOR"},
    {124, "FILE_DWG"},
    {125, "FILE_DICOM_RLE_GRAY"},
    {126, "FILE_DICOM_RLE_COLOR"},
    {127, "FILE_DICOM_JPEG_GRAY"},
    {128, "FILE_DICOM_JPEG_COLOR"},
    {129, "FILE_CALS4"},
    {130, "FILE_CALS2"},
    {131, "FILE_CALS3"},
    {132, "FILE_XWD10"},
    {133, "FILE_XWD11"},
    {134, "FILE_FLC"},
    {135, "FILE_KDC"},
    {136, "FILE_DRW"},
    {137, "FILE_PLT"},
    {138, "FILE_TIF_CMP"},
    {139, "FILE_TIF_JBIG"},
    {140, "FILE_TIF_DXF"},
    {141, "FILE_TIF_UNKNOWN"},
    {142, "FILE_SGI"},
    {143, "FILE_SGI_RLE"},
    {144, "FILE_VECTOR_DUMP"},
    {145, "FILE_DWF"},
    {146, "FILE_RAS_PDF"},
    {147, "FILE_RAS_PDF_G3_1D"},
    {148, "FILE_RAS_PDF_G3_2D"},
    {149, "FILE_RAS_PDF_G4"},
    {150, "FILE_RAS_PDF_JPEG"},
    {151, "FILE_RAS_PDF_JPEG_422"},
    {152, "FILE_RAS_PDF_JPEG_411"},
    {153, "FILE_RAW"},
};

// The order here is the order of the items in the combo box.
const short kCommonFormats[] = {3, 6, 10, 27, 29};
// Also in display order, which is why 80 stands ahead of 77. Id 84 has no row in kNames;
// GetFileFormatName supplies its text by a branch of its own.
const short kAllFormats[] = {1, 2, 3, 4, 5, 6, 10, 11, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
    50, 51, 52, 53, 54, 55, 56, 63, 64, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 80, 77, 78, 79, 81, 82,
    83, 84, 85, 86, 87, 88, 93, 94, 95, 96, 97, 98, 101};

// The 1-based position, in code page 932 bytes, of the first forbidden
// character of the text; 0 when there is none. The text itself is searched: a
// character without a CP932 form is a valid one, which its conversion would
// have turned into "?".
int forbiddenAt(const QString& text)
{
    static const QString kForbidden = QStringLiteral("\"\\/:<>*?|");
    for (qsizetype i = 0; i < text.size(); ++i)
        if (kForbidden.contains(text[i]))
            return int(cp932::byteLength(text.left(i))) + 1;
    return 0;
}

} // namespace

// The extension comes back without a dot. Having an extension does not imply having a name: 91
// gives "ico" here but an empty string from GetFileFormatName.
QString GetFileFormatExt(short format, const QString& defaultText)
{
    const char* ext = nullptr;
    if (format == 1)
        ext = "pcx";
    else if (format == 2)
        ext = "gif";
    else if (in(format, {3, 11, 17, 22, 24, 25, 27, 28, 29, 85, 86, 87, 88, 93, 94, 95}))
        ext = "tif";
    else if (format == 4)
        ext = "tga";
    else if (in(format, {5, 20, 26}))
        ext = "cmp";
    else if (in(format, {6, 14, 74, 84}))
        ext = "bmp";
    else if (in(format, {10, 21, 23}))
        ext = "jpg";
    else if (format == 15)
        ext = "wmf";
    else if (in(format, {16, 63, 64}))
        ext = "eps";
    else if (format == 50)
        ext = "cal";
    else if (format == 51)
        ext = "mac";
    else if (format == 52)
        ext = "img";
    else if (format == 53)
        ext = "msp";
    else if (format == 54)
        ext = "wpg";
    else if (format == 55)
        ext = "ras";
    else if (format == 56)
        ext = "pct";
    else if (format == 57)
        ext = "pcd";
    else if (in(format, {66, 67, 68}))
        ext = "fax";
    else if (in(format, {69, 70}))
        ext = "wfx";
    else if (in(format, {71, 72, 73, 77, 78, 79}))
        ext = "ica";
    else if (format == 75)
        ext = "png";
    else if (format == 76)
        ext = "psd";
    else if (in(format, {80, 81, 82, 83}))
        ext = "fpx";
    else if (in(format, {89, 90}))
        ext = "dic";
    else if (format == 91)
        ext = "ico";
    else if (in(format, {96, 97, 98, 101}))
        ext = "exf";
    // ext is still null when no branch took the id, as for 58; the caller's default then comes
    // back unchanged.
    return ext ? QString::fromLatin1(ext) : defaultText;
}

// The depth matters for format 84 alone; for other ids any value of bits gives the same name.
QString GetFileFormatName(short format, short bits)
{
    if (format == 84)
        return bits == 16 || bits == 32 ? QStringLiteral("BMP BITFIELD") : QStringLiteral("BMP RLE圧縮");
    for (const Name& n : kNames)
        if (n.format == format)
            return QString::fromUtf8(n.text);
    // These ids are shown as unknown with the constant in parentheses, so 58 gives "不明
    // (FILE_DXF)".
    for (const Name& n : kConstants)
        if (n.format == format)
            return QStringLiteral("不明 (") + QString::fromLatin1(n.text) + QLatin1Char(')');
    return QString();
}

QString GetColorDepthName(short format, short bits)
{
    // In these formats 8 bits per pixel means grey levels, not a palette, so the depth is mapped
    // to 0, the value for greyscale. Format 10 at 8 bits gives "グレースケール", while format 6 at 8 bits
    // gives "256色".
    if (bits == 8 && in(format, {5, 10, 11, 16, 20, 21, 22, 23, 24, 80, 82, 83, 89}))
        bits = 0;
    switch (bits) {
    case 0:
        return QStringLiteral("グレースケール");
    case 1:
        return QStringLiteral("白黒");
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return QStringLiteral("%1bit カラー").arg(bits);
    case 8:
        return QStringLiteral("256色");
    case 16:
        return QStringLiteral("16bit カラー");
    case 24:
        return QStringLiteral("24bit カラー");
    case 32:
        return QStringLiteral("32bit カラー");
    default:
        return QString();
    }
}

// The result is an int because it matches the qualityFlag of FillDepthAndCompressionCombos, which
// compares it with exactly 1.
int FormatHasQuality(short format)
{
    return in(format, {5, 10, 11, 20, 21, 22, 23, 24, 83, 98, 101}) ? 1 : 0;
}

// Builds the depth mask that FillDepthAndCompressionCombos reads: bits 0 to 7 stand for 1 to 8
// bits per pixel, bits 8, 9 and 10 for 16, 24 and 32, and bit 15 for greyscale. For example, 0x289
// has bits 0, 3, 7 and 9 set, meaning depths 1, 4, 8 and 24, and 0x8200 means greyscale and 24.
bool GetFormatColorDepths(short format, quint32* mask)
{
    quint32 m = 0;
    if (in(format, {1, 14, 56, 74, 75}))
        m = 0x289;
    else if (format == 2)
        m = 0x0FF;
    else if (format == 3)
        m = 0x209;
    else if (format == 4)
        m = 0x780;
    else if (format == 6)
        m = 0x789;
    else if (format == 15)
        m = 0x280;
    else if (format == 16)
        m = 0x8000;
    else if (in(format, {17, 87}))
        m = 0x3FF;
    else if (in(format, {25, 26, 27, 28, 29, 50, 51, 52, 53, 66, 67, 68, 69, 70, 71, 72, 73, 77, 78, 79}))
        m = 0x001;
    else if (format == 54)
        m = 0x089;
    else if (format == 55)
        m = 0x689;
    else if (format == 76)
        m = 0x281;
    else if (format == 84)
        m = 0x088;
    else if (in(format, {5, 10, 11, 20, 21, 22, 23, 24, 80, 81, 82, 83}))
        m = 0x8200;
    else if (in(format, {85, 86, 88, 93, 94, 95, 96, 97, 98, 101}))
        m = 0x200;
    // The mask is written even when it is 0, so the caller never keeps a value from an earlier
    // call.
    if (mask)
        *mask = m;
    // Note the sense: true means that no depths are listed for the format (as for 89), false that
    // the mask is usable.
    return m == 0;
}

// Items are appended without clearing the box, so a second call doubles them. The format id is the
// item data, and that is what identifies a choice, not its index.
void FillCommonFormatCombo(QComboBox* combo)
{
    if (!combo)
        return;
    for (short f : kCommonFormats)
        combo->addItem(GetFileFormatName(f, 0), int(f));
}

void FillAllFormatCombo(QComboBox* combo)
{
    if (!combo)
        return;
    // With a depth of 0, format 84 appears as "BMP RLE圧縮".
    for (short f : kAllFormats)
        combo->addItem(GetFileFormatName(f, 0), int(f));
}

// Either box may be null and is then skipped. Signals are not blocked here, so slots connected to
// the boxes can run while the lists are only partly filled.
void FillDepthAndCompressionCombos(
    QComboBox* depthCombo, QComboBox* compressionCombo, quint32 mask, int qualityFlag)
{
    if (depthCombo)
        depthCombo->clear();
    if (compressionCombo)
        compressionCombo->clear();
    if (depthCombo) {
        if (mask == 0) {
            // The blank item carries -1 because 0 is already the data value for greyscale.
            depthCombo->addItem(QString(), -1);
            depthCombo->setCurrentIndex(0);
            depthCombo->setEnabled(false);
        } else {
            // bit is the position in the mask; data is the bits per pixel stored with the item, in
            // the same coding that GetColorDepthName takes, with 0 for greyscale.
            struct Entry {
                int bit;
                QString text;
                int data;
            };
            // The rows are in display order, not bit order: greyscale follows the 256 colours.
            // Depth 4 is called "16色" unless the mask also offers depth 3, in which case it is
            // named in bits like its neighbours.
            const Entry entries[] = {
                {0, QStringLiteral("白黒"), 1},
                {1, QStringLiteral("2bit カラー"), 2},
                {2, QStringLiteral("3bit カラー"), 3},
                {3, (mask & 0x4) ? QStringLiteral("4bit カラー") : QStringLiteral("16色"), 4},
                {4, QStringLiteral("5bit カラー"), 5},
                {5, QStringLiteral("6bit カラー"), 6},
                {6, QStringLiteral("7bit カラー"), 7},
                {7, QStringLiteral("256色"), 8},
                {15, QStringLiteral("グレースケール"), 0},
                {8, QStringLiteral("16bit カラー"), 16},
                {9, QStringLiteral("24bit カラー"), 24},
                {10, QStringLiteral("32bit カラー"), 32},
            };
            int select256 = -1, select24 = -1;
            for (const Entry& e : entries) {
                if (!(mask & (1u << e.bit)))
                    continue;
                // The count is taken before the item is added, so it equals the index the item is
                // about to get.
                if (e.data == 8)
                    select256 = depthCombo->count();
                if (e.data == 24)
                    select24 = depthCombo->count();
                depthCombo->addItem(e.text, e.data);
            }
            // Prefers 256 colours, then 24 bits, then the first item. Mask 0x289 gives four items
            // and selects index 2 (256 colours); 0x8200 gives greyscale and 24 bits and selects
            // index 1.
            depthCombo->setCurrentIndex(select256 >= 0 ? select256 : select24 >= 0 ? select24 : 0);
            depthCombo->setEnabled(true);
        }
    }
    if (compressionCombo) {
        // A higher item value means stronger compression. The weakest, at index 2, is preselected.
        if (qualityFlag == 1) {
            compressionCombo->addItem(QStringLiteral("高圧縮"), 255);
            compressionCombo->addItem(QStringLiteral("中圧縮"), 120);
            compressionCombo->addItem(QStringLiteral("低圧縮"), 2);
            compressionCombo->setCurrentIndex(2);
            compressionCombo->setEnabled(true);
        } else {
            compressionCombo->addItem(QString(), -1);
            compressionCombo->setCurrentIndex(0);
            compressionCombo->setEnabled(false);
        }
    }
}

// Returns -1 for an empty title, 0 when it is acceptable, otherwise the byte position of the first
// forbidden character.
int CheckTitleChars(const QString& title)
{
    if (title.isEmpty())
        return -1;
    return forbiddenAt(title);
}

// The checks run in a fixed order and the first failure decides the code: empty title, empty
// extension, length, title characters, extension characters.
int CheckFileNameChars(const QString& title, const QString& extension)
{
    if (title.isEmpty())
        return -1;
    if (extension.isEmpty())
        return -3;
    // Lengths are CP932 bytes, not characters. With a 3-byte extension a title of 247 bytes just
    // passes (247 + 3 + 5 = 255), while 124 two-byte characters make 248 and fail.
    if (cp932::byteLength(title) + cp932::byteLength(extension) + 5 > 255)
        return -5;
    if (const int at = forbiddenAt(title))
        return at;
    // The offset tells the two texts apart: "j:g" as extension gives 1002. The length check above
    // keeps title positions far below 1000, so the ranges cannot meet.
    if (const int at = forbiddenAt(extension))
        return 1000 + at;
    return 0;
}

void ComputeThumbSize(int width, int height, int xres, int yres, int* thumbWidth, int* thumbHeight)
{
    // An image without a positive width and height yields 0 x 0.
    int w = 0, h = 0;
    if (width > 0 && height > 0) {
        // One resolution out of range replaces both, so 300 x 1200 is treated as 400 x 400 and the
        // pixels count as square.
        if (xres < 50 || xres > 1000 || yres < 50 || yres > 1000)
            xres = yres = 400;
        const double W = width, H = height, X = xres, Y = yres;
        // The other side for a given one, keeping the printed shape. Written as one
        // quotient of exact products so that a whole result stays whole.
        auto heightFor = [&](double side) { return int(std::trunc(H * side * X / (Y * W))); };
        auto widthFor = [&](double side) { return int(std::trunc(W * side * Y / (X * H))); };
        // 12.5 pixels per inch, the same as dividing by resolution x 0.08, exactly.
        w = int(std::trunc(W * 12.5 / X));
        h = int(std::trunc(H * 12.5 / Y));
        // Enlarges only when both sides are short, setting the longer one to 78. An image of 400 x
        // 400 pixels at 200 x 100 starts as 25 x 50 and becomes 39 x 78, since its printed shape
        // is twice as high as wide.
        if (w < 78 && h < 78) {
            if (w >= h) {
                w = 78;
                h = heightFor(78);
            } else {
                h = 78;
                w = widthFor(78);
            }
        }
        // Caps the longer side: 9000 x 3000 pixels at 300 start as 375 x 125 and become 210 x 70.
        if (w > 210 || h > 210) {
            if (w >= h) {
                w = 210;
                h = heightFor(210);
            } else {
                h = 210;
                w = widthFor(210);
            }
        }
        // Runs last and takes priority over the cap, so the long side may exceed 210 again. For
        // 100 x 10000 pixels at 400, the cap gives 2 x 210 and this step makes it 3 x 300.
        if (w < 3) {
            w = 3;
            h = heightFor(3);
        } else if (h < 3) {
            h = 3;
            w = widthFor(3);
        }
    }
    if (thumbWidth)
        *thumbWidth = w;
    if (thumbHeight)
        *thumbHeight = h;
}

// The path is not used. Without a control both values are 0, which ComputeThumbSize replaces with
// 400. Either output pointer may be null.
void GetImageResolution(const QString&, const CLead* control, short* xres, short* yres)
{
    if (xres)
        *xres = control ? control->XResolution() : 0;
    if (yres)
        *yres = control ? control->YResolution() : 0;
}
