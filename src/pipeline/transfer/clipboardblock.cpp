/*
 * Converts lists of album items to and from the byte block that copy and paste exchange, and
 * reports which pasteable format the clipboard holds. A block is a header starting with a 32-bit
 * record count, then fixed-size records whose texts are NUL-terminated CP932. The writer checks
 * kinds and text lengths; the reader takes the block as untrusted input and also checks paths and
 * names before handing on a record. Both work on a local copy and publish it only at the end, so
 * one refused record refuses the whole block.
 */
#include "pipeline/transfer/clipboardblock.h"

#include "platform/imaging/formattables.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <cstring>

namespace {

// Offsets inside a record.
constexpr qsizetype kKindAt = 0;
constexpr qsizetype kSerialAt = 4;
// Text fields start 261 bytes apart (269 - 8, 797 - 536), so kClipboardTextField cannot exceed
// that without one field running into the next.
constexpr qsizetype kAlbumDirAt = 8;
constexpr qsizetype kFolderPathAt = 269;
constexpr qsizetype kStackAt = 532;
constexpr qsizetype kTitleAt = 536;
constexpr qsizetype kExtAt = 797;

// Formats registered by name get numbers from this range, as on the desktop
// system whose clipboard numbering the callers keep.
constexpr unsigned kPrivateFormatNumber = 0xC000;

// Lowest byte first whatever the host's order, and with no alignment needed: 0x12345678 is stored
// as 78 56 34 12.
void put32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

quint32 get32(const char* p)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Exactly one of the bits 0x10, 0x20 and 0x40 must be set; bits outside the mask are ignored. So
// 0x21 passes, while 0x30 and 0x01 do not.
bool isKnownKind(qint32 kind)
{
    const qint32 group = kind & 0x70;
    return group == 0x10 || group == 0x20 || group == 0x40;
}

// The limit counts encoded bytes, not characters: a kanji takes two. No terminator is written, so
// the field must already be zeroed, and a length equal to the field size is refused to leave room
// for one. An embedded NUL would cut the text short on reading.
bool putText(char* field, const QString& text)
{
    const QByteArray bytes = cp932::encode(text);
    if (bytes.size() >= kClipboardTextField || bytes.contains('\0'))
        return false;
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    return true;
}

// The search for the terminator stops at the field's end, so an unterminated text is refused
// instead of being read on into the next field.
bool getText(const char* field, QString& text)
{
    const void* nul = std::memchr(field, 0, size_t(kClipboardTextField));
    if (!nul)
        return false;
    text = cp932::decode(field, static_cast<const char*>(nul) - field);
    return true;
}

// A folder path relative to the album root: parts separated by "/", each a
// usable folder name; never absolute, never climbing.
bool isSafeFolderPath(const QString& path)
{
    if (path.isEmpty())
        return true;
    // Splitting keeps empty parts, so "/a", "a//b" and "a/" are all refused here along with "."
    // and "..".
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        if (CheckTitleChars(part) != 0)
            return false;
        for (QChar c : part)
            if (c.unicode() < 0x20)
                return false;
    }
    return true;
}

bool isSafeAlbumDir(const QString& dir)
{
    if (dir.isEmpty())
        return true;
    // A path that cleaning would change is refused, not repaired: "/a/../b" cleans to "/b" and
    // "/a/" to "/a", so neither passes.
    return dir.startsWith(QLatin1Char('/')) && QDir::cleanPath(dir) == dir && !dir.contains(QChar(0));
}

} // namespace

QString PrivateClipboardFormatName()
{
    return QStringLiteral("TVCkVProCBFormat");
}

// Qt on Windows maps this MIME form to the native format registered under the quoted name, which
// must stay equal to PrivateClipboardFormatName().
QString PrivateClipboardMimeType()
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"TVCkVProCBFormat\"");
}

unsigned GetPrivateClipboardFormat()
{
    static const unsigned number = kPrivateFormatNumber;
    return number;
}

unsigned GetPasteFormatOf(const QMimeData* data)
{
    const unsigned privateFormat = GetPrivateClipboardFormat();
    if (!data || privateFormat == 0)
        return 0;
    // Item records win over file links when the data offers both.
    if (data->hasFormat(PrivateClipboardMimeType()))
        return privateFormat;
    // One local file among the links is enough; web links alone give 0.
    if (data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                return CF_HDROP;
    return 0;
}

unsigned GetPasteClipboardFormat()
{
    if (!HasGuiApplication())
        return 0;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? GetPasteFormatOf(clipboard->mimeData()) : 0;
}

bool WritePrivateClipboardBlock(const QList<ClipboardItemRecord>& records, QByteArray& block)
{
    // The zero fill supplies every text's terminator and clears the bytes between fields. An empty
    // list gives a header with count 0.
    QByteArray out(kClipboardHeaderBytes + kClipboardRecordBytes * records.size(), '\0');
    put32(out.data(), quint32(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        const ClipboardItemRecord& r = records[i];
        if (!isKnownKind(r.AlbumKind))
            return false;
        char* rec = out.data() + kClipboardHeaderBytes + kClipboardRecordBytes * i;
        put32(rec + kKindAt, quint32(r.AlbumKind));
        put32(rec + kSerialAt, r.MediaSerial);
        put32(rec + kStackAt, quint32(r.IsStack));
        if (!putText(rec + kAlbumDirAt, r.AlbumDir) || !putText(rec + kFolderPathAt, r.FolderPath)
            || !putText(rec + kTitleAt, r.Title) || !putText(rec + kExtAt, r.Ext))
            return false;
    }
    block = out;
    return true;
}

bool ReadPrivateClipboardBlock(const QByteArray& block, QList<ClipboardItemRecord>& records)
{
    // Cleared first, so a failed read leaves an empty list, whereas a failed write leaves its
    // block unchanged.
    records.clear();
    if (block.size() < kClipboardHeaderBytes)
        return false;
    // A stored FF FF FF FF becomes -1 and is refused below. Dividing the available bytes avoids
    // multiplying an unchecked count, and also bounds the reserve().
    const qint32 count = qint32(get32(block.constData()));
    // The count must be covered by the bytes that are really there; a block may
    // be longer (memory blocks are rounded up), never shorter.
    if (count < 0 || count > (block.size() - kClipboardHeaderBytes) / kClipboardRecordBytes)
        return false;
    QList<ClipboardItemRecord> out;
    out.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        const char* rec = block.constData() + kClipboardHeaderBytes + kClipboardRecordBytes * i;
        ClipboardItemRecord r;
        r.AlbumKind = qint32(get32(rec + kKindAt));
        r.MediaSerial = get32(rec + kSerialAt);
        r.IsStack = qint32(get32(rec + kStackAt));
        if (!isKnownKind(r.AlbumKind))
            return false;
        if (!getText(rec + kAlbumDirAt, r.AlbumDir) || !getText(rec + kFolderPathAt, r.FolderPath)
            || !getText(rec + kTitleAt, r.Title) || !getText(rec + kExtAt, r.Ext))
            return false;
        if (!isSafeAlbumDir(r.AlbumDir) || !isSafeFolderPath(r.FolderPath))
            return false;
        if (CheckFileNameChars(r.Title, r.Ext) != 0)
            return false;
        for (const QString* s : {&r.Title, &r.Ext})
            for (QChar c : *s)
                if (c.unicode() < 0x20)
                    return false;
        out.append(r);
    }
    records = out;
    return true;
}
