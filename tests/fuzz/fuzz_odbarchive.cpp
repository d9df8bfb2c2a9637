// Feeds arbitrary bytes to the restore of a backup file: whatever the bytes, it
// must never write outside its target, must leave the target as it was
// whenever it refuses, and must leave no staging folder behind.
#include "platform/archive/odbarchive.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_odbarchive: %s\n", what);
    std::abort();
}

QStringList entries(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    const QString archive = dir.path() + QStringLiteral("/in.odb");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write the input");
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString target = dir.path() + QStringLiteral("/target");
    QDir().mkpath(target);
    QFile keep(target + QStringLiteral("/keep"));
    if (!keep.open(QIODevice::WriteOnly))
        fail("cannot write the target");
    keep.close();
    const QStringList before = entries(dir.path());
    const OdbOutcome outcome
        = ExtractOdbArchive(archive, target, QStringLiteral("Orrindav.2.0"), 200, nullptr);
    const QStringList after = entries(dir.path());
    for (const QString& path : after)
        if (path != archive && !path.startsWith(target + u'/') && path != target)
            fail("an entry outside the target");
    if (!outcome.ok() && after != before)
        fail("a refused archive changed the target");
    for (const QString& path : after)
        if (path.contains(QStringLiteral("/.odb-restore-")))
            fail("a staging folder was left");
    return 0;
}
