#include "platform/dao/daopages_p.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace dao_detail {

namespace {

constexpr char kHeaderMagic[] = "SQLite format 3";
constexpr quint32 kLogMagic = 0x377f0682;
constexpr int kLogHeader = 32;
constexpr int kFrameHeader = 24;
// No tree of a real file is deeper; a deeper one loops through damaged pointers.
constexpr int kMaxDepth = 40;
// The engine's own limit on a value's length.
constexpr qint64 kMaxPayload = 1000000000;

enum PageType : uchar { InteriorIndex = 0x02, InteriorTable = 0x05, LeafIndex = 0x0a, LeafTable = 0x0d };

bool validPageSize(quint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// A variable-length integer at p, not reading past end; its length in *len,
// 0 when it runs past end.
qint64 readVarint(const uchar* p, const uchar* end, int* len)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end) {
            *len = 0;
            return 0;
        }
        if (i == 8) {
            v = (v << 8) | p[i];
            *len = 9;
            return qint64(v);
        }
        v = (v << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0) {
            *len = i + 1;
            return qint64(v);
        }
    }
    *len = 0;
    return 0;
}

void logChecksum(bool bigEndian, const uchar* data, qint64 n, quint32* s)
{
    quint32 s1 = s[0], s2 = s[1];
    for (qint64 i = 0; i + 8 <= n; i += 8) {
        const quint32 x0
            = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 x1
            = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s1 += x0 + s2;
        s2 += x1 + s1;
    }
    s[0] = s1;
    s[1] = s2;
}

// A record's values; false when its header and body do not agree, as in a
// page that only looks like one.
bool decodeRecord(const QByteArray& payload, RawRecord* out)
{
    const auto* p = reinterpret_cast<const uchar*>(payload.constData());
    const uchar* end = p + payload.size();
    int len = 0;
    const qint64 headerSize = readVarint(p, end, &len);
    if (len == 0 || headerSize < len || headerSize > payload.size())
        return false;
    std::vector<qint64> types;
    const uchar* h = p + len;
    const uchar* headerEnd = p + headerSize;
    while (h < headerEnd) {
        const qint64 t = readVarint(h, headerEnd, &len);
        if (len == 0 || t == 10 || t == 11 || t < 0)
            return false;
        types.push_back(t);
        h += len;
    }
    if (types.empty())
        return false;
    const uchar* b = headerEnd;
    out->clear();
    out->reserve(types.size());
    for (const qint64 t : types) {
        RawValue v;
        qint64 size = 0;
        switch (t) {
        case 0:
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            size = t < 5 ? t : (t == 5 ? 6 : 8);
            if (end - b < size)
                return false;
            {
                qint64 x = (b[0] & 0x80) ? -1 : 0;
                for (qint64 i = 0; i < size; ++i)
                    x = qint64(quint64(x) << 8 | b[i]);
                v.kind = RawValue::Integer;
                v.integer = x;
            }
            break;
        case 7: {
            size = 8;
            if (end - b < size)
                return false;
            const quint64 bits = qFromBigEndian<quint64>(b);
            std::memcpy(&v.real, &bits, sizeof bits);
            v.kind = RawValue::Real;
            break;
        }
        case 8:
        case 9:
            v.kind = RawValue::Integer;
            v.integer = t - 8;
            break;
        default:
            size = (t - 12) / 2;
            if (end - b < size)
                return false;
            v.kind = t % 2 == 0 ? RawValue::Blob : RawValue::Text;
            v.bytes = QByteArray(reinterpret_cast<const char*>(b), size);
            break;
        }
        b += size;
        out->push_back(std::move(v));
    }
    return b == end;
}

int headerOffset(quint32 pgno)
{
    return pgno == 1 ? 100 : 0;
}

// Whether a record's header, as far as it lies in the bytes at hand, agrees
// with the payload's size: the values' sizes and the header add up to it. A
// cell whose size field or header was hit by damage fails here, before its
// overflow chain is walked. A header longer than the bytes at hand passes.
bool recordSizeAgrees(const uchar* p, qint64 have, qint64 size)
{
    const uchar* end = p + have;
    int len = 0;
    const qint64 headerSize = readVarint(p, end, &len);
    if (len == 0 || headerSize < len || headerSize > size)
        return false;
    if (headerSize > have)
        return true;
    // What the values still may take: a claim near the largest size would make
    // a running sum of their sizes overflow.
    qint64 left = size - headerSize;
    const uchar* headerEnd = p + headerSize;
    for (const uchar* h = p + len; h < headerEnd; h += len) {
        const qint64 t = readVarint(h, headerEnd, &len);
        if (len == 0 || t == 10 || t == 11 || t < 0)
            return false;
        const qint64 value = t < 5 ? t : t == 5 ? 6 : t < 8 ? 8 : t < 12 ? 0 : (t - 12) / 2;
        if (value > left)
            return false;
        left -= value;
    }
    return left == 0;
}

// The pages of the overflow chain from `first` that a payload needs; false
// when the chain cannot give them. Every step is checked at once: a page
// outside the file, one already accounted for, one met before in this chain,
// or one from which an earlier walk found fewer pages than still needed. A
// chain that falls short leaves what it learnt for the next, and a chain that
// gives its pages makes them accounted for: no page is walked over and over by
// the cells that point into one chain.
bool walkChain(
    const RawPages& pages, quint32 first, qint64 need, SeenPages& seen, std::vector<quint32>* chain)
{
    chain->clear();
    const size_t count = seen.size();
    if (need > qint64(pages.pageCount()))
        return false;
    if (seen.chainLeft.size() != count) {
        seen.chainLeft.assign(count, -1);
        seen.chainWalk.assign(count, 0);
    }
    const quint32 walk = ++seen.walks;
    quint32 next = first;
    qint64 beyond = 0; // what the chain gives from where the walk stopped
    qint64 loopAt = -1; // where in the walk a loop closed
    while (qint64(chain->size()) < need) {
        if (next == 0 || next >= count || seen[next])
            break;
        if (seen.chainWalk[next] == walk) {
            loopAt = std::find(chain->begin(), chain->end(), next) - chain->begin();
            break;
        }
        const qint32 left = seen.chainLeft[next];
        if (left >= 0 && left < need - qint64(chain->size())) {
            beyond = left;
            break;
        }
        const uchar* o = pages.page(next);
        if (!o)
            break;
        seen.chainWalk[next] = walk;
        chain->push_back(next);
        next = qFromBigEndian<quint32>(o);
    }
    const qint64 walked = qint64(chain->size());
    if (walked == need) {
        for (const quint32 p : *chain)
            seen[p] = true;
        return true;
    }
    // From each page walked, the chain gives the pages after it in this walk
    // (a loop's pages each give the loop) and what lay beyond.
    for (qint64 i = 0; i < walked; ++i) {
        const qint64 gives = (loopAt >= 0 ? walked - std::min(i, loopAt) : walked - i) + beyond;
        qint32& left = seen.chainLeft[(*chain)[size_t(i)]];
        left = left < 0 ? qint32(std::min<qint64>(gives, INT32_MAX))
                        : std::min(left, qint32(std::min<qint64>(gives, INT32_MAX)));
    }
    chain->clear();
    return false;
}

// The payload of a table leaf cell at offset off of page pgno, with its
// overflow chain; false when any part of it lies outside its page or file.
bool readLeafCell(const RawPages& pages, const uchar* page, int off, SeenPages& seen, qint64* rowid,
    QByteArray* payload, std::vector<quint32>* chain)
{
    const int usable = pages.usableSize();
    const uchar* end = page + usable;
    const uchar* c = page + off;
    int len = 0;
    const qint64 size = readVarint(c, end, &len);
    if (len == 0 || size < 0 || size > kMaxPayload || size > qint64(pages.pageCount()) * usable)
        return false;
    c += len;
    *rowid = readVarint(c, end, &len);
    if (len == 0)
        return false;
    c += len;
    const qint64 maxLocal = usable - 35;
    qint64 local = size;
    if (size > maxLocal) {
        const qint64 minLocal = (qint64(usable - 12) * 32 / 255) - 23;
        const qint64 k = minLocal + (size - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    if (end - c < local + (local < size ? 4 : 0))
        return false;
    chain->clear();
    if (local < size) {
        if (!recordSizeAgrees(c, local, size))
            return false;
        const qint64 need = (size - local + usable - 5) / (usable - 4);
        if (!walkChain(pages, qFromBigEndian<quint32>(c + local), need, seen, chain))
            return false;
    }
    payload->clear();
    payload->reserve(qsizetype(size));
    payload->append(reinterpret_cast<const char*>(c), qsizetype(local));
    qint64 left = size - local;
    for (const quint32 o : *chain) {
        const qint64 take = std::min<qint64>(left, usable - 4);
        payload->append(reinterpret_cast<const char*>(pages.page(o) + 4), qsizetype(take));
        left -= take;
    }
    return true;
}

// The cell offsets of a page, each inside the page; empty when its header is
// not that of a b-tree page of the given kind.
bool cellOffsets(
    const RawPages& pages, quint32 pgno, const uchar* page, bool interior, std::vector<int>* cells)
{
    const int usable = pages.usableSize();
    const int h = headerOffset(pgno);
    const int headerSize = interior ? 12 : 8;
    const int count = qFromBigEndian<quint16>(page + h + 3);
    if (h + headerSize + 2 * count > usable)
        return false;
    cells->clear();
    for (int i = 0; i < count; ++i) {
        const int off = qFromBigEndian<quint16>(page + h + headerSize + 2 * i);
        if (off < h + headerSize + 2 * count || off >= usable)
            return false;
        cells->push_back(off);
    }
    return true;
}

void walkTable(const RawPages& pages, quint32 pgno, SeenPages& seen, const RawRowSink& sink, int depth)
{
    if (depth > kMaxDepth || pgno == 0 || pgno > pages.pageCount() || seen[pgno])
        return;
    const uchar* page = pages.page(pgno);
    if (!page)
        return;
    const uchar type = page[headerOffset(pgno)];
    std::vector<int> cells;
    if (type == InteriorTable) {
        if (!cellOffsets(pages, pgno, page, true, &cells))
            return;
        seen[pgno] = true;
        const uchar* end = page + pages.usableSize();
        for (const int off : cells) {
            if (end - (page + off) < 4)
                continue;
            walkTable(pages, qFromBigEndian<quint32>(page + off), seen, sink, depth + 1);
        }
        walkTable(pages, qFromBigEndian<quint32>(page + headerOffset(pgno) + 8), seen, sink, depth + 1);
        return;
    }
    if (type != LeafTable)
        return;
    std::vector<std::pair<qint64, RawRecord>> rows;
    if (ReadRawLeaf(pages, pgno, seen, rows))
        for (const auto& [rowid, record] : rows)
            sink(rowid, record);
}

void markIndex(const RawPages& pages, quint32 pgno, SeenPages& seen, int depth)
{
    if (depth > kMaxDepth || pgno == 0 || pgno > pages.pageCount() || seen[pgno])
        return;
    const uchar* page = pages.page(pgno);
    if (!page)
        return;
    const uchar type = page[headerOffset(pgno)];
    if (type != InteriorIndex && type != LeafIndex)
        return;
    seen[pgno] = true;
    if (type == LeafIndex)
        return;
    std::vector<int> cells;
    if (!cellOffsets(pages, pgno, page, true, &cells))
        return;
    const uchar* end = page + pages.usableSize();
    for (const int off : cells)
        if (end - (page + off) >= 4)
            markIndex(pages, qFromBigEndian<quint32>(page + off), seen, depth + 1);
    markIndex(pages, qFromBigEndian<quint32>(page + headerOffset(pgno) + 8), seen, depth + 1);
}

QString textOf(const RawValue& v)
{
    return v.kind == RawValue::Text ? QString::fromUtf8(v.bytes) : QString();
}

} // namespace

RawPages::RawPages(const QString& path, int pageSizeHint)
    : m_file(path)
    , m_log(path + QStringLiteral("-wal"))
{
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    m_fileSize = m_file.size();
    if (m_fileSize > 0)
        m_fileData = m_file.map(0, m_fileSize);
    if (m_fileSize > 0 && !m_fileData)
        return;
    int reservedHint = 0;
    if (m_fileSize >= 100 && std::memcmp(m_fileData, kHeaderMagic, sizeof kHeaderMagic) == 0) {
        quint32 size = qFromBigEndian<quint16>(m_fileData + 16);
        if (size == 1)
            size = 65536;
        const int reserved = m_fileData[20];
        if (validPageSize(size) && reserved < int(size) - 480) {
            m_pageSize = int(size);
            m_reserved = reserved;
            m_headerSound = true;
            m_firstFreeTrunk = qFromBigEndian<quint32>(m_fileData + 32);
        } else if (reserved < 32) {
            reservedHint = reserved; // the page size field alone hit
        }
    }
    readLog();
    if (m_pageSize == 0) {
        // Neither the header nor a log tells the size: the pages do. A size
        // taken on trust would cut every page of another size in the wrong
        // places and read none of its rows.
        m_pageSize = PageSizeFromContent(m_fileData, m_fileSize, pageSizeHint, reservedHint);
        if (m_pageSize == 0)
            m_pageSize = validPageSize(quint32(pageSizeHint)) ? pageSizeHint : 4096;
        m_reserved = m_pageSize > reservedHint + 480 ? reservedHint : 0;
    }
    m_pageCount = std::max<quint32>(m_pageCount, quint32(m_fileSize / m_pageSize));
}

void RawPages::readLog()
{
    if (!m_log.exists() || !m_log.open(QIODevice::ReadOnly))
        return;
    const qint64 size = m_log.size();
    if (size < kLogHeader)
        return;
    m_logData = m_log.map(0, size);
    if (!m_logData)
        return;
    m_logSize = size;
    const quint32 magic = qFromBigEndian<quint32>(m_logData);
    if ((magic & ~1u) != kLogMagic)
        return;
    const bool bigEndian = magic & 1;
    const quint32 logPageSize = qFromBigEndian<quint32>(m_logData + 8);
    if (!validPageSize(logPageSize) || (m_pageSize != 0 && int(logPageSize) != m_pageSize))
        return;
    quint32 sum[2] = {0, 0};
    logChecksum(bigEndian, m_logData, 24, sum);
    if (sum[0] != qFromBigEndian<quint32>(m_logData + 24)
        || sum[1] != qFromBigEndian<quint32>(m_logData + 28))
        return;
    // No page can lie beyond the file's pages and the pages the log holds:
    // a database grows one written page at a time. A frame or a commit that
    // claims more is not believed, whatever its sums say.
    const qint64 frame = kFrameHeader + qint64(logPageSize);
    const qint64 filePages = m_fileSize / logPageSize;
    const qint64 mostPages = filePages + (size - kLogHeader) / frame;
    const quint32 salt1 = qFromBigEndian<quint32>(m_logData + 16);
    const quint32 salt2 = qFromBigEndian<quint32>(m_logData + 20);
    // Frames count only up to the last one that ends a transaction; a frame
    // of another generation or with a wrong sum ends the log.
    std::unordered_map<quint32, qint64> pending;
    quint32 committedPages = 0;
    for (qint64 at = kLogHeader; at + frame <= size; at += frame) {
        const uchar* f = m_logData + at;
        if (qFromBigEndian<quint32>(f + 8) != salt1 || qFromBigEndian<quint32>(f + 12) != salt2)
            break;
        logChecksum(bigEndian, f, 8, sum);
        logChecksum(bigEndian, f + kFrameHeader, logPageSize, sum);
        if (sum[0] != qFromBigEndian<quint32>(f + 16) || sum[1] != qFromBigEndian<quint32>(f + 20))
            break;
        const quint32 pgno = qFromBigEndian<quint32>(f);
        if (pgno == 0 || pgno > mostPages)
            break;
        pending[pgno] = at + kFrameHeader;
        const quint32 commitSize = qFromBigEndian<quint32>(f + 4);
        if (commitSize != 0) {
            for (const auto& [p, off] : pending)
                m_logFrames[p] = off;
            pending.clear();
            committedPages = quint32(std::min<qint64>(commitSize, mostPages));
        }
    }
    if (m_logFrames.empty())
        return;
    if (m_pageSize == 0)
        m_pageSize = int(logPageSize);
    m_pageCount = committedPages;
    for (const auto& [p, off] : m_logFrames)
        m_pageCount = std::max(m_pageCount, p);
    // Page 1 of the log tells what the file's damaged header no longer does.
    const auto first = m_logFrames.find(1);
    if (!m_headerSound && first != m_logFrames.end()) {
        const uchar* h = m_logData + first->second;
        if (std::memcmp(h, kHeaderMagic, sizeof kHeaderMagic) == 0) {
            m_reserved = h[20] < int(logPageSize) - 480 ? h[20] : 0;
            m_firstFreeTrunk = qFromBigEndian<quint32>(h + 32);
        }
    }
}

std::vector<quint32> RawPages::loggedPages() const
{
    std::vector<quint32> logged;
    logged.reserve(m_logFrames.size());
    for (const auto& [p, off] : m_logFrames)
        if (p <= m_pageCount)
            logged.push_back(p);
    std::sort(logged.begin(), logged.end());
    return logged;
}

const uchar* RawPages::page(quint32 n) const
{
    ++m_reads;
    if (n == 0 || n > m_pageCount || m_pageSize == 0)
        return nullptr;
    const auto logged = m_logFrames.find(n);
    if (logged != m_logFrames.end())
        return m_logData + logged->second;
    const qint64 at = qint64(n - 1) * m_pageSize;
    if (!m_fileData || at + m_pageSize > m_fileSize)
        return nullptr;
    return m_fileData + at;
}

namespace {

// How many records the b-tree pages of these bytes hold whole when cut into
// pages of the given size: a table leaf's cells whose headers agree with their
// sizes, an interior page's children that lie in the file.
qint64 recordsUnder(const uchar* data, qint64 size, int pageSize, int reserved)
{
    const int usable = pageSize - reserved;
    const qint64 pages = size / pageSize;
    qint64 found = 0;
    for (qint64 n = 1; n <= pages; ++n) {
        const uchar* page = data + (n - 1) * pageSize;
        const uchar* end = page + usable;
        const int h = n == 1 ? 100 : 0;
        const uchar type = page[h];
        if (type != LeafTable && type != InteriorTable && type != LeafIndex && type != InteriorIndex)
            continue;
        const bool interior = type == InteriorTable || type == InteriorIndex;
        const int headerSize = interior ? 12 : 8;
        const int count = qFromBigEndian<quint16>(page + h + 3);
        if (count == 0 || h + headerSize + 2 * count > usable)
            continue;
        for (int i = 0; i < count; ++i) {
            const int off = qFromBigEndian<quint16>(page + h + headerSize + 2 * i);
            if (off < h + headerSize + 2 * count || off >= usable)
                break;
            const uchar* c = page + off;
            if (interior) {
                if (end - c >= 4) {
                    const quint32 child = qFromBigEndian<quint32>(c);
                    found += child >= 2 && child <= pages ? 1 : 0;
                }
                continue;
            }
            int len = 0;
            const qint64 payload = readVarint(c, end, &len);
            if (len == 0 || payload <= 0)
                continue;
            c += len;
            if (type == LeafTable) {
                (void)readVarint(c, end, &len);
                if (len == 0)
                    continue;
                c += len;
            }
            found += recordSizeAgrees(c, std::min<qint64>(payload, end - c), payload) ? 1 : 0;
        }
    }
    return found;
}

} // namespace

int RawPages::PageSizeFromContent(const uchar* data, qint64 size, int hint, int reserved)
{
    int best = 0;
    qint64 bestFound = 0;
    for (int pageSize = 512; pageSize <= 65536; pageSize *= 2) {
        if (pageSize > size || pageSize <= reserved + 480)
            continue;
        const qint64 found = recordsUnder(data, size, pageSize, reserved);
        if (found > bestFound || (found == bestFound && found > 0 && pageSize == hint)) {
            best = pageSize;
            bestFound = found;
        }
    }
    return best;
}

bool ReadRawLeaf(
    const RawPages& pages, quint32 pgno, SeenPages& seen, std::vector<std::pair<qint64, RawRecord>>& rows)
{
    rows.clear();
    if (pgno == 0 || pgno > pages.pageCount() || seen[pgno])
        return false;
    const uchar* page = pages.page(pgno);
    if (!page || page[headerOffset(pgno)] != LeafTable)
        return false;
    std::vector<int> cells;
    if (!cellOffsets(pages, pgno, page, false, &cells))
        return false;
    seen[pgno] = true;
    QByteArray payload;
    std::vector<quint32> chain;
    for (const int off : cells) {
        qint64 rowid = 0;
        RawRecord record;
        if (!readLeafCell(pages, page, off, seen, &rowid, &payload, &chain)
            || !decodeRecord(payload, &record))
            continue;
        for (const quint32 o : chain)
            seen[o] = true;
        rows.emplace_back(rowid, std::move(record));
    }
    return true;
}

void WalkRawTable(const RawPages& pages, quint32 root, SeenPages& seen, const RawRowSink& sink)
{
    walkTable(pages, root, seen, sink, 0);
}

void MarkRawIndex(const RawPages& pages, quint32 root, SeenPages& seen)
{
    markIndex(pages, root, seen, 0);
}

void MarkRawFreeList(const RawPages& pages, SeenPages& seen)
{
    quint32 trunk = pages.firstFreeTrunk();
    const int usable = pages.usableSize();
    while (trunk != 0 && trunk <= pages.pageCount() && !seen[trunk]) {
        const uchar* t = pages.page(trunk);
        if (!t)
            return;
        seen[trunk] = true;
        const quint32 count = qFromBigEndian<quint32>(t + 4);
        if (count > quint32(usable - 8) / 4)
            return;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 leaf = qFromBigEndian<quint32>(t + 8 + 4 * i);
            if (leaf != 0 && leaf <= pages.pageCount())
                seen[leaf] = true;
        }
        trunk = qFromBigEndian<quint32>(t);
    }
}

std::vector<RawSchemaRow> ReadRawSchema(const RawPages& pages, SeenPages& seen)
{
    std::vector<RawSchemaRow> schema;
    WalkRawTable(pages, 1, seen, [&](qint64, const RawRecord& r) {
        if (r.size() < 5 || r[3].kind != RawValue::Integer || r[3].integer < 0
            || r[3].integer > qint64(pages.pageCount()))
            return;
        RawSchemaRow row{textOf(r[0]), textOf(r[1]), quint32(r[3].integer), textOf(r[4])};
        if (!row.type.isEmpty() && !row.name.isEmpty())
            schema.push_back(std::move(row));
    });
    return schema;
}

} // namespace dao_detail
