// Feeds arbitrary bytes as a JPEG file to the EXIF thumbnail reader in every mode:
// it must answer with one of its result codes, and a thumbnail it delivers must be
// either bytes of the file's first MiB starting with SOI, or a well-formed 24-bit
// BMP image; the file it writes must hold the same bytes.
#include "platform/imaging/exifthumb.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_exifthumb: %s\n", what);
    std::abort();
}

QString tempDir()
{
    // One folder serves every input of the process, so files of an earlier input are still there
    // when the next one runs.
    static QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    return dir.path();
}

// Does no bounds check; the caller must have made sure that four bytes follow the offset.
quint32 u32(const QByteArray& b, int offset)
{
    return ReadU32(reinterpret_cast<const uchar*>(b.constData()) + offset);
}

void checkThumbnail(const QByteArray& file, const QByteArray& block)
{
    if (block.startsWith("BM")) {
        // The size is tested first, which makes the reads after it valid. 54 is the 14-byte file
        // header plus the 40-byte info header, where the pixels must start.
        if (block.size() < 54 || u32(block, 2) != quint32(block.size()) || u32(block, 10) != 54)
            fail("BMP file header");
        // Read as signed, so a negative height is refused, and widened to 64 bits so that the
        // product below cannot overflow.
        const qint64 w = qint32(u32(block, 18));
        const qint64 h = qint32(u32(block, 22));
        if (w <= 0 || h <= 0 || w * h > kExifMaxThumbPixels)
            fail("BMP size");
        // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, padded to 16,
        // so two rows make 54 + 32 = 86.
        if (block.size() != 54 + h * ((w * 3 + 3) / 4 * 4))
            fail("BMP length");
        return;
    }
    if (!block.startsWith("\xFF\xD8"))
        fail("thumbnail is neither BMP nor JPEG");
    const qsizetype at = file.left(kExifMaxRead).indexOf(block);
    if (at < 0 || at + block.size() > kExifMaxRead)
        fail("JPEG thumbnail is not bytes of the file's first MiB");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = tempDir() + QStringLiteral("/in.jpg");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
            fail("cannot write the input");
    }
    // Stays empty unless mode 0 delivers a thumbnail, and so also records whether it did.
    QByteArray thumb0;
    for (int mode : {0, 1, 2, 3}) {
        QByteArray block;
        // The -1 must survive whenever no thumbnail is delivered.
        qsizetype blockSize = -1;
        QString date;
        const int r = ExtractExifThumbToDib(path, block, blockSize, date, mode);
        switch (r) {
        case EXIF_OK:
        case EXIF_NOT_EXIF:
        case EXIF_BAD_BYTE_ORDER:
        case EXIF_NO_THUMBNAIL:
        case EXIF_NO_DATE:
            break;
        default:
            fail("unexpected result");
        }
        if (date.size() > 10)
            fail("date longer than 10 characters");
        // Modes 1 and 2 must leave the block empty even when they succeed.
        const bool wantsThumb = mode == 0 || mode == 3;
        if (r == EXIF_OK && wantsThumb) {
            if (block.isEmpty() || blockSize != block.size())
                fail("delivered block");
            checkThumbnail(file, block);
            if (mode == 0)
                thumb0 = block;
        } else if (!block.isEmpty() || blockSize != -1) {
            fail("block filled without a thumbnail");
        }
    }

    // Goes in as the target folder and comes back, on success, as the path of the written file.
    QString folder = tempDir();
    QString date;
    // Removes what an earlier input wrote, so that neither name is taken.
    QFile::remove(folder + QStringLiteral("/t.jpg"));
    QFile::remove(folder + QStringLiteral("/t.bmp"));
    const int r = ExtractExifThumbToBmp(path, QStringLiteral("t"), folder, date, 0);
    // Both forms must agree on whether there is a thumbnail, not only on its bytes.
    if ((r == EXIF_OK) != !thumb0.isEmpty())
        fail("file and memory forms disagree");
    if (r == EXIF_OK) {
        QFile out(folder);
        if (!out.open(QIODevice::ReadOnly) || out.readAll() != thumb0)
            fail("written thumbnail differs from the one in memory");
    }
    return 0;
}
