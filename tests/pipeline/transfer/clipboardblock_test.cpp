// The private clipboard block: its byte layout, the round trip, the refusal of
// blocks that lie about their size or carry names that could leave an album
// folder, and the choice of paste format from what the clipboard offers.
#include "pipeline/transfer/clipboardblock.h"
#include "platform/text/cp932.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Builds private clipboard blocks from a fixed pair of records and checks the writer, the reader
// and the paste format choice against them. twoRecords feeds the writer, at32 and byte slices
// examine what it wrote, and sameRecords compares what the reader gives back. The refusal tests
// start from a sound block or list and spoil one thing at a time, so that a failure points at a
// single rule. The format test works on the application's clipboard, so its steps depend on order
// and each replaces the content left by the one before.
quint32 at32(const QByteArray& b, qsizetype offset)
{
    quint32 v = 0;
    // Starts at the highest byte because the block stores numbers low byte first: CD AB 34 12
    // gives 0x1234ABCD. The uchar cast keeps bytes above 0x7F from being sign-extended into the
    // upper bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(b[offset + i]);
    return v;
}

void set32(QByteArray& b, qsizetype offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// The first record has two-byte characters in its texts and IsStack left unset. The second leaves
// AlbumDir and FolderPath empty, so the round trip also shows that the reader accepts both as
// empty, while an empty title or extension is refused.
QList<ClipboardItemRecord> twoRecords()
{
    ClipboardItemRecord a;
    a.AlbumKind = 274;
    a.MediaSerial = 0x1234ABCD;
    a.AlbumDir = QStringLiteral("/home/u/アルバム");
    a.FolderPath = QStringLiteral("旅行/2005");
    a.Title = QStringLiteral("海の写真");
    a.Ext = QStringLiteral("jpg");
    ClipboardItemRecord b;
    b.AlbumKind = 322;
    b.MediaSerial = 7;
    b.IsStack = 1;
    b.Title = QStringLiteral("scan");
    b.Ext = QStringLiteral("tif");
    return {a, b};
}

bool sameRecords(const QList<ClipboardItemRecord>& x, const QList<ClipboardItemRecord>& y)
{
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (x[i].AlbumKind != y[i].AlbumKind || x[i].MediaSerial != y[i].MediaSerial
            || x[i].AlbumDir != y[i].AlbumDir || x[i].FolderPath != y[i].FolderPath
            || x[i].IsStack != y[i].IsStack || x[i].Title != y[i].Title || x[i].Ext != y[i].Ext)
            return false;
    return true;
}

TEST(ClipboardBlock, LayoutAndRoundTrip)
{
    QByteArray block;
    ASSERT_TRUE(WritePrivateClipboardBlock(twoRecords(), block));
    // A 4-byte count and two records of 1060 bytes: 4 + 2 * 1060 = 2124.
    ASSERT_EQ(block.size(), 2124);
    EXPECT_EQ(at32(block, 0), 2u);
    // Within a record the kind is at 0, the serial at 4, and texts of 261 bytes at 8, 269, 536 and
    // 797. The second text ends at 530, so two zero bytes bring the stack flag to 532, a multiple
    // of four; two more after 1058 round the record up to 1060.
    const qsizetype r0 = 4, r1 = 4 + 1060;
    EXPECT_EQ(at32(block, r0 + 0), 274u);
    EXPECT_EQ(at32(block, r0 + 4), 0x1234ABCDu);
    EXPECT_EQ(block.mid(r0 + 8, 261).left(block.mid(r0 + 8, 261).indexOf('\0')),
        cp932::encode(QStringLiteral("/home/u/アルバム")));
    EXPECT_EQ(block.mid(r0 + 269, 12).left(block.mid(r0 + 269, 12).indexOf('\0')),
        cp932::encode(QStringLiteral("旅行/2005")));
    // Four characters of two bytes each in CP932 plus the terminator make the 9 bytes compared.
    EXPECT_EQ(block.mid(r0 + 536, 9), cp932::encode(QStringLiteral("海の写真")) + '\0');
    EXPECT_EQ(block.mid(r0 + 797, 4), QByteArray("jpg\0", 4));
    EXPECT_EQ(at32(block, r1 + 0), 322u);
    EXPECT_EQ(at32(block, r1 + 532), 1u);
    EXPECT_EQ(block.mid(r1 + 530, 2), QByteArray(2, '\0'));
    EXPECT_EQ(block.mid(r1 + 1058, 2), QByteArray(2, '\0'));

    QList<ClipboardItemRecord> back;
    ASSERT_TRUE(ReadPrivateClipboardBlock(block, back));
    EXPECT_TRUE(sameRecords(back, twoRecords()));
    // A block rounded up by its allocator reads the same.
    ASSERT_TRUE(ReadPrivateClipboardBlock(block + QByteArray(100, '\0'), back));
    EXPECT_EQ(back.size(), 2);
    // No records: only the count.
    ASSERT_TRUE(WritePrivateClipboardBlock({}, block));
    EXPECT_EQ(block, QByteArray(4, '\0'));
    // The list still holds two records here, so finding it empty shows that the reader replaces
    // old content instead of appending.
    ASSERT_TRUE(ReadPrivateClipboardBlock(block, back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(ClipboardBlock, WriterRefusesWhatTheBlockCannotHold)
{
    // Stands for content from an earlier call; a refused write must leave it untouched, even when
    // the bad record is the second one.
    QByteArray block("old");
    QList<ClipboardItemRecord> records = twoRecords();
    records[1].AlbumKind = 0x101; // none of the three groups
    EXPECT_FALSE(WritePrivateClipboardBlock(records, block));
    records = twoRecords();
    records[0].Title = QString(261, QLatin1Char('x')); // no room for the terminator
    EXPECT_FALSE(WritePrivateClipboardBlock(records, block));
    EXPECT_EQ(block, QByteArray("old"));
}

TEST(ClipboardBlock, ReaderRefusesBadBlocksWhole)
{
    QByteArray good;
    ASSERT_TRUE(WritePrivateClipboardBlock(twoRecords(), good));
    // Most cases spoil the second record, so the reader has already passed a sound one and must
    // still hand back none.
    const qsizetype r1 = 4 + 1060;
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    };
    // Returns a function that zeroes a whole text field and then writes the given bytes, so the
    // text stays terminated and only its content can be the reason for refusal. The block keeps
    // its 2124 bytes. The captures are copies because the function runs after this call has
    // returned.
    auto text = [](qsizetype at, const QByteArray& bytes) {
        return [at, bytes](QByteArray& b) {
            b.replace(at, 261, QByteArray(261, '\0'));
            b.replace(at, bytes.size(), bytes);
            b.truncate(2124);
        };
    };
    // Three records would need 4 + 3 * 1060 = 3184 bytes, more than the block has. The two larger
    // counts catch size arithmetic that overflows 32 bits or takes the count as signed, where
    // 0xFFFFFFFF is -1. An unterminated title would run on into the extension field if the reader
    // did not stop at 261 bytes.
    const Case cases[] = {
        {"shorter than its header", [](QByteArray& b) { b.truncate(3); }},
        {"count beyond the data", [](QByteArray& b) { set32(b, 0, 3); }},
        {"count huge", [](QByteArray& b) { set32(b, 0, 0x7FFFFFFF); }},
        {"count negative", [](QByteArray& b) { set32(b, 0, 0xFFFFFFFF); }},
        {"record cut short", [](QByteArray& b) { b.truncate(2123); }},
        {"title not terminated", [r1](QByteArray& b) { b.replace(r1 + 536, 261, QByteArray(261, 'a')); }},
        {"album folder not terminated", [](QByteArray& b) { b.replace(4 + 8, 261, QByteArray(261, 'a')); }},
        {"unknown album kind", [r1](QByteArray& b) { set32(b, r1, 0x100); }},
        {"climbing folder path", text(r1 + 269, "a/../../etc")},
        {"absolute folder path", text(r1 + 269, "/etc")},
        {"empty folder part", text(r1 + 269, "a//b")},
        {"backslash in folder", text(r1 + 269, "a\\..")},
        {"slash in title", text(r1 + 536, "../../x")},
        {"empty title", text(r1 + 536, "")},
        {"control character in title", text(r1 + 536, "a\x01")},
        {"forbidden character in extension", text(r1 + 797, "j/g")},
        {"empty extension", text(r1 + 797, "")},
        {"relative album folder", text(4 + 8, "home/u")},
        {"climbing album folder", text(4 + 8, "/home/u/../v")},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        c.spoil(bad);
        // Filled beforehand, so that the check for an empty list proves the reader clears it on
        // failure.
        QList<ClipboardItemRecord> records = twoRecords();
        EXPECT_FALSE(ReadPrivateClipboardBlock(bad, records)) << c.what;
        EXPECT_TRUE(records.isEmpty()) << c.what;
    }
}

TEST(ClipboardFormat, PasteFormatFollowsWhatIsOffered)
{
    // Must not be 0, which is the answer for nothing to paste, and must stay the same from call to
    // call to be comparable with later answers.
    const unsigned privateFormat = GetPrivateClipboardFormat();
    ASSERT_NE(privateFormat, 0u);
    EXPECT_EQ(GetPrivateClipboardFormat(), privateFormat);
    EXPECT_EQ(PrivateClipboardFormatName(), QStringLiteral("TVCkVProCBFormat"));

    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    clipboard->clear();
    EXPECT_EQ(GetPasteClipboardFormat(), 0u);

    // The clipboard takes ownership in setMimeData, so each step allocates new data and never
    // deletes it.
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.jpg"))});
    clipboard->setMimeData(files);
    EXPECT_EQ(GetPasteClipboardFormat(), CF_HDROP);

    // With both kinds offered the private block wins over the file list.
    auto* both = new QMimeData;
    QByteArray block;
    ASSERT_TRUE(WritePrivateClipboardBlock(twoRecords(), block));
    both->setData(PrivateClipboardMimeType(), block);
    both->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.jpg"))});
    clipboard->setMimeData(both);
    EXPECT_EQ(GetPasteClipboardFormat(), privateFormat);

    // A web address is no local file, so a URL list alone does not make a file paste.
    auto* remote = new QMimeData;
    remote->setUrls({QUrl(QStringLiteral("https://example.com/a.jpg"))});
    clipboard->setMimeData(remote);
    EXPECT_EQ(GetPasteClipboardFormat(), 0u);
    clipboard->clear();
    EXPECT_EQ(GetPasteFormatOf(nullptr), 0u);
}

} // namespace
