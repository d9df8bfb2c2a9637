// Feeds arbitrary bytes to the restore of a backup file: whatever the bytes, it
// must never write outside its target, must leave the target as it was
// whenever it refuses, and must leave no staging folder behind. A member may
// itself be named like a staging folder; only a name that no member has is
// one left behind.
#include "platform/archive/odbarchive.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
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

// The first part of every member's name, as the archive lists it (names as
// the restore takes them: "." parts and leading "./" dropped).
QSet<QString> topLevelNames(const QString& path)
{
    QSet<QString> names;
    archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 10240) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            const char* raw = archive_entry_pathname_utf8(e);
            if (!raw)
                raw = archive_entry_pathname(e);
            if (!raw)
                continue;
            for (const QString& part : QString::fromUtf8(raw).split(u'/', Qt::SkipEmptyParts)) {
                if (part == QLatin1String("."))
                    continue;
                names.insert(part);
                break;
            }
        }
    }
    archive_read_free(a);
    return names;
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
    // The staging folder lies directly in the target; after a restore that
    // went through, an entry of that name is the archive's own when one of its
    // members bears the name.
    const QSet<QString> members = outcome.ok() ? topLevelNames(archive) : QSet<QString>();
    const QStringList top
        = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : top)
        if (name.startsWith(QLatin1String(".odb-restore-")) && !members.contains(name))
            fail("a staging folder was left");
    return 0;
}
