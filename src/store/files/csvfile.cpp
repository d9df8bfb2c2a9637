#include "store/files/csvfile.h"

#include "platform/fs/regularfile.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kEndOfFile = -1;
constexpr int kReadError = -2;

constexpr unsigned char kQuote = '"';
constexpr unsigned char kCR = '\r';
constexpr unsigned char kLF = '\n';

// A field needs quotes when the reader would otherwise split it or change it.
bool needsQuotes(const QByteArray& bytes, unsigned char delimiter)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (cp932::isLeadByte(b)) {
            ++i;
            continue;
        }
        if (b == delimiter || b == kQuote || b == kCR || b == kLF)
            return true;
    }
    return false;
}

QByteArray quoted(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    out.append(char(kQuote));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out.append(char(b));
        if (cp932::isLeadByte(b) && i + 1 < bytes.size())
            out.append(bytes.at(++i));
        else if (b == kQuote)
            out.append(char(kQuote));
    }
    out.append(char(kQuote));
    return out;
}

QString decodeField(const QByteArray& bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
    return ascii ? QString::fromLatin1(bytes) : cp932::decode(bytes);
}

} // namespace

CCsvFile::CCsvFile() = default;

CCsvFile::~CCsvFile()
{
    release();
}

void CCsvFile::release()
{
    // A save file that was not committed removes its temporary file: the old
    // file stays as it was.
    if (m_out)
        m_out->cancelWriting();
    m_out.reset();
    m_in.reset();
    m_pBuffer.reset();
    m_pWriteBuffer.reset();
    m_nBufferPos = 0;
    m_nBufferFill = 0;
    m_nFilePos = 0;
    m_nBlock = 0;
    m_bOpen = false;
    m_nFileLength = 0;
    m_nState = 0;
    m_nOpenMode = 0;
    m_nWritePos = 0;
    m_bWritten = false;
}

bool CCsvFile::Open(const QString& path, unsigned flags)
{
    if (m_bOpen)
        Close();
    release();

    const bool reading = flags & modeRead;
    const bool writing = flags & modeWrite;
    if ((!reading && !writing) || path.isEmpty())
        return false;
    const bool exists = QFileInfo(path).isFile();
    if (!exists && !((flags & modeCreate) && writing))
        return false;

    m_nOpenMode = flags;
    if (reading && exists) {
        m_in = std::make_unique<QFile>();
        if (!OpenRegularFile(*m_in, path)) {
            release();
            return false;
        }
        m_nFileLength = m_in->size();
    }
    if (writing) {
        m_out = std::make_unique<QSaveFile>(path);
        if (!m_out->open(QIODevice::WriteOnly)) {
            release();
            return false;
        }
    }
    m_bOpen = true;

    if (reading)
        m_pBuffer.reset(new (std::nothrow) char[kBufferSize]);
    if (writing)
        m_pWriteBuffer.reset(new (std::nothrow) char[kBufferSize]);
    if ((reading && !m_pBuffer) || (writing && !m_pWriteBuffer)) {
        release();
        m_nState = kStateNoMemory;
        return false;
    }

    if (reading && !loadFirstBlock()) {
        release();
        return false;
    }
    return true;
}

bool CCsvFile::loadFirstBlock()
{
    if (!(m_nOpenMode & modeRead) || !m_pBuffer)
        return false;
    m_nBufferPos = 0;
    m_nBufferFill = 0;
    m_nFilePos = 0;
    m_nBlock = 0;
    if (!m_in) // created anew: nothing to read yet
        return true;
    if (!m_in->seek(0))
        return false;
    const qint64 got = m_in->read(m_pBuffer.get(), std::min(kBufferSize, m_nFileLength));
    if (got < 0)
        return false;
    m_nBufferFill = got;
    return true;
}

// Reads the next block once the current one is used up. The block holds only
// the bytes up to the length the file had at Open; a file that shrank since then
// ends early.
int CCsvFile::fillBuffer()
{
    if (!m_in || m_nFilePos >= m_nFileLength)
        return kEndOfFile;
    const qint64 got = m_in->read(m_pBuffer.get(), std::min(kBufferSize, m_nFileLength - m_nFilePos));
    if (got < 0)
        return kReadError;
    ++m_nBlock;
    m_nBufferPos = 0;
    m_nBufferFill = got;
    if (got == 0)
        return kEndOfFile;
    return static_cast<unsigned char>(m_pBuffer[0]);
}

inline int CCsvFile::peekByte()
{
    if (m_nBufferPos < m_nBufferFill)
        return static_cast<unsigned char>(m_pBuffer[m_nBufferPos]);
    return fillBuffer();
}

inline void CCsvFile::advance()
{
    ++m_nBufferPos;
    ++m_nFilePos;
}

bool CCsvFile::Rewind()
{
    if (m_bOpen && !loadFirstBlock()) {
        AfxMessageBox(QStringLiteral("ファイルアクセスでエラーが発生しました"));
        return false;
    }
    m_nBufferPos = 0;
    m_nFilePos = 0;
    m_nBlock = 0;
    return true;
}

// Scans one field from the current position, appending its bytes to `out` (when
// given) as the reader keeps them: the opening quote of a quoted field free, then
// at most `maxLength` bytes. Every call that does not meet the end of the file
// consumes at least one byte, so no input can stall a reader.
CCsvFile::ScanEnd CCsvFile::scanField(
    QByteArray* out, char delimiter, qint64 maxLength, bool* endsWithLiteralQuote)
{
    const auto delim = static_cast<unsigned char>(delimiter);
    bool first = true;
    bool quotedField = false;
    bool inQuotes = false;
    bool pendingCR = false;
    bool trail = false;
    bool skipping = false;
    qint64 counted = 0;
    bool literalQuote = false;

    auto keep = [&](unsigned char b, bool isTrail, bool isLiteralQuote) {
        if (!out || skipping)
            return;
        if (counted >= maxLength) {
            skipping = true;
            // Cutting between the two bytes of a character: a blank takes the
            // place of the half character, so the field keeps whole characters.
            if (isTrail && !out->isEmpty()) {
                out->back() = ' ';
                literalQuote = false;
            }
            return;
        }
        out->append(char(b));
        ++counted;
        literalQuote = isLiteralQuote;
    };

    ScanEnd end;
    for (;;) {
        const int c = peekByte();
        if (c == kReadError) {
            end = ScanEnd::Error;
            break;
        }
        if (c == kEndOfFile) {
            end = ScanEnd::File;
            break;
        }
        const auto b = static_cast<unsigned char>(c);
        if (trail) {
            // The second byte of a double-byte character is never a delimiter,
            // quote or line end.
            advance();
            trail = false;
            keep(b, true, false);
            continue;
        }
        if (pendingCR) {
            // A CR ends the record; CR LF is one line end, any other byte starts
            // the next record.
            if (b == kLF)
                advance();
            end = ScanEnd::Record;
            break;
        }
        if (cp932::isLeadByte(b)) {
            advance();
            first = false;
            trail = true;
            keep(b, false, false);
            continue;
        }
        if (first) {
            first = false;
            if (b == kQuote) {
                advance();
                quotedField = inQuotes = true;
                if (out && !skipping)
                    out->append(char(kQuote));
                continue;
            }
        }
        if (inQuotes) {
            advance();
            if (b == kQuote) {
                const int next = peekByte();
                if (next == kReadError) {
                    end = ScanEnd::Error;
                    break;
                }
                if (next == kQuote) {
                    advance();
                    keep(kQuote, false, true);
                    continue;
                }
                inQuotes = false;
            }
            keep(b, false, false);
            continue;
        }
        if (b == delim) {
            advance();
            end = ScanEnd::Field;
            break;
        }
        if (b == kLF) {
            advance();
            end = ScanEnd::Record;
            break;
        }
        advance();
        if (b == kCR) {
            pendingCR = true;
            continue;
        }
        if (b == kQuote && quotedField)
            inQuotes = true;
        keep(b, false, false);
    }
    if (endsWithLiteralQuote)
        *endsWithLiteralQuote = literalQuote;
    return end;
}

bool CCsvFile::ReadField(QString& field, bool& more, bool& endOfRecord, char delimiter, int maxLength)
{
    field.clear();
    if (endOfRecord || !more)
        return true;
    if (!m_bOpen || !(m_nOpenMode & modeRead) || !m_pBuffer) {
        more = false;
        endOfRecord = true;
        return false;
    }

    m_field.clear();
    bool literalQuoteAtEnd = false;
    switch (scanField(&m_field, delimiter, std::max(0, maxLength), &literalQuoteAtEnd)) {
    case ScanEnd::Error:
        // Stop a caller that loops on the flags alone, too.
        m_field.clear();
        more = false;
        endOfRecord = true;
        return false;
    case ScanEnd::File:
        more = false;
        endOfRecord = true;
        break;
    case ScanEnd::Record:
        endOfRecord = true;
        break;
    case ScanEnd::Field:
        break;
    }

    // Drop the enclosing quotes. The closing one is kept while it is appended, so
    // an unquoted field that ends in a quote loses it too, as files written by
    // earlier versions expect; a quote that stood doubled is the field's own.
    qsizetype begin = 0;
    qsizetype end = m_field.size();
    if (end > 0 && m_field.at(0) == char(kQuote))
        begin = 1;
    if (end > begin && m_field.at(end - 1) == char(kQuote) && !literalQuoteAtEnd)
        --end;
    field = decodeField(m_field.mid(begin, end - begin));
    // The scan counts bytes; a byte that is no CP932 character becomes a
    // character that the program's limits count as two. The limit holds as
    // every other limit counts it, cut between whole characters.
    const bool ascii = std::all_of(field.cbegin(), field.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii && cp932::byteLength(field) > maxLength)
        field = cp932::leftBytes(field, maxLength);
    return true;
}

qint64 CCsvFile::CountRecords(char delimiter)
{
    if (!m_bOpen || !loadFirstBlock())
        return -1;
    qint64 count = 0;
    bool recordStart = true;
    for (;;) {
        const qint64 before = m_nFilePos;
        const ScanEnd end = scanField(nullptr, delimiter, 0, nullptr);
        if (end == ScanEnd::Error)
            return -1;
        if (recordStart && m_nFilePos > before)
            ++count;
        if (end == ScanEnd::File)
            return count;
        recordStart = end == ScanEnd::Record;
    }
}

bool CCsvFile::flushWriteBuffer()
{
    if (m_nWritePos == 0)
        return true;
    if (m_out->write(m_pWriteBuffer.get(), m_nWritePos) != m_nWritePos)
        return false;
    m_nWritePos = 0;
    return true;
}

bool CCsvFile::putBytes(const char* data, qint64 size)
{
    while (size > 0) {
        if (m_nWritePos == kBufferSize && !flushWriteBuffer())
            return false;
        const qint64 n = std::min(size, kBufferSize - m_nWritePos);
        std::memcpy(m_pWriteBuffer.get() + m_nWritePos, data, size_t(n));
        m_nWritePos += n;
        data += n;
        size -= n;
    }
    if (m_nWritePos == kBufferSize)
        return flushWriteBuffer();
    return true;
}

bool CCsvFile::WriteField(const QString& text, bool last, char delimiter)
{
    if (!m_bOpen || !m_out || !m_pWriteBuffer)
        return false;
    QByteArray bytes = cp932::encode(text);
    if (needsQuotes(bytes, static_cast<unsigned char>(delimiter)))
        bytes = quoted(bytes);
    m_bWritten = true;
    if (!putBytes(bytes.constData(), bytes.size()))
        return false;
    return last ? putBytes("\r\n", 2) : putBytes(&delimiter, 1);
}

bool CCsvFile::Close()
{
    if (!m_bOpen) {
        release();
        return true;
    }
    bool ok = true;
    if (m_out) {
        // A failed write keeps the file open, as the bytes are still buffered;
        // the old file is untouched either way.
        if (!flushWriteBuffer())
            return false;
        // In modeReadWrite a file that was only read stays as it was.
        if (m_bWritten || !(m_nOpenMode & modeRead))
            ok = m_out->commit();
        else
            m_out->cancelWriting();
        m_out.reset();
    }
    release();
    return ok;
}
