#pragma once
// Comma-separated text files in code page 932 (the printing's holiday list and
// saved layouts), read and written field by field through a 32 KiB block buffer.
//
// Reading: Open with modeRead, optionally CountRecords and Rewind, then per
// record clear the end-of-record flag and call ReadField until it sets it; the
// more flag, true before the first record, turns false at the end of the file.
// Writing: Open with modeWrite (| modeCreate), WriteField per field with `last`
// on the record's last field, then Close. The fields go to a temporary file that
// Close puts in place of the old one, so an unfinished or failed write leaves the
// old file whole.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

class QFile;
class QSaveFile;

class CCsvFile
{
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0001,
        // The fields written replace the file's content when Close succeeds.
        modeWrite = 0x0002,
        // Reads the present content; when any field is written, Close replaces
        // the file with the written fields, otherwise the file stays as it was.
        modeReadWrite = modeRead | modeWrite,
        // With a write mode the file may be missing: it is then created (and
        // reads as empty in modeReadWrite). Without it a missing file fails Open.
        modeCreate = 0x1000,
    };

    static constexpr qint64 kBufferSize = 32768;
    // State after Open failed for lack of memory.
    static constexpr int kStateNoMemory = 0x100;

    CCsvFile();
    // Closes the file; fields written without a successful Close are discarded.
    ~CCsvFile();
    CCsvFile(const CCsvFile&) = delete;
    CCsvFile& operator=(const CCsvFile&) = delete;

    // Closes a file still open, then opens `path`; in a read mode the first block
    // is read. False on failure.
    bool Open(const QString& path, unsigned flags);

    // Back to the start of the file with the first block read. A read error shows
    // "ファイルアクセスでエラーが発生しました" and returns false.
    bool Rewind();

    // The number of records ReadField delivers from the file (a record ended by
    // the end of the file without a byte is not one); -1 on a read error. Leaves
    // the position at the end of the file: the caller rewinds.
    qint64 CountRecords(char delimiter = ',');

    // Reads the next field, decoded from CP932. At most `maxLength` bytes of the
    // field are kept; the rest of a longer field is skipped. A field in double
    // quotes may hold the delimiter and line ends, loses its enclosing quotes,
    // and a doubled quote inside it reads as one quote. Sets `endOfRecord` after
    // the record's last field and `more` = false at the end of the file. Returns
    // false on a read error (both flags then end the reading too).
    bool ReadField(QString& field, bool& more, bool& endOfRecord, char delimiter, int maxLength);

    // Appends the field in CP932, enclosed in double quotes (quotes inside
    // doubled) when it holds the delimiter, a quote, CR or LF; then CR LF when
    // `last`, else the delimiter. False on a write error.
    bool WriteField(const QString& text, bool last, char delimiter);

    // Writes the buffered bytes and closes the file, putting a written file in
    // place. False when the write fails (the old file stays whole).
    bool Close();

    bool IsOpen() const { return m_bOpen; }

private:
    enum class ScanEnd { Field, Record, File, Error };

    bool loadFirstBlock();
    int fillBuffer();
    int peekByte();
    void advance();
    ScanEnd scanField(QByteArray* out, char delimiter, qint64 maxLength, bool* endsWithLiteralQuote);
    bool putBytes(const char* data, qint64 size);
    bool flushWriteBuffer();
    void release();

    std::unique_ptr<char[]> m_pBuffer; // one block of the file being read
    qint64 m_nBufferPos = 0; // next byte of the block
    qint64 m_nBufferFill = 0; // bytes of the file in the block
    qint64 m_nFilePos = 0; // bytes of the file consumed so far
    qint64 m_nBlock = 0; // index of the block in the buffer
    bool m_bOpen = false;
    qint64 m_nFileLength = 0; // length of the file read, taken at Open
    int m_nState = 0;
    unsigned m_nOpenMode = 0;

    std::unique_ptr<char[]> m_pWriteBuffer;
    qint64 m_nWritePos = 0;
    bool m_bWritten = false;

    std::unique_ptr<QFile> m_in;
    std::unique_ptr<QSaveFile> m_out;
    QByteArray m_field; // bytes of the field being read, reused between calls
};
