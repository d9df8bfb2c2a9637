// Throughput of encrypting and decrypting a 50 MiB picture file, beside a plain
// copy of the same file through the same temporary-file-and-rename path, and the
// cost of the key derivation alone (one per file and per password test).
#include "pipeline/crypto/encryptfile.h"
#include "store/files/copyfileprogress.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Cast before the shift, so the product is 64-bit: 50 << 20 is 52,428,800 bytes, a whole number of
// the 1 MiB blocks written below.
constexpr qint64 kFileSize = qint64(50) << 20;
const QString kPassword = QStringLiteral("BENCHMARK");

struct Files {
    // Must stay ahead of the paths: members are initialised in declaration order, and their
    // initialisers call dir.filePath().
    QTemporaryDir dir;
    QString plain = dir.filePath(QStringLiteral("plain.tif"));
    QString encrypted = dir.filePath(QStringLiteral("encrypted.tif"));
    QString out = dir.filePath(QStringLiteral("out.tif"));
    bool ok = false;

    Files()
    {
        QByteArray block(1 << 20, Qt::Uninitialized);
        // The fixed seed gives the same picture bytes in every run, so results can be compared.
        QRandomGenerator gen(1);
        // Fills by 32-bit words: 1,048,576 / 4 = 262,144 words cover the uninitialised block
        // exactly.
        gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        QFile f(plain);
        if (!f.open(QIODevice::WriteOnly))
            return;
        for (qint64 written = 0; written < kFileSize; written += block.size())
            f.write(block);
        // Closing flushes buffered data before the file is opened again by name.
        f.close();
        // This encrypted copy is the input of the decrypt and password runs; ok stays false if
        // opening or encrypting failed.
        ok = EncryptImageFile(plain, encrypted, kPassword, false, false) == 0;
    }
};

Files& SharedFiles()
{
    // Built on the first call and shared by all benchmarks, so the setup runs once, outside their
    // timed loops.
    static Files files;
    return files;
}

// mode 0 encrypt, 1 decrypt, 2 plain copy.
void Run(benchmark::State& state, int mode)
{
    Files& files = SharedFiles();
    if (!files.ok) {
        state.SkipWithError("cannot make the files");
        return;
    }
    for (auto _ : state) {
        int result = 0;
        switch (mode) {
        case 0:
            result = EncryptImageFile(files.plain, files.out, kPassword, false, false);
            break;
        case 1:
            result = EncryptImageFile(files.encrypted, files.out, kPassword, true, false);
            break;
        default:
            result = CopyFileProgress(files.plain, files.out, 1, {});
            break;
        }
        // Deleting the output is not timed, and each round starts without an old target.
        state.PauseTiming();
        QFile::remove(files.out);
        state.ResumeTiming();
        if (result != 0) {
            state.SkipWithError("the operation failed");
            break;
        }
    }
    // Counts plain bytes in every mode, so the three rates are comparable.
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_Encrypt(benchmark::State& state)
{
    Run(state, 0);
}
void BM_Decrypt(benchmark::State& state)
{
    Run(state, 1);
}
void BM_PlainCopy(benchmark::State& state)
{
    Run(state, 2);
}

void BM_CheckPassword(benchmark::State& state)
{
    Files& files = SharedFiles();
    for (auto _ : state) {
        if (CheckEncryptPassword(files.encrypted, kPassword) != 0) {
            state.SkipWithError("password test failed");
            break;
        }
    }
}

} // namespace

// Wall time is used because CPU time would leave out waiting for the disk.
BENCHMARK(BM_Encrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CheckPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
