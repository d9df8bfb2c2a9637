#pragma once
// Reading a database file page by page, without the engine: what a repair can
// still take from a file whose header, schema or a table's top page is damaged.
// A page is taken from the file, or from the last committed copy of it in the
// log beside the file when there is one. Every count, offset and size read from
// the file is checked against the page it lies in; nothing here trusts the file.
// Not for use outside src/platform/dao.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

namespace dao_detail {

struct RawValue {
    enum Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // text (UTF-8) or blob
};
using RawRecord = std::vector<RawValue>;

class RawPages
{
public:
    // The page size is the header's when the header is sound, else the log's
    // (its checksums vouch for it), else the size under which the most records
    // of the file's pages read whole; pageSizeHint only settles a tie.
    explicit RawPages(const QString& path, int pageSizeHint = 0);
    RawPages(const RawPages&) = delete;
    RawPages& operator=(const RawPages&) = delete;

    [[nodiscard]] bool isValid() const { return m_pageSize > 0 && m_pageCount > 0; }
    [[nodiscard]] int pageSize() const { return m_pageSize; }
    [[nodiscard]] int usableSize() const { return m_pageSize - m_reserved; }
    [[nodiscard]] quint32 pageCount() const { return m_pageCount; }
    // Whether the file's own header is that of a database (page size and all).
    [[nodiscard]] bool headerSound() const { return m_headerSound; }
    // Page n (from 1), or nullptr when there is no such page.
    [[nodiscard]] const uchar* page(quint32 n) const;
    // The first page of the free list and their count, from the header (0 when
    // the header is not sound).
    [[nodiscard]] quint32 firstFreeTrunk() const { return m_firstFreeTrunk; }
    // The pages whose last committed copy lies in the log, in ascending order;
    // empty without a log or with none committed.
    [[nodiscard]] std::vector<quint32> loggedPages() const;
    // The file's own bytes, as they lie on the disk (without the log).
    [[nodiscard]] qint64 fileSize() const { return m_fileSize; }
    // How many pages were asked for so far: what a walk over the file cost.
    [[nodiscard]] quint64 pageReads() const { return m_reads; }

    // The page size under which the most records of these bytes read whole
    // (ties go to the hint when it is one of them, else to the smaller size);
    // 0 when no size reads any.
    static int PageSizeFromContent(const uchar* data, qint64 size, int hint, int reserved = 0);

private:
    void readLog();

    QFile m_file;
    QFile m_log;
    const uchar* m_fileData = nullptr;
    qint64 m_fileSize = 0;
    const uchar* m_logData = nullptr;
    qint64 m_logSize = 0;
    std::unordered_map<quint32, qint64> m_logFrames; // page -> offset of its data in the log
    mutable quint64 m_reads = 0;
    int m_pageSize = 0;
    int m_reserved = 0;
    quint32 m_pageCount = 0;
    quint32 m_firstFreeTrunk = 0;
    bool m_headerSound = false;
};

struct RawSchemaRow {
    QString type;
    QString name;
    quint32 rootPage = 0;
    QString sql;
};

// The pages already accounted for (a tree's, an overflow chain's, the free
// list's), by page number, and what the walks of overflow chains learnt: a
// chain is walked from each of its pages at most once however many cells
// point into it, so the whole salvage reads each page a bounded number of times.
class SeenPages
{
public:
    SeenPages(size_t count, bool value)
        : m_seen(count, value)
    {
    }
    std::vector<bool>::reference operator[](size_t n) { return m_seen[n]; }
    bool operator[](size_t n) const { return m_seen[n]; }
    [[nodiscard]] size_t size() const { return m_seen.size(); }

    // For each page met by a chain that fell short: how many distinct pages
    // the chain from it can give at most (-1: not known). A chain needing more
    // than that from it fails at once.
    std::vector<qint32> chainLeft;
    // The walk that last stepped on each page, to see a loop in one step.
    std::vector<quint32> chainWalk;
    quint32 walks = 0;

private:
    std::vector<bool> m_seen;
};

// The rows of the schema table on page 1; empty when it cannot be read.
std::vector<RawSchemaRow> ReadRawSchema(const RawPages& pages, SeenPages& seen);

using RawRowSink = std::function<void(qint64 rowid, const RawRecord& record)>;

// Every row that can be read in the table tree under root; damaged parts are
// stepped over.
void WalkRawTable(const RawPages& pages, quint32 root, SeenPages& seen, const RawRowSink& sink);
// Marks the pages of an index tree, so that they are not taken for lost rows.
void MarkRawIndex(const RawPages& pages, quint32 root, SeenPages& seen);
// Marks the pages of the free list.
void MarkRawFreeList(const RawPages& pages, SeenPages& seen);
// The rows of a table leaf page that no tree reaches (a damaged parent has lost
// it); false when the page is no such leaf.
bool ReadRawLeaf(
    const RawPages& pages, quint32 pgno, SeenPages& seen, std::vector<std::pair<qint64, RawRecord>>& rows);

} // namespace dao_detail
