// The stored form of the album's texts and the item record readers.
#include "platform/dao/daodatabase.h"
#include "platform/text/cp932.h"
#include "store/db/dbrecordsets.h"
#include "store/db/storedtext.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A fresh album database from the build's template.
QString newAlbum()
{
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/QF_desktop.mdb");
    // The template is looked up relative to the test binary, in ../src/db, so the binary has to
    // run from its place in the build tree.
    const QString tmpl = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/db"))
                             .absoluteFilePath(QStringLiteral("QF_desktop.mdb"));
    // The copy is checked with EXPECT because ASSERT returns without a value and so cannot stand
    // in a function that returns a string. After a failed copy the path is still handed back, so a
    // later Open error may stem from here.
    EXPECT_TRUE(QFile::copy(tmpl, path));
    return path;
}

// Takes the expected stored form as a literal, with the control characters written as escapes. The
// text ends at the first zero byte, so a literal passed here can't hold one.
QString stored(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(StoredText, EncodesApostropheAndBarAndNothingElse)
{
    // ポ is 0x83 0x7C in code page 932: its second byte is the bar's byte.
    ASSERT_EQ(cp932::encode(QStringLiteral("ポ")), QByteArray("\x83\x7C"));
    struct Case {
        QString display;
        QString storedForm;
    };
    // Some literals are split after an escape because a hex escape swallows every hex digit that
    // follows: unsplit, "\x02" and "1a" would be read as the one escape \x021a. The second case
    // holds two ポ around a real bar, and only the bar may become 2; a replacement made on the code
    // page bytes would also hit the second byte of each ポ.
    const Case cases[] = {
        {QStringLiteral("it's|1a"),
            stored("it\x01s\x02"
                   "1a")},
        {QStringLiteral("ポ|ポ'"), QStringLiteral("ポ") + QChar(2) + QStringLiteral("ポ") + QChar(1)},
        {QStringLiteral("''||"), stored("\x01\x01\x02\x02")},
        {QStringLiteral("\"%_[*]"), QStringLiteral("\"%_[*]")},
        {QString(), QString()},
    };
    // Each pair is checked in both directions, so a display text has to come back from its stored
    // form exactly.
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDbText(c.display), c.storedForm) << qPrintable(c.display);
        EXPECT_EQ(DecodeDbText(c.storedForm), c.display) << qPrintable(c.display);
        EXPECT_FALSE(EncodeDbText(c.display).contains(QLatin1Char('\'')));
    }
    // Other control characters pass through.
    EXPECT_EQ(DecodeDbText(stored("\x03\x04\x05\x06\x07\x08")), stored("\x03\x04\x05\x06\x07\x08"));
}

TEST(StoredText, TextsAreCutToTheBufferWithoutSplittingACharacter)
{
    // The default limit leaves room for 1023 bytes, which matches a 1024-byte buffer with its
    // closing zero.
    EXPECT_EQ(EncodeDbText(QString(2000, QLatin1Char('c'))), QString(1023, QLatin1Char('c')));
    // 1023 bytes would end in the middle of a two-byte character: 511 whole ones.
    const QString japanese = QString(1000, QChar(0x5199)); // 写
    const QString cut = EncodeDbText(japanese);
    // 511 characters take 1022 bytes; one more would need 1024, so the last free byte stays
    // unused.
    EXPECT_EQ(cut, QString(511, QChar(0x5199)));
    EXPECT_EQ(cp932::byteLength(cut), 1022);
    // Decoding cuts as well. The single-byte "a" shifts the pairs by one, so 1 + 511 * 2 = 1023
    // bytes fill the limit exactly.
    EXPECT_EQ(
        DecodeDbText(QStringLiteral("a") + japanese), QStringLiteral("a") + QString(511, QChar(0x5199)));
    // A size passed in counts the closing zero too: 3 leaves two characters.
    EXPECT_EQ(EncodeDbText(QStringLiteral("abc"), 3), QStringLiteral("ab"));
}

TEST(StoredText, RecordsAreEncodedFieldByField)
{
    ItemData item;
    item.ItemNo = 7;
    item.Title = QStringLiteral("it's");
    item.Ext = QStringLiteral("j|pg");
    item.Creator = QStringLiteral("O'Hara");
    item.Comment = QStringLiteral("a|b'c");
    item.PageCount = 4;
    item.TebureLen = 2.5f;
    ItemData target;
    // Differs from the source's 4, so that a copied page count would show.
    target.PageCount = 9;
    EncodeItemData(item, target);
    EXPECT_EQ(target.ItemNo, 7);
    EXPECT_EQ(target.PageCount, 9); // the target keeps its own page count
    EXPECT_EQ(target.TebureLen, 2.5f);
    EXPECT_EQ(target.Title, stored("it\x01s"));
    EXPECT_EQ(target.Ext, stored("j\x02pg"));
    // Decoding works in place on the same record, undoing the stored form of all four texts.
    DecodeItemData(target);
    EXPECT_EQ(target.Title, item.Title);
    EXPECT_EQ(target.Ext, item.Ext);
    EXPECT_EQ(target.Creator, item.Creator);
    EXPECT_EQ(target.Comment, item.Comment);

    FolderData folder;
    folder.FolderNo = 3;
    folder.Label = QStringLiteral("Bob's");
    folder.Path = QStringLiteral("a|b/c'd");
    folder.Kind = NK_LOCAL_FOLDER;
    // Kind and DesktopNo are set beforehand, Kind to another value than the source's, to show that
    // encoding a folder leaves both as the target had them while it fills in the number, label and
    // path.
    FolderData row;
    row.Kind = NK_LOCAL_ALBUM;
    row.DesktopNo = 2;
    EncodeFolderData(folder, row);
    EXPECT_EQ(row.FolderNo, 3);
    EXPECT_EQ(row.Label, stored("Bob\x01s"));
    EXPECT_EQ(row.Path,
        stored("a\x02"
               "b/c\x01"
               "d"));
    EXPECT_EQ(row.Kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(row.DesktopNo, 2);
    DecodeFolderData(row);
    EXPECT_EQ(row.Path, folder.Path);
}

// Writes each title through a recordset in its stored form, then reads all rows back and decodes
// them. The titles include quotes, wildcard characters and a ポ beside a real bar.
TEST(StoredText, ItemTextsGoThroughTheAlbumUnchanged)
{
    CDaoDatabase db;
    db.Open(newAlbum(), true, false);
    const QStringList titles
        = {QStringLiteral("it's"), QStringLiteral("a|b"), QStringLiteral("\"q\""), QStringLiteral("100%"),
            QStringLiteral("a_b"), QStringLiteral("[x]"), QStringLiteral("*"), QStringLiteral("写真'ポ|")};
    for (const QString& title : titles) {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.Creator = title;
        // The doubled title keeps Comment distinct from Title and Creator, so that mixed-up
        // columns are noticed.
        item.Comment = title + title;
        ItemData row;
        EncodeItemData(item, row);
        CdbItemRecordset rs(&db);
        rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ItemMST"));
        // No item number is set, so the database assigns it; the final comparison relies on these
        // numbers rising in the order of insertion.
        rs.AddNew();
        rs.m_Title = row.Title;
        rs.m_Ext = row.Ext;
        rs.m_Creator = row.Creator;
        rs.m_Comment = row.Comment;
        rs.Update();
    }
    CdbItemRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM ItemMST ORDER BY ItemNo"));
    QStringList back;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        EXPECT_FALSE(rs.m_Title.contains(QLatin1Char('\'')));
        ItemData item;
        ReadItemRecord(rs, item);
        DecodeItemData(item);
        // These two checks only compare the fields of one row with each other; the comparison of
        // the whole list after the loop ties them to the original titles.
        EXPECT_EQ(item.Creator, item.Title);
        EXPECT_EQ(item.Comment, item.Title + item.Title);
        back << item.Title;
    }
    EXPECT_EQ(back, titles);
}

TEST(StoredText, ReadersReportMissingThumbnailAndTextRows)
{
    CDaoDatabase db;
    db.Open(newAlbum(), true, false);
    // The fresh album numbers these rows 1 and 2. The thumbnail and text rows below are given to
    // item 1 only, so the left joins yield nulls for item 2.
    db.Execute(QStringLiteral("INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, ExtFlag, TebureLen) "
                              "VALUES (1, 'with', 'jpg', 5, 1, 0.5), (1, 'without', 'png', 5, 0, 1.5)"));
    const COleDateTime thumbDate(2024, 5, 6, 7, 8, 9);
    db.Execute(QStringLiteral("INSERT INTO ThumbMST VALUES (1, ?, 210, 140, ?)"),
        {COleVariant(thumbDate), COleVariant(QByteArray("PNGDATA"))});
    // The length 5 is passed because the array would otherwise end at the leading zero byte and
    // lose "tail", which the reader is expected to leave out.
    db.Execute(QStringLiteral("INSERT INTO TextMST VALUES (1, ?, ?)"),
        {COleVariant(thumbDate),
            COleVariant(cp932::encode(QStringLiteral("メモ本文")) + QByteArray("\0tail", 5))});

    CdbItemJoin3Recordset join(&db);
    join.Open(dbOpenSnapshot,
        QStringLiteral(
            "SELECT ItemMST.*, ThumbMST.ItemNo, ThumbMST.ThumbDateTime, ThumbMST.ThumbSizeX, "
            "ThumbMST.ThumbSizeY FROM ItemMST LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo "
            "ORDER BY ItemMST.ItemNo"));
    // A date found in neither row, put into the outputs before a read to show whether the reader
    // writes to them.
    const COleDateTime untouched(2000, 1, 1, 0, 0, 0);
    ItemData item;
    ThumbData thumb;
    // Filled beforehand to show that the reader empties the bytes instead of leaving those of an
    // earlier row.
    thumb.ThumbData = "stale";
    ReadItemThumbRecord(join, item, thumb);
    EXPECT_EQ(item.ItemNo, 1);
    EXPECT_EQ(item.ExtFlag, 1u);
    EXPECT_EQ(item.TebureLen, 0.5f);
    EXPECT_EQ(thumb.ItemNo, 1);
    EXPECT_EQ(thumb.ThumbDateTime, thumbDate);
    EXPECT_EQ(thumb.ThumbSizeX, 210);
    EXPECT_EQ(thumb.ThumbSizeY, 140);
    EXPECT_TRUE(thumb.ThumbData.isEmpty()); // the join never carries the picture
    join.MoveNext();
    // The same outputs are used again, still holding 210 and 140 from item 1, so the zeros below
    // prove that the sizes are reset.
    thumb.ThumbDateTime = untouched;
    ReadItemThumbRecord(join, item, thumb);
    EXPECT_EQ(item.Title, QStringLiteral("without"));
    // A missing thumbnail row is reported by the number -1. The date is left alone, so it means
    // nothing until the number has been checked.
    EXPECT_EQ(thumb.ItemNo, -1);
    EXPECT_EQ(thumb.ThumbSizeX, 0);
    EXPECT_EQ(thumb.ThumbSizeY, 0);
    EXPECT_EQ(thumb.ThumbDateTime, untouched);

    CdbItemTextRecordset texts(&db);
    texts.Open(dbOpenSnapshot,
        QStringLiteral("SELECT * FROM ItemMST LEFT JOIN TextMST ON ItemMST.ItemNo = "
                       "TextMST.ItemNo ORDER BY ItemMST.ItemNo"));
    ItemData textItem;
    // Item 1 has 0.5 stored, so a reader that fetched this column would overwrite the 9.
    textItem.TebureLen = 9.0f;
    ItemTextData text;
    ReadItemTextRecord(texts, textItem, text);
    EXPECT_EQ(text.ItemNo, 1);
    EXPECT_EQ(text.Text, QStringLiteral("メモ本文")); // up to the first zero byte
    EXPECT_EQ(text.TextDateTime, thumbDate);
    EXPECT_EQ(textItem.TebureLen, 9.0f); // the blur values are not read here
    texts.MoveNext();
    text.TextDateTime = untouched;
    ReadItemTextRecord(texts, textItem, text);
    EXPECT_EQ(textItem.Title, QStringLiteral("without"));
    // With no text row only the number is reset to -1; the text and date keep what the previous
    // read left, here item 1's text. Callers that reuse the record must look at ItemNo first.
    EXPECT_EQ(text.ItemNo, -1);
    EXPECT_EQ(text.Text, QStringLiteral("メモ本文"));
    EXPECT_EQ(text.TextDateTime, untouched);
}
