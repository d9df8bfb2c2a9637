#pragma once
// One page as the PDF writer takes it: its size in pixels, its resolution and
// the encoded pictures drawn on it. Pictures are embedded without recompression
// by the writer: a bilevel picture as the CCITT Group 4 data of a one-strip
// TIFF, every other picture as a baseline JPEG taken whole.
#include "output/pdf/pdfobject.h"

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

struct PdfImageInfo {
    QByteArray data; // the encoded picture
    qint32 x = 0, y = 0; // on the page, in points
    qint32 width = 0, height = 0; // in points
    qint32 pixelWidth = 0, pixelHeight = 0;
    qint32 length = 0; // bytes of data
    qint16 bits = 0; // 1, 8 or 24
};

// A resolution the arithmetic can divide by: none stored (0 or less) counts as
// 72 dots per inch.
int PdfUsableResolution(int dpi);

class CPdfPageSource
{
public:
    void SetPixelSize(qint32 width, qint32 height, qint32 resolution);
    qint32 Width() const { return m_nWidth; }
    qint32 Height() const { return m_nHeight; }
    qint32 Resolution() const { return m_nResolution; }
    // Pixels x 72 / resolution, rounded: the page's size in points.
    int GetWidthPt() const;
    int GetHeightPt() const;
    int GetImageCount() const { return int(m_images.size()); }
    const PdfImageInfo& GetImage(int index) const { return m_images.at(size_t(index)); }
    void AddImage(PdfImageInfo info) { m_images.push_back(std::move(info)); }

private:
    qint32 m_nWidth = 0;
    qint32 m_nHeight = 0;
    qint32 m_nResolution = 0;
    std::vector<PdfImageInfo> m_images;
};

class CLead;

// Encodes the picture held by the control for the page, as a bilevel (bits 1),
// grey (8) or colour (24) picture, and appends it to the source's pictures; 1
// when it did, 0 when there is no picture or it could not be encoded.
int PreparePdfImage(CPdfPageSource& source, const CLead& picture, int bits);

// The first strip's offset and the total length of the strips of a
// little-endian TIFF; 1 when read, 0 (and both 0) when the file is no such TIFF,
// cannot be read, or names strips beyond its end.
int ReadTiffStrips(QIODevice& file, quint32* offset, quint32* length);
int ReadTiffStrips(const QString& path, quint32* offset, quint32* length);

// The encoders behind the preparation, apart for their tests: a baseline JPEG
// of quality 50 (grey for 8 bits, else colour) of a picture of any layout, and a
// little-endian TIFF of one strip of CCITT Group 4 data of a Mono picture whose
// 1 bits are black. Empty on failure.
QByteArray EncodePdfJpeg(const class QImage& picture, int bits, int resolution);
QByteArray EncodePdfGroup4Tiff(const class QImage& blackIsOne, int resolution);

class CPdfImage final : public CPdfObject
{
public:
    CPdfImage(quint32 number, int nameIndex, const PdfImageInfo& info);
    const QByteArray& Write() override;
    void SetImage(const PdfImageInfo& info);

    int NameIndex() const { return m_nNameIndex; }
    qint32 X() const { return m_nX; }
    qint32 Y() const { return m_nY; }
    qint32 WidthPt() const { return m_nWidthPt; }
    qint32 HeightPt() const { return m_nHeightPt; }

private:
    int m_nNameIndex;
    qint32 m_nX = 0, m_nY = 0, m_nWidthPt = 0, m_nHeightPt = 0;
    qint32 m_nPixelWidth = 0, m_nPixelHeight = 0;
    int m_nBitsPerComponent = 8;
    bool m_bColor = false;
    QByteArray m_data;
};
