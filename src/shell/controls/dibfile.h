#pragma once
// A BMP file held whole in memory and drawn as it is, without converting it to
// another format first. Its bytes come from outside (a thumbnail row of an album on
// another medium, the splash picture in the program folder), so the load checks
// that the header, the colour table and every row lie inside the block before
// anything is kept; a block that fails leaves the object empty.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QPainter;

struct BITMAPINFOHEADER {
    quint32 biSize = 0;
    qint32 biWidth = 0;
    qint32 biHeight = 0;
    quint16 biPlanes = 0;
    quint16 biBitCount = 0;
    quint32 biCompression = 0;
    quint32 biSizeImage = 0;
    qint32 biXPelsPerMeter = 0;
    qint32 biYPelsPerMeter = 0;
    quint32 biClrUsed = 0;
    quint32 biClrImportant = 0;
};

class CDibFile
{
public:
    CDibFile() = default;
    virtual ~CDibFile();
    CDibFile(const CDibFile&) = delete;
    CDibFile& operator=(const CDibFile&) = delete;

    // 0; -1 when the file cannot be opened; -2 when it cannot be read or is no
    // BMP whose parts all lie inside the file.
    int LoadFromFile(const QString& path);
    // 0, or -2 as LoadFromFile. What was held before is freed either way.
    int LoadFromMemory(const void* data, qsizetype size);
    // The same for bytes already held in an array, which is shared, not copied.
    int LoadFromMemory(const QByteArray& file);

    // Draws the picture with its top-left corner at (x, y), clipped to width x
    // height; the number of scan lines drawn (0 when empty).
    int Draw(QPainter* dc, int x, int y, int width, int height);
    int GetWidth() const;
    int GetHeight() const;
    void Free();

    const BITMAPINFOHEADER& InfoHeader() const { return m_info; }
    // The palette built from the colour table (empty for 16 to 32 bits without one).
    const QVector<QRgb>& Palette() const { return m_palette; }
    // The picture as drawn, made on first use.
    const QImage& Image();

private:
    int load(const QByteArray& file);
    QImage decode() const;

    QByteArray m_file;
    QVector<QRgb> m_palette;
    BITMAPINFOHEADER m_info;
    quint32 m_bitsOffset = 0;
    quint32 m_masks[3] = {0, 0, 0};
    QImage m_image;
};
