/*
 * Prepares a page's pictures and writes them as PDF image objects. PreparePdfImage takes the held
 * picture, encodes it in memory as Group 4 or JPEG data, works out its size in points and appends
 * the result to the page source; CPdfImage later copies that record and wraps the bytes in an
 * image dictionary. For bilevel pictures a whole TIFF is made first and its strip then cut out,
 * and the inversion done before encoding must stay paired with the BlackIs1 entry written at the
 * end.
 */
#include "output/pdf/pdfimage.h"

#include "platform/fs/regularfile.h"
#include "platform/imaging/lead.h"
#include "platform/imaging/tifflibs.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <vector>

// With 0 stored the result is 72, which makes one pixel one point.
int PdfUsableResolution(int dpi)
{
    return dpi > 0 ? dpi : 72;
}

void CPdfPageSource::SetPixelSize(qint32 width, qint32 height, qint32 resolution)
{
    m_nWidth = width;
    m_nHeight = height;
    m_nResolution = resolution;
}

int CPdfPageSource::GetWidthPt() const
{
    return int(m_nWidth * 72.0 / PdfUsableResolution(m_nResolution) + 0.5);
}

int CPdfPageSource::GetHeightPt() const
{
    return int(m_nHeight * 72.0 / PdfUsableResolution(m_nResolution) + 0.5);
}

namespace {

// The manager must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit
// casts that pointer to the whole structure to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not expect this handler to return, and its default one ends the process; the jump
// leads back into CompressJpeg instead.
void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegSilence(j_common_ptr, int) { }

// What the compressor reads: rows of `components` bytes per pixel in the colour
// space given, one row at a time from `row`.
struct JpegSource {
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    // The pointer has to stay valid just until the next call, since one row is compressed at a
    // time; that lets a source reuse a single buffer.
    std::function<const unsigned char*(int y)> row;
};

// Kept apart from the function that holds the jump buffer, so nothing with a
// destructor lives across the jump.
bool CompressJpeg(const JpegSource& source, int resolution, unsigned char** out, unsigned long* size)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    // The first pass gets 0 and goes on; an error inside libjpeg comes back here with 1. The jump
    // must be set before the first library call that can fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = JDIMENSION(source.width);
    cinfo.image_height = JDIMENSION(source.height);
    cinfo.input_components = source.components;
    cinfo.in_color_space = source.space;
    // The defaults depend on the input colour space, so that is set before; they also reset
    // quality and density, so those are set after.
    jpeg_set_defaults(&cinfo);
    // TRUE holds the quantisation values within 8 bits, which keeps the file a baseline JPEG.
    jpeg_set_quality(&cinfo, 50, TRUE);
    cinfo.density_unit = 1;
    // Unit 1 means dots per inch. The field has 16 bits and must not be 0, so a resolution of
    // 70000 is stored as 65535 and 0 as 1.
    cinfo.X_density = UINT16(qBound(1, resolution, 65535));
    cinfo.Y_density = cinfo.X_density;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(source.row(int(cinfo.next_scanline)))};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// libtiff writing into and reading from a byte array.
struct TiffMemory {
    QByteArray bytes;
    qint64 pos = 0;
};

// A read near the end is cut short: with 100 bytes held and the position at 96, a request for 8
// copies 4 and returns 4, and the next returns 0.
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    const qint64 n = std::clamp<qint64>(qint64(m->bytes.size()) - m->pos, 0, qint64(size));
    std::memcpy(buf, m->bytes.constData() + m->pos, size_t(n));
    m->pos += n;
    return tmsize_t(n);
}

// The array grows just when the write passes its end; a write further back replaces bytes in
// place, as libtiff needs when it returns to fill in the header.
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (m->pos + size > m->bytes.size())
        m->bytes.resize(m->pos + size);
    std::memcpy(m->bytes.data() + m->pos, buf, size_t(size));
    m->pos += size;
    return size;
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->bytes.size();
    // The offset type is unsigned, so the cast to a signed number is what makes a backward seek
    // from the position or the end work.
    const qint64 target = base + qint64(offset);
    if (target < 0)
        return toff_t(-1);
    // Growing the array here keeps the position within the bytes, which TiffRead relies on when it
    // forms its source pointer.
    if (target > m->bytes.size())
        m->bytes.resize(target);
    m->pos = target;
    return toff_t(target);
}

// There is nothing to release: the bytes belong to the caller's TiffMemory and are read after the
// close.
int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t h)
{
    return toff_t(static_cast<TiffMemory*>(h)->bytes.size());
}

// 0 tells libtiff that the data cannot be mapped, so it uses the read callback.
int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) { }

void TiffSilence(const char*, const char*, va_list) { }

quint16 Le16(const unsigned char* p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 Le32(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more moved up by 24
    // as an int would run into the sign bit.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// A short read counts as failure, so a caller never goes on with a partly filled buffer.
bool ReadAt(QIODevice& file, qint64 pos, unsigned char* buf, qint64 size)
{
    return file.seek(pos) && file.read(reinterpret_cast<char*>(buf), size) == size;
}

} // namespace

QByteArray EncodePdfJpeg(const QImage& picture, int bits, int resolution)
{
    if (picture.isNull())
        return {};
    JpegSource source;
    source.width = picture.width();
    source.height = picture.height();
    // The rows are read where the picture holds them when its layout is one the
    // compressor takes; otherwise each row is made in one buffer.
    std::vector<unsigned char> buffer;
    QImage converted;
    if (bits == 8) {
        source.components = 1;
        source.space = JCS_GRAYSCALE;
        if (picture.format() == QImage::Format_Grayscale8) {
            source.row = [&](int y) { return picture.constScanLine(y); };
        } else if (picture.format() == QImage::Format_Indexed8) {
            // Starts as zeros, so an index beyond the end of a short colour table comes out black.
            unsigned char grey[256] = {};
            const QList<QRgb> table = picture.colorTable();
            for (int i = 0; i < table.size() && i < 256; ++i)
                grey[i] = static_cast<unsigned char>(qGray(table[i]));
            buffer.resize(size_t(source.width));
            // The grey table is captured by value because it goes out of scope before the rows are
            // read; the picture and the row buffer live until the function returns.
            source.row = [&, grey](int y) {
                const uchar* in = picture.constScanLine(y);
                for (int x = 0; x < source.width; ++x)
                    buffer[size_t(x)] = grey[in[x]];
                return buffer.data();
            };
        } else {
            converted = picture.convertToFormat(QImage::Format_Grayscale8);
            if (converted.isNull())
                return {};
            source.row = [&](int y) { return converted.constScanLine(y); };
        }
    } else {
        source.components = 3;
        source.space = JCS_RGB;
        if (picture.format() == QImage::Format_RGB888) {
            source.row = [&](int y) { return picture.constScanLine(y); };
        } else if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32) {
            source.components = 4;
            // A pixel is the 32-bit number 0xAARRGGBB, which lies in memory as B, G, R, A on a
            // little-endian machine and as A, R, G, B on a big-endian one. The fourth byte is
            // skipped, so transparency is ignored and not blended.
            source.space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
            source.row = [&](int y) { return picture.constScanLine(y); };
        } else {
            converted = picture.convertToFormat(QImage::Format_RGB888);
            if (converted.isNull())
                return {};
            source.row = [&](int y) { return converted.constScanLine(y); };
        }
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = CompressJpeg(source, resolution, &out, &size);
    QByteArray jpeg;
    if (ok && out)
        jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    // libjpeg allocated this buffer with malloc, hence free; the array above holds its own copy.
    std::free(out);
    return jpeg;
}

QByteArray EncodePdfGroup4Tiff(const QImage& blackIsOne, int resolution)
{
    if (blackIsOne.isNull() || blackIsOne.format() != QImage::Format_Mono || !LoadTiff())
        return {};
    Tiff().TIFFSetWarningHandler(TiffSilence);
    Tiff().TIFFSetErrorHandler(TiffSilence);
    TiffMemory memory;
    // The "l" in the mode forces little-endian output, the one byte order ReadTiffStrips accepts.
    TIFF* tif = Tiff().TIFFClientOpen(
        "pdf-image", "wl", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif)
        return {};
    const int width = blackIsOne.width();
    const int height = blackIsOne.height();
    const float dpi = float(qMax(1, resolution));
    // One strip: Group 4 strips are coded independently, and the writer embeds
    // the strips as one run.
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    Tiff().TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    Tiff().TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Says that 0 is white, so the 1 bits of the picture are coded as black runs.
    Tiff().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    Tiff().TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    Tiff().TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    Tiff().TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
    Tiff().TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
    Tiff().TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    Tiff().TIFFSetField(tif, TIFFTAG_GROUP4OPTIONS, uint32_t(0));
    // QImage pads its lines to 4 bytes, while TIFF rows end at the next whole byte. A picture 100
    // pixels wide has 16 bytes a line but 13 a row, so the rows are packed one by one instead of
    // copying the image in one block.
    const int rowBytes = (width + 7) / 8;
    QByteArray raw(qsizetype(rowBytes) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        std::memcpy(raw.data() + qsizetype(y) * rowBytes, blackIsOne.constScanLine(y), size_t(rowBytes));
    const bool ok = Tiff().TIFFWriteEncodedStrip(tif, 0, raw.data(), tmsize_t(raw.size())) >= 0;
    // Closing writes out the directory, so the bytes are complete only after this; it comes before
    // the check so that a failed write also frees the handle.
    Tiff().TIFFClose(tif);
    if (!ok)
        return {};
    return memory.bytes;
}

// Walks the first directory for the strip offsets and byte counts. Both results are zeroed at the
// start and set only at the very end, so every early return leaves them 0.
int ReadTiffStrips(QIODevice& file, quint32* offset, quint32* length)
{
    *offset = 0;
    *length = 0;
    const qint64 fileSize = file.size();
    unsigned char b[12];
    if (!ReadAt(file, 0, b, 8) || b[0] != 'I' || b[1] != 'I' || Le16(b + 2) != 42)
        return 0;
    const quint32 directory = Le32(b + 4);
    if (!ReadAt(file, directory, b, 2))
        return 0;
    const quint16 entries = Le16(b);
    quint32 offsetsCount = 0, offsetsValue = 0, countsCount = 0, countsValue = 0;
    bool haveOffsets = false, haveCounts = false;
    for (quint16 i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the 2-byte entry count: with the directory at 8, the entry
        // with i = 2 starts at 8 + 2 + 24 = 34.
        if (!ReadAt(file, qint64(directory) + 2 + qint64(i) * 12, b, 12))
            return 0;
        const quint16 tag = Le16(b);
        // The type is not looked at: values are taken as 32-bit numbers.
        if (tag == 273) {
            offsetsCount = Le32(b + 4);
            offsetsValue = Le32(b + 8);
            haveOffsets = true;
        } else if (tag == 279) {
            countsCount = Le32(b + 4);
            countsValue = Le32(b + 8);
            haveCounts = true;
        }
    }
    if (!haveOffsets || !haveCounts || offsetsValue == 0 || countsValue == 0)
        return 0;
    // A single value stands in the entry itself; with more than one, the entry holds the position
    // of the array instead. The same goes for the counts below. Sums are kept in 64 bits so that
    // they cannot wrap before the comparison with the file size.
    quint64 first = offsetsValue;
    if (offsetsCount > 1) {
        if (!ReadAt(file, offsetsValue, b, 4))
            return 0;
        first = Le32(b);
    }
    quint64 total = countsValue;
    if (countsCount > 1) {
        // A count the file cannot hold is refused before anything is read.
        if (quint64(countsValue) + quint64(countsCount) * 4 > quint64(fileSize))
            return 0;
        QByteArray counts(qsizetype(countsCount) * 4, Qt::Uninitialized);
        if (!ReadAt(file, countsValue, reinterpret_cast<unsigned char*>(counts.data()), counts.size()))
            return 0;
        total = 0;
        for (quint32 i = 0; i < countsCount; ++i)
            total += Le32(reinterpret_cast<const unsigned char*>(counts.constData()) + qsizetype(i) * 4);
    }
    // The strips are taken as one run from the first offset; a run that ends
    // past the file names data that is not there.
    if (first + total > quint64(fileSize))
        return 0;
    *offset = quint32(first);
    *length = quint32(total);
    return 1;
}

int ReadTiffStrips(const QString& path, quint32* offset, quint32* length)
{
    QFile file;
    if (!OpenRegularFile(file, path)) {
        *offset = 0;
        *length = 0;
        return 0;
    }
    return ReadTiffStrips(file, offset, length);
}

namespace {

// The bilevel picture inverted, so that its 1 bits are the inverted picture's
// black, i.e. where the picture is light: a PDF reader's decoding (black is 1,
// and 1 is white in grey) turns it back.
QImage InvertedBits(const QImage& picture)
{
    // Fast path for a two-colour picture with one light and one dark entry: the bits are kept, or
    // flipped when 0 is the light one. If both entries fall on the same side of 128 the bits say
    // nothing about lightness, and the slower path judges each pixel's colour.
    if (picture.format() == QImage::Format_Mono && picture.colorCount() == 2) {
        const bool oneIsLight = qGray(picture.color(1)) >= 128;
        const bool zeroIsLight = qGray(picture.color(0)) >= 128;
        if (oneIsLight != zeroIsLight) {
            QImage bits = picture.copy();
            if (zeroIsLight)
                bits.invertPixels();
            // Labels 1 as black, as the encoder expects, although the 1 bits now mark the light
            // pixels.
            bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            return bits;
        }
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage bits(picture.size(), QImage::Format_Mono);
    if (rgb.isNull() || bits.isNull())
        return {};
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = bits.scanLine(y);
        // A new QImage has undefined contents, and the loop below only sets bits, so the line must
        // be cleared first.
        std::memset(out, 0, size_t(bits.bytesPerLine()));
        // The leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x80 >> 2 = 0x20.
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(line[x]) >= 128)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return bits;
}

} // namespace

// The source is touched only by the last step, so a return of 0 leaves its pictures as they were.
int PreparePdfImage(CPdfPageSource& source, const CLead& picture, int bits)
{
    const QImage held = picture.PictureImage();
    if (held.isNull())
        return 0;
    const int resolution = PdfUsableResolution(source.Resolution());
    PdfImageInfo info;
    if (bits == 1) {
        const QImage mono = InvertedBits(held);
        QByteArray tiff = mono.isNull() ? QByteArray() : EncodePdfGroup4Tiff(mono, resolution);
        QBuffer buffer(&tiff);
        quint32 offset = 0, length = 0;
        if (tiff.isEmpty() || !buffer.open(QIODevice::ReadOnly) || !ReadTiffStrips(buffer, &offset, &length))
            return 0;
        // The PDF filter takes bare Group 4 data, so the TIFF header and directory are left
        // behind.
        info.data = tiff.mid(offset, length);
        info.bits = 1;
    } else {
        // A depth other than 1 or 8 is treated as colour.
        info.bits = bits == 8 ? 8 : 24;
        info.data = EncodePdfJpeg(held, info.bits, resolution);
        if (info.data.isEmpty())
            return 0;
    }
    const int width = held.width();
    const int height = held.height();
    info.pixelWidth = width;
    info.pixelHeight = height;
    // One pixel more than the page's own arithmetic: the picture reaches about
    // a pixel past the page's right and top edges, as our files always did.
    info.width = qint32(72LL * (width + 1) / resolution);
    // The division truncates where the page size rounds. At 72 dpi a picture of 100 pixels becomes
    // 101 points on a page of 100; at 300 dpi 3508 pixels give 842, the same as the page. The
    // 64-bit constant keeps the product from overflowing.
    info.height = qint32(72LL * (height + 1) / resolution);
    info.length = qint32(info.data.size());
    source.AddImage(std::move(info));
    return 1;
}

CPdfImage::CPdfImage(quint32 number, int nameIndex, const PdfImageInfo& info)
    : CPdfObject(number)
    , m_nNameIndex(nameIndex)
{
    SetImage(info);
}

// Replaces the picture but not the object number or name index, so references to the object still
// hold.
void CPdfImage::SetImage(const PdfImageInfo& info)
{
    m_nX = info.x;
    m_nY = info.y;
    m_nWidthPt = info.width;
    m_nHeightPt = info.height;
    m_nPixelWidth = info.pixelWidth;
    m_nPixelHeight = info.pixelHeight;
    m_bColor = info.bits == 24;
    // Counted per component, not per pixel: 24-bit colour is three components of 8 bits, so it
    // shares the 8 with grey.
    m_nBitsPerComponent = info.bits == 1 ? 1 : 8;
    m_data = info.data.left(info.length);
}

const QByteArray& CPdfImage::Write()
{
    // Counts the encoded bytes alone; the line end put before endstream is not part of the
    // stream's length.
    const int length = int(m_data.size());
    if (m_nBitsPerComponent == 1) {
        // K -1 selects Group 4. EndOfBlock false makes the decoder stop by the row count, so Rows
        // must match the encoded height. With BlackIs1 true, coded black decodes to 1, which
        // DeviceGray shows as white; this undoes the inversion made by InvertedBits.
        m_text
            = PdfFormat("%u 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /im%d\r\n/Width %d\r\n"
                        "/Height %d\r\n/BitsPerComponent %d\r\n/ColorSpace /DeviceGray\r\n/Length %d\r\n"
                        "/Filter /CCITTFaxDecode\r\n/DecodeParms\r\n<<\r\n/K -1\r\n/EndOfLine false\r\n"
                        "/EncodeByteAlign false\r\n/Columns %d\r\n/Rows %d\r\n/EndOfBlock false\r\n"
                        "/BlackIs1 true\r\n/DamagedRowsBeforeError -1\r\n>>\r\n>>\r\nstream\r\n",
                m_nNumber, m_nNameIndex, m_nPixelWidth, m_nPixelHeight, m_nBitsPerComponent, length,
                m_nPixelWidth, m_nPixelHeight);
    } else {
        m_text = PdfFormat("%u 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /im%d\r\n"
                           "/Filter /DCTDecode\r\n/Width %d\r\n/Height %d\r\n/BitsPerComponent %d\r\n"
                           "/ColorSpace /%s\r\n/Length %d\r\n>>\r\nstream\r\n",
            m_nNumber, m_nNameIndex, m_nPixelWidth, m_nPixelHeight, m_nBitsPerComponent,
            m_bColor ? "DeviceRGB" : "DeviceGray", length);
    }
    // The data is appended rather than formatted in, because it may contain zero bytes, which
    // would end a C string.
    m_text += m_data;
    m_text += "\rendstream\r\nendobj\r\n";
    return m_text;
}
