/*
 * Turns a picture's EXIF data into numbered text values, keeps them in one XML side file per item
 * and reads that file back. BuildExifXmlDocument gathers the values from the numbered comments of
 * an imaging control, from a few fields read through the EXIF module, and from the item and
 * picture information it is given. WriteItemExifXml works out the paths from the album manager and
 * hands them to WriteItemExifXmlAt, which builds and saves the document. ItemExifXmlWriter does
 * the same from ready paths, on a thread or at once, and its result is to be taken through Wait. A
 * save goes to a new file that replaces the old one in a single step, so a failed save leaves the
 * older side file as it was.
 */
#include "store/exif/exifxml.h"

#include "platform/fs/descriptorcloser.h"
#include "platform/fs/regularfile.h"
#include "platform/fs/workfilename.h"
#include "platform/imaging/exifmodule.h"
#include "platform/imaging/leadex.h"
#include "platform/text/cp932.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/sidefiles/sidefiles.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes all of bytes to fd, going on after a signal; false when the file
// took less (a full disk, an error).
bool WriteWhole(int fd, const QByteArray& bytes)
{
    // Counts the bytes already taken, since one write may take fewer than offered: of 10 bytes
    // with 6 taken, the next round offers the last 4.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too; going on after it could loop without end.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

const QString kRoot = QStringLiteral("OrrindaExif");
const QString kTag = QStringLiteral("Tag");

// Characters an XML 1.0 document can carry.
bool xmlChar(char32_t c)
{
    // Left out are the control characters other than tab, line feed and carriage return, the
    // surrogate range D800 to DFFF, and FFFE and FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text as a side file keeps it: the characters XML cannot carry are left
// out (and a broken UTF-16 sequence is what the conversion makes of it).
QString storedText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    // Goes by whole code points, so that a character made of two UTF-16 units is tested once and
    // not as two forbidden surrogates.
    for (const char32_t c : text.toUcs4())
        if (xmlChar(c))
            kept += QString::fromUcs4(&c, 1);
    return kept;
}

// Collects ordinary characters in a run and hands them to the writer together; the run is flushed
// before a reference is written, or the reference would come out ahead of the text before it. It
// drops the same characters as storedText, and the two must stay alike for GetStoredExifData to be
// right.
void writeText(QXmlStreamWriter& xml, const QString& text)
{
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty())
            xml.writeCharacters(run);
        run.clear();
    };
    for (const char32_t c : text.toUcs4()) {
        if (!xmlChar(c))
            continue;
        // A parser turns carriage returns into line feeds and may fold other
        // white space; references keep them as they were.
        if (c == 0xD || c == 0x9) {
            flush();
            xml.writeEntityReference(c == 0xD ? QStringLiteral("#13") : QStringLiteral("#9"));
            continue;
        }
        run += QString::fromUcs4(&c, 1);
    }
    flush();
}

// The text cut to at most maxBytes CP932 bytes, between characters.
QString cutToBytes(const QString& text, qsizetype maxBytes)
{
    // With a limit of 4, "aあい" is cut to "aあ": 1 and 2 bytes make 3, and the next 2 would make 5.
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and kept as one step of two units, so the cut cannot split
        // it; a high surrogate at the very end counts as a single unit.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype bytes = cp932::byteLength(text.mid(i, len));
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

// ---- the values of the picture's comments ----

// The numerator and the denominator of a rational comment; false when the file
// has none.
bool readRational(CLead& control, const QString& path, short number, qint32* num, qint32* den)
{
    const QVariant v = control.ReadComment(path, 0, number);
    if (!v.isValid())
        return false;
    const QList<qint32> r = v.value<QList<qint32>>();
    // Both numbers are needed. On false the caller's variables keep what they held, and so callers
    // start them at 0.
    if (r.size() < 2)
        return false;
    *num = r[0];
    *den = r[1];
    return true;
}

// "%f" (or another format) of an unsigned or a signed rational. A zero
// denominator has no value: empty.
QString rationalText(
    CLead& control, const QString& path, short number, bool isSigned, const char* format = "%f")
{
    qint32 num = 0, den = 0;
    if (!readRational(control, path, number, &num, &den) || den == 0)
        return {};
    const double value = isSigned ? double(num) / double(den) : double(quint32(num)) / double(den);
    return QString::asprintf(format, value);
}

// Leaves *value untouched when the comment is missing or cannot be read as a number, so the return
// value must be tested before it is used.
bool readShort(CLead& control, const QString& path, short number, int* value)
{
    const QVariant v = control.ReadComment(path, 0, number);
    if (!v.isValid())
        return false;
    bool ok = false;
    const int raw = v.toInt(&ok);
    if (!ok)
        return false;
    *value = int(short(raw));
    return true;
}

// A missing comment and one that is not text both give an empty string, so the caller cannot tell
// them apart.
QString commentText(CLead& control, const QString& path, short number)
{
    const QVariant v = control.ReadComment(path, 0, number);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return {};
    return v.toString();
}

// The user comment: 8 bytes naming the character code, then the text. The
// control hands Unicode text over in little-endian order whatever the file's.
QString userCommentText(const QByteArray& bytes)
{
    if (bytes.size() < 8)
        return {};
    const QByteArray body = bytes.mid(8);
    // The first byte alone picks the branch. 'A' and 'J' share the CP932 decoder and end at the
    // first zero byte; a code that starts with another byte, such as eight zero bytes, gives no
    // text.
    switch (bytes.at(0)) {
    case 'A':
    case 'J': {
        const qsizetype nul = body.indexOf('\0');
        return cp932::decode(nul < 0 ? body : body.left(nul));
    }
    case 'U': {
        QString text;
        // Takes two bytes at a time, low byte first: 42 30 becomes 0x3042, "あ". The bound i + 1
        // drops an odd byte at the end, and a zero unit ends the text.
        for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
            const uchar a = uchar(body.at(i)), b = uchar(body.at(i + 1));
            const char16_t unit = char16_t((b << 8) | a);
            if (unit == 0)
                break;
            text += QChar(unit);
        }
        return text;
    }
    default:
        return {};
    }
}

// The fields that the comments do not carry, read from the file itself.
struct FileExtras {
    QString exifVersion;
    QString flashpixVersion;
    // In these three, -1 means absent or out of range, because 0 can be a value the file really
    // holds. BuildExifXmlDocument tests for >= 0 and otherwise stores a default.
    int colorSpace = -1;
    int fileSource = -1;
    int sceneType = -1;
};

// Accepts exactly four ASCII digits, such as "0230". Anything else gives an empty text, for which
// BuildExifXmlDocument stores its default version.
QString versionText(const orrinda::imaging::ExifDatum& d)
{
    if (!d.found || d.bytes.size() != 4)
        return {};
    for (const char c : d.bytes)
        if (c < '0' || c > '9')
            return {};
    return QString::fromLatin1(d.bytes);
}

// The fields of a file's EXIF block that the comments do not carry.
FileExtras extrasOf(const std::vector<orrinda::imaging::ExifDatum>& data)
{
    FileExtras out;
    const auto number = [](const orrinda::imaging::ExifDatum& d) {
        if (!d.found || d.count == 0)
            return -1;
        const long v = d.first;
        // The upper bound must let 0xFFFF through, as colorSpaceText has a name for it.
        return v >= 0 && v <= 0xFFFF ? int(v) : -1;
    };
    // The indexes follow the order of the keys in readExtras, and a change there must be made here
    // too. The caller has already checked that there is one entry for each key, so none of these
    // reads past the end.
    out.exifVersion = versionText(data[0]);
    out.flashpixVersion = versionText(data[1]);
    out.colorSpace = number(data[2]);
    out.fileSource = number(data[3]);
    out.sceneType = number(data[4]);
    return out;
}

// When contents is given the bytes are read and the path is not opened. No failure is reported:
// without the module, with an unreadable file or with a wrong number of results, the blank extras
// go back and the document gets its defaults.
FileExtras readExtras(const QString& path, const QByteArray* contents)
{
    FileExtras out;
    orrinda::imaging::IExifModule* exif = orrinda::imaging::LoadExifModule();
    if (!exif)
        return out;
    const std::vector<std::string> keys = {"Exif.Photo.ExifVersion", "Exif.Photo.FlashpixVersion",
        "Exif.Photo.ColorSpace", "Exif.Photo.FileSource", "Exif.Photo.SceneType"};
    std::vector<orrinda::imaging::ExifDatum> data;
    if (contents) {
        const bool read = exif->ReadBytes(
            reinterpret_cast<const uint8_t*>(contents->constData()), size_t(contents->size()), keys, &data);
        return read && data.size() == keys.size() ? extrasOf(data) : out;
    }
    // Only a regular file is read: opening a pipe by its name would wait for
    // a writer for ever. The library opens the checked file again through
    // the descriptor's entry, which names that very file.
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return out;
    // The /proc/self/fd entry exists only while the descriptor is open, so the descriptor must not
    // be closed until ReadFile has returned.
    const DescriptorCloser closeLater{fd};
    if (!exif->ReadFile(QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd), keys, &data)
        || data.size() != keys.size())
        return out;
    return extrasOf(data);
}

// A code without a name gives an empty text; the caller still stores the number beside it, so
// nothing the file said is lost. fileSourceText works the same way.
QString colorSpaceText(int v)
{
    switch (v) {
    case 1:
        return QStringLiteral("sRGB");
    case 0xFFFF:
        return QStringLiteral("Uncalibrated");
    default:
        return {};
    }
}

QString fileSourceText(int v)
{
    switch (v) {
    case 1:
        return QStringLiteral("フィルムスキャナ");
    case 2:
        return QStringLiteral("反射原稿スキャナ");
    case 3:
        return QStringLiteral("デジタルスチルカメラ");
    default:
        return {};
    }
}

} // namespace

// ---- the document ----

int ExifXmlDocument::CreateExifXML()
{
    m_tags.clear();
    return 0;
}

// Replaces an earlier value of the tag and silently drops a number that IsExifXmlTag refuses.
// ParseExifXML makes the same test and rejects the whole document over one bad number, so letting
// one in here would make the saved file unreadable.
void ExifXmlDocument::AddExifData(int tag, const QString& text)
{
    if (IsExifXmlTag(tag))
        m_tags[tag] = text;
}

// A tag that is not there yet is added, not refused. After a read, the tags not updated keep their
// values and go back to the file with the next write.
void ExifXmlDocument::UpdateExifData(int tag, const QString& text)
{
    AddExifData(tag, text);
}

// Returns 0 when the tag is present, even with an empty text, and 1 when it is absent. bufferSize
// counts a closing zero byte, so 8 leaves room for 7 bytes of CP932; 0 or less means no limit.
int ExifXmlDocument::GetStrExifData(int tag, QString* text, int bufferSize) const
{
    const auto it = m_tags.find(tag);
    if (it == m_tags.end()) {
        if (text)
            text->clear();
        return 1;
    }
    if (text)
        *text = bufferSize > 0 ? cutToBytes(it->second, bufferSize - 1) : it->second;
    return 0;
}

// Gives the value as it would come back after a write and a read. The forbidden characters go
// first and the cut comes after, so that they use up none of the allowed bytes.
int ExifXmlDocument::GetStoredExifData(int tag, QString* text, int bufferSize) const
{
    const auto it = m_tags.find(tag);
    if (it == m_tags.end()) {
        if (text)
            text->clear();
        return 1;
    }
    if (text) {
        const QString kept = storedText(it->second);
        *text = bufferSize > 0 ? cutToBytes(kept, bufferSize - 1) : kept;
    }
    return 0;
}

// Returns 0 on success, 1 when the file cannot be opened, 2 when it is too large and 3 when its
// content is refused. The old tags are cleared first, so a failed read leaves an empty document
// and not the values of the item read before.
int ExifXmlDocument::ReadExifXML(const QString& path)
{
    m_tags.clear();
    QFile file;
    if (!OpenRegularFile(file, path))
        return 1;
    if (file.size() > kExifXmlMaxFileSize)
        return 2;
    // Asks for one byte more than the limit, so that a file that grew after the size test is still
    // noticed and not read as a cut-off document.
    const QByteArray bytes = file.read(kExifXmlMaxFileSize + 1);
    if (bytes.size() > kExifXmlMaxFileSize)
        return 2;
    return ParseExifXML(bytes);
}

int ExifXmlDocument::ParseExifXML(const QByteArray& bytes)
{
    m_tags.clear();
    if (bytes.size() > kExifXmlMaxFileSize)
        return 2;
    // Tags are collected here and moved to m_tags only after the whole document has passed, so an
    // error half way leaves the document empty, not partly filled.
    std::map<int, QString> tags;
    QXmlStreamReader xml(bytes);
    bool root = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Side files need no document type or named entities, so both are refused. The numeric
        // references from writeText do not fall under this: the parser hands them over as plain
        // characters.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return 3;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (root || xml.name() != kRoot)
            return 3;
        root = true;
        bool ok = false;
        const int version = xml.attributes().value(QStringLiteral("version")).toInt(&ok);
        // A missing version attribute fails the number conversion and is refused like a different
        // version.
        if (!ok || version != kExifXmlVersion)
            return 3;
        while (xml.readNextStartElement()) {
            // Unknown elements are passed over with all they contain, whereas a Tag with a missing
            // or unknown number makes the whole document fail.
            if (xml.name() != kTag) {
                xml.skipCurrentElement();
                continue;
            }
            const int no = xml.attributes().value(QStringLiteral("no")).toInt(&ok);
            if (!ok || !IsExifXmlTag(no))
                return 3;
            const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                return 3;
            // When a number occurs twice, the later text wins.
            tags[no] = text;
        }
        // readNextStartElement returns false at the end of the root and also on an error, so the
        // two must be told apart here.
        if (xml.hasError())
            return 3;
    }
    // Catches what comes after the root element, and input that never had a root, such as an empty
    // file.
    if (xml.hasError() || !root)
        return 3;
    m_tags = std::move(tags);
    return 0;
}

// The tags are written in ascending order of their numbers, so equal documents give equal bytes.
QByteArray ExifXmlDocument::SerializeExifXML() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kExifXmlVersion));
    for (const auto& [tag, text] : m_tags) {
        xml.writeStartElement(kTag);
        xml.writeAttribute(QStringLiteral("no"), QString::number(tag));
        writeText(xml, text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool ExifXmlDocument::WriteExifXML(const QString& path) const
{
    // Whole or not at all, and nothing left by a kill: written with no name
    // and linked in over the older file once on the disk; where the file
    // system makes no unnamed files, under a marked work name the sweeps know.
    const QByteArray target = QFile::encodeName(path);
    // The unnamed file must be made in the target's own folder, because a link cannot cross file
    // systems. "/a/b/7.xml" gives "/a/b", "/7.xml" gives "/", and a bare "7.xml" gives ".".
    const qsizetype slash = target.lastIndexOf('/');
    const int fd = OpenUnnamedFile(slash < 0 ? QByteArray(".")
            : slash == 0                     ? QByteArray("/")
                                             : target.left(slash),
        0666);
    if (fd < 0) {
        QString temp;
        if (!WriteExifXMLUnflushed(path, &temp))
            return false;
        const QByteArray name = QFile::encodeName(temp);
        const int written = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        // The work file was closed after writing, so it is opened again for the flush, which
        // covers the file's data whichever descriptor wrote it. EINVAL means that this file cannot
        // be synchronised at all and is not counted as a failure.
        const bool flushed = written >= 0 && (::fdatasync(written) == 0 || errno == EINVAL);
        if (written >= 0)
            ::close(written);
        // The rename comes after the flush; the other way round, a crash could leave the real name
        // on a file whose data never reached the disk. If either step fails, the work file is
        // removed and the old side file stays.
        if (flushed && ::rename(name.constData(), target.constData()) == 0)
            return true;
        ::unlink(name.constData());
        return false;
    }
    const QByteArray bytes = SerializeExifXML();
    // The order of the chain matters: all bytes written, then on the disk, then linked under the
    // real name. If a step fails, the later ones do not run, and the unnamed file vanishes when it
    // is closed.
    const bool ok = WriteWhole(fd, bytes) && (::fdatasync(fd) == 0 || errno == EINVAL)
        && LinkUnnamedFileOver(fd, target) == 0;
    ::close(fd);
    return ok;
}

// Leaves a complete file under a work name beside path and reports that name in *temp. Flushing it
// and renaming it to path are left to the caller, as WriteExifXML does in its fallback. On false,
// *temp is not set and no file of this call is meant to remain.
bool ExifXmlDocument::WriteExifXMLUnflushed(const QString& path, QString* temp) const
{
    const QByteArray bytes = SerializeExifXML();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = QFile::decodeName(MarkedWorkName(QFile::encodeName(path) + '.'));
        // Encodes the decoded name again, so the file is created under the very bytes a caller
        // gets when it encodes *temp.
        const QByteArray name = QFile::encodeName(candidate);
        // Made as a new file of the user's (the umask decides its permissions).
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name that is already taken, so a work file of another writer is not
        // overwritten; up to 100 names are tried.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        // Its write-out begins now; the flush that waits for it comes later.
        const bool whole = WriteWhole(fd, bytes);
        if (whole)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        // Some file systems report a write error only at close, so a failed close spoils the file
        // too. The close stands first in the test so that it runs in either case.
        if (::close(fd) != 0 || !whole) {
            ::unlink(name.constData());
            return false;
        }
        *temp = candidate;
        return true;
    }
    return false;
}

// conversionId is the tag that holds the number, not the one that holds the text. An unknown tag
// or code returns false and sets the text to empty; text may be null when only the answer matters.
bool ExifXmlDocument::CnvExifVal2Str(int conversionId, int value, QString* text)
{
    QString out;
    switch (conversionId) {
    case kExifTagExposureProgram: {
        static const char* const names[] = {"未定義", "マニュアル", "ノーマルプログラム", "絞り優先",
            "シャッター優先", "クリエイティブプログラム", "アクションプログラム", "ポートレートモード",
            "ランドスケープモード"};
        if (value >= 0 && value < int(std::size(names)))
            out = QString::fromUtf8(names[value]);
        break;
    }
    case kExifTagMeteringMode: {
        static const char* const names[]
            = {"不明", "平均", "中央重点", "スポット", "マルチスポット", "分割測光", "部分測光"};
        if (value >= 0 && value < int(std::size(names)))
            out = QString::fromUtf8(names[value]);
        else if (value == 255)
            out = QStringLiteral("その他");
        break;
    }
    case kExifTagLightSource: {
        static const std::pair<int, const char*> names[]
            = {{0, "不明"}, {1, "昼光"}, {2, "蛍光灯"}, {3, "タングステン"}, {4, "フラッシュ"}, {9, "晴天"},
                {10, "曇天"}, {11, "日陰"}, {12, "昼光色蛍光灯"}, {13, "昼白色蛍光灯"}, {14, "白色蛍光灯"},
                {15, "温白色蛍光灯"}, {17, "標準光A"}, {18, "標準光B"}, {19, "標準光C"}, {20, "D55"},
                {21, "D65"}, {22, "D75"}, {23, "D50"}, {24, "ISOスタジオタングステン"}, {255, "その他"}};
        // The codes have gaps, for instance 5 to 8 and 16, so they are searched for and not used
        // as an index.
        for (const auto& [v, name] : names)
            if (v == value)
                out = QString::fromUtf8(name);
        break;
    }
    case kExifTagFlash: {
        // The value is a set of bits: bit 0 fired, bits 1 and 2 returned light, bits 3 and 4 mode,
        // bit 5 no flash function, bit 6 red-eye reduction. 0x19 has bit 0 set and mode 3, giving
        // "発光(自動)"; 0x10 has mode 2 alone, giving "発光せず(強制非発光)".
        if (value < 0 || value > 0x7F)
            break;
        // Tested before the other bits, since without a flash function they have nothing to
        // describe.
        if (value & 0x20) {
            out = QStringLiteral("フラッシュ機能なし");
            break;
        }
        QStringList details;
        switch ((value >> 3) & 3) {
        case 1:
            details << QStringLiteral("強制発光");
            break;
        case 2:
            details << QStringLiteral("強制非発光");
            break;
        case 3:
            details << QStringLiteral("自動");
            break;
        }
        switch ((value >> 1) & 3) {
        case 2:
            details << QStringLiteral("反射光検出なし");
            break;
        case 3:
            details << QStringLiteral("反射光検出");
            break;
        }
        if (value & 0x40)
            details << QStringLiteral("赤目軽減");
        out = (value & 1) ? QStringLiteral("発光") : QStringLiteral("発光せず");
        if (!details.isEmpty())
            out += u'(' + details.join(QStringLiteral("、")) + u')';
        break;
    }
    case kExifTagSensingMethod: {
        static const std::pair<int, const char*> names[]
            = {{1, "未定義"}, {2, "単板カラーセンサ"}, {3, "2板カラーセンサ"}, {4, "3板カラーセンサ"},
                {5, "色順次カラーセンサ"}, {7, "3線リニアセンサ"}, {8, "色順次リニアセンサ"}};
        for (const auto& [v, name] : names)
            if (v == value)
                out = QString::fromUtf8(name);
        break;
    }
    default:
        break;
    }
    if (text)
        *text = out;
    return !out.isEmpty();
}

// ---- paths and albums ----

QString ExifAlbumDbPath(const CDesktopManager& manager, int kind, int number)
{
    // NK_NONE stands for the current album, and the number passed with it is then overwritten. An
    // album without an entry gives an empty path, which callers take as failure.
    if (kind == NK_NONE)
        manager.GetCurrentDesktop(&kind, &number);
    kind = AlbumKindOfNode(kind);
    const DesktopEntry* entry = manager.GetDesktopEntry(kind, number);
    return entry ? entry->Path : QString();
}

// The year, month and day are joined by colons too, as EXIF has it: 5 March 2024, 7:08:09 becomes
// "2024:03:05 07:08:09". The date is not checked here, so callers with a doubtful one test IsValid
// first.
QString FormatExifDate(const COleDateTime& date)
{
    return QString::asprintf("%d:%02d:%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
        date.GetHour(), date.GetMinute(), date.GetSecond());
}

// ---- the writer ----

ExifPictureInfo ExifPictureInfoOf(const CLead& control)
{
    // Passes on what the control last read, so a file-information read must come first.
    return {control.Info().InfoWidth(), control.Info().InfoHeight(), control.Info().InfoFileSize()};
}

// On failure *info is reset to its defaults, so no values of an earlier picture remain in it. info
// may be null when only readability is asked.
bool ReadExifPictureInfo(const QString& path, ExifPictureInfo* info)
{
    CLead reader;
    reader.SetMethodErrorsEnabled(false);
    const bool ok = reader.Info().ReadFileInfo(path, 0, 0) == 0;
    if (info)
        *info = ok ? ExifPictureInfoOf(reader) : ExifPictureInfo();
    return ok;
}

ExifXmlDocument BuildExifXmlDocument(CLead& control, const QString& path, const ExifPictureInfo& info,
    const ItemData& item, bool useItemDate, const QByteArray* contents)
{
    ExifXmlDocument doc;
    doc.CreateExifXML();
    const auto text = [&](int tag, const QString& value) { doc.AddExifData(tag, value); };
    const auto comment = [&](int tag, short number) { text(tag, commentText(control, path, number)); };
    const auto rational
        = [&](int tag, short number) { text(tag, rationalText(control, path, number, false)); };
    const auto srational
        = [&](int tag, short number) { text(tag, rationalText(control, path, number, true)); };
    // Stores one comment under two tags, its name and its number. A code without a name keeps its
    // number with an empty name; a missing comment leaves both tags present but empty.
    const auto coded = [&](int textTag, int numberTag, short number) {
        int value = 0;
        if (!readShort(control, path, number, &value)) {
            text(textTag, {});
            text(numberTag, {});
            return;
        }
        QString display;
        ExifXmlDocument::CnvExifVal2Str(numberTag, value, &display);
        text(textTag, display);
        text(numberTag, QString::number(value));
    };
    // Must come before the first ReadComment below, so that the control has the bytes in hand when
    // the comments are asked for.
    if (contents)
        control.PreloadComments(path, *contents);
    const FileExtras extras = readExtras(path, contents);

    text(kExifTagFileName, item.Title + u'.' + item.Ext);
    text(kExifTagFileSize, QString::number(info.FileSize));
    text(kExifTagFileSizeUnit, QStringLiteral("bytes"));
    comment(kExifTagImageDescription, 3);
    comment(kExifTagMake, 5);
    comment(kExifTagModel, 6);
    comment(kExifTagSoftware, 9);
    comment(kExifTagDateTime, 2);
    comment(kExifTagCopyright, 1);
    text(kExifTagExposureTime, rationalText(control, path, 34, false, "%6.4f"));
    text(kExifTagExposureTimeUnit, QStringLiteral("秒"));
    {
        // The fraction is kept as the file has it, not reduced: 1 and 125 give "1/125" here and
        // "0.0080" in the decimal tag above, while 10 and 1250 stay "10/1250". A zero denominator
        // leaves both tags empty.
        qint32 num = 0, den = 0;
        const bool has = readRational(control, path, 34, &num, &den) && den != 0;
        text(kExifTagExposureFraction, has ? QString::asprintf("%d/%d", num, den) : QString());
    }
    rational(kExifTagFNumber, 35);
    coded(kExifTagExposureProgramText, kExifTagExposureProgram, 160);
    {
        int iso = 0;
        text(kExifTagIsoSpeed, readShort(control, path, 162, &iso) ? QString::number(iso) : QString());
    }
    text(kExifTagExifVersion, extras.exifVersion.isEmpty() ? QStringLiteral("0200") : extras.exifVersion);
    // The item's date is used only when asked for, valid and not before 1900; otherwise the file's
    // own shooting date is taken.
    if (useItemDate && item.ItemDateTime.IsValid() && item.ItemDateTime.GetYear() >= 1900)
        text(kExifTagDateTimeOriginal, FormatExifDate(item.ItemDateTime));
    else
        comment(kExifTagDateTimeOriginal, 22);
    comment(kExifTagDateTimeDigitized, 23);
    srational(kExifTagShutterSpeed, 24);
    text(kExifTagShutterSpeedUnit, QStringLiteral("TV"));
    rational(kExifTagAperture, 25);
    text(kExifTagApertureUnit, QStringLiteral("AV"));
    srational(kExifTagBrightness, 26);
    text(kExifTagBrightnessUnit, QStringLiteral("BV"));
    srational(kExifTagExposureBias, 27);
    text(kExifTagExposureBiasUnit, QStringLiteral("EV"));
    rational(kExifTagMaxAperture, 28);
    rational(kExifTagSubjectDistance, 29);
    text(kExifTagSubjectDistanceUnit, QStringLiteral("m"));
    coded(kExifTagMeteringModeText, kExifTagMeteringMode, 30);
    coded(kExifTagLightSourceText, kExifTagLightSource, 31);
    coded(kExifTagFlashText, kExifTagFlash, 32);
    rational(kExifTagFocalLength, 33);
    text(kExifTagFocalLengthUnit, QStringLiteral("mm"));
    {
        const QVariant v = control.ReadComment(path, 0, 37);
        text(kExifTagUserComment, v.isValid() ? userCommentText(v.toByteArray()) : QString());
    }
    comment(kExifTagSubSecTime, 38);
    comment(kExifTagSubSecTimeOriginal, 39);
    comment(kExifTagSubSecTimeDigitized, 40);
    text(kExifTagFlashpixVersion,
        extras.flashpixVersion.isEmpty() ? QStringLiteral("0100") : extras.flashpixVersion);
    // An absent field is stored as sRGB with 1. A present one keeps its number: 65535 goes with
    // "Uncalibrated", and a code such as 2 with an empty name.
    if (extras.colorSpace >= 0) {
        text(kExifTagColorSpaceText, colorSpaceText(extras.colorSpace));
        text(kExifTagColorSpace, QString::number(extras.colorSpace));
    } else {
        text(kExifTagColorSpaceText, QStringLiteral("sRGB"));
        text(kExifTagColorSpace, QStringLiteral("1"));
    }
    // Written with six decimals, 640 as "640.000000", the same form that UpdateItemExifXml gives
    // these two tags.
    text(kExifTagWidth, QString::asprintf("%f", double(info.Width)));
    text(kExifTagHeight, QString::asprintf("%f", double(info.Height)));
    comment(kExifTagRelatedSoundFile, 164);
    rational(kExifTagFocalPlaneXResolution, 167);
    rational(kExifTagFocalPlaneYResolution, 168);
    rational(kExifTagExposureIndex, 170);
    coded(kExifTagSensingMethodText, kExifTagSensingMethod, 171);
    if (extras.fileSource >= 0) {
        text(kExifTagFileSourceText, fileSourceText(extras.fileSource));
        text(kExifTagFileSource, QString::number(extras.fileSource));
    } else {
        text(kExifTagFileSourceText, QStringLiteral("デジタルスチルカメラ"));
        text(kExifTagFileSource, QStringLiteral("3"));
    }
    // Only code 1 has a name; another code keeps its number with an empty text, and an absent
    // field is stored as 1.
    if (extras.sceneType >= 0) {
        text(kExifTagSceneTypeText, extras.sceneType == 1 ? QStringLiteral("直接撮影") : QString());
        text(kExifTagSceneType, QString::number(extras.sceneType));
    } else {
        text(kExifTagSceneTypeText, QStringLiteral("直接撮影"));
        text(kExifTagSceneType, QStringLiteral("1"));
    }
    return doc;
}

bool WriteItemExifXml(CDesktopManager& manager, const ItemData& item, FolderData folder, int albumKind,
    int albumNo, bool useItemDate, const ExifPictureInfo& info)
{
    // The current album is resolved once, at the start, so that the picture's folder and the side
    // file are looked up in the same album.
    if (albumKind == NK_NONE)
        manager.GetCurrentDesktop(&albumKind, &albumNo);
    albumKind = AlbumKindOfNode(albumKind);
    // A folder without a kind means the album itself. The folder is passed by value, so filling it
    // in does not reach the caller.
    if (folder.Kind == NK_NONE) {
        folder.Kind = albumKind;
        folder.DesktopNo = albumNo;
    }
    QString folderPath;
    if (manager.GetFolderPath(folder, &folderPath, true) != FP_OK)
        return false;
    const QString dbPath = ExifAlbumDbPath(manager, albumKind, albumNo);
    if (dbPath.isEmpty() || item.ItemNo <= 0)
        return false;
    // The name comes from the album's rows: it must stay inside the folder.
    const QString fileName = item.Title + u'.' + item.Ext;
    if (!IsPlainFileName(fileName))
        return false;
    return WriteItemExifXmlAt(dbPath, item, folderPath + u'/' + fileName, useItemDate, info);
}

// Works from paths alone and needs no album manager, which lets ItemExifXmlWriter run it on its
// thread. With unflushed given, the side file is not replaced: the new one waits under the work
// name returned there. written is filled only on success.
bool WriteItemExifXmlAt(const QString& dbPath, const ItemData& item, const QString& picturePath,
    bool useItemDate, const ExifPictureInfo& info, ExifXmlDocument* written, const QByteArray* contents,
    QString* unflushed)
{
    const QString sideFolder = ExifFolderOf(dbPath);
    const QString sideFile = ExifSideFilePath(dbPath, item.ItemNo);
    if (sideFolder.isEmpty() || sideFile.isEmpty())
        return false;
    // The comments are read through a control of this call's own, with its method
    // errors off: a comment a file lacks is no error here.
    CLead reader;
    reader.SetMethodErrorsEnabled(false);
    // An unreadable picture still gives a document, with empty values and defaults, so true means
    // that the side file was written and not that the picture could be read.
    const ExifXmlDocument doc = BuildExifXmlDocument(reader, picturePath, info, item, useItemDate, contents);
    if (!QDir().mkpath(sideFolder))
        return false;
    if (unflushed ? !doc.WriteExifXMLUnflushed(sideFile, unflushed) : !doc.WriteExifXML(sideFile))
        return false;
    if (written)
        *written = doc;
    return true;
}

ItemExifXmlWriter::~ItemExifXmlWriter()
{
    // The work uses this object's members, so it must end before they are destroyed; destroying a
    // std::thread that was not joined would also end the program.
    if (m_thread.joinable())
        m_thread.join();
}

void ItemExifXmlWriter::Start(const QString& dbPath, const ItemData& item, const QString& picturePath,
    bool useItemDate, const QByteArray& contents, bool unflushed)
{
    if (m_thread.joinable())
        m_thread.join();
    // The library's XMP parser is made ready on the calling thread: its first
    // use is not safe against another thread's.
    if (orrinda::imaging::IExifModule* exif = orrinda::imaging::LoadExifModule())
        exif->PrepareForThreads();
    // Set after the join of an earlier run and before the new work begins, so no thread is using
    // these members at this point.
    m_started = true;
    m_ok = false;
    m_unflushed.clear();
    // The arguments are captured by value, because the thread may run on after the caller's own
    // have gone. this is captured as a pointer, so the writer must stay in place until the work is
    // joined.
    auto work = [this, dbPath, item, picturePath, useItemDate, contents, unflushed] {
        ExifPictureInfo info;
        QString* leftAt = unflushed ? &m_unflushed : nullptr;
        // Empty contents mean that the picture is read by its path.
        if (contents.isEmpty()) {
            (void)ReadExifPictureInfo(picturePath, &info); // unreadable: its sizes 0, as said above
            m_ok = WriteItemExifXmlAt(
                dbPath, item, picturePath, useItemDate, info, &m_written, nullptr, leftAt);
            return;
        }
        CLead reader;
        reader.SetMethodErrorsEnabled(false);
        if (reader.Info().ReadMemoryInfo(contents, 0, 0) == 0) {
            info = ExifPictureInfoOf(reader);
            // The size comes from the buffer and is capped to fit 32 bits: 3221225472 bytes are
            // stored as 2147483647. If the buffer cannot be read as a picture, info keeps its
            // defaults, size included.
            info.FileSize = qint32(std::min<qint64>(contents.size(), INT32_MAX));
        }
        m_ok
            = WriteItemExifXmlAt(dbPath, item, picturePath, useItemDate, info, &m_written, &contents, leftAt);
    };
    // Without its flush the file is written sooner than a thread is started
    // and scheduled, on a busy machine above all.
    if (unflushed)
        work();
    else
        m_thread = std::thread(std::move(work));
}

bool ItemExifXmlWriter::Wait(ExifXmlDocument* written)
{
    // The join comes before m_ok and m_written are read, as the thread writes both. After work
    // done at once there is nothing to join. Calling again gives the same answer until the next
    // Start, and without any Start the answer is false.
    if (m_thread.joinable())
        m_thread.join();
    if (m_ok && written)
        *written = m_written;
    return m_started && m_ok;
}
