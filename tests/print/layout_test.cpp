// The model of the printed pages: pages, placement, turning, copies, and the
// calendar drawn into a previewing control.
#include "platform/imaging/leadex.h"
#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The tests drive the print engine without a print dialog and read back either its parts or the
// operations recorded for a page. The engine works on the fixture's own settings and item list, so
// a test changes m_s and calls TakeRowsAndColumns or ApplyCopiesPerItem again to see the effect.
// Make prepares the engine in the order margins, grid, parts, copies. Draw in the calendar fixture
// adds the pattern, the calendar values and the document around the page. The program and user
// folders are process-wide, so they are replaced before a test and put back after it.
class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgram = g_ProgramDir;
        m_savedUser = g_UserDataDir;
        g_ProgramDir = testsupport::MakeTempDir(QStringLiteral("program")) + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_control.PageSetup().SetOutputFileName(
            testsupport::MakeTempDir(QStringLiteral("pdf")) + QStringLiteral("/out.pdf"));
        m_control.PageSetup().SetPaperSize(9); // A4
        m_control.PageSetup().SetOrientation(0);
        m_control.SetPreview(true);
    }
    void TearDown() override
    {
        g_ProgramDir = m_savedProgram;
        g_UserDataDir = m_savedUser;
    }
    // An engine over n work items numbered from 1 (no album is open: every item
    // counts as gone).
    void Make(int n)
    {
        // The engine keeps working on this very vector, so it is refilled in place and
        // ApplyCopiesPerItem can lengthen or shorten it later. Make(3) gives the items 1, 2, 3 and
        // the copies 1, 1, 1.
        m_items.clear();
        for (int i = 0; i < n; ++i)
            m_items.push_back(quint32(i + 1));
        m_engine = std::make_unique<CPrintEngine>(m_s, m_items);
        m_engine->TakeMargins();
        m_engine->TakeRowsAndColumns();
        m_engine->RebuildParts();
        m_engine->m_copies.assign(m_items.size(), 1);
        m_engine->GetPageCount();
    }
    std::vector<const PrintOp*> Texts(int page = 1) const
    {
        std::vector<const PrintOp*> out;
        // The pointers lead to the control's own operations rather than to copies, so they are
        // good only until the page is drawn again. Pages count from 1.
        for (const PrintOp& op : m_control.PageOps(page))
            if (op.kind == PrintOp::Text)
                out.push_back(&op);
        return out;
    }

    testsupport::MessageRecorder m_boxes;
    MainFrameSettings m_s;
    std::vector<quint32> m_items;
    std::unique_ptr<CPrintEngine> m_engine;
    CVSPrinter m_control;
    QString m_savedProgram, m_savedUser;
};

// With the default grid of 4 rows and 6 columns a page holds 24 positions, so 25 items need a
// second page for position 24 alone. Pages count from 1 and positions from 0, and both ends of a
// range belong to the page.
TEST_F(LayoutTest, PagesHoldRowsTimesColumnsPositions)
{
    Make(25);
    EXPECT_EQ(m_engine->GetPageCount(), 2);
    int first = 0, last = 0;
    m_engine->GetPageItemRange(2, &first, &last);
    EXPECT_EQ(first, 24);
    EXPECT_EQ(last, 24);
    m_engine->GetPageItemRange(1, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 23);
    // Hand-edited rows or columns outside 1..10 take the defaults.
    m_s.PrintTateIdx = 0;
    m_s.PrintYokoIdx = 99;
    m_engine->TakeRowsAndColumns();
    EXPECT_EQ(m_engine->m_nRows, 4);
    EXPECT_EQ(m_engine->m_nCols, 6);
}

TEST_F(LayoutTest, PlacementFitsThePictureIntoItsCell)
{
    Make(8);
    double cw = 0, ch = 0;
    // A margin of 56.7 twips, one millimetre, comes off both sides before the rest is divided by
    // the grid. On A4 that makes cells of about 1965 x 4181 twips.
    m_engine->ComputeCellSize(m_control, &cw, &ch);
    const double W = m_control.PageSetup().PageWidth(), H = m_control.PageSetup().PageHeight();
    EXPECT_NEAR(cw, (W - 2 * 56.7) / 6, 1e-6);
    EXPECT_NEAR(ch, (H - 2 * 56.7) / 4, 1e-6);
    // Position 7: row 1, column 1; a 4:3 picture fits the cell's width.
    m_engine->PlacePicturePart(7, cw, ch, 4000, 3000);
    const PicturePart& p = m_engine->m_pictures[7];
    EXPECT_TRUE(p.placed);
    EXPECT_NEAR(p.width, cw, 1e-6);
    EXPECT_NEAR(p.height, cw * 0.75, 1e-6);
    EXPECT_NEAR(p.left, cw + 56.7, 1e-6);
    EXPECT_NEAR(p.top, ch + 56.7, 1e-6);
    // Exactly the cell's size: scale 1.
    EXPECT_EQ(FitScale(cw, ch, cw, ch), 1.0);
    // A picture without a size is not placed and gets no NaN.
    m_engine->PlacePicturePart(3, cw, ch, 0, 0);
    EXPECT_FALSE(m_engine->m_pictures[3].placed);
    EXPECT_EQ(m_engine->m_pictures[3].width, 0);
    EXPECT_EQ(FitScale(cw, ch, 0, 0), 0.0);
}

TEST_F(LayoutTest, LandscapePicturesTurnInPortraitCellsSquaresNever)
{
    m_s.PrintTateIdx = 1;
    m_s.PrintYokoIdx = 4; // tall cells on a portrait page
    // One row and four columns make cells of about 2948 x 16724 twips, so a wide picture gains by
    // being turned. The grid has to be in the settings before Make takes it.
    Make(2);
    ASSERT_TRUE(m_engine->TurningApplies());
    CLeadEx wide, square;
    ASSERT_EQ(wide.CreateBitmap(300, 200, 24), 0);
    ASSERT_EQ(square.CreateBitmap(200, 200, 24), 0);
    // RotateToFit turns the bitmap itself, from 300 x 200 to 200 x 300 pixels, and sizes the part
    // for the turned picture. Its result tells whether it turned; a square gains nothing and gives
    // false.
    EXPECT_TRUE(m_engine->RotateToFit(0, m_control, wide));
    EXPECT_EQ(wide.PictureWidth(), 200);
    EXPECT_EQ(wide.PictureHeight(), 300);
    EXPECT_GT(m_engine->m_pictures[0].height, m_engine->m_pictures[0].width);
    EXPECT_FALSE(m_engine->RotateToFit(1, m_control, square));
    // A fixed picture size switches turning off.
    m_s.PrintPicSizeSet = 1;
    EXPECT_FALSE(m_engine->TurningApplies());
}

TEST_F(LayoutTest, AFixedSizeIsKeptEvenOverTheCell)
{
    Make(3);
    m_s.PrintPicSizeSet = 1;
    m_engine->m_dPicSizeYoko = 9000;
    m_engine->m_dPicSizeTate = 7000;
    m_engine->ApplyCopiesPerItem(m_control);
    for (const PicturePart& p : m_engine->m_pictures) {
        EXPECT_EQ(p.width, 9000);
        EXPECT_EQ(p.height, 7000);
    }
}

TEST_F(LayoutTest, CopiesRepeatEachRunAndOnlyInTheIndexPattern)
{
    m_items = {11, 22, 33};
    m_engine = std::make_unique<CPrintEngine>(m_s, m_items);
    m_engine->TakeMargins();
    m_engine->TakeRowsAndColumns();
    m_engine->RebuildParts();
    m_engine->m_comments[0].text = QStringLiteral("a");
    m_engine->m_comments[2].text = QStringLiteral("c");
    m_engine->m_copies = {2, 1, 3};
    m_engine->ApplyCopiesPerItem(m_control);
    EXPECT_EQ(m_items, (std::vector<quint32>{11, 11, 22, 33, 33, 33}));
    ASSERT_EQ(m_engine->m_comments.size(), 6u);
    // Each repeat carries its first entry's comment.
    EXPECT_EQ(m_engine->m_comments[1].text, QStringLiteral("a"));
    EXPECT_EQ(m_engine->m_comments[5].text, QStringLiteral("c"));
    EXPECT_EQ(m_engine->m_drawOrder.size(), 12u);
    // Each position has two entries, the picture (0) and then the comment (1). Entries 0 and 1
    // belong to position 0, so entry 3 is the comment of position 1.
    EXPECT_EQ(m_engine->m_drawOrder[3], (DrawOrderEntry{1, 1}));
    // In the album pattern the counts no longer apply, and the list stretched to 2 + 1 + 3 = 6
    // entries has to shrink back to one per item. TakeRowsAndColumns comes first because each
    // pattern has its own rows and columns.
    m_s.PrintPrnKind = PP_ALBUM;
    m_engine->TakeRowsAndColumns();
    m_engine->ApplyCopiesPerItem(m_control);
    EXPECT_EQ(m_items, (std::vector<quint32>{11, 22, 33}));
    EXPECT_EQ(m_engine->GetPageCount(), 1);
    // Gone items are placed at 100 x 100 twips rather than left without a size.
    EXPECT_TRUE(m_engine->m_pictures[0].placed);
}

TEST_F(LayoutTest, AnAlbumCommentWithoutPictureTakesTheCellBesideIt)
{
    m_s.PrintPrnKind = PP_ALBUM;
    Make(1);
    double cw = 0, ch = 0;
    m_engine->ComputeCellSize(m_control, &cw, &ch);
    // The last two arguments are the picture's size. At 0 x 0 the comment starts one full cell
    // width right of the margin and takes the whole cell.
    m_engine->PlaceCommentPart(m_control, 0, cw, ch, 0, 0);
    const CommentPart& c = m_engine->m_comments[0];
    EXPECT_NEAR(c.left, 56.7 + cw, 1e-6);
    EXPECT_NEAR(c.width, cw, 1e-6);
    EXPECT_NEAR(c.height, ch, 1e-6);
}

// The first two arguments are twips and the third is twips per pixel, 1440 / 600 = 2.4. A width of
// 6000 pixels is cut to 4000 and the height follows, 4000 * 4000 / 6000 = 2666.7, with the
// fraction dropped. 1200 x 600 twips give 500 x 250 pixels and stay below the limit.
TEST_F(LayoutTest, BitmapsForThePrinterStopAtTheLimit)
{
    // 6000 x 4000 pixels at 600 dpi.
    EXPECT_EQ(PrintBitmapSize(6000 * 2.4, 4000 * 2.4, 2.4), QSize(4000, 2666));
    EXPECT_EQ(PrintBitmapSize(1200, 600, 2.4), QSize(500, 250));
}

TEST_F(LayoutTest, PaperNames)
{
    EXPECT_EQ(PaperSizeName(256), QStringLiteral("ユーザー定義のサイズ"));
    EXPECT_EQ(PaperSizeName(0), QStringLiteral("ユーザー定義のサイズ"));
    EXPECT_EQ(PaperSizeName(48), QStringLiteral("ユーザー定義のサイズ"));
    EXPECT_EQ(PaperSizeName(69), QStringLiteral("ユーザー定義のサイズ"));
    EXPECT_EQ(PaperSizeName(9), QStringLiteral("A4、210 x 297 mm"));
    EXPECT_EQ(PaperSizeName(68), QStringLiteral("A3 エクストラトランスバース、322 x 445 mm"));
    // The control takes the Windows codes.
    m_control.PageSetup().SetPaperSize(8);
    EXPECT_EQ(m_control.PageSetup().PaperSize(), 8);
    EXPECT_EQ(m_control.PageSetup().Printer().pageLayout().pageSize().id(), QPageSize::A3);
}

// ---- the calendar page

class CalendarTest : public LayoutTest
{
protected:
    // The pattern is set before Make, and the calendar values are copied from the settings into
    // m_cal afterwards, so a changed setting shows only after another Draw. The page is drawn
    // between StartDoc and EndDoc. An ASSERT that fails in here leaves Draw, not the test that
    // called it.
    void Draw()
    {
        m_s.PrintPrnKind = PP_CALENDAR;
        Make(1);
        m_engine->m_cal = CalendarValues::From(m_s);
        ASSERT_TRUE(m_control.StartDoc());
        m_engine->DrawCalendarPage(m_control);
        ASSERT_TRUE(m_control.EndDoc());
    }
    // The text operations, joined in the order they were written.
    QStringList TextList() const
    {
        QStringList out;
        for (const PrintOp* op : Texts())
            out << op->text;
        return out;
    }
};

// The settings hold positions in lists: month 10 is November, counted from 0, and year 1 is 2005.
// Style 1 covers six months, so the run ends in April 2006 and the title needs both years.
TEST_F(CalendarTest, SixMonthsFromNovemberNameBothYears)
{
    m_s.PrintCalStyle = 1;
    m_s.PrintStartYear = 1;
    m_s.PrintStartMonth = 10;
    Draw();
    const QStringList texts = TextList();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts[0], QStringLiteral("2005年 - 2006年"));
    QStringList months;
    for (const QString& t : texts)
        if (t.endsWith(QStringLiteral("月      ")))
            months << t.trimmed();
    EXPECT_EQ(months,
        (QStringList{QStringLiteral("11月"), QStringLiteral("12月"), QStringLiteral("1月"),
            QStringLiteral("2月"), QStringLiteral("3月"), QStringLiteral("4月")}));
    // 3 November 2005, a Thursday holiday, in the Sunday colour; 4 November not.
    const auto texts2 = Texts();
    const PrintOp* third = nullptr;
    const PrintOp* fourth = nullptr;
    for (const PrintOp* op : texts2) {
        if (!third && op->text == QStringLiteral(" 3 "))
            third = op;
        else if (!fourth && op->text == QStringLiteral(" 4 "))
            fourth = op;
    }
    ASSERT_TRUE(third && fourth);
    EXPECT_EQ(third->textColor, quint32(m_s.PrintCalSun));
    EXPECT_EQ(fourth->textColor, quint32(m_s.PrintCalWD));
}

TEST_F(CalendarTest, TwoMonthsFromNovemberNameOneYear)
{
    m_s.PrintCalStyle = 3;
    m_s.PrintStartYear = 1;
    m_s.PrintStartMonth = 10;
    Draw();
    EXPECT_EQ(TextList().value(0), QStringLiteral("2005年"));
}

TEST_F(CalendarTest, AMonthStartingOnSaturdayAndALeapFebruary)
{
    // October 2005 begins on a Saturday.
    m_s.PrintCalStyle = 4;
    m_s.PrintStartYear = 1;
    m_s.PrintStartMonth = 9;
    Draw();
    const auto ops = Texts();
    const PrintOp* first = nullptr;
    const PrintOp* second = nullptr;
    // A day takes three characters and the week starts on Sunday, so the six empty days before a
    // Saturday make 6 * 3 = 18 blanks, written in one text with the 1. No blank follows the 1
    // because Saturday ends the line.
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i]->text.endsWith(QStringLiteral(" 1"))) {
            first = ops[i];
            second = i + 1 < ops.size() ? ops[i + 1] : nullptr;
            break;
        }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, QString(18, u' ') + QStringLiteral(" 1"));
    EXPECT_EQ(first->textColor, quint32(m_s.PrintCalSatur));
    // Day 2 starts the next line at the block's left edge.
    EXPECT_GT(second->rect.top(), first->rect.top());
    EXPECT_LT(second->rect.left(), first->rect.left() + 1);

    m_s.PrintStartYear = 4;
    m_s.PrintStartMonth = 1; // February 2008
    Draw();
    const QStringList texts = TextList();
    // A day at the end of a week has no blank after it, so both forms are looked for. That 30 is
    // missing also shows that style 4 draws a single month.
    EXPECT_TRUE(texts.contains(QStringLiteral("29 ")) || texts.contains(QStringLiteral("29")));
    EXPECT_FALSE(texts.contains(QStringLiteral("30 ")) || texts.contains(QStringLiteral("30")));
}

TEST_F(CalendarTest, TheLargestFontChoiceInASmallCellGivesSizeOne)
{
    m_s.PrintCalFontSize = 2;
    m_s.PrintMarginLeft = 95;
    m_s.PrintMarginRight = 95;
    Draw();
    const auto ops = Texts();
    ASSERT_GT(ops.size(), 3u);
    EXPECT_EQ(ops.back()->font.size, 1);
}

TEST_F(CalendarTest, TheBackgroundIsTheColourOrTheShippedPicture)
{
    m_s.PrintCalBC = 0x00FF00;
    Draw();
    const auto& ops = m_control.PageOps(1);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].kind, PrintOp::Rectangle);
    EXPECT_EQ(ops[0].fillColor, 0x00FF00u);

    g_ProgramDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/");
    m_s.PrintCalBCFlg = 1;
    m_s.PrintCalBCSel = 4;
    Draw();
    const auto& pictured = m_control.PageOps(1);
    ASSERT_FALSE(pictured.empty());
    EXPECT_EQ(pictured[0].kind, PrintOp::Picture);
    EXPECT_EQ(pictured[0].placement, PA_TILE);
}

} // namespace

// The settings' margins (millimetres) reach the page as twips, both where the
// sample page is drawn and when they are applied on their own; a negative
// setting leaves its margin as it was.
TEST_F(LayoutTest, TheSettingsMarginsReachThePageInTwips)
{
    struct Case {
        int top, left, bottom, right;
    };
    const Case cases[]{{10, 20, 5, 0}, {1, 1, 1, 1}, {-1, 7, 3, 25}};
    Make(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "," << c.left << "," << c.bottom << "," << c.right);
        const auto twips = [](int mm, double before) { return mm < 0 ? before : mm * 1440.0 / 25.4; };
        for (int drawn = 0; drawn < 2; ++drawn) {
            CPrintPageSetup& page = m_control.PageSetup();
            // Each pass starts from 900 twips on all sides, so a value left by the pass before
            // cannot meet the expectation. 900 twips are 15.875 mm, which no whole number of
            // millimetres gives. For {-1, 7, 3, 25} the page ends with top 900, left 396.85,
            // bottom 170.08 and right 1417.32.
            page.SetMarginTop(QStringLiteral("900"));
            page.SetMarginLeft(QStringLiteral("900"));
            page.SetMarginBottom(QStringLiteral("900"));
            page.SetMarginRight(QStringLiteral("900"));
            m_s.PrintMarginTop = c.top;
            m_s.PrintMarginLeft = c.left;
            m_s.PrintMarginBottom = c.bottom;
            m_s.PrintMarginRight = c.right;
            if (drawn)
                m_engine->DrawSamplePage(m_control);
            else
                ApplyPrintMargins(page, m_s);
            EXPECT_NEAR(page.MarginTop(), twips(c.top, 900), 1e-6);
            EXPECT_NEAR(page.MarginLeft(), twips(c.left, 900), 1e-6);
            EXPECT_NEAR(page.MarginBottom(), twips(c.bottom, 900), 1e-6);
            EXPECT_NEAR(page.MarginRight(), twips(c.right, 900), 1e-6);
        }
    }
}
