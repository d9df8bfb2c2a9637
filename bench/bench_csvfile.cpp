// Reading a CP932 CSV file of a few megabytes field by field, as the printing's
// layout and holiday readers do.
#include "platform/text/cp932.h"
#include "store/files/csvfile.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// About 4 MiB of rows mixing numbers, Japanese names (with second bytes "\" and
// "|"), half-width kana and quoted fields with commas and line breaks.
QString makeFile(const QTemporaryDir& dir, qint64* size)
{
    QByteArray bytes;
    // The size is tested before each row, so the file ends on a whole row just past 4 MiB. Row i =
    // 61 starts 2011,2,6.
    for (int i = 0; bytes.size() < 4 * 1024 * 1024; ++i) {
        bytes += QByteArray::number(2000 + i % 50) + ',' + QByteArray::number(1 + i % 12) + ','
            + QByteArray::number(1 + i % 28) + ',';
        bytes += cp932::encode(QStringLiteral("ソフト表示ポイント%1番").arg(i)) + ',';
        bytes += cp932::encode(QStringLiteral("ｶﾒﾗ")) + ',';
        // The quoted field holds a comma and a line break, so one record of seven fields spans two
        // lines of text.
        bytes += "\"left, top\r\nright\"," + QByteArray::number(i * 7) + "\r\n";
    }
    const QString path = dir.path() + QStringLiteral("/bench.csv");
    QFile f(path);
    // An empty path tells the caller of failure, and *size then keeps its old value.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    *size = bytes.size();
    return path;
}

void BM_ReadFields(benchmark::State& state)
{
    // The directory is deleted with this object, so it must outlive the timed loop.
    QTemporaryDir dir;
    qint64 size = 0;
    const QString path = makeFile(dir, &size);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    qint64 fields = 0;
    for (auto _ : state) {
        // A new reader for each iteration puts opening and closing inside the measured time.
        CCsvFile csv;
        if (!csv.Open(path, CCsvFile::modeRead)) {
            state.SkipWithError("cannot open the input file");
            return;
        }
        QString field;
        bool more = true;
        // ReadField sets both flags; more is tested only once a record has ended.
        while (more) {
            bool endOfRecord = false;
            while (!endOfRecord) {
                csv.ReadField(field, more, endOfRecord, ',', 256);
                benchmark::DoNotOptimize(field);
                ++fields;
            }
        }
        csv.Close();
    }
    state.SetBytesProcessed(state.iterations() * size);
    // The count runs over all iterations, and kIsRate divides it by the elapsed time.
    state.counters["fields/s"] = benchmark::Counter(double(fields), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadFields)->Unit(benchmark::kMillisecond);

void BM_CountRecords(benchmark::State& state)
{
    QTemporaryDir dir;
    qint64 size = 0;
    const QString path = makeFile(dir, &size);
    // One reader stays open across the iterations, so opening is not timed here.
    CCsvFile csv;
    if (path.isEmpty() || !csv.Open(path, CCsvFile::modeRead)) {
        state.SkipWithError("cannot prepare the input file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(csv.CountRecords());
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_CountRecords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
