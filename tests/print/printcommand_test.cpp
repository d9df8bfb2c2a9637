// The print command and the print dialog's start and printer set-up, offscreen.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/printservice.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "shell/mainframe/commandids.h"

#include <QLabel>
#include <QPrinter>

namespace {

// Records the work list the command hands over.
class RecordingPrintDialog final : public IPrintDialog
{
public:
    // True, so a caller that asks first is not turned away before Run.
    bool IsAvailable() const override { return true; }
    void Run(QWidget*, std::vector<quint32>& workItems, bool&, ItemChanges&) override
    {
        ++runs;
        // Taken as a copy, because workItems refers to the caller's own list, which the test finds
        // empty again once the command has returned.
        seen = workItems;
    }
    int runs = 0;
    std::vector<quint32> seen;
};

class PrintCommandTest : public FolderDisplayTest
{
};

TEST_F(PrintCommandTest, ThePrintableSelectedItemsBecomeTheWorkList)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    const QString videoPath = m_sources + QStringLiteral("/v.mp4");
    const bool haveVideo = MakeVideo(videoPath);
    // Keeps its default number when no video could be made. The selection loop passes over numbers
    // that are not above 0, so the test then runs with three items instead of four.
    ItemData video;
    if (haveVideo)
        video = Import(videoPath);
    // A document that is not among the printable ones.
    ItemData text = AddPictureRows(1).front();
    // Only the local copy changes here; UpdateItem has to write it before Show brings up the
    // folder.
    text.ItemType = 4;
    text.Ext = QStringLiteral("txt");
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_TITLE, text));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg")));
    Show(m_root);
    for (const qint32 no : {a.ItemNo, video.ItemNo, text.ItemNo, b.ItemNo})
        if (no > 0)
            thumbs().Cell(IndexOf(no))->SetSelected(true);
    // Collected in the order the pane reports its selection, so the comparison also covers the
    // order of the work list without assuming how the pane sorts.
    std::vector<quint32> expected;
    for (const int index : pane().SelectedIndices())
        if (const qint32 no = g_ItemArray.GetAt(index)->Item.ItemNo; no == a.ItemNo || no == b.ItemNo)
            expected.push_back(quint32(no));
    // Without this a failed selection could compare two empty lists and pass.
    ASSERT_EQ(expected.size(), 2u);

    RecordingPrintDialog dialog;
    // Declared after the dialog, so the seam is taken down before the fake it points to is
    // destroyed.
    ScopedSeams seams(SeamSet().set<IPrintDialog>(&dialog));
    m_frame->OnCommand(cmd::Print);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.seen, expected);
    EXPECT_TRUE(m_frame->m_auWorkItemsA.empty());
    // The command leaves the selection alone: two pictures and the text make 3, the video makes 4.
    EXPECT_EQ(pane().SelectedIndices().size(), size_t(haveVideo ? 4 : 3));

    // Ctrl+P runs it too.
    m_frame->activateWindow();
    QTest::keyClick(m_frame.get(), Qt::Key_P, Qt::ControlModifier);
    Settle();
    // The count carries on from the menu command, so 2 means that the key ran the command once.
    EXPECT_EQ(dialog.runs, 2);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
}

// Changes only what the test asks for in the printer dialog.
class FakePrinterDialog final : public IPrinterDialog
{
public:
    bool Run(QWidget*, QPrinter& printer) override
    {
        ++runs;
        // Applied even when accept is false, so a cancelled run still hands back an altered
        // printer. An empty function is skipped, since calling it would throw.
        if (change)
            change(printer);
        return accept;
    }
    std::function<void(QPrinter&)> change;
    bool accept = true;
    int runs = 0;
};

class PrintDialogTest : public ::testing::Test
{
protected:
    std::unique_ptr<CDlgPrint> Open(std::vector<quint32> items)
    {
        // Held by the fixture rather than by this function, so the list outlives the call while
        // the dialog is in use.
        m_items = std::move(items);
        auto dlg = std::make_unique<CDlgPrint>(m_s, m_items);
        dlg->SampleControl()->PageSetup().SetOutputFileName(
            testsupport::MakeTempDir(QStringLiteral("pdf")) + QStringLiteral("/x.pdf"));
        // Runs between construction and OnInitDialog, the one point where a test can alter the
        // control before the dialog's start-up reads it.
        if (m_before)
            m_before(*dlg);
        EXPECT_TRUE(dlg->OnInitDialog());
        return dlg;
    }
    testsupport::MessageRecorder m_boxes;
    MainFrameSettings m_s;
    std::vector<quint32> m_items;
    std::function<void(CDlgPrint&)> m_before;
};

TEST_F(PrintDialogTest, TheCalendarWithTwoItemsFallsBackToTheIndex)
{
    m_s.PrintPrnKind = PP_CALENDAR;
    auto dlg = Open({1, 2});
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("選択画像が一枚以外の場合、カレンダー印刷は行えません。"));
    EXPECT_EQ(m_s.PrintPrnKind, PP_INDEX);
    // The index's default grid of 4 rows by 6 columns.
    EXPECT_EQ(dlg->Engine().m_nRows * dlg->Engine().m_nCols, 24);
}

TEST_F(PrintDialogTest, AVanishedPrinterGivesWayToTheCurrentOne)
{
    m_s.PrintPrinterName = QStringLiteral("a printer that is gone");
    auto dlg = Open({1});
    // Compared with the device the control reports, since its name depends on the machine.
    EXPECT_EQ(m_s.PrintPrinterName, dlg->SampleControl()->PageSetup().Device());
    EXPECT_EQ(m_boxes.count(), 0u);
}

TEST_F(PrintDialogTest, StartTakesTheControlsPaperAndShowsItsName)
{
    auto dlg = Open({1});
    EXPECT_EQ(m_s.PrintPaperSize, dlg->SampleControl()->PageSetup().PaperSize());
    EXPECT_NE(m_s.PrintPaperBin, -1);
    // The default margins: 1 mm on each side of the control.
    EXPECT_NEAR(dlg->SampleControl()->PageSetup().MarginTop(), kTwipsPerMm, 1e-6);
    EXPECT_NEAR(dlg->SampleControl()->PageSetup().MarginRight(), kTwipsPerMm, 1e-6);
    // The fixed picture size starts as the cell's.
    EXPECT_GT(m_s.PrintPicSizeYoko, 0);
    EXPECT_GT(m_s.PrintPicSizeTate, 0);

    // The first dialog has already written to these settings; the second one starts from them with
    // only the paper number replaced.
    m_s.PrintPaperSize = 256;
    m_before = [](CDlgPrint& d) {
        d.SampleControl()->PageSetup().SetPaperWidth(5000);
        d.SampleControl()->PageSetup().SetPaperHeight(7000);
    };
    auto user = Open({1});
    EXPECT_EQ(user->GetDlgItem<QLabel>(IDC_PRINT_PAPER_NAME)->text(), QStringLiteral("ユーザー定義のサイズ"));
    EXPECT_NEAR(user->SampleControl()->PageSetup().PageWidth(), 5000, 1);
}

TEST_F(PrintDialogTest, APrinterDialogChangingOnlyTheBinStoresItAndRedrawsNothing)
{
    FakePrinterDialog printerDialog;
    ScopedSeams seams(SeamSet().set<IPrinterDialog>(&printerDialog));
    auto dlg = Open({1, 2, 3});
    const int draws = dlg->m_nSampleDraws;
    printerDialog.change = [](QPrinter& p) { p.setPaperSource(QPrinter::Manual); };
    dlg->OnPrinterSetup();
    EXPECT_EQ(printerDialog.runs, 1);
    // The stored bin is not Qt's own value: QPrinter::Manual is 3 in the enum, so the dialog
    // translates it.
    EXPECT_EQ(m_s.PrintPaperBin, 4);
    EXPECT_EQ(dlg->m_nSampleDraws, draws);

    // A new orientation is stored and drawn.
    printerDialog.change = [](QPrinter& p) { p.setPageOrientation(QPageLayout::Landscape); };
    dlg->OnPrinterSetup();
    EXPECT_EQ(m_s.PrintOrientation, 1);
    EXPECT_EQ(dlg->m_nSampleDraws, draws + 1);

    // Cancelled: nothing.
    printerDialog.accept = false;
    printerDialog.change = [](QPrinter& p) { p.setPageOrientation(QPageLayout::Portrait); };
    dlg->OnPrinterSetup();
    // The fake did turn the printer back to portrait, which would be stored as 0; the 1 shows that
    // the change was dropped.
    EXPECT_EQ(m_s.PrintOrientation, 1);
    EXPECT_EQ(dlg->m_nSampleDraws, draws + 1);
}

TEST_F(PrintDialogTest, TheSamplePageShowsTheGridAndTheComment)
{
    m_s.PrintPrnKind = PP_ALBUM;
    m_s.PrintTateList = 3;
    auto dlg = Open({1});
    const auto& ops = dlg->SampleControl()->PageOps(1);
    int pictures = 0, comments = 0;
    for (const PrintOp& op : ops) {
        pictures += op.kind == PrintOp::Picture;
        comments += op.kind == PrintOp::TextBox && op.text == QStringLiteral("コメント");
    }
    // Three rows give three pictures and three comments although the work list holds one item: the
    // sample fills the whole grid.
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(comments, 3);
    EXPECT_FALSE(dlg->SampleControl()->View().RenderPreview().isNull());
}

} // namespace
