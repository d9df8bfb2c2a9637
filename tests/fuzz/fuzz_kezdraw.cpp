// Feeds arbitrary bytes as a drawing file: the reader must answer with one of its
// codes, and on success deliver a 1-bit BMP image whose headers match its length.
//
// The fuzz targets link the store only, so the reader's source is compiled in here,
// with a lower picture limit that keeps each input quick.
#define ORRINDA_KEZDRAW_MAX_IMAGE_BYTES (qint64(4) << 20)
#include "pipeline/sources/kezdraw.cpp"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_kezdraw: %s\n", what);
    std::abort();
}

QString tempDir()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    return dir.path();
}

qint32 at32(const QByteArray& b, int offset)
{
    return le32(b.constData() + offset);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = tempDir() + QStringLiteral("/in.kez");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            fail("cannot write the input");
    }
    QByteArray block("old");
    qsizetype blockSize = 3;
    const int r = ReadKezDraw(block, blockSize, path);
    if (r == KEZDRAW_NOT_DRAWING || r == KEZDRAW_NO_MEMORY) {
        if (block != "old" || blockSize != 3)
            fail("block changed on failure");
        return 0;
    }
    if (r != KEZDRAW_OK)
        fail("unexpected result");
    if (blockSize != block.size() || block.size() < 62 || !block.startsWith("BM"))
        fail("BMP block");
    const qint64 w = at32(block, 18);
    const qint64 h = -qint64(at32(block, 22));
    if (w <= 0 || h <= 0 || at32(block, 2) != block.size() || at32(block, 10) != 62)
        fail("BMP header");
    if (block.size() != 62 + (w + 31) / 32 * 4 * h)
        fail("BMP length");
    // The padding of each row past the decoded bytes stays zero.
    const qint64 decoded = (w + 15) / 16 * 2, stride = (w + 31) / 32 * 4;
    for (qint64 y = 0; y < h; ++y)
        for (qint64 x = decoded; x < stride; ++x)
            if (block[62 + y * stride + x] != 0)
                fail("row padding written");
    return 0;
}
