#include "pipeline/sources/spoolfile.h"

#include "platform/fs/regularfile.h"
#include "platform/imaging/lead.h"
#include "platform/text/cp932.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The largest page taken: one the picture loader can load (the import loads
// every page it stores), and at most this many bytes of pixels. A head that asks
// for more is broken, and would otherwise make a tiny spool file fill the disk
// with pages nobody can open. The fuzzing build lowers the byte limit so that
// each input stays quick.
#ifndef ORRINDA_SPOOL_MAX_PAGE_BYTES
#define ORRINDA_SPOOL_MAX_PAGE_BYTES (qint64(1) << 30)
#endif
constexpr qint64 kMaxPageBytes = ORRINDA_SPOOL_MAX_PAGE_BYTES;
constexpr int kTiffHeaderSize = 206;
// Longest text of a head record that is kept; the rest up to its zero is skipped.
constexpr qsizetype kMaxRecordText = 64;

// What the reader says instead of a letter.
constexpr int kEndOfFile = -1; // the file ended while looking for the next record
constexpr int kEndAsCode = -2; // the file ended right after a "_"

// The conversion talks only to the standard output, which the program does not show.
void say(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// Buffered byte reader over the spool file with one byte of push-back.
class SpoolReader
{
public:
    bool open(const QString& path) { return OpenRegularFile(m_file, path); }

    int get()
    {
        if (m_pushed >= 0) {
            const int c = m_pushed;
            m_pushed = -1;
            return c;
        }
        if (m_pos == m_len && !refill())
            return kEndOfFile;
        return uchar(m_buf[m_pos++]);
    }

    void unget(int c) { m_pushed = c; }

    // Reads up to n bytes; returns how many arrived.
    qint64 read(char* dst, qint64 n)
    {
        qint64 done = 0;
        if (n > 0 && m_pushed >= 0) {
            dst[done++] = char(m_pushed);
            m_pushed = -1;
        }
        while (done < n) {
            if (m_pos == m_len && !refill())
                break;
            const qint64 k = std::min<qint64>(n - done, m_len - m_pos);
            std::memcpy(dst + done, m_buf.constData() + m_pos, size_t(k));
            m_pos += k;
            done += k;
        }
        return done;
    }

    // Steps over n bytes; false when the file ends first.
    bool skip(qint64 n)
    {
        if (n <= 0)
            return true;
        if (m_pushed >= 0) {
            m_pushed = -1;
            --n;
        }
        const qint64 inBuffer = std::min<qint64>(n, m_len - m_pos);
        m_pos += inBuffer;
        n -= inBuffer;
        if (n == 0)
            return true;
        const qint64 target = m_file.pos() + n;
        if (target > m_file.size() || !m_file.seek(target))
            return false;
        return true;
    }

    // The letter after the next "_", skipping everything before it; a run of "_"
    // counts as one.
    int nextRecord()
    {
        int c;
        do {
            c = get();
            if (c == kEndOfFile)
                return kEndOfFile;
        } while (c != '_');
        do {
            c = get();
        } while (c == '_');
        return c == kEndOfFile ? kEndAsCode : c;
    }

    // The second letter of a record. When it is a "_" it starts the next record.
    int second()
    {
        const int c = get();
        if (c == '_')
            unget(c);
        return c;
    }

    // A zero-terminated text; false when the file ends before its zero.
    bool readText(QByteArray& text)
    {
        text.clear();
        for (;;) {
            const int c = get();
            if (c == kEndOfFile)
                return false;
            if (c == 0)
                return true;
            if (text.size() < kMaxRecordText)
                text.append(char(c));
        }
    }

private:
    bool refill()
    {
        if (m_buf.isEmpty())
            m_buf.resize(1 << 16);
        const qint64 n = m_file.read(m_buf.data(), m_buf.size());
        m_pos = 0;
        m_len = n > 0 ? n : 0;
        return m_len > 0;
    }

    QFile m_file;
    QByteArray m_buf;
    qint64 m_pos = 0;
    qint64 m_len = 0;
    int m_pushed = -1;
};

// Reads a number as the C library's "%d" does: blanks, a sign, digits. Values
// beyond the int range stop at its ends. False when there is no digit; the target
// then keeps its value.
bool parseInt(const char*& p, int& out)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = std::min<long long>(v * 10 + (*p++ - '0'), 1LL << 32);
    }
    v = negative ? -v : v;
    out = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

void parseOne(const QByteArray& text, int& a)
{
    const char* p = text.constData();
    parseInt(p, a);
}

void parsePair(const QByteArray& text, int& a, int& b)
{
    const char* p = text.constData();
    if (parseInt(p, a) && *p == ',') {
        ++p;
        parseInt(p, b);
    }
}

// The settings of the page heads; all but the colour mode carry over to the next page.
struct PageHead {
    int colour = 1;
    int units = 0;
    int hres = 0;
    int vres = 0;
    int orientation = 0;
    int width = 0;
    int height = 0;
};

constexpr int kHeadDone = 1;
constexpr int kHeadFaulty = 0;

// Reads a page head up to its "_DS". kHeadDone, kHeadFaulty, or -page when the job
// was aborted.
int readHead(SpoolReader& in, PageHead& head, int page)
{
    QByteArray text;
    auto eof1 = [] {
        say(QStringLiteral("EOF1"));
        return kHeadFaulty;
    };
    for (;;) {
        const int code = in.nextRecord();
        if (code == kEndOfFile)
            return eof1();
        if (code == kEndAsCode) {
            say(QStringLiteral("Read ERRER"));
            return kHeadFaulty;
        }
        int second = 0;
        if (code == 'C' || code == 'M' || code == 'R' || code == 'S' || code == 'B' || code == 'D') {
            second = in.second();
            if (second == kEndOfFile)
                return eof1();
        }
        auto takeText = [&] { return in.readText(text); };
        switch (code) {
        case 'C':
            if (second == 'o') {
                if (!takeText())
                    return eof1();
                parseOne(text, head.colour);
            }
            break;
        case 'M':
            if (second == 'U') {
                if (!takeText())
                    return eof1();
                parseOne(text, head.units);
            }
            break;
        case 'R':
            if (second == 's' || second == 'o') {
                if (!takeText())
                    return eof1();
                if (second == 's')
                    parsePair(text, head.hres, head.vres);
                else
                    parseOne(text, head.orientation);
            }
            break;
        case 'S':
            if (second == 'z') {
                if (!takeText())
                    return eof1();
                parsePair(text, head.width, head.height);
            }
            break;
        case 'B':
            if (second != 'P' && second != 'D') {
                say(QStringLiteral("Read ERRER"));
                return kHeadFaulty;
            }
            break;
        case 'D':
            if (second == 'S')
                return kHeadDone;
            break;
        case 'A':
            return -page;
        case 'E':
        case 'W':
            say(QStringLiteral("Read ERRER"));
            return kHeadFaulty;
        default:
            break;
        }
    }
}

// A page's size in pixels and its row layout.
struct PageGeometry {
    bool colour = false;
    int hres = 0;
    int vres = 0;
    int unitsPerRow = 0; // units ÷ vertical resolution: units per pixel row
    int width = 0;
    int height = 0;
    qint64 rowBytes = 0;
    char fill = 0;
};

bool makeGeometry(const PageHead& head, PageGeometry& g)
{
    int hres = head.hres, vres = head.vres, w = head.width, h = head.height;
    if (head.orientation != 0) {
        std::swap(hres, vres);
        std::swap(w, h);
    }
    if (hres <= 0 || vres <= 0 || w <= 0 || h <= 0 || head.units <= 0)
        return false;
    // Units fewer than the resolution would make a zero step per pixel.
    const int perRow = head.units / vres;
    const int perColumn = head.units / hres;
    if (perRow == 0 || perColumn == 0)
        return false;
    g.colour = head.colour != 1;
    g.hres = hres;
    g.vres = vres;
    g.unitsPerRow = perRow;
    g.height = h / perRow;
    g.width = w / perColumn;
    if (!PictureSizeLoadable(g.width, g.height))
        return false;
    g.rowBytes = g.colour ? qint64(g.width) * 3 : (qint64(g.width) + 7) / 8;
    g.fill = g.colour ? char(0xFF) : char(0);
    return g.rowBytes * g.height <= kMaxPageBytes;
}

void put16(QByteArray& b, int offset, quint16 v)
{
    b[offset] = char(v & 0xFF);
    b[offset + 1] = char(v >> 8);
}

void put32(QByteArray& b, int offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// The 8-byte header, the directory and its values: everything before the rows.
QByteArray tiffHeader(const PageGeometry& g)
{
    QByteArray b(kTiffHeaderSize, '\0');
    b[0] = 'I';
    b[1] = 'I';
    put16(b, 2, 42);
    put32(b, 4, 8);
    put16(b, 8, 14);
    int at = 10;
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(b, at, tag);
        put16(b, at + 2, type);
        put32(b, at + 4, count);
        put32(b, at + 8, value);
        at += 12;
    };
    constexpr quint16 shortType = 3, longType = 4, rationalType = 5;
    entry(254, longType, 1, 0);
    entry(256, longType, 1, quint32(g.width));
    entry(257, longType, 1, quint32(g.height));
    if (g.colour)
        entry(258, shortType, 3, 182);
    else
        entry(258, shortType, 1, 1);
    entry(259, shortType, 1, 1);
    entry(262, shortType, 1, g.colour ? 2 : 0);
    entry(273, longType, 1, kTiffHeaderSize);
    entry(277, shortType, 1, g.colour ? 3 : 1);
    entry(278, longType, 1, quint32(g.height));
    entry(279, longType, 1, quint32(g.rowBytes * g.height));
    entry(282, rationalType, 1, 190);
    entry(283, rationalType, 1, 198);
    entry(284, shortType, 1, 1);
    entry(296, shortType, 1, 2);
    put32(b, 178, 0);
    if (g.colour) {
        put16(b, 182, 8);
        put16(b, 184, 8);
        put16(b, 186, 8);
    }
    put32(b, 190, quint32(g.hres));
    put32(b, 194, 1);
    put32(b, 198, quint32(g.vres));
    put32(b, 202, 1);
    return b;
}

enum class PageEnd { Done, Aborted, EndOfFile, WriteFailed };

// Writes one page's rows from its "_DS" to its "_EP".
class PageWriter
{
public:
    PageWriter(QSaveFile& file, const PageGeometry& g)
        : m_file(file)
        , m_g(g)
    {
    }

    bool allocate()
    {
        try {
            m_row = QByteArray(qsizetype(m_g.rowBytes), '\0');
            const qint64 fillRows = std::max<qint64>(1, (qint64(1) << 16) / m_g.rowBytes);
            m_fill = QByteArray(qsizetype(std::min<qint64>(fillRows, m_g.height) * m_g.rowBytes), m_g.fill);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    PageEnd run(SpoolReader& in)
    {
        QByteArray text;
        for (;;) {
            const int code = in.nextRecord();
            if (code < 0)
                return PageEnd::EndOfFile;
            switch (code) {
            case 'D': {
                const int second = in.second();
                if (second == kEndOfFile)
                    return PageEnd::EndOfFile;
                if (second != 'L')
                    break;
                if (!in.readText(text))
                    return PageEnd::EndOfFile;
                int n = 0;
                parseOne(text, n);
                if (!dataRow(in, std::max(n, 0)))
                    return m_writeFailed ? PageEnd::WriteFailed : PageEnd::EndOfFile;
                break;
            }
            case 'W': {
                const int second = in.second();
                if (second == kEndOfFile)
                    return PageEnd::EndOfFile;
                if (second != 'L')
                    break;
                if (!in.readText(text))
                    return PageEnd::EndOfFile;
                int white = 0;
                parseOne(text, white);
                if (white > 0 && !fillRows(white / m_g.unitsPerRow))
                    return PageEnd::WriteFailed;
                break;
            }
            case 'C':
                if (in.get() == kEndOfFile)
                    return PageEnd::EndOfFile;
                break;
            case 'E': {
                const int second = in.second();
                if (second == kEndOfFile)
                    return PageEnd::EndOfFile;
                if (second == 'P')
                    return fillRows(m_g.height) ? PageEnd::Done : PageEnd::WriteFailed;
                break;
            }
            case 'A': {
                const int second = in.second();
                if (second == kEndOfFile)
                    return PageEnd::EndOfFile;
                if (second == 'B')
                    return PageEnd::Aborted;
                break;
            }
            default:
                break;
            }
        }
    }

private:
    // One "_DL" row of n bytes. Only one row's worth is kept; the bytes past it are
    // stepped over, and rows past the page's height are dropped, since the
    // directory declares the page's height.
    bool dataRow(SpoolReader& in, qint64 n)
    {
        const qint64 take = std::min(n, m_g.rowBytes);
        if (in.read(m_row.data(), take) != take || !in.skip(n - take))
            return false;
        if (m_rows >= m_g.height)
            return true;
        char* row = m_row.data();
        if (!m_g.colour) {
            std::memset(row + take, m_g.fill, size_t(m_g.rowBytes - take));
        } else {
            // An incomplete last pixel is replaced too: the last complete one
            // repeats to the row's end. A row without a complete pixel is white.
            const qint64 whole = take / 3 * 3;
            if (whole == 0) {
                std::memset(row, m_g.fill, size_t(m_g.rowBytes));
            } else {
                for (qint64 i = whole; i < m_g.rowBytes; i += 3)
                    std::memcpy(row + i, row + whole - 3, 3);
            }
        }
        if (m_file.write(m_row) != m_row.size()) {
            m_writeFailed = true;
            return false;
        }
        ++m_rows;
        return true;
    }

    // Up to n white rows, never beyond the page's height.
    bool fillRows(qint64 n)
    {
        n = std::min<qint64>(n, m_g.height - m_rows);
        const qint64 perChunk = m_fill.size() / m_g.rowBytes;
        while (n > 0) {
            const qint64 k = std::min(n, perChunk);
            if (m_file.write(m_fill.constData(), k * m_g.rowBytes) != k * m_g.rowBytes)
                return false;
            m_rows += k;
            n -= k;
        }
        return true;
    }

    QSaveFile& m_file;
    const PageGeometry& m_g;
    QByteArray m_row;
    QByteArray m_fill;
    qint64 m_rows = 0;
    bool m_writeFailed = false;
};

} // namespace

int ConvertUniToTiff(const QString& spoolPath, const QString& outputPrefix)
{
    SpoolReader in;
    if (!in.open(spoolPath)) {
        say(QStringLiteral("%1 ファイルが開けません。\n").arg(spoolPath));
        return 0;
    }
    char head[12];
    if (in.read(head, 12) != 12 || std::memcmp(head, "$$TVC Uni", 9) != 0) {
        say(QStringLiteral("%1 はTVC Uniのファイルではありません。\n").arg(spoolPath));
        return 0;
    }

    PageHead pageHead;
    int page = 1;
    for (;;) {
        pageHead.colour = 1;
        const int headResult = readHead(in, pageHead, page);
        if (headResult != kHeadDone)
            return headResult;
        PageGeometry g;
        if (!makeGeometry(pageHead, g)) {
            say(QStringLiteral("Init ERRER"));
            return 0;
        }

        const QString pagePath = outputPrefix + QString::number(page) + QStringLiteral(".tif");
        // Written beside the page file and renamed into place when the page is
        // complete: a page that fails leaves no file under its name.
        QSaveFile file(pagePath);
        if (!file.open(QIODevice::WriteOnly)) {
            say(QStringLiteral("%1 ファイルが開けません。").arg(pagePath));
            return 0;
        }
        PageWriter writer(file, g);
        if (!writer.allocate()) {
            say(QStringLiteral("メモリ確保に失敗しました。"));
            return -1 - page;
        }
        const QByteArray header = tiffHeader(g);
        if (file.write(header) != header.size())
            return -1 - page;
        switch (writer.run(in)) {
        case PageEnd::Done:
            break;
        case PageEnd::EndOfFile:
            say(QStringLiteral("EOF3"));
            return -1 - page;
        case PageEnd::Aborted:
        case PageEnd::WriteFailed:
            return -1 - page;
        }
        if (!file.commit())
            return -1 - page;

        // Another page, or the end of the job (the end of the file counts as one).
        bool another = false;
        while (!another) {
            const int code = in.nextRecord();
            if (code < 0)
                return page;
            if (code != 'B' && code != 'E')
                continue;
            const int second = in.second();
            if (second == kEndOfFile)
                return page;
            if (code == 'B' && second == 'P')
                another = true;
            else if (code == 'E' && second == 'D')
                return page;
        }
        ++page;
    }
}

// --- half-width conversion -------------------------------------------------------

namespace {

// Full-width katakana 0x8340-0x8396 by trail byte - 0x40: one or two half-width
// bytes (the letter and the voiced 0xDE or semi-voiced 0xDF mark). Letters without
// a half-width form take the nearest: small wa, wi, we, small ka, small ke. The
// entry of 0x7F, which is no character, is 0: that pair is copied.
constexpr uchar kKatakana[87][2] = {
    {0xA7, 0}, {0xB1, 0}, {0xA8, 0}, {0xB2, 0}, {0xA9, 0}, {0xB3, 0}, {0xAA, 0},
    {0xB4, 0}, // 40 ァアィイゥウェエ
    {0xAB, 0}, {0xB5, 0}, {0xB6, 0}, {0xB6, 0xDE}, {0xB7, 0}, {0xB7, 0xDE}, {0xB8, 0}, // 48 ォオカガキギク
    {0xB8, 0xDE}, // 4F グ
    {0xB9, 0}, {0xB9, 0xDE}, {0xBA, 0}, {0xBA, 0xDE}, {0xBB, 0}, {0xBB, 0xDE}, {0xBC, 0}, // 50 ケゲコゴサザシ
    {0xBC, 0xDE}, {0xBD, 0}, {0xBD, 0xDE}, {0xBE, 0}, {0xBE, 0xDE}, {0xBF, 0},
    {0xBF, 0xDE}, // 57 ジスズセゼソゾ
    {0xC0, 0}, {0xC0, 0xDE}, // 5E タダ
    {0xC1, 0}, {0xC1, 0xDE}, {0xAF, 0}, {0xC2, 0}, {0xC2, 0xDE}, {0xC3, 0}, {0xC3, 0xDE}, // 60 チヂッツヅテデ
    {0xC4, 0}, {0xC4, 0xDE}, {0xC5, 0}, {0xC6, 0}, {0xC7, 0}, {0xC8, 0}, {0xC9, 0}, // 67 トドナニヌネノ
    {0xCA, 0}, {0xCA, 0xDE}, // 6E ハバ
    {0xCA, 0xDF}, {0xCB, 0}, {0xCB, 0xDE}, {0xCB, 0xDF}, {0xCC, 0}, {0xCC, 0xDE},
    {0xCC, 0xDF}, // 70 パヒビピフブプ
    {0xCD, 0}, {0xCD, 0xDE}, {0xCD, 0xDF}, {0xCE, 0}, {0xCE, 0xDE}, {0xCE, 0xDF},
    {0xCF, 0}, // 77 ヘベペホボポマ
    {0xD0, 0}, {0, 0}, // 7E ミ (7F)
    {0xD1, 0}, {0xD2, 0}, {0xD3, 0}, {0xAC, 0}, {0xD4, 0}, {0xAD, 0}, {0xD5, 0},
    {0xAE, 0}, // 80 ムメモャヤュユョ
    {0xD6, 0}, {0xD7, 0}, {0xD8, 0}, {0xD9, 0}, {0xDA, 0}, {0xDB, 0}, {0xDC, 0},
    {0xDC, 0}, // 88 ヨラリルレロヮワ
    {0xB2, 0}, {0xB4, 0}, {0xA6, 0}, {0xDD, 0}, {0xB3, 0xDE}, {0xB6, 0}, {0xB9, 0}, // 90 ヰヱヲンヴヵヶ
};

// Full-width symbols 0x8140-0x819A by trail byte - 0x40: the single byte of their
// half-width partner, 0 when they have none. The partners are the full-width forms
// of ASCII, the JIS pairs of the quotes (‘ ’ ” for ` ' "), and the ideographic
// marks that have half-width katakana forms (、。「」・ー゛゜). ￥ and ￣ keep their
// full-width form: their JIS partners 0x5C and 0x7E read as "\" and "~" here.
constexpr uchar kSymbols[0x9B - 0x40] = {
    0x20, 0xA4, 0xA1, 0x2C, 0x2E, 0xA5, 0x3A, 0x3B, 0x3F, 0x21, 0xDE, 0xDF, 0x00, 0x60, 0x00, 0x5E, // 40
    0x00, 0x5F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x00, 0x00, 0x2F, 0x5C, // 50
    0x7E, 0x00, 0x7C, 0x00, 0x00, 0x60, 0x27, 0x00, 0x22, 0x28, 0x29, 0x00, 0x00, 0x5B, 0x5D, 0x7B, // 60
    0x7D, 0x00, 0x00, 0x00, 0x00, 0xA2, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x2B, 0x2D, 0x00, 0x00, 0x00, // 70
    0x00, 0x3D, 0x00, 0x3C, 0x3E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 80
    0x24, 0x00, 0x00, 0x25, 0x23, 0x26, 0x2A, 0x40, 0x00, 0x00, 0x00, // 90
};

// The single-byte partner of a double-byte character of rows 0x81 and 0x82 with a
// trail byte from 0x40 to 0x9A, or 0 when it has none.
uchar singleByteForm(uchar lead, uchar trail)
{
    if (lead == 0x81)
        return kSymbols[trail - 0x40];
    if (trail >= 0x4F && trail <= 0x58) // digits
        return uchar(trail - 0x4F + '0');
    if (trail >= 0x60 && trail <= 0x79) // capital letters
        return uchar(trail - 0x60 + 'A');
    if (trail >= 0x81 && trail <= 0x9A) // small letters
        return uchar(trail - 0x81 + 'a');
    return 0;
}

// Appends the half-width form of the pair, or nothing when it has none; returns
// whether it did.
bool appendHalfWidth(QByteArray& out, uchar lead, uchar trail)
{
    if (lead == 0x83 && trail >= 0x40 && trail <= 0x96) {
        const uchar* k = kKatakana[trail - 0x40];
        if (k[0] == 0)
            return false;
        out.append(char(k[0]));
        if (k[1] != 0)
            out.append(char(k[1]));
        return true;
    }
    if ((lead == 0x81 || lead == 0x82) && trail >= 0x40 && trail <= 0x9A) {
        const uchar single = singleByteForm(lead, trail);
        if (single == 0)
            return false;
        out.append(char(single));
        return true;
    }
    return false;
}

// The same table as text: each full-width character that has a half-width form,
// with that form.
const QHash<char16_t, QString>& halfWidthText()
{
    static const QHash<char16_t, QString> table = [] {
        QHash<char16_t, QString> t;
        for (int lead = 0x81; lead <= 0x83; ++lead) {
            for (int trail = 0x40; trail <= 0x9A; ++trail) {
                QByteArray half;
                if (!appendHalfWidth(half, uchar(lead), uchar(trail)))
                    continue;
                const char pair[2] = {char(lead), char(trail)};
                const QString full = cp932::decode(pair, 2);
                if (full.size() == 1 && full[0] != QChar(0xFFFD))
                    t.insert(full[0].unicode(), cp932::decode(half));
            }
        }
        return t;
    }();
    return table;
}

} // namespace

QByteArray& ToHankaku(QByteArray& out, const QByteArray& in)
{
    QByteArray result;
    result.reserve(in.size());
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = uchar(in[i]);
        if (!cp932::isLeadByte(c) || i + 1 >= n) {
            result.append(char(c));
            continue;
        }
        const uchar trail = uchar(in[i + 1]);
        if (!appendHalfWidth(result, c, trail)) {
            result.append(char(c));
            result.append(char(trail));
        }
        ++i;
    }
    out = result;
    return out;
}

QString& ToHankaku(QString& out, const QString& in)
{
    const QHash<char16_t, QString>& table = halfWidthText();
    QString result;
    result.reserve(in.size());
    for (const QChar c : in) {
        const auto it = table.constFind(c.unicode());
        if (it != table.constEnd())
            result += *it;
        else
            result += c;
    }
    out = result;
    return out;
}
