// The four setting pages inside the print dialog, driven offscreen through their
// controls, with the colour and font choices answered by a fake.
#include "browser/datapane/folderfixture.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/pages/dlgprintlayout.h"
#include "print/pages/dlgprintmargin.h"
#include "print/pages/dlgprintoption.h"
#include "print/pages/dlgprintrange.h"
#include "print/pages/printchooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Stands in for the colour and font dialogs so the pages can be driven without a modal window. A
// test loads the answers first. With none loaded, both methods return false, as a cancelled dialog
// would, and leave the caller's values alone.
class FakeChooser final : public IPrintChooser
{
public:
    bool ChooseColor(QWidget*, quint32& colour, const QVector<QColor>& custom) override
    {
        // The custom colours are recorded before the refusal check, so a test can inspect them
        // even when the choice is cancelled.
        lastCustom = custom;
        if (!answerColour)
            return false;
        colour = *answerColour;
        return true;
    }
    bool ChooseFont(QWidget*, PrintFont& font, int& tenths, bool) override
    {
        if (fontAnswers.empty())
            return false;
        // Answers are used up front to back, so a page that asks again gets the next size. Once
        // the list is empty the call returns false, which also ends a repeated question.
        tenths = fontAnswers.front();
        fontAnswers.erase(fontAnswers.begin());
        font.name = QStringLiteral("IPAMincho");
        return true;
    }
    // Stays set after use, so repeated colour requests get the same answer, unlike the font sizes.
    std::optional<quint32> answerColour;
    // Sizes are in tenths: 140 ends up as a PrintFontSize of 14.
    std::vector<int> fontAnswers;
    QVector<QColor> lastCustom;
};

// Opens the whole print dialog and works the pages through their control numbers, then checks the
// settings, the engine and the recorded message boxes. The order of the fields matters: m_dlg is
// declared after the settings, the item list and the fake it works with, so it is destroyed before
// them.
class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_s.PrintPaperSize = 9;
        m_seams = std::make_unique<ScopedSeams>(SeamSet().set<IPrintChooser>(&m_chooser));
    }
    // Settings and m_before must be prepared before this call, since OnInitDialog sets the pages
    // up from them. A second call replaces the dialog, so references and control pointers taken
    // from the earlier one are dangling afterwards.
    CDlgPrint& Open(std::vector<quint32> items)
    {
        m_items = std::move(items);
        m_dlg = std::make_unique<CDlgPrint>(m_s, m_items);
        m_dlg->SampleControl()->PageSetup().SetOutputFileName(
            testsupport::MakeTempDir(QStringLiteral("pdf")) + QStringLiteral("/x.pdf"));
        // The hook runs between construction and OnInitDialog, so changed device limits are
        // already in place when the pages are initialised.
        if (m_before)
            m_before(*m_dlg);
        EXPECT_TRUE(m_dlg->OnInitDialog());
        return *m_dlg;
    }
    // The cast is unchecked, so the index and the page type must match, and Open must have run
    // first. The four helpers below fix the right pairs.
    template <class P> P& Page(int index) { return *static_cast<P*>(m_dlg->Page(index)); }
    CDlgPrintLayout& Layout() { return Page<CDlgPrintLayout>(0); }
    CDlgPrintMargin& Margin() { return Page<CDlgPrintMargin>(1); }
    CDlgPrintRange& Range() { return Page<CDlgPrintRange>(2); }
    CDlgPrintOption& Option() { return Page<CDlgPrintOption>(3); }

    testsupport::MessageRecorder m_boxes;
    FakeChooser m_chooser;
    std::unique_ptr<ScopedSeams> m_seams;
    MainFrameSettings m_s;
    std::vector<quint32> m_items;
    std::unique_ptr<CDlgPrint> m_dlg;
    std::function<void(CDlgPrint&)> m_before;
};

// ---- layout

TEST_F(PagesTest, TheCalendarPatternNeedsExactlyOneItem)
{
    // Two items break the one-item rule, so the click must be undone in both places: the setting
    // stays PP_INDEX and the radio goes back to 1146.
    Open({1, 2});
    Layout().Item<QRadioButton>(1199)->click();
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("選択画像が一枚以外の場合、カレンダー印刷は行えません。"));
    EXPECT_EQ(m_s.PrintPrnKind, PP_INDEX);
    EXPECT_TRUE(Layout().Item<QRadioButton>(1146)->isChecked());
}

TEST_F(PagesTest, APrinterRefusingLandscapeKeepsPortrait)
{
    // The second flag is landscape. The third is collation, which the range test further down
    // switches off.
    m_before = [](CDlgPrint& d) { d.SampleControl()->PageSetup().SetDeviceLimits(true, false, true); };
    Open({1});
    Layout().Item<QRadioButton>(1145)->click();
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("現在、選択されているプリンタは印刷の向きを横方向に変えることができません。"));
    EXPECT_EQ(m_s.PrintOrientation, 0);
    EXPECT_TRUE(Layout().Item<QRadioButton>(1144)->isChecked());
}

TEST_F(PagesTest, NoToTheResetKeepsTheRowsAndRebuildsNothing)
{
    Open({1, 2, 3});
    m_dlg->Engine().m_bManualLayout = true;
    // 1234 is a marker: if the parts were laid out again, this value would be overwritten.
    m_dlg->Engine().m_pictures[0].left = 1234;
    const int draws = m_dlg->m_nSampleDraws;
    // The question is raised inside setCurrentIndex, so its answer has to be queued beforehand.
    m_boxes.queueAnswer(IDNO);
    Layout().Item<QComboBox>(1197)->setCurrentIndex(1);
    EXPECT_EQ(
        m_boxes.lastText(), QStringLiteral("この処理を行うとレイアウトが基準に戻ります。よろしいですか？"));
    EXPECT_EQ(m_s.PrintTateIdx, 4);
    // The combo index is one below the stored row count: 4 rows is entry 3, and choosing entry 1
    // stores 2.
    EXPECT_EQ(Layout().Item<QComboBox>(1197)->currentIndex(), 3);
    EXPECT_EQ(m_dlg->Engine().m_pictures[0].left, 1234);
    EXPECT_EQ(m_dlg->m_nSampleDraws, draws);
    // Yes drops the manual layout and takes the rows.
    m_boxes.queueAnswer(IDYES);
    // This counts as a change again because the No answer put the combo back to entry 3. Setting
    // the current index a second time would emit no signal.
    Layout().Item<QComboBox>(1197)->setCurrentIndex(1);
    EXPECT_EQ(m_s.PrintTateIdx, 2);
    EXPECT_FALSE(m_dlg->Engine().m_bManualLayout);
    EXPECT_EQ(m_dlg->Engine().GetPageCount(), 1);
}

TEST_F(PagesTest, TheSameOrientationTwiceDoesNothing)
{
    Open({1});
    m_dlg->Engine().m_bManualLayout = true;
    const int draws = m_dlg->m_nSampleDraws;
    // Portrait is already checked, but click() still emits clicked, so the page itself has to
    // notice that nothing changed. Otherwise the manual layout would raise the reset question.
    Layout().Item<QRadioButton>(1144)->click();
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(m_dlg->m_nSampleDraws, draws);
}

TEST_F(PagesTest, ATextPositionShowsOnTheNextSample)
{
    m_s.PrintPrnKind = PP_ALBUM;
    Open({1});
    Layout().Item<QComboBox>(1152)->setCurrentIndex(7);
    EXPECT_EQ(m_s.PrintTextPos, 7);
    bool seen = false;
    for (const PrintOp& op : m_dlg->SampleControl()->PageOps(1))
        if (op.kind == PrintOp::TextBox && op.text == QStringLiteral("コメント"))
            seen = op.align == 7;
    EXPECT_TRUE(seen);
    // The colour dialog offers the two colours at entries 0 and 8 among greys.
    m_chooser.answerColour = 0x00FFFF;
    Layout().Item<QPushButton>(1244)->click();
    EXPECT_EQ(m_s.PrintBackColor, 0x00FFFF);
    ASSERT_EQ(m_chooser.lastCustom.size(), 16);
    EXPECT_EQ(m_chooser.lastCustom[0], QColor(Qt::white));
    EXPECT_EQ(m_chooser.lastCustom[1], QColor(0x86, 0x86, 0x86));
    EXPECT_EQ(m_chooser.lastCustom[8], QColor(Qt::black));
    // A font size of 0 is refused and the choice asked again.
    m_chooser.fontAnswers = {0, 140};
    Layout().Item<QPushButton>(1149)->click();
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("フォントサイズが適正でありません。適正なフォントサイズを指定してください。"));
    EXPECT_EQ(m_s.PrintFontSize, 14);
    EXPECT_EQ(m_s.PrintFontName, QStringLiteral("IPAMincho"));
}

// ---- margins

TEST_F(PagesTest, TypedMarginsAreCheckedAndStoredOneAbove)
{
    Open({1});
    QLineEdit* top = Margin().Item<QLineEdit>(4000);
    struct Case {
        const char* typed;
        const char* shown;
        int stored;
    };
    // A null shown value marks the row whose result is the page's own maximum. The last row must
    // stay "0", because the engine check after the loop relies on the margin it leaves.
    const Case cases[]
        = {{"", "0", 1}, {"abc", "0", 1}, {"20", "20", 21}, {"99999", nullptr, 0}, {"0", "0", 1}};
    for (const Case& c : cases) {
        top->setText(QString::fromUtf8(c.typed));
        if (c.shown) {
            EXPECT_EQ(top->text(), QString::fromUtf8(c.shown)) << c.typed;
            EXPECT_EQ(m_s.PrintMarginTop, c.stored) << c.typed;
        } else {
            // Above the maximum: the maximum is taken.
            EXPECT_GT(top->text().toInt(), 200);
            EXPECT_EQ(m_s.PrintMarginTop, top->text().toInt() + 1);
        }
    }
    // The last row stored 1, and the engine holds the margin in its own units: 1 * 56.7 = 56.7.
    EXPECT_NEAR(m_dlg->Engine().m_dMarginTop, 56.7, 1e-9);
}

TEST_F(PagesTest, TheTopMarginAsksAboutTheHeader)
{
    m_s.PrintHeader = 1;
    Open({1});
    // Yes gives up the header in favour of the typed margin. The change reaches another page too:
    // the header box on the option page loses its tick.
    m_boxes.queueAnswer(IDYES);
    Margin().Item<QLineEdit>(4000)->setText(QStringLiteral("15"));
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("この処理を行うと ”ヘッダあり” が無効となります。よろしいですか？"));
    EXPECT_EQ(m_s.PrintHeader, 0);
    EXPECT_EQ(m_s.PrintMarginTop, 16);
    EXPECT_FALSE(Option().Item<QCheckBox>(1174)->isChecked());
}

TEST_F(PagesTest, AFixedPhotoWiderThanTheCellShrinksWithEveryPart)
{
    m_s.PrintPicSizeSet = 1;
    m_s.PrintAutoDirection = 0;
    m_s.PrintPicSizeYoko = 500;
    Open({1, 2});
    double cw = 0, ch = 0;
    m_dlg->Engine().ComputeCellSize(*m_dlg->SampleControl(), &cw, &ch);
    // 0.01763668430335097 is the reciprocal of 56.7 and converts engine units back to setting
    // units. The setting is truncated to a whole number, while the parts keep the exact cell
    // width, hence the two different checks.
    EXPECT_EQ(m_s.PrintPicSizeYoko, int(cw * 0.01763668430335097));
    for (const PicturePart& p : m_dlg->Engine().m_pictures)
        EXPECT_NEAR(p.width, cw, 1e-6);
}

TEST_F(PagesTest, ThePhotoSizeBoxTurnsAutoDirectionOff)
{
    m_s.PrintAutoDirection = 0;
    Open({1});
    Margin().Item<QCheckBox>(1173)->click();
    EXPECT_EQ(m_s.PrintPicSizeSet, 1);
    EXPECT_EQ(m_s.PrintAutoDirection, 0);
    EXPECT_TRUE(Margin().Item(1170)->isEnabled());
    EXPECT_FALSE(Layout().Item<QCheckBox>(1165)->isChecked());
}

// ---- options

TEST_F(PagesTest, HeaderOnGrowsATopMarginTooSmall)
{
    Open({1});
    CVSPrinter& control = *m_dlg->SampleControl();
    // The header font must be selected before measuring, since TextHeight depends on the current
    // font and the expected margin is built from this height.
    SetHeaderFooterFont(control, m_s, 0);
    const double h = control.TextHeight(QStringLiteral("TEST"));
    Option().Item<QCheckBox>(1174)->click();
    EXPECT_EQ(m_s.PrintHeader, 1);
    // 340.2 is 6 * 56.7, so the margin is 1 + 6 plus the text height in setting units, truncated.
    // With a height of 200 that gives 7 + 3.53, stored as 10 and shown as 9.
    EXPECT_EQ(m_s.PrintMarginTop, int((56.7 + h + 340.2) * 0.01763668430335097));
    EXPECT_EQ(Margin().Item<QLineEdit>(4000)->text(), QString::number(m_s.PrintMarginTop - 1));
    EXPECT_TRUE(Option().Item(1176)->isEnabled());
    // Off never shrinks it.
    const int grown = m_s.PrintMarginTop;
    Option().Item<QCheckBox>(1174)->click();
    EXPECT_EQ(m_s.PrintHeader, 0);
    EXPECT_EQ(m_s.PrintMarginTop, grown);
}

TEST_F(PagesTest, AFooterThatFitsChangesNoMargin)
{
    // 30 already leaves enough room for the footer, so switching it on must not touch the value.
    m_s.PrintMarginBottom = 30;
    Open({1});
    Option().Item<QCheckBox>(1175)->click();
    EXPECT_EQ(m_s.PrintFooter, 1);
    EXPECT_EQ(m_s.PrintMarginBottom, 30);
}

TEST_F(PagesTest, CancelInTheFooterDialogRestoresTheAlignment)
{
    m_s.PrintFooter = 1;
    Open({1});
    CDlgPrintHeaderFooter dlg(*m_dlg, Option(), 1, m_dlg.get());
    ASSERT_TRUE(dlg.OnInitDialog());
    // The alignment is written to the settings at the click, not at OK, which is why Cancel has to
    // put the old value back.
    dlg.GetDlgItem<QRadioButton>(1180)->click();
    EXPECT_EQ(m_s.PrintFooterPosition, 2);
    dlg.OnCancel();
    EXPECT_EQ(m_s.PrintFooterPosition, 0);
    // OK takes the start page typed, kept inside 0..9999.
    CDlgPrintHeaderFooter again(*m_dlg, Option(), 1, m_dlg.get());
    ASSERT_TRUE(again.OnInitDialog());
    again.GetDlgItem<QLineEdit>(4000)->setText(QStringLiteral("123456"));
    // The limit is applied while typing, so the box already reads 9999 before OnOK stores it.
    EXPECT_EQ(again.GetDlgItem<QLineEdit>(4000)->text(), QStringLiteral("9999"));
    again.OnOK();
    EXPECT_EQ(m_s.PrintStartPage, 9999);
}

// ---- range

TEST_F(PagesTest, CollateIsOfferedForCopiesOfSeveralPages)
{
    // One row and one column put one item on a page, so the number of items equals the number of
    // pages.
    m_s.PrintTateIdx = 1;
    m_s.PrintYokoIdx = 1;
    Open({1});
    // With a single page there is no range to choose, so the range radio is disabled and the
    // print-all radio stays checked.
    EXPECT_FALSE(Range().Item(1079)->isEnabled());
    EXPECT_TRUE(Range().Item<QRadioButton>(1078)->isChecked());
    Open({1, 2});
    // Fetched after the second Open, because the first dialog and its controls are gone by then.
    QLineEdit* copies = Range().Item<QLineEdit>(1081);
    EXPECT_FALSE(Range().Item(1082)->isEnabled());
    copies->setText(QStringLiteral("2"));
    EXPECT_TRUE(Range().Item(1082)->isEnabled());
    EXPECT_EQ(m_dlg->SampleControl()->PageSetup().Copies(), 2);
    // A page range of one page: nothing to collate.
    Range().Item<QRadioButton>(1079)->click();
    Range().Item<QLineEdit>(1080)->setText(QStringLiteral("1"));
    EXPECT_FALSE(Range().Item(1082)->isEnabled());
    EXPECT_FALSE(m_dlg->m_bPrintAll);
    EXPECT_EQ(m_dlg->m_nPrintTo, 1);
}

TEST_F(PagesTest, APrinterWithoutCollationSaysSo)
{
    m_s.PrintTateIdx = 1;
    m_s.PrintYokoIdx = 1;
    m_before = [](CDlgPrint& d) { d.SampleControl()->PageSetup().SetDeviceLimits(true, true, false); };
    Open({1, 2});
    // Several copies of two pages are needed first: the collate box is disabled otherwise, and
    // click() does nothing on a disabled button.
    Range().Item<QLineEdit>(1081)->setText(QStringLiteral("3"));
    Range().Item<QCheckBox>(1082)->click();
    EXPECT_TRUE(m_boxes.lastText().endsWith(QStringLiteral(" は部単位印刷がサポートされていません。")));
    EXPECT_FALSE(Range().Item<QCheckBox>(1082)->isChecked());
    EXPECT_FALSE(Range().m_bCollate);
}

// Uses the folder fixture instead of PagesTest because these tests need real database items with
// pictures, comments and thumbnails.
class SimulPrintTest : public FolderDisplayTest
{
};

TEST_F(SimulPrintTest, RepeatsKeepTheirPictureAndComment)
{
    std::vector<quint32> work;
    for (const char* name : {"a.jpg", "b.jpg"})
        work.push_back(quint32(Import(Picture(QString::fromLatin1(name))).ItemNo));
    ItemData item;
    item.ItemNo = qint32(work[0]);
    ASSERT_TRUE(db().GetItem(item));
    item.Comment = QStringLiteral("first");
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_COMMENT, item));
    MainFrameSettings& s = m_frame->Settings();
    // One row by two columns gives two cells per page, so the four entries made later fill two
    // pages.
    s.PrintTateIdx = 1;
    s.PrintYokoIdx = 2;
    CDlgPrint dlg(s, work, m_frame.get());
    dlg.SampleControl()->PageSetup().SetOutputFileName(testsupport::MakeTempDir() + QStringLiteral("/x.pdf"));
    ASSERT_TRUE(dlg.OnInitDialog());
    // Loads the first picture beforehand, so the test can check that its repeats count as loaded
    // after the lists are rebuilt.
    ASSERT_TRUE(dlg.Engine().LoadPartForScreen(0));

    // MakeThumbnails comes before OnInitDialog and must succeed. The list then has one row per
    // item, starting at one copy, so two OnPlus calls give 3.
    CDlgSimulPrint simul(dlg, &dlg);
    ASSERT_TRUE(simul.MakeThumbnails());
    ASSERT_TRUE(simul.OnInitDialog());
    ASSERT_EQ(simul.List()->count(), 2);
    simul.List()->setCurrentRow(0);
    simul.OnPlus();
    simul.OnPlus();
    EXPECT_EQ(simul.List()->item(0)->text(), QStringLiteral("印刷枚数：3枚"));
    // After OK the lists are made anew.
    dlg.ApplyCopiesPerItem();
    static_cast<CDlgPrintRange*>(dlg.Page(2))->UpdateControls();
    EXPECT_EQ(work, (std::vector<quint32>{work[0], work[0], work[0], work[3]}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dlg.Engine().m_comments[size_t(i)].text, QStringLiteral("first"));
        EXPECT_TRUE(dlg.Engine().m_pictures[size_t(i)].loaded);
    }
    EXPECT_EQ(dlg.Engine().GetPageCount(), 2);
    EXPECT_EQ(static_cast<CDlgPrintRange*>(dlg.Page(2))->Item<QLineEdit>(1080)->text(), QStringLiteral("2"));

    // Reopening must fold the repeats back together: two rows with counts 3 and 1, not four rows
    // of one.
    CDlgSimulPrint again(dlg, &dlg);
    ASSERT_TRUE(again.MakeThumbnails());
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_EQ(again.List()->item(0)->text(), QStringLiteral("印刷枚数：3枚"));
    EXPECT_EQ(again.List()->item(1)->text(), QStringLiteral("印刷枚数：1枚"));
    again.List()->setCurrentRow(1);
    // One copy is the lower limit: the count stays at 1 and the minus button is disabled.
    again.OnMinus();
    EXPECT_EQ(dlg.Engine().m_copies[1], 1);
    EXPECT_FALSE(again.GetDlgItem(1169)->isEnabled());
    // Set directly to 998 so that one OnPlus reaches the upper limit of 999. The further call
    // shows that the method itself holds the limit, not just the disabled button.
    dlg.Engine().m_copies[1] = 998;
    again.OnPlus();
    EXPECT_EQ(dlg.Engine().m_copies[1], 999);
    EXPECT_FALSE(again.GetDlgItem(1168)->isEnabled());
    again.OnPlus();
    EXPECT_EQ(dlg.Engine().m_copies[1], 999);
}

TEST_F(SimulPrintTest, AThumbnailThatDoesNotDecodeRefusesTheDialog)
{
    std::vector<quint32> work{quint32(AddPictureRows(1).front().ItemNo)};
    ThumbData t;
    t.ItemNo = qint32(work[0]);
    // These bytes replace the stored thumbnail. The print dialog itself still opens, but
    // MakeThumbnails returns false, which tells the caller not to show the copies dialog.
    t.ThumbData = QByteArray("not a picture");
    ASSERT_TRUE(db().UpdateThumbnail(t, 0x8));
    CDlgPrint dlg(m_frame->Settings(), work, m_frame.get());
    dlg.SampleControl()->PageSetup().SetOutputFileName(testsupport::MakeTempDir() + QStringLiteral("/x.pdf"));
    ASSERT_TRUE(dlg.OnInitDialog());
    CDlgSimulPrint simul(dlg, &dlg);
    EXPECT_FALSE(simul.MakeThumbnails());
}

} // namespace
