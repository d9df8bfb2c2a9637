// Feeds arbitrary bytes to the CSV reader: it must stay inside its buffer, always
// advance, keep every field within the byte limit, count what it reads, and
// give back through the writer exactly the fields it read.
#include "platform/text/cp932.h"
#include "store/files/csvfile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Records = std::vector<QStringList>;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_csvfile: %s\n", what);
    std::abort();
}

QString tempDir()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    return dir.path();
}

// Reads every record; every call that does not end the file consumes a byte, so
// more calls than bytes (plus the final one) means the reader stalls.
Records readAll(const QString& path, char delimiter, int maxLength, qint64 size, qint64* count)
{
    CCsvFile csv;
    if (!csv.Open(path, CCsvFile::modeRead))
        fail("cannot open the input");
    *count = csv.CountRecords(delimiter);
    if (*count < 0 || *count > size)
        fail("implausible record count");
    if (!csv.Rewind())
        fail("rewind failed");
    Records records;
    bool more = true;
    qint64 calls = 0;
    while (more) {
        QStringList record;
        bool endOfRecord = false;
        while (!endOfRecord) {
            QString field;
            if (!csv.ReadField(field, more, endOfRecord, delimiter, maxLength))
                fail("read error");
            if (++calls > size + 1)
                fail("reader does not advance");
            if (cp932::byteLength(field) > maxLength)
                fail("field longer than the limit");
            record << field;
        }
        records.push_back(record);
    }
    csv.Close();
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the delimiter and the limit; the rest is the file.
    const char delimiter = (data[0] & 1) ? '|' : ',';
    const int maxLength = (data[0] >> 1) % 16;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const QString path = tempDir() + QStringLiteral("/in.csv");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fail("cannot write the input");
    }

    qint64 count = 0;
    readAll(path, delimiter, maxLength, bytes.size(), &count);
    const Records records = readAll(path, delimiter, 1 << 30, bytes.size(), &count);

    // The writer must give back what was read, as long as every field has a CP932
    // form (broken bytes read as U+FFFD, which has none).
    for (const QStringList& record : records)
        for (const QString& field : record)
            if (!cp932::isRepresentable(field))
                return 0;
    const QString out = tempDir() + QStringLiteral("/out.csv");
    {
        CCsvFile writer;
        if (!writer.Open(out, CCsvFile::modeWrite | CCsvFile::modeCreate))
            fail("cannot open the output");
        for (const QStringList& record : records)
            for (qsizetype i = 0; i < record.size(); ++i)
                if (!writer.WriteField(record[i], i == record.size() - 1, delimiter))
                    fail("write error");
        if (!writer.Close())
            fail("close failed");
    }
    qint64 outCount = 0;
    Records again = readAll(out, delimiter, 1 << 30, QFile(out).size(), &outCount);
    if (outCount != qint64(records.size()))
        fail("record count of the written file");
    again.pop_back(); // the empty record after the last line end
    if (again != records)
        fail("written fields do not read back");
    return 0;
}
