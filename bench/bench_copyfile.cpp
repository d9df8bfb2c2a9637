// Throughput of the block-by-block copy with a progress callback, on a file the
// size of a short video. Each copy goes through a temporary file that is synced
// and renamed into place, as every copy into an album does.
#include "store/files/copyfileprogress.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_CopyFileProgress(benchmark::State& state)
{
    const qint64 size = state.range(0);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mov"));
    const QString target = dir.filePath(QStringLiteral("target.mov"));
    {
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator gen(1);
        gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot create the source file");
            return;
        }
        for (qint64 written = 0; written < size; written += block.size())
            f.write(block);
    }
    qint64 blocks = 0;
    for (auto _ : state) {
        const int result = CopyFileProgress(source, target, 0, [&](int, qint64, qint64) {
            ++blocks;
            return 0;
        });
        if (result != 0) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["blocks"] = benchmark::Counter(double(blocks), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_CopyFileProgress)->Arg(qint64(64) << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
