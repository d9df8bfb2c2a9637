/*
 * Builds an office document around PNG pictures entirely in memory, then writes it out in one go.
 * AddPicture collects the pictures with their printed sizes; Package asks Content and Manifest for
 * the two XML parts and hands everything to CStoredZipWriter, whose Finish adds the directory.
 * Pictures are known by their position in the list: the number i + 1 links the drawing frame, the
 * manifest entry and the zip entry, so the three must use the same file name.
 */
#include "shell/office/odfpicturedocument.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <array>

namespace {

// Zip fields are little-endian, so the low byte goes first. Bits above the lowest 16 are dropped.
void Put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// The low half goes first: 0x04034b50 becomes the bytes 50 4B 03 04, which begin with the letters
// PK.
void Put32(QByteArray& out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// QString::number writes a decimal point whatever the user's locale, as the XML needs: 2.54 gives
// "2.540cm".
QString Cm(double v)
{
    return QString::number(v, 'f', 3) + QStringLiteral("cm");
}

// Readers know elements by these namespace strings, not by the prefixes, so each must match the
// standard letter for letter.
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kManifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");

} // namespace

quint32 ZipCrc32(const QByteArray& data)
{
    // Holds the effect of each byte value, worked out bit by bit on the first call; after that,
    // each data byte costs one lookup.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    // The cast to quint8 keeps bytes from 0x80 up from being sign-extended where char is signed.
    // Empty data skips the loop and gives 0.
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends a local header, the name and the data to the body, and remembers what the directory will
// repeat. Sizes and offsets are 32-bit fields, so the whole body has to stay below 4 GiB.
void CStoredZipWriter::Add(const QString& name, const QByteArray& data)
{
    // The offset is the body's size before the header is written. With a text document's
    // "mimetype" first at offset 0, the next entry starts at 30 + 8 + 39 = 77: header, name and
    // data.
    Entry e{name.toUtf8(), ZipCrc32(data), quint32(data.size()), quint32(m_body.size())};
    QByteArray& out = m_body;
    Put32(out, 0x04034b50);
    Put16(out, 10); // version needed
    Put16(out, 0x0800); // names in UTF-8
    Put16(out, 0); // stored
    Put16(out, 0); // time
    // Month 1 and day 1 are packed as 1 << 5 | 1; a plain 0 would be no valid date. With the time
    // fixed too, the stamps do not vary from one save to the next.
    Put16(out, 0x21); // date 1980-01-01
    Put32(out, e.crc);
    // The compressed and the plain size are equal because the data is stored as it is.
    Put32(out, e.size);
    Put32(out, e.size);
    Put16(out, quint32(e.name.size()));
    Put16(out, 0);
    out.append(e.name);
    out.append(data);
    m_entries.push_back(e);
}

// Works on a copy of the body, so it can be called again or followed by more Add calls. With no
// entries, only the 22-byte end record results.
QByteArray CStoredZipWriter::Finish() const
{
    QByteArray out = m_body;
    // The directory begins where the last entry's data ends; the end record needs this position
    // and the directory's length.
    const quint32 directory = quint32(out.size());
    for (const Entry& e : m_entries) {
        Put32(out, 0x02014b50);
        Put16(out, 20); // made by
        Put16(out, 10);
        Put16(out, 0x0800);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, e.crc);
        Put32(out, e.size);
        Put32(out, e.size);
        Put16(out, quint32(e.name.size()));
        Put16(out, 0); // extra
        Put16(out, 0); // comment
        Put16(out, 0); // disk
        Put16(out, 0); // internal attributes
        Put32(out, 0); // external attributes
        // Leads a reader from the directory back to the entry's local header.
        Put32(out, e.offset);
        out.append(e.name);
    }
    const quint32 size = quint32(out.size()) - directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same
    // here. The field has 16 bits, so at most 65535 entries fit.
    Put16(out, quint32(m_entries.size()));
    Put16(out, quint32(m_entries.size()));
    Put32(out, size);
    Put32(out, directory);
    Put16(out, 0);
    return out;
}

COdfPictureDocument::COdfPictureDocument(Kind kind)
    : m_kind(kind)
{
}

QString COdfPictureDocument::MimeType() const
{
    return m_kind == Kind::Text ? QStringLiteral("application/vnd.oasis.opendocument.text")
                                : QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
}

void COdfPictureDocument::AddPicture(const QByteArray& png, const QSize& pixels, int dpiX, int dpiY)
{
    // Each axis falls back to 96 by itself, for negative values too. At 96 dpi, 960 pixels are 10
    // inches, or 25.4 cm. The double keeps the division from being cut to whole inches.
    const double dx = dpiX > 0 ? dpiX : 96;
    const double dy = dpiY > 0 ? dpiY : 96;
    m_pictures.push_back({png, pixels.width() / dx * 2.54, pixels.height() / dy * 2.54});
}

QByteArray COdfPictureDocument::Content() const
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    // Namespaces written before the first start element are declared on that element, so the whole
    // document shares these prefixes.
    w.writeNamespace(kOffice, QStringLiteral("office"));
    w.writeNamespace(kText, QStringLiteral("text"));
    w.writeNamespace(kTable, QStringLiteral("table"));
    w.writeNamespace(kDraw, QStringLiteral("draw"));
    w.writeNamespace(kSvg, QStringLiteral("svg"));
    w.writeNamespace(kXlink, QStringLiteral("xlink"));
    w.writeNamespace(kStyle, QStringLiteral("style"));
    w.writeNamespace(kFo, QStringLiteral("fo"));
    w.writeStartElement(kOffice, QStringLiteral("document-content"));
    w.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));

    // Writes one picture's frame, which points to the PNG by its path inside the package. The
    // index counts from 0, the names from 1.
    auto frame = [&](int i, const Picture& p, bool inCell) {
        w.writeStartElement(kDraw, QStringLiteral("frame"));
        w.writeAttribute(kDraw, QStringLiteral("name"), QStringLiteral("画像%1").arg(i + 1));
        // In a cell the frame is placed at the cell's corner; in text it is anchored like a
        // character, so it flows with its paragraph.
        if (inCell) {
            w.writeAttribute(kSvg, QStringLiteral("x"), Cm(0));
            w.writeAttribute(kSvg, QStringLiteral("y"), Cm(0));
        } else {
            w.writeAttribute(kText, QStringLiteral("anchor-type"), QStringLiteral("as-char"));
        }
        w.writeAttribute(kSvg, QStringLiteral("width"), Cm(p.widthCm));
        w.writeAttribute(kSvg, QStringLiteral("height"), Cm(p.heightCm));
        w.writeStartElement(kDraw, QStringLiteral("image"));
        w.writeAttribute(kXlink, QStringLiteral("href"), QStringLiteral("Pictures/%1.png").arg(i + 1));
        w.writeAttribute(kXlink, QStringLiteral("type"), QStringLiteral("simple"));
        w.writeAttribute(kXlink, QStringLiteral("show"), QStringLiteral("embed"));
        w.writeAttribute(kXlink, QStringLiteral("actuate"), QStringLiteral("onLoad"));
        w.writeEndElement();
        w.writeEndElement();
    };

    if (m_kind == Kind::Spreadsheet) {
        // Each picture sits in column A of a row as high as the picture.
        w.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
        for (int i = 0; i < int(m_pictures.size()); ++i) {
            w.writeStartElement(kStyle, QStringLiteral("style"));
            w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("ro%1").arg(i + 1));
            w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-row"));
            // The attributes that follow belong to this empty element, which needs no end call;
            // the writeEndElement below closes the style.
            w.writeEmptyElement(kStyle, QStringLiteral("table-row-properties"));
            // The row gets 0.2 cm more than the picture: a height of 5.08 cm gives "5.280cm".
            // Optimal height is turned off so that this value holds.
            w.writeAttribute(kStyle, QStringLiteral("row-height"), Cm(m_pictures[size_t(i)].heightCm + 0.2));
            w.writeAttribute(kStyle, QStringLiteral("use-optimal-row-height"), QStringLiteral("false"));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeStartElement(kOffice, QStringLiteral("body"));
    if (m_kind == Kind::Text) {
        w.writeStartElement(kOffice, QStringLiteral("text"));
        // A paragraph for each picture puts them one below another.
        for (int i = 0; i < int(m_pictures.size()); ++i) {
            w.writeStartElement(kText, QStringLiteral("p"));
            frame(i, m_pictures[size_t(i)], false);
            w.writeEndElement();
        }
        // Without pictures, an empty paragraph still gives the document a body to show.
        if (m_pictures.empty())
            w.writeEmptyElement(kText, QStringLiteral("p"));
        w.writeEndElement();
    } else {
        w.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
        w.writeStartElement(kTable, QStringLiteral("table"));
        w.writeAttribute(kTable, QStringLiteral("name"), QStringLiteral("Sheet1"));
        w.writeEmptyElement(kTable, QStringLiteral("table-column"));
        for (int i = 0; i < int(m_pictures.size()); ++i) {
            w.writeStartElement(kTable, QStringLiteral("table-row"));
            // Must be the style name written above for the same index, or the row loses its
            // height.
            w.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ro%1").arg(i + 1));
            w.writeStartElement(kTable, QStringLiteral("table-cell"));
            frame(i, m_pictures[size_t(i)], true);
            w.writeEndElement();
            w.writeEndElement();
        }
        // Keeps the sheet from having no row at all when there are no pictures.
        if (m_pictures.empty()) {
            w.writeStartElement(kTable, QStringLiteral("table-row"));
            w.writeEmptyElement(kTable, QStringLiteral("table-cell"));
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

// Lists the package's content with media types. The "mimetype" entry and the manifest itself are
// not listed.
QByteArray COdfPictureDocument::Manifest() const
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(kManifest, QStringLiteral("manifest"));
    w.writeStartElement(kManifest, QStringLiteral("manifest"));
    w.writeAttribute(kManifest, QStringLiteral("version"), QStringLiteral("1.2"));
    auto entry = [&](const QString& path, const QString& type) {
        w.writeEmptyElement(kManifest, QStringLiteral("file-entry"));
        w.writeAttribute(kManifest, QStringLiteral("full-path"), path);
        w.writeAttribute(kManifest, QStringLiteral("media-type"), type);
    };
    // The path "/" stands for the package as a whole; its type comes from the same method as the
    // "mimetype" entry, so the two agree.
    entry(QStringLiteral("/"), MimeType());
    entry(QStringLiteral("content.xml"), QStringLiteral("text/xml"));
    for (int i = 0; i < int(m_pictures.size()); ++i)
        entry(QStringLiteral("Pictures/%1.png").arg(i + 1), QStringLiteral("image/png"));
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

QByteArray COdfPictureDocument::Package() const
{
    CStoredZipWriter zip;
    // The type must come first and stored, where a reader looks for it.
    zip.Add(QStringLiteral("mimetype"), MimeType().toLatin1());
    zip.Add(QStringLiteral("content.xml"), Content());
    // Adds the PNG bytes unchanged, under the names that Content and Manifest refer to.
    for (int i = 0; i < int(m_pictures.size()); ++i)
        zip.Add(QStringLiteral("Pictures/%1.png").arg(i + 1), m_pictures[size_t(i)].png);
    zip.Add(QStringLiteral("META-INF/manifest.xml"), Manifest());
    return zip.Finish();
}

bool COdfPictureDocument::Save(const QString& path) const
{
    // The target is replaced only by commit, so a file already at path survives a failure before
    // that.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Package();
    // A short write and the error value -1 both differ from the full size, and both drop the
    // temporary file.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
