// An item's text row, its annotation rows, and the annotation line.
#include "platform/dao/daorecordset.h"
#include "platform/text/cp932.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/records/annotationline.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/system/userfolders.h"
#include "support/albumtestbase.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Opens statements of its own beside the methods under test, so the number of rows and the stored
// bytes are checked as they lie in the table.
class TextRows : public AlbumDbTest
{
protected:
    // Reads the first column of the first row, so the statement must yield one, as count(*) does
    // even on an empty table.
    qint64 number(const QString& sql)
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, sql);
        return rs.GetFieldValue(0).ToInt64();
    }
};

// The four edges have different values, so a line that swaps two of them is noticed, and the comma
// in the text shows that the last field is not split.
AnnotationData memo()
{
    AnnotationData a;
    a.Kind = AnnTextBox;
    a.Left = 10;
    a.Top = 20;
    a.Right = 110;
    a.Bottom = 70;
    a.Font.lfFaceName = QStringLiteral("Arial");
    a.PointSize = 120;
    a.Font.lfWeight = 700;
    a.Font.lfUnderline = 1;
    a.Font.lfCharSet = 128;
    a.Font.lfPitchAndFamily = 49;
    a.Color = 255;
    a.BackColor = 16777215;
    a.Flags = AnnMemoFrame;
    a.Text = QStringLiteral("a,b");
    return a;
}

// The annotation as a parsed line gives it back: the font fields that the line
// does not carry take their fixed values.
AnnotationData asParsed(AnnotationData a)
{
    // The parameter is a copy, so the caller's annotation keeps its own values and can still be
    // compared or formatted.
    a.Font.lfHeight = a.Font.lfWidth = a.Font.lfEscapement = a.Font.lfOrientation = 0;
    a.Font.lfOutPrecision = 3;
    a.Font.lfClipPrecision = 2;
    a.Font.lfQuality = 1;
    return a;
}

} // namespace

TEST_F(TextRows, ItemTextIsKeptWholeAsUtf8WithAZeroByte)
{
    // Characters without a code page 932 form are kept, never turned into "?".
    const QString text = QStringLiteral("ソフト表示 'quote' | bar\r\n二行目 café 사진 这张 \U0001F600");
    ItemTextData row{4, COleDateTime(2024, 1, 2, 3, 4, 5), text};
    ASSERT_TRUE(m_db.SetItemText(row));
    row.Text = QStringLiteral("second");
    row.TextDateTime = COleDateTime(2024, 6, 7, 8, 9, 10);
    // The second call for the same item must replace the row: the count below stays 1.
    ASSERT_TRUE(m_db.SetItemText(row));
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM TextMST WHERE ItemNo = 4")), 1);

    row.Text = text;
    ASSERT_TRUE(m_db.SetItemText(row));
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT TextData FROM TextMST WHERE ItemNo = 4"));
        // The stored form is the three-byte UTF-8 mark, the text and one closing zero byte. The
        // mark is what sets such a row apart from the older code page 932 bytes further down.
        EXPECT_EQ(rs.GetFieldValue(0).ToBytes(), QByteArray("\xEF\xBB\xBF") + text.toUtf8() + '\0');
    }
    ItemTextData got;
    got.ItemNo = 4;
    bool found = false;
    ASSERT_TRUE(m_db.GetItemText(got, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(got.Text, text);
    // The date is that of the last write: row kept the June date when its text was put back.
    EXPECT_EQ(got.TextDateTime, COleDateTime(2024, 6, 7, 8, 9, 10));
    bool has = false;
    ASSERT_TRUE(m_db.HasItemText(4, has));
    EXPECT_TRUE(has);

    // A row written without the zero byte reads to its end.
    m_db.Execute(
        QStringLiteral("INSERT INTO TextMST VALUES (5, 45000.0, ?)"), DaoParams{QByteArray("plain")});
    // This row has no leading mark either; plain ASCII reads the same in both encodings.
    got.ItemNo = 5;
    ASSERT_TRUE(m_db.GetItemText(got, found));
    EXPECT_EQ(got.Text, QStringLiteral("plain"));

    // Albums of earlier versions keep code page 932 bytes: read as they are, by
    // both readers, and written anew in UTF-8.
    const QString older = QStringLiteral("ソフト表示の写真メモ ｶﾀｶﾅ");
    m_db.Execute(QStringLiteral("INSERT INTO TextMST VALUES (7, 45000.0, ?)"),
        DaoParams{cp932::encode(older) + QByteArray("\0", 1)});
    got.ItemNo = 7;
    ASSERT_TRUE(m_db.GetItemText(got, found));
    EXPECT_EQ(got.Text, older);
    m_db.Execute(QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, Title, Ext, ItemType) VALUES "
                                "(4, 1, 'a', 'jpg', 5), (7, 1, 'b', 'jpg', 5)"));
    // Only items 4 and 7 are put up for the search, so the text of item 5 must not turn up in the
    // result.
    m_db.Execute(QStringLiteral("INSERT INTO SearchWork (ItemNo) VALUES (4), (7)"));
    // The search reader goes in a fixed order: FirstSearchText once, NextSearchText until it
    // reports the end, then EndSearchText. The end flag is tested before the text is used, because
    // the call that reports the end brings no row.
    ASSERT_TRUE(m_db.FirstSearchText());
    QStringList searched;
    for (;;) {
        ItemData item;
        ItemTextData t;
        bool atEnd = false;
        ASSERT_TRUE(m_db.NextSearchText(item, t, atEnd));
        if (atEnd)
            break;
        searched << t.Text;
    }
    EXPECT_TRUE(m_db.EndSearchText());
    EXPECT_EQ(searched, (QStringList{text, older}));

    ItemTextData none{6, COleDateTime(2000, 1, 1, 0, 0, 0), QStringLiteral("kept")};
    // A missing row is a success with found set to false, and the caller's text and date stay as
    // they were.
    ASSERT_TRUE(m_db.GetItemText(none, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(none.Text, QStringLiteral("kept"));
    EXPECT_EQ(none.TextDateTime, COleDateTime(2000, 1, 1, 0, 0, 0));

    // An empty text deletes the row.
    row.Text.clear();
    ASSERT_TRUE(m_db.SetItemText(row));
    ASSERT_TRUE(m_db.HasItemText(4, has));
    EXPECT_FALSE(has);
    // The row has already gone with the empty text, so this shows that deleting nothing counts as
    // success.
    EXPECT_TRUE(m_db.DeleteItemText(4));
}

TEST_F(TextRows, AnnotationsComeBackInTheOrderAddedAndAllOrNone)
{
    ItemAnnotations none;
    none.ItemNo = 3;
    // Must vanish: the list is replaced by what was read and not appended to, even when there are
    // no rows.
    none.Lines << QStringLiteral("stale");
    ASSERT_TRUE(m_db.GetAnnotations(none));
    EXPECT_TRUE(none.Lines.isEmpty());

    ItemAnnotations set;
    set.ItemNo = 3;
    // The lines are not in alphabetical order, so a reader that sorts by text would fail. Quotes,
    // commas and bars must come back unchanged.
    set.Lines << QStringLiteral("z first") << QStringLiteral("a second, \"with\" quotes 'and' |bars|")
              << QStringLiteral("m third");
    ASSERT_TRUE(m_db.AddAnnotations(set));
    ASSERT_TRUE(m_db.AddAnnotations({4, {QStringLiteral("other item")}}));
    ItemAnnotations got;
    got.ItemNo = 3;
    ASSERT_TRUE(m_db.GetAnnotations(got));
    EXPECT_EQ(got.Lines, set.Lines);

    // A failure part-way leaves none of the new lines.
    m_db.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON AnnMST WHEN NEW.AnnData = 'bad' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // "good" is accepted before "bad" is refused, so it has to be taken back. The rows from the
    // earlier call must survive that.
    EXPECT_FALSE(m_db.AddAnnotations({3, {QStringLiteral("good"), QStringLiteral("bad")}}));
    EXPECT_TRUE(m_db.m_strError.contains(QStringLiteral("refused")));
    ASSERT_TRUE(m_db.GetAnnotations(got));
    EXPECT_EQ(got.Lines, set.Lines);

    ASSERT_TRUE(m_db.DeleteAnnotations(3));
    ASSERT_TRUE(m_db.GetAnnotations(got));
    EXPECT_TRUE(got.Lines.isEmpty());
    // The one row left belongs to item 4; the delete touched only item 3.
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM AnnMST")), 1);
}

TEST(AnnotationLine, MemoIsWrittenFieldByFieldAndReadBack)
{
    QString line;
    ASSERT_TRUE(FormatAnnotationText(memo(), line));
    // After the kind come the edges as top, left, bottom, right (20,10,70,110), not in the order
    // of the record. Then follow the face name, point size, weight, italic, underline, strikeout,
    // character set, pitch, both colours, flags and line width. The text stands last and may
    // therefore hold commas without quotes.
    EXPECT_EQ(line, QStringLiteral("0,20,10,70,110,Arial,120,700,0,1,0,128,49,255,16777215,1,0,a,b"));

    AnnotationData back;
    // A leftover height must be reset by the parser, since the line has no field for it.
    back.Font.lfHeight = 99;
    ASSERT_TRUE(ParseAnnotationText(line, back));
    EXPECT_EQ(back, asParsed(memo()));
}

TEST(AnnotationLine, EveryFieldRoundTrips)
{
    struct Case {
        const char* name;
        QString faceName;
        QString text;
    };
    // Only the face name stands in the middle of the line, so its commas and quotes have to be
    // written in a way that the parser can undo. The text takes the rest of the line as it is,
    // line breaks included.
    const Case cases[] = {
        {"comma in the name", QStringLiteral("A,B"), QStringLiteral("x")},
        {"quote in the name", QStringLiteral("My\"Font"), QStringLiteral("x")},
        {"name of one quote", QStringLiteral("\""), QStringLiteral("x")},
        {"quoted name with a comma", QStringLiteral("\"A,B\""), QStringLiteral("x")},
        {"Japanese name", QStringLiteral("ＭＳ ゴシック"), QStringLiteral("メモ")},
        {"empty name and text", QString(), QString()},
        {"text with everything", QStringLiteral("Arial"), QStringLiteral("\"q\",\r\n,,,\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotationData a = memo();
        a.Kind = AnnPointer;
        a.Left = -5;
        a.Top = 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int literal. Together with
        // the value above this covers both ends of the 32-bit range.
        a.Right = -2147483647 - 1;
        a.Bottom = 0;
        a.Font.lfFaceName = c.faceName;
        a.Font.lfItalic = 255;
        a.Font.lfStrikeOut = 1;
        // Both colours have the highest bit set, so reading them through a signed 32-bit number
        // that stops at 2147483647 would change them.
        a.Color = 0xFFFFFFFFu;
        a.BackColor = 0x80000000u;
        a.Flags = AnnHeadTopRight;
        a.LineWidth = 7;
        a.Text = c.text;
        QString line;
        ASSERT_TRUE(FormatAnnotationText(a, line));
        AnnotationData back;
        ASSERT_TRUE(ParseAnnotationText(line, back)) << qPrintable(line);
        EXPECT_EQ(back, asParsed(a)) << qPrintable(line);
    }
}

TEST(AnnotationLine, ReadsLinesOfEveryShape)
{
    AnnotationData a;
    // A name with a comma as it has always been written: between quotes.
    ASSERT_TRUE(ParseAnnotationText(
        QStringLiteral("4,1,2,3,4,\"A,B\",90,400,0,0,0,0,0,0,0,0,0,https://x/?a=1,b"), a));
    EXPECT_EQ(a.Kind, AnnURL);
    EXPECT_EQ(a.Font.lfFaceName, QStringLiteral("A,B"));
    EXPECT_EQ(a.Text, QStringLiteral("https://x/?a=1,b"));

    // Twenty commas: the eighteenth field is all after the seventeenth.
    ASSERT_TRUE(ParseAnnotationText(QStringLiteral("1,2,3,4,5,F,7,8,9,10,11,12,13,14,15,16,17,a,b,c"), a));
    EXPECT_EQ(a.Text, QStringLiteral("a,b,c"));
    EXPECT_EQ(a.Font.lfItalic, 9);
    EXPECT_EQ(a.LineWidth, 17);

    // Numbers as a C reader takes them, one-byte fields cut to their low byte.
    ASSERT_TRUE(
        ParseAnnotationText(QStringLiteral(" -12abc,+3,x,,0x10,F,7,8,257,-1,11,12,13,14,15,16,17,t"), a));
    // Reading stops at the first character that does not belong to a decimal number: " -12abc"
    // gives -12, "x" and an empty field give 0, and "0x10" gives 0 since it ends at the x. For the
    // one-byte fields 257 becomes 257 - 256 = 1, and -1 becomes 255.
    EXPECT_EQ(a.Kind, -12);
    EXPECT_EQ(a.Top, 3);
    EXPECT_EQ(a.Left, 0);
    EXPECT_EQ(a.Bottom, 0);
    EXPECT_EQ(a.Right, 0);
    EXPECT_EQ(a.Font.lfItalic, 1);
    EXPECT_EQ(a.Font.lfUnderline, 255);

    // A face name longer than the font holds is cut after whole characters:
    // 15 double-byte characters are 30 bytes, the 16th would pass 31.
    const QString longName = QString(20, QChar(0x3042));
    ASSERT_TRUE(ParseAnnotationText(
        QStringLiteral("0,0,0,0,0,") + longName + QStringLiteral(",0,0,0,0,0,0,0,0,0,0,0,"), a));
    EXPECT_EQ(a.Font.lfFaceName, QString(15, QChar(0x3042)));

    // Sixteen commas: not a line; the font is cleared, the rest kept.
    AnnotationData kept = memo();
    kept.Font.lfHeight = 5;
    EXPECT_FALSE(ParseAnnotationText(QStringLiteral("1,2,3,4,5,F,7,8,9,10,11,12,13,14,15,16,17"), kept));
    AnnotationData expected = memo();
    expected.Font = LOGFONT();
    // Compares the whole record, so a field that the refused line had already overwritten would
    // show.
    EXPECT_EQ(kept, expected);
    // Seventeen commas of which one lies within quotes are sixteen too.
    EXPECT_FALSE(
        ParseAnnotationText(QStringLiteral("1,2,3,4,5,\"F,G\",7,8,9,10,11,12,13,14,15,16,17"), kept));
}
