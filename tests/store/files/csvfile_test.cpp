/*
 * Drives CCsvFile through real files: bytes in code page 932 are written and read back as fields,
 * and fields are written and compared as bytes. The reading tables go through checkRead, which
 * counts the records, rewinds and then reads everything with readAll. Field limits count encoded
 * bytes, not characters. A line feed at the end of the file is followed by one more record with a
 * single empty field, which CountRecords leaves out. Written data reaches its path with Close, so
 * a writer that is dropped earlier changes nothing.
 */
#include "platform/text/cp932.h"
#include "store/files/csvfile.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Records = std::vector<QStringList>;
using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Turns readable test text into the bytes as they stand in the file.
QByteArray sjis(const QString& text)
{
    return cp932::encode(text);
}

// Reads the whole file as a caller does: per record until end of record, while
// more is set. Stops with a failure instead of looping when the reader stalls.
Records readAll(CCsvFile& csv, char delimiter, int maxLength)
{
    Records records;
    // Starts as true so that at least one record is read. An empty file therefore gives one record
    // with one empty field, although its count is 0.
    bool more = true;
    int calls = 0;
    while (more) {
        QStringList record;
        // Must be false again for each record, because ReadField called with true consumes nothing
        // and returns an empty field.
        bool endOfRecord = false;
        while (!endOfRecord) {
            QString field;
            EXPECT_TRUE(csv.ReadField(field, more, endOfRecord, delimiter, maxLength));
            record << field;
            // Far above the number of fields in the largest test file, so it is reached only when
            // more or endOfRecord never changes.
            if (++calls > 1000000) {
                ADD_FAILURE() << "the reader does not advance";
                return records;
            }
        }
        records.push_back(record);
    }
    return records;
}

QString fileWith(const QByteArray& bytes)
{
    const QString path = MakeTempDir(QStringLiteral("csv")) + QStringLiteral("/data.csv");
    // EXPECT instead of ASSERT, since the bare return inside ASSERT does not compile in a function
    // that returns a value.
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

// maxLength is in encoded bytes. count is what CountRecords returns and can be one less than the
// size of records, because of the empty record after a final line feed.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    char delimiter;
    int maxLength;
    Records records;
    qint64 count;
};

// The ASSERT lines leave only this helper, so after a failed case the caller's loop still runs the
// others; the trace adds the case name to each failure.
void checkRead(const ReadCase& c)
{
    SCOPED_TRACE(c.name);
    CCsvFile csv;
    ASSERT_TRUE(csv.Open(fileWith(c.bytes), CCsvFile::modeRead));
    EXPECT_EQ(csv.CountRecords(c.delimiter), c.count);
    // Counting comes first here, so the read has to be brought back to the start of the file.
    ASSERT_TRUE(csv.Rewind());
    EXPECT_EQ(readAll(csv, c.delimiter, c.maxLength), c.records);
    EXPECT_TRUE(csv.Close());
}

} // namespace

// Covers line ends, cuts, quotes and broken bytes. CR LF, LF and a lone CR all end a record, and a
// blank line is a record with one empty field. After a final CR LF or LF an empty record follows,
// but not after a final lone CR: "a,b\rc\r" gives just two records.
TEST(CsvFile, ReadsFieldsAndRecords)
{
    // In code page 932 the second byte of this character is 0x5C, the backslash, and that of ポ is
    // 0x7C, the "|". A reader that looks at single bytes would take them for syntax.
    const QString k = QStringLiteral("ソ");
    // A field over its limit is cut but still consumed to its end, so the next field starts in the
    // right place. 建国記念の日 at 4 bytes leaves the two double-byte characters 建国. ソソ at 3 bytes would
    // end in half a character, and a space takes the place of that half. With a limit of 0 the
    // fields come back empty, yet there are still two of them.
    const ReadCase cases[] = {
        {"holiday rows cut at four bytes",
            sjis(QStringLiteral("2024,1,1,元日\r\n2024,2,11,建国記念の日\r\n")), ',', 4,
            {{"2024", "1", "1", QStringLiteral("元日")}, {"2024", "2", "11", QStringLiteral("建国")}, {""}},
            2},
        {"quoted comma and line break", QByteArray("\"a,b\r\nc\",d\r\n"), ',', 100, {{"a,b\r\nc", "d"}, {""}},
            1},
        {"long field cut, next field read", QByteArray("abcdef,gh\n"), ',', 4, {{"abcd", "gh"}, {""}}, 1},
        {"no line end at the end", QByteArray("a,b"), ',', 10, {{"a", "b"}}, 1},
        {"CR LF", QByteArray("a,b\r\nc\r\n"), ',', 10, {{"a", "b"}, {"c"}, {""}}, 2},
        {"LF", QByteArray("a,b\nc\n"), ',', 10, {{"a", "b"}, {"c"}, {""}}, 2},
        {"CR only", QByteArray("a,b\rc\r"), ',', 10, {{"a", "b"}, {"c"}}, 2},
        {"blank lines", QByteArray("a\n\nb"), ',', 10, {{"a"}, {""}, {"b"}}, 3},
        {"blank lines, CR only", QByteArray("a\r\rb"), ',', 10, {{"a"}, {""}, {"b"}}, 3},
        {"second bytes that look like \\ and |", sjis(QStringLiteral("ソ|表|ポ\r\n")), '|', 10,
            {{QStringLiteral("ソ"), QStringLiteral("表"), QStringLiteral("ポ")}, {""}}, 1},
        {"second bytes in quotes and at a field end", sjis(QStringLiteral("\"ソ\",表\\,ポ\n")), ',', 10,
            {{QStringLiteral("ソ"), QStringLiteral("表\\"), QStringLiteral("ポ")}, {""}}, 1},
        {"cut inside a double-byte character", sjis(QStringLiteral("ソソ,x\n")), ',', 3,
            {{QStringLiteral("ソ "), "x"}, {""}}, 1},
        {"cut after whole characters", sjis(QStringLiteral("写真写真,x\n")), ',', 4,
            {{QStringLiteral("写真"), "x"}, {""}}, 1},
        {"doubled quotes in a quoted field", QByteArray("\"a\"\"b\",\"\"\"\",\"\"\n"), ',', 10,
            {{"a\"b", "\"", ""}, {""}}, 1},
        {"a doubled quote at the cut stays", QByteArray("\"ab\"\"cd\"\n"), ',', 3, {{"ab\""}, {""}}, 1},
        {"quotes outside quoted fields", QByteArray("\"ab\"cd,e\nab\"c,d\nab\",d"), ',', 10,
            {{"ab\"cd", "e"}, {"ab\"c", "d"}, {"ab", "d"}}, 3},
        {"CR before a lead byte", QByteArray("a\r") + sjis(k) + "\r\n", ',', 10, {{"a"}, {k}, {""}}, 2},
        {"quoted line end in a file that begins unquoted", QByteArray("x,\"1\n2\"\ny\n"), ',', 10,
            {{"x", "1\n2"}, {"y"}, {""}}, 2},
        {"unclosed quote runs to the end", QByteArray("\"abc,d\nef"), ',', 20, {{"abc,d\nef"}}, 1},
        {"broken lead byte at the end", QByteArray("ab\x83"), ',', 10, {{QStringLiteral("ab\uFFFD")}}, 1},
        {"maximum 0 keeps nothing", QByteArray("abc,\"de\"\n"), ',', 0, {{"", ""}, {""}}, 1},
        // Bytes that are no characters count two each once read, as every limit
        // counts them: the field is cut to whole characters within the limit.
        {"bytes that are no characters within the limit", QByteArray("\x02\xff\xff,x"), ',', 3,
            {{QStringLiteral("\x02\uFFFD"), "x"}}, 1},
        {"empty file", QByteArray(), ',', 10, {{""}}, 0},
    };
    // For quotes, the table expects a doubled quote inside a quoted field to become one. Text
    // after the closing quote is kept together with that quote, so "ab"cd is read as ab"cd. A
    // quote directly before the delimiter is dropped even if the field did not begin with one:
    // ab", gives ab. Delimiters and line ends inside quotes belong to the field, and an unclosed
    // quote runs to the end of the file.
    for (const ReadCase& c : cases)
        checkRead(c);
}

// The reader takes the file in blocks of kBufferSize. These files end exactly on a block edge, or
// place a two-byte unit across it, where a reader that forgets its state between blocks would go
// wrong.
TEST(CsvFile, ReadsAcrossBlockBoundaries)
{
    const qint64 block = CCsvFile::kBufferSize;
    const QByteArray line("00000,abcdefgh\r\n"); // 16 bytes: whole files of exactly one and two blocks
    auto numbered = [&](int lines, bool finalLineEnd) {
        QByteArray bytes;
        Records records;
        for (int i = 0; i < lines; ++i) {
            QByteArray l = line;
            // The number replaces the five zeros, so each line keeps its 16 bytes and is still
            // distinguishable from the others; a lost or repeated line shows in the comparison.
            l.replace(0, 5, QByteArray::number(i).rightJustified(5, '0'));
            bytes += l;
            records.push_back({QString::fromLatin1(l.left(5)), "abcdefgh"});
        }
        // With a final line end the reader adds the empty record. Without one, the two bytes of
        // the line end are swapped for "xy", so the file keeps its size and still ends on the
        // block edge, now in the middle of a record.
        if (finalLineEnd)
            records.push_back({""});
        else
            bytes.chop(2), bytes += "xy", records.back()[1] += "xy";
        return std::make_pair(bytes, records);
    };
    for (int lines : {int(block / 16), int(2 * block / 16)}) {
        for (bool finalLineEnd : {true, false}) {
            const auto [bytes, records] = numbered(lines, finalLineEnd);
            // Holds as long as the block size is a multiple of 16. If it were changed to something
            // else, the files would no longer end on the edge and the test would lose its point.
            ASSERT_EQ(bytes.size() % block, 0);
            checkRead({"whole blocks", bytes, ',', 40, records, lines});
        }
    }

    // A character, a line end and a doubled quote split between two blocks.
    const QByteArray pad(block - 1, 'x');
    const QString padText = QString::fromLatin1(pad);
    const QString po = QStringLiteral("ポ"); // second byte "|"
    // The delimiter is "|", the same value as the second byte of the character. If the reader
    // forgot the lead byte at the edge, it would end the field there.
    checkRead({"double-byte character at the boundary", pad + sjis(po) + "|b\n", '|', int(block) + 10,
        {{padText + po, "b"}, {""}}, 1});
    checkRead({"CR LF at the boundary", pad + "\r\nb", ',', int(block) + 10, {{padText}, {"b"}}, 2});
    // The opening quote and block - 2 letters fill block - 1 bytes, so the doubled quote lies
    // across the edge. Taken singly, its first half would look like the closing quote.
    checkRead({"doubled quote at the boundary", "\"" + pad.left(block - 2) + "\"\"\",z\n", ',',
        int(block) + 10, {{padText.left(block - 2) + "\"", "z"}, {""}}, 1});
    // The limit equals the block size, so the pad fits and just half of the next character would;
    // as in the table above, a space stands in for it.
    checkRead({"cut at the boundary inside a character", pad + sjis(po) + "|b\n", '|', int(block),
        {{padText + " ", "b"}, {""}}, 1});
}

// With endOfRecord already true, ReadField empties the field and reads nothing. The next call,
// with the flag reset, must therefore still return the first field, a.
TEST(CsvFile, ReadFieldLeavesAFinishedRecordAlone)
{
    CCsvFile csv;
    ASSERT_TRUE(csv.Open(fileWith("a,b\nc\n"), CCsvFile::modeRead));
    QString field = QStringLiteral("old");
    bool more = true;
    bool endOfRecord = true;
    EXPECT_TRUE(csv.ReadField(field, more, endOfRecord, ',', 10));
    EXPECT_TRUE(field.isEmpty());
    endOfRecord = false;
    ASSERT_TRUE(csv.ReadField(field, more, endOfRecord, ',', 10));
    EXPECT_EQ(field, QStringLiteral("a"));
    EXPECT_FALSE(endOfRecord);
    EXPECT_TRUE(more);

    // Rewind starts over with the first block, after a partial read too.
    ASSERT_TRUE(csv.Rewind());
    EXPECT_EQ(readAll(csv, ',', 10), (Records{{"a", "b"}, {"c"}, {""}}));
}

// Reading needs an existing file that is not a folder. Writing needs an existing file too, unless
// modeCreate is given, and even then the folder has to be there. A mode of 0 is refused.
TEST(CsvFile, OpenRefusesWhatItCannotRead)
{
    const QString dir = MakeTempDir(QStringLiteral("csvopen"));
    CCsvFile csv;
    EXPECT_FALSE(csv.Open(dir + QStringLiteral("/missing.csv"), CCsvFile::modeRead));
    EXPECT_FALSE(csv.Open(dir, CCsvFile::modeRead));
    EXPECT_FALSE(csv.Open(QString(), CCsvFile::modeRead));
    EXPECT_FALSE(csv.Open(dir + QStringLiteral("/missing.csv"), CCsvFile::modeWrite));
    EXPECT_FALSE(
        csv.Open(dir + QStringLiteral("/no/such/folder/x.csv"), CCsvFile::modeWrite | CCsvFile::modeCreate));
    EXPECT_FALSE(csv.Open(fileWith("a"), 0));
    EXPECT_FALSE(csv.IsOpen());
    // A refused open must not leave an empty file behind.
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());

    QString field;
    bool more = true;
    bool endOfRecord = false;
    EXPECT_FALSE(csv.ReadField(field, more, endOfRecord, ',', 10));
    // more is cleared on failure, so a loop that reads while more is set comes to an end.
    // CountRecords tells a closed file, -1, from an empty one, 0.
    EXPECT_FALSE(more);
    EXPECT_EQ(csv.CountRecords(), -1);
    EXPECT_FALSE(csv.WriteField(QStringLiteral("x"), true, ','));
    // Closing a file that was never opened counts as success.
    EXPECT_TRUE(csv.Close());
}

TEST(CsvFile, RewindOfAFileThatCannotBeReadSaysSo)
{
    testsupport::MessageRecorder recorder;
    CCsvFile csv;
    // Opened for writing alone, so there is nothing to go back to and read.
    ASSERT_TRUE(
        csv.Open(MakeTempDir() + QStringLiteral("/out.csv"), CCsvFile::modeWrite | CCsvFile::modeCreate));
    EXPECT_FALSE(csv.Rewind());
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(), QStringLiteral("ファイルアクセスでエラーが発生しました"));
    EXPECT_EQ(recorder.lastCaption(), AppTitle());
}

// A field is quoted when it holds the delimiter in use, a quote, CR or LF, and quotes inside it
// are doubled. The same x,y is therefore quoted with a comma and left plain with "|".
TEST(CsvFile, WritesRecordsAndQuotesWhatNeedsIt)
{
    struct Case {
        QString field;
        char delimiter;
        QByteArray bytes;
    };
    // The bytes of ソ表ポ contain the value of "|", yet the field must stay unquoted with that
    // delimiter, because there it is half of a character.
    const Case cases[] = {
        {QStringLiteral("plain"), ',', "plain"},
        {QStringLiteral("x,y"), ',', "\"x,y\""},
        {QStringLiteral("x,y"), '|', "x,y"},
        {QStringLiteral("say \"hi\""), ',', "\"say \"\"hi\"\"\""},
        {QStringLiteral("a\nb"), ',', "\"a\nb\""},
        {QStringLiteral("a\rb"), ',', "\"a\rb\""},
        {QStringLiteral("ソ表ポ"), '|', sjis(QStringLiteral("ソ表ポ"))},
        {QString(), ',', ""},
    };
    for (const Case& c : cases) {
        const QString path = MakeTempDir(QStringLiteral("csvw")) + QStringLiteral("/out.csv");
        CCsvFile csv;
        ASSERT_TRUE(csv.Open(path, CCsvFile::modeWrite | CCsvFile::modeCreate));
        // The second argument ends the record. The field under test stands between 1 and 3, so a
        // delimiter is expected on both sides of it, even when it is empty.
        EXPECT_TRUE(csv.WriteField(QStringLiteral("1"), false, c.delimiter));
        EXPECT_TRUE(csv.WriteField(c.field, false, c.delimiter));
        EXPECT_TRUE(csv.WriteField(QStringLiteral("3"), true, c.delimiter));
        // Nothing reaches the file before Close.
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_TRUE(csv.Close());
        const QByteArray d(1, c.delimiter);
        EXPECT_EQ(ReadBytes(path), "1" + d + c.bytes + d + "3\r\n") << c.field.toStdString();
    }
}

// Writes awkward fields, reads them back and expects the same text, with three delimiters. The
// names that contain a comma and quotes force quoting in thousands of rows.
TEST(CsvFile, WhatIsWrittenReadsBackUnchanged)
{
    Records records = {
        {"a", "b", "c"},
        {QStringLiteral(" 写真 "), QStringLiteral("ｶﾒﾗ"), QStringLiteral("ソ\\表|ポ")},
        {"\"", "\"\"", "\"a", "a\"", "\"a\""},
        {"x,y", "line\r\nbreak", "cr\ronly", "lf\nonly"},
        {"", "", ""},
        {""},
    };
    // Enough to fill several blocks.
    for (int i = 0; i < 4000; ++i)
        records.push_back(
            {QString::number(i), QStringLiteral("名前 \"%1\", 番号").arg(i), QStringLiteral("ソ")});

    for (char delimiter : {',', '|', '\t'}) {
        const QString path = MakeTempDir(QStringLiteral("csvrt")) + QStringLiteral("/rt.csv");
        CCsvFile writer;
        ASSERT_TRUE(writer.Open(path, CCsvFile::modeWrite | CCsvFile::modeCreate));
        for (const QStringList& record : records)
            for (int i = 0; i < record.size(); ++i)
                ASSERT_TRUE(writer.WriteField(record[i], i == record.size() - 1, delimiter));
        ASSERT_TRUE(writer.Close());
        // Proves that the file is long enough for the reading below to cross several block edges.
        EXPECT_GT(QFile(path).size(), 3 * CCsvFile::kBufferSize);

        CCsvFile reader;
        ASSERT_TRUE(reader.Open(path, CCsvFile::modeRead));
        // The line breaks inside quoted fields must not be counted as record ends, while the
        // record with one empty field does count.
        EXPECT_EQ(reader.CountRecords(delimiter), qint64(records.size()));
        ASSERT_TRUE(reader.Rewind());
        Records expected = records;
        // The reader returns this after the last CR LF; it was not written.
        expected.push_back({""});
        EXPECT_EQ(readAll(reader, delimiter, 1000), expected) << "delimiter " << int(delimiter);
    }
}

TEST(CsvFile, AnUnfinishedWriteLeavesTheOldFileWhole)
{
    const QString dir = MakeTempDir(QStringLiteral("csvkeep"));
    const QString path = dir + QStringLiteral("/layout.csv");
    const QByteArray old = "old,layout\r\n";
    ASSERT_TRUE(WriteBytes(path, old));
    {
        // The inner block destroys csv without Close, which has to discard all that was written.
        CCsvFile csv;
        ASSERT_TRUE(csv.Open(path, CCsvFile::modeWrite));
        for (int i = 0; i < 5000; ++i) // more than one block goes out before the end
            ASSERT_TRUE(csv.WriteField(QStringLiteral("new data"), i % 4 == 3, ','));
        EXPECT_EQ(ReadBytes(path), old);
    } // dropped without Close
    EXPECT_EQ(ReadBytes(path), old);
    // The hidden files are listed too, so that a temporary file left beside the old one would be
    // noticed.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("layout.csv")});

    CCsvFile csv;
    ASSERT_TRUE(csv.Open(path, CCsvFile::modeWrite));
    ASSERT_TRUE(csv.WriteField(QStringLiteral("new"), true, ','));
    ASSERT_TRUE(csv.Close());
    EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
}

// Opening for both directions leaves the file as it is until a field is written. From then on
// Close replaces the whole content, so after writing c the old a,b is gone and nothing is
// appended.
TEST(CsvFile, ReadWriteReplacesTheFileOnlyWhenWrittenTo)
{
    const QString path = fileWith("a,b\r\n");
    {
        CCsvFile csv;
        ASSERT_TRUE(csv.Open(path, CCsvFile::modeReadWrite));
        EXPECT_EQ(readAll(csv, ',', 10), (Records{{"a", "b"}, {""}}));
        EXPECT_TRUE(csv.Close());
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("a,b\r\n"));

    CCsvFile csv;
    ASSERT_TRUE(csv.Open(path, CCsvFile::modeReadWrite));
    EXPECT_EQ(csv.CountRecords(), 1);
    EXPECT_TRUE(csv.WriteField(QStringLiteral("c"), true, ','));
    EXPECT_TRUE(csv.Close());
    EXPECT_EQ(ReadBytes(path), QByteArray("c\r\n"));

    // Created anew, the file reads as empty.
    const QString fresh = MakeTempDir() + QStringLiteral("/fresh.csv");
    // The same object is opened again after Close and must not carry over the earlier file.
    ASSERT_TRUE(csv.Open(fresh, CCsvFile::modeReadWrite | CCsvFile::modeCreate));
    EXPECT_EQ(csv.CountRecords(), 0);
    EXPECT_TRUE(csv.Close());
}
