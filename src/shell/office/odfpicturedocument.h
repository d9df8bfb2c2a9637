#pragma once
// A document of the office suite holding pictures one below another: a text
// document or a spreadsheet in the open document package format (a zip file
// whose first entry "mimetype" is stored uncompressed, then the contents and the
// manifest). The pictures go in as PNG, losslessly.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <vector>

class COdfPictureDocument
{
public:
    enum class Kind { Text, Spreadsheet };
    explicit COdfPictureDocument(Kind kind);

    // One picture: its PNG bytes, its size in pixels and its resolution in dots
    // per inch (0: 96).
    void AddPicture(const QByteArray& png, const QSize& pixels, int dpiX, int dpiY);
    int PictureCount() const { return int(m_pictures.size()); }

    // The package's bytes.
    QByteArray Package() const;
    // Writes the package to a temporary file beside path and renames it into
    // place; false when it cannot be written (nothing is left then).
    bool Save(const QString& path) const;

    QString MimeType() const;

private:
    struct Picture {
        QByteArray png;
        double widthCm;
        double heightCm;
    };
    QByteArray Content() const;
    QByteArray Manifest() const;

    Kind m_kind;
    std::vector<Picture> m_pictures;
};

// A zip file whose entries are all stored (no compression), in the order added.
class CStoredZipWriter
{
public:
    void Add(const QString& name, const QByteArray& data);
    QByteArray Finish() const;

private:
    struct Entry {
        QByteArray name;
        quint32 crc;
        quint32 size;
        quint32 offset;
    };
    QByteArray m_body;
    std::vector<Entry> m_entries;
};

// The CRC-32 of zip files.
quint32 ZipCrc32(const QByteArray& data);
