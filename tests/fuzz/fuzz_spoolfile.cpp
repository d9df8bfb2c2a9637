// Feeds arbitrary bytes as a spool file to the TIFF page writer, and as text to the
// half-width conversion. The writer must give a result that matches the pages on
// disk (1 .. n, nothing half-written, each as long as its directory says) and the
// conversion must never lengthen its input.
//
// The fuzz targets link the store only, so the reader's source is compiled in here,
// with a lower page limit that keeps each input quick.
#define ORRINDA_SPOOL_MAX_PAGE_BYTES (qint64(1) << 20)
#include "pipeline/sources/spoolfile.cpp"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_spoolfile: %s\n", what);
    std::abort();
}

QString tempDir()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    return dir.path();
}

quint32 le32(const QByteArray& b, int offset)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + offset;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

void checkPage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("page file cannot be read");
    const QByteArray b = f.readAll();
    if (b.size() < 206 || !b.startsWith(QByteArray("II\x2A\0\x08\0\0\0\x0E\0", 10)))
        fail("page header");
    const quint32 width = le32(b, 10 + 12 + 8);
    const quint32 height = le32(b, 10 + 24 + 8);
    const bool colour = le32(b, 10 + 12 * 7 + 8) == 3;
    const quint32 strip = le32(b, 10 + 12 * 9 + 8);
    const quint64 rowBytes = colour ? quint64(width) * 3 : (quint64(width) + 7) / 8;
    if (width == 0 || height == 0 || rowBytes * height != strip || quint64(b.size()) != 206 + quint64(strip))
        fail("page length differs from its directory");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    QByteArray half;
    if (ToHankaku(half, input).size() > input.size())
        fail("half-width bytes longer than the input");
    const QString text = QString::fromUtf8(input);
    QString halfText;
    // Counted in CP932 bytes: ガ is one character but ｶﾞ two.
    if (cp932::byteLength(ToHankaku(halfText, text)) > cp932::byteLength(text))
        fail("half-width text longer than the input");

    const QString root = tempDir();
    const QString spool = root + QStringLiteral("/job.spl");
    {
        QFile f(spool);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            fail("cannot write the input");
    }
    QDir out(root + QStringLiteral("/out"));
    out.removeRecursively();
    if (!QDir().mkpath(out.path()))
        fail("cannot make the output folder");
    const int r = ConvertUniToTiff(spool, out.path() + QStringLiteral("/P"));

    const QStringList files = out.entryList(QDir::Files | QDir::Hidden);
    for (int n = 1; n <= files.size(); ++n) {
        const QString name = QStringLiteral("P%1.tif").arg(n);
        if (!files.contains(name))
            fail("pages on disk are not numbered 1 .. n (or a temporary file stayed)");
        checkPage(out.filePath(name));
    }
    const qsizetype pages = files.size();
    if (r > 0 && pages != r)
        fail("result differs from the pages written");
    // -page: aborted in a head (page - 1 written); -1 - page: failed inside a page.
    if (r < 0 && pages != -r - 1 && pages != -r - 2)
        fail("negative result does not match the pages written");
    return 0;
}
