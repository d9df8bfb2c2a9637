// Feeds arbitrary bytes to the salvage of a damaged database file, as the file
// and, when the first byte says so, a log beside it. The salvage must end,
// stay bounded by the file's real size, read each page a bounded number of
// times, leave the file and its log byte for byte as they were, and give a
// file that passes the engine's check whenever it gives one.
//
// Input: one byte of flags (bit 0: a log follows), four bytes (little-endian)
// with the file's length when there is a log, then the file and the log.
#include "platform/dao/daoexception.h"
#include "platform/dao/daopages_p.h"
#include "platform/dao/daoworkspace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_salvage: %s\n", what);
    std::abort();
}

QString tempDir()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    return dir.path();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write the input");
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool soundFile(const QString& path)
{
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW
            && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

// The raw reader's whole walk, as the salvage makes it: the schema, every
// tree the schema names, the free list, then every page no tree reached.
void walkEverything(const QString& path, qint64 fileSize, qint64 logSize)
{
    using namespace dao_detail;
    const RawPages pages(path);
    if (!pages.isValid())
        return;
    const qint64 realPages = fileSize / 512 + logSize / (512 + 24) + 1;
    if (qint64(pages.pageCount()) > realPages)
        fail("more pages than the file and its log hold");
    SeenPages seen(size_t(pages.pageCount()) + 1, false);
    const std::vector<RawSchemaRow> schema = ReadRawSchema(pages, seen);
    MarkRawFreeList(pages, seen);
    for (const RawSchemaRow& row : schema) {
        if (row.type == QLatin1String("index"))
            MarkRawIndex(pages, row.rootPage, seen);
        else
            WalkRawTable(pages, row.rootPage, seen, [](qint64, const RawRecord&) {});
    }
    std::vector<std::pair<qint64, RawRecord>> rows;
    for (quint64 p = 2; p <= pages.pageCount(); ++p)
        if (!seen[p])
            (void)ReadRawLeaf(pages, quint32(p), seen, rows);
    if (pages.pageReads() > 8 * (quint64(pages.pageCount()) + 1) + 64)
        fail("pages read over and over");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool withLog = data[0] & 1;
    QByteArray file;
    QByteArray log;
    if (withLog) {
        if (size < 5)
            return 0;
        const quint32 split = qFromLittleEndian<quint32>(data + 1);
        const QByteArray rest(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));
        file = rest.left(qsizetype(std::min<quint64>(split, quint64(rest.size()))));
        log = rest.mid(file.size());
    } else {
        file = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    }

    const QString dir = tempDir();
    const QString path = dir + QStringLiteral("/album.mdb");
    const QString dest = dir + QStringLiteral("/salvage.mdb");
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir + u'/' + name);
    write(path, file);
    if (withLog)
        write(path + QStringLiteral("-wal"), log);

    walkEverything(path, file.size(), log.size());

    bool salvaged = false;
    try {
        salvaged = CDaoWorkspace::SalvageDatabase(path, dest);
    } catch (const CDaoException&) {
    } catch (const CFileException&) {
    } catch (const CMemoryException&) {
    }
    if (read(path) != file)
        fail("the salvage changed the file");
    if (withLog && read(path + QStringLiteral("-wal")) != log)
        fail("the salvage changed the log");
    if (salvaged && !soundFile(dest))
        fail("the salvage is no sound database");
    if (!salvaged && QFileInfo::exists(dest))
        fail("a refused salvage left a file");
    return 0;
}
