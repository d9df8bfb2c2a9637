// The program's class over the imaging control.
#include "platform/imaging/leadex.h"

#include "platform/fs/regularfile.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cstdlib>
#include <exception>
#include <set>

// Puts loads that end in a status instead of an exception, and saves that patch the encoded bytes,
// over the imaging control, and defines the shared working instance. A file load reads the file's
// information first, then goes straight to the control or reads the file whole and joins the
// memory load, which corrects colours before or after the control decodes the block. Both saves
// encode first and then hand the bytes to ResetTiffOrientation. The object alone has no window:
// CreateImagingControl makes it, once the application object exists.
CLeadEx g_WorkImage;

namespace {

// Where a 1-bit PCX keeps its two colours: the header's colour map, 16 bytes in.
constexpr qint64 kPcxPalette = 16;
constexpr quint32 kDcxMagic = 0x3ADE68B1;

// The caller makes sure that four bytes lie at the offset; nothing is checked here. Bytes B1 68 DE
// 3A give 0x3ADE68B1.
quint32 le32(const QByteArray& b, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint32 be32(const QByteArray& b, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

bool IsTiffFamilyFormat(short format)
{
    switch (format) {
    case 3:
    case 17:
    case 25:
    case 27:
    case 28:
    case 29:
    case 85:
    case 86:
    case 87:
    case 88:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
        return true;
    default:
        return false;
    }
}

CLeadEx::CLeadEx() = default;
CLeadEx::~CLeadEx() = default;

short CLeadEx::CreateImagingControl(QWidget* parent, int id)
{
    // Qt ends the process when a widget is made without a QApplication, so this is tested before
    // the window is created.
    bool ok = HasWidgetApplication();
    if (ok)
        ok = View().CreateControlWindow(parent, id, QRect(0, 0, 32, 32), false);
    if (!ok) {
        ShowMessage(QStringLiteral("初期化に失敗しました。\nプログラムを終了します。"));
        return 1;
    }
    return 0;
}

short CLeadEx::CreateImagingControlOrExit()
{
    try {
        if (CreateImagingControl(MainWindow(), 2000) == 1) {
            ShowMessage(QStringLiteral("初期化時に異常が発生しました。(1)\nプログラムを終了します。"));
            std::exit(1);
        }
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("初期化時に異常が発生しました。(2)\nプログラムを終了します。"));
        std::exit(1);
    }
    return 0;
}

short CLeadEx::LoadImageGuarded(const QString& path, short bits, qint32 page, qint32 count, qint32 mustExist)
{
    try {
        if (mustExist && !QFileInfo(path).isFile())
            return -1;
        Info().ReadFileInfo(path, 0, 0); // its status is not needed: the load reports failures
        const short format = Info().InfoFormat();
        const short stored = Info().InfoBits();
        // Only a 1-bit picture of format 1 or 55 can get its colours corrected in the memory load;
        // formats 6 and 84 also go that way, but load from the block unchanged.
        const bool viaMemory
            = (format == 1 && stored == 1) || format == 6 || format == 84 || (format == 55 && stored == 1);
        if (!viaMemory)
            return LoadFile(path, bits, page, count);
        QFile file;
        if (!OpenRegularFile(file, path))
            return -1;
        const qint64 length = file.size();
        // The size travels on as a qint32, so a file above INT32_MAX bytes cannot be described to
        // the memory load.
        if (length <= 0 || length > INT32_MAX)
            return -1;
        const QByteArray block = file.readAll();
        file.close();
        if (block.size() != length)
            return -1;
        return LoadImageFromMemoryGuarded(block, bits, page, count, qint32(length));
    } catch (...) {
        return -1;
    }
}

short CLeadEx::LoadImageFromMemoryGuarded(
    const QByteArray& block, short bits, qint32 page, qint32 count, qint32 size)
{
    try {
        if (block.isEmpty())
            return -1;
        // The control reads no further than the block, whatever size it is told.
        if (size <= 0 || size > block.size())
            size = qint32(block.size());
        short status = Info().ReadMemoryInfo(block, page, size);
        if (status != 0)
            return status;
        const short format = Info().InfoFormat();
        const short stored = Info().InfoBits();
        const qint32 first = page < 1 ? 1 : page;

        if (format == 1 && stored == 1) {
            status = Info().ReadMemoryInfo(block, 2, size);
            if (status != 0)
                return status;
            // A container is told by its signature: one holding a single page is a
            // container all the same, and its page's colours are not at 16.
            const bool container = size >= 4 && le32(block, 0) == kDcxMagic;
            QByteArray copy = block.left(size);
            qint64 palette = kPcxPalette;
            if (container) {
                // A container starts with its 4-byte signature and then one 4-byte offset for each
                // page: page 1 has its offset at 4, page 2 at 8. With an offset of 4104 the
                // colours of that page start at 4104 + 16 = 4120.
                const qint64 entry = qint64(first) * 4;
                if (entry + 4 > size)
                    return -1;
                palette += le32(copy, entry);
            }
            if (palette + 6 > size)
                return -1;
            // Writing goes to the copy: data() detaches it from the caller's block, with which
            // left() may still share its bytes.
            auto* p = reinterpret_cast<unsigned char*>(copy.data()) + palette;
            const bool whiteOnBlack
                = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0 && p[4] == 0 && p[5] == 0;
            // White for 0 and black for 1 is left as stored; any other pair becomes black for 0
            // and white for 1.
            if (!whiteOnBlack) {
                p[0] = p[1] = p[2] = 0;
                p[3] = p[4] = p[5] = 255;
            }
            status = LoadMemory(copy, bits, page, count, size);
        } else {
            status = LoadMemory(block, bits, page, count, size);
        }
        if (status != 0)
            return status;

        // The last field read ends at byte 31, hence the 32 bytes; the fields are the depth, the
        // colour map type and its length.
        if (format == 55 && stored == 1 && size >= 32) {
            // A 1-bit raster without a colour map has 1 for black.
            if (be32(block, 12) == 1 && be32(block, 24) == 0 && be32(block, 28) == 0)
                InvertColors();
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

short CLeadEx::SaveImageFixTiff(const QString& path, short format, short bits, short quality, qint32 pageMode)
{
    if (format == 2)
        SetColorResolution(bits, IMG_PALETTE_OPTIMIZED, 0, 0);
    if (pageMode != 0)
        return IMG_ERROR_INVALID_PARAMETER;
    QByteArray bytes;
    short status = EncodePicture(format, bits, quality, &bytes);
    if (status != 0)
        return status;
    if (IsTiffFamilyFormat(format)) {
        // The tag is set in the first 1024 bytes before the file is written, so
        // the file on disk is replaced once, whole.
        const qint64 head = std::min<qint64>(bytes.size(), 1024);
        ResetTiffOrientation(reinterpret_cast<unsigned char*>(bytes.data()), head);
    }
    status = WriteFileReplacing(path, bytes);
    if (status != 0)
        return status;
    if (IsTiffFamilyFormat(format) && !QFileInfo(path).isFile())
        return 1;
    return 0;
}

short CLeadEx::SaveImageToMemoryFixTiff(
    QByteArray* block, short format, short bits, short quality, qint32* size)
{
    if (format == 2)
        SetColorResolution(bits, IMG_PALETTE_OPTIMIZED, 0, 0);
    const short status = SaveMemory(block, format, bits, quality, size);
    // The patch changes bytes in place and keeps the length, so the size reported by the save
    // stays right.
    if (status == 0 && block && IsTiffFamilyFormat(format))
        ResetTiffOrientation(reinterpret_cast<unsigned char*>(block->data()), block->size());
    return status;
}

int CLeadEx::ResetTiffOrientation(unsigned char* b, qint64 length)
{
    if (!b || length < 8)
        return 1;
    if (b[0] != 'I' || b[1] != 'I' || (b[2] | (b[3] << 8)) != 42)
        return 2;
    auto u16 = [&](qint64 at) { return quint32(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](qint64 at) { return u16(at) | (u16(at + 2) << 16); };
    // Held in 64 bits, so that adding entry offsets to a stored value near 4 GB cannot wrap and
    // pass the length tests.
    qint64 dir = u32(4);
    std::set<qint64> seen;
    while (true) {
        if (!seen.insert(dir).second)
            return 1; // directories that point back at each other would never end
        if (dir + 2 > length)
            return 1;
        const qint64 count = u16(dir);
        if (count == 0)
            return 2;
        for (qint64 i = 0; i < count; ++i) {
            // Entries are 12 bytes long and follow the 2-byte count: in a directory at 8 they
            // start at 10, 22, 34.
            const qint64 entry = dir + 2 + 12 * i;
            if (entry + 12 > length)
                return 1;
            if (u16(entry) != 274)
                continue;
            if (u16(entry + 2) != 3 || u32(entry + 4) != 1)
                return 2;
            // A single 16-bit value sits in the entry itself, low byte first; the two bytes after
            // it are padding.
            b[entry + 8] = 1;
            b[entry + 9] = 0;
            b[entry + 10] = 0;
            b[entry + 11] = 0;
            return 0;
        }
        const qint64 next = dir + 2 + 12 * count;
        if (next + 4 > length)
            return 1;
        dir = u32(next);
        // Offset 0 ends the chain of directories.
        if (dir == 0)
            return 3;
    }
}

int CLeadEx::FormatHasQuality(short format)
{
    // The :: picks the table function of the same name; without it this method would call itself
    // without end.
    return ::FormatHasQuality(format);
}

bool CLeadEx::GetFormatColorDepths(short format, quint32* mask)
{
    return ::GetFormatColorDepths(format, mask);
}
