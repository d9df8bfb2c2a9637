// The card paper table: one table of texts read as the keys say, the papers
// that cannot be laid out left out, and the details of a paper.
#include "print/cards/cardpaper.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// One paper's twenty lines, with the lines given replacing those of their key.
QByteArray Block(const QList<QByteArray>& changes = {}, const QByteArray& dropKey = {})
{
    // The default paper has 2 columns of 5 rows, so 10 labels. Its height adds up exactly: 11 + 5
    // * 55 + 11 = 297.
    QList<QByteArray> lines{"PaperNo=1", "PaperName=Label", "PaparVarious=Cards", "PaperMatrixW=2",
        "PaperMatrixH=5", "PaperMaker=Maker", "PaperTypeName=T-10", "PaperMount=A4", "PaperTypeNum=9",
        "PaperOrientation=0", "PaperSizeW=210", "PaperSizeH=297", "PaperTopM=11", "PaperBottomM=11",
        "PaperLeftM=14", "PaperRightM=16", "CardSizeW=91", "CardSizeH=55", "CardIntervalW=0",
        "CardIntervalH=0"};
    // A change must have the form key=value, since the part before "=" picks the line it replaces.
    // A change whose key matches no line has no effect.
    for (const QByteArray& change : changes) {
        const QByteArray key = change.left(change.indexOf('='));
        for (QByteArray& line : lines)
            if (line.startsWith(key + "="))
                line = change;
    }
    // The dropped key goes last, so it wins over a change to the same key. Every line ends in CR
    // LF, which the case without a final line end relies on when it chops two bytes.
    QByteArray out;
    for (const QByteArray& line : lines)
        if (dropKey.isEmpty() || !line.startsWith(dropKey + "="))
            out += line + "\r\n";
    return out;
}

TEST(CardPaperTest, TheTableIsReadAsItsKeysSay)
{
    // Rows may stop early: the fields they omit take the defaults below, which are the values of
    // an unchanged Block().
    struct Case {
        const char* name;
        QByteArray text;
        QStringList names; // the papers listed
        int paperNo = 1; // of the first
        QString firstName = QStringLiteral("Label");
        int sizeW = 91, sizeH = 55;
    };
    // Lines that Block() cannot build, without "=" or with two keys, are patched into the joined
    // text. With "CardSizeW=50 CardSizeH=80" both sizes come out as 50, because either key takes
    // the number after the first "=" of its line. Rows that put a good paper named Kept after a
    // bad one show that a refused paper does not end the reading.
    const Case cases[] = {
        {"one paper", Block(), {QStringLiteral("Label")}},
        {"PaperNo=3", Block({"PaperNo=3"}), {QStringLiteral("Label")}, 3},
        {"PaperNo 3 without =", Block({"PaperNo=x"}).replace("PaperNo=x", "PaperNo 3"),
            {QStringLiteral("Label")}, 0},
        {"a blank kept", Block({"PaperName= Label A"}), {QStringLiteral(" Label A")}, 1,
            QStringLiteral(" Label A")},
        {"two keys on a line", Block({}, "CardSizeH").replace("CardSizeW=91", "CardSizeW=50 CardSizeH=80"),
            {QStringLiteral("Label")}, 1, QStringLiteral("Label"), 50, 50},
        {"other case ignored", "paperno=1\r\n" + Block(), {QStringLiteral("Label")}},
        {"two blocks in file order", Block() + "\r\n; remark\r\n" + Block({"PaperNo=2", "PaperName=Second"}),
            {QStringLiteral("Label"), QStringLiteral("Second")}},
        {"no line end at the end", Block().chopped(2), {QStringLiteral("Label")}},
        {"0 columns left out", Block({"PaperMatrixW=0"}) + Block({"PaperName=Kept"}),
            {QStringLiteral("Kept")}, 1, QStringLiteral("Kept")},
        {"5 columns left out", Block({"PaperMatrixW=5"}) + Block({"PaperName=Kept"}),
            {QStringLiteral("Kept")}, 1, QStringLiteral("Kept")},
        {"6 rows left out", Block({"PaperName=Six", "PaperMatrixH=6"}), {}},
        {"negative rows left out", Block({"PaperMatrixH=-1"}), {}},
        {"a negative sheet width left out", Block({"PaperSizeW=-210"}) + Block({"PaperName=Kept"}),
            {QStringLiteral("Kept")}, 1, QStringLiteral("Kept")},
        {"a card without width left out", Block({"CardSizeW=0"}), {}},
        {"a negative margin left out", Block({"PaperLeftM=-99999"}), {}},
        {"a negative gap left out", Block({"CardIntervalH=-1"}), {}},
        {"a sheet 3 m high left out", Block({"PaperSizeH=3000"}), {}},
        {"margins and gaps of 0 kept", Block({"PaperTopM=0", "PaperLeftM=0"}), {QStringLiteral("Label")}},
        {"a missing key leaves the last paper out", Block() + Block({"PaperName=Short"}, "CardIntervalH"),
            {QStringLiteral("Label")}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<CardPaperInfo> papers = ReadCardPaperTable(c.text);
        QStringList names;
        for (const CardPaperInfo& p : papers)
            names << p.PaperName;
        // Comparing the whole list checks the count and the file order as well as the names.
        EXPECT_EQ(names, c.names);
        // Rows that expect no paper end here, as papers[0] would be out of range.
        if (papers.isEmpty())
            continue;
        EXPECT_EQ(papers[0].PaperNo, c.paperNo);
        EXPECT_EQ(papers[0].CardSizeW, c.sizeW);
        EXPECT_EQ(papers[0].CardSizeH, c.sizeH);
        // The right margin of 16 differs from the left one of 14, so mixing up the two would show.
        EXPECT_EQ(papers[0].PaperRightM, 16);
        EXPECT_EQ(papers[0].LabelsPerSheet(), 10);
    }
}

TEST(CardPaperTest, DetailsAndTheShippedTable)
{
    const QList<CardPaperInfo> papers = ReadCardPaperTable(Block());
    // A fatal check, because papers[0] is read next.
    ASSERT_EQ(papers.size(), 1);
    EXPECT_EQ(CardPaperDetails(papers[0]),
        QStringLiteral(
            "【用紙名】Label\r\n【用途】Cards\r\n【面数】2x5\r\n【メーカー】Maker\r\n【用紙タイプ】T-10\r\n"
            "【台紙】A4(210mm x 297mm)\r\n【サイズ】91mm x 55mm\r\n"));
    // The shipped table: every paper listed, and every label on its sheet.
    QList<CardPaperInfo> shipped;
    // The path starts from the folder of the test program, not the working directory, so the test
    // can be started from anywhere.
    ASSERT_TRUE(LoadCardPaperTable(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../src/TrPrintPaperInfo.dat"), &shipped));
    // The count is exact: a paper added to the table, or one the reader leaves out, fails here.
    ASSERT_EQ(shipped.size(), 3);
    EXPECT_EQ(shipped[0].PaperName, QStringLiteral("カードラベル10面"));
    for (const CardPaperInfo& p : shipped) {
        SCOPED_TRACE(qPrintable(p.PaperName));
        // The right edge of the last column, with one gap fewer than columns. For the paper of
        // Block() that is 14 + 2 * 91 + 1 * 0 = 196, within 210.
        EXPECT_LE(p.PaperLeftM + p.PaperMatrixW * p.CardSizeW + (p.PaperMatrixW - 1) * p.CardIntervalW,
            p.PaperSizeW);
        EXPECT_LE(p.PaperTopM + p.PaperMatrixH * p.CardSizeH + (p.PaperMatrixH - 1) * p.CardIntervalH,
            p.PaperSizeH);
    }
    // A table that cannot be opened must be reported as false and add nothing to the list.
    QList<CardPaperInfo> none;
    EXPECT_FALSE(LoadCardPaperTable(testsupport::MakeTempDir() + QStringLiteral("/missing.dat"), &none));
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
