// The preview and the manual layout on the print dialog's parts, offscreen:
// paging and zoom, editing with the mouse, the drawing order, how a run ends,
// and layout files saved, loaded and applied through the window.
#include "browser/datapane/folderfixture.h"
#include "platform/imaging/leadex.h"
#include "platform/text/cp932.h"
#include "print/command/printdialogservice.h"
#include "print/control/prezoommenu.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/dialogs/dlglayoutload.h"
#include "print/dialogs/dlglayoutsave.h"
#include "print/engine/printkind.h"
#include "print/layoutfile/printlayoutfile.h"
#include "print/manuallayout/dlgmanuallayout.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "support/camerafaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace {

// The tests build a print dialog over imported items, open the layout window it owns without a
// modal loop, and work it by mouse events, by direct calls to its handlers, or from callbacks that
// run once a modal window is up. The items in m_work and the settings come first, then OpenPrint
// builds the dialog with its engine from them, then Open starts the window. Results are read from
// the engine's parts and drawing order, from the frame's settings, from the layout files and from
// the database. Layout files lie under LayoutBaseFolder, those with photos in its PictureLayout
// folder.
void SendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
    Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The point is in the widget's own pixels, and the global position is derived from it. As in
    // Qt, the held buttons include the pressed one on a press and no longer on a release, and a
    // move has NoButton as its button.
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, mods);
    QApplication::sendEvent(w, &e);
}

class ManualLayoutTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        S().PrintPaperSize = 9;
        S().PrintOrientation = 0;
    }
    void TearDown() override
    {
        // The dialog goes first: it has the frame as its parent and uses the frame's settings, so
        // it must not outlive them.
        m_dlg.reset();
        FolderDisplayTest::TearDown();
    }
    MainFrameSettings& S() { return m_frame->Settings(); }
    void AddPictures(int n, int w = 160, int h = 120)
    {
        // File names go on from the length of m_work, so a second call in the same test does not
        // overwrite the first one's pictures. The hues are spread over the circle, 0, 119 and 239
        // for three pictures. m_work collects the item numbers in the order they are printed.
        for (int i = 0; i < n; ++i) {
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 359 / std::max(1, n), 200, 220));
            const QString path
                = m_sources + QStringLiteral("/p%1.jpg").arg(m_work.size(), 3, 10, QLatin1Char('0'));
            ASSERT_TRUE(img.save(path, "JPEG", 90));
            m_work.push_back(quint32(Import(path).ItemNo));
        }
    }
    CDlgPrint& OpenPrint()
    {
        // The dialog takes its items and settings here, so whatever the first layout depends on
        // has to be set before this call. Output goes to a PDF in a temporary folder.
        m_dlg = std::make_unique<CDlgPrint>(S(), m_work, m_frame.get());
        m_dlg->SampleControl()->PageSetup().SetOutputFileName(
            testsupport::MakeTempDir(QStringLiteral("pdf")) + "/x.pdf");
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(m_dlg->OnInitDialog());
        return *m_dlg;
    }
    // The window as the print dialog runs it, without its modal loop; its first
    // page drawn by its own timer.
    CDlgManualLayout& Open(int mode)
    {
        // An existing dialog is used again, with its engine and parts as they stand, so a test
        // that wants a fresh engine resets m_dlg first. Mode 0 is the preview; mode 1 is the
        // manual layout, or the calendar setting in the calendar pattern.
        if (!m_dlg)
            OpenPrint();
        CDlgManualLayout& ml = m_dlg->ManualLayout();
        ml.m_nMode = mode;
        // The window object belongs to the dialog and can be run several times, so the ready flag
        // is cleared before each start.
        ml.m_bReady = 0;
        EXPECT_TRUE(ml.OnInitDialog());
        ml.show();
        // The window's timer draws the first page; parts without files never
        // load, so the wait is bounded rather than asserted.
        QDeadlineTimer deadline(5000);
        // One wait is made in any case, so the timer gets a chance to fire even for items without
        // files. Only page 1 is waited for; pictures of later pages may still be unloaded when
        // Open returns.
        do
            QTest::qWait(20);
        while (E().PageHasUnloadedItems(1) && !E().m_pictures.empty() && !deadline.hasExpired()
            && !m_work.empty() && m_filesBacked);
        return ml;
    }
    CPrintEngine& E() { return m_dlg->Engine(); }
    QPointF Centre(const PicturePart& p) { return {p.left + p.width / 2, p.top + p.height / 2}; }
    QPointF Centre(const CommentPart& p) { return {p.left + p.width / 2, p.top + p.height / 2}; }
    // Selects the part under the point as a click does.
    void Click(CDlgManualLayout& ml, QPointF twips)
    {
        // Goes straight to the handlers in twips, past the conversion from pixels that SendMouse
        // takes part in.
        ml.OnPreviewMouseDown(1, Qt::NoModifier, twips);
        ml.OnPreviewMouseUp(1, Qt::NoModifier, twips);
    }
    void Drag(CDlgManualLayout& ml, QPointF from, QPointF to)
    {
        ml.OnPreviewMouseDown(1, Qt::NoModifier, from);
        ml.OnPreviewMouseMove(1, Qt::NoModifier, to);
        ml.OnPreviewMouseUp(1, Qt::NoModifier, to);
    }
    void WriteFile(const QString& relative, const QString& text)
    {
        const QString path = LayoutBaseFolder() + u'/' + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(testsupport::WriteBytes(path, cp932::encode(text)));
    }
    // Loads through the window, choosing the first file of the kind.
    void Load(CDlgManualLayout& ml, int kind)
    {
        // The callback is set up first, because LoadLayoutCsv does not return until the modal
        // dialog has ended. Kind 0 chooses the photos files and any other the layout-only files.
        // OnOK then takes the entry the list opens on, so a test that needs a certain file keeps
        // it alone in its folder.
        testsupport::WhenModal("CDlgLayoutLoad", [kind](QWidget* w) {
            auto* dlg = static_cast<CDlgLayoutLoad*>(w);
            if (kind == 0)
                dlg->OnPhotosAndLayout();
            else
                dlg->OnLayoutOnly();
            dlg->OnOK();
        });
        ml.LoadLayoutCsv();
    }
    void Save(CDlgManualLayout& ml, int kind, const QString& name)
    {
        // Armed before the call for the same reason as in Load. The name is given without an
        // ending: "job" of kind 0 becomes PictureLayout/job.csv, and "page2" of kind 1 becomes
        // page2.csv in the base folder.
        testsupport::WhenModal("CDlgLayoutSave", [kind, name](QWidget* w) {
            auto* dlg = static_cast<CDlgLayoutSave*>(w);
            dlg->OnMode(kind);
            dlg->Edit()->setText(name);
            dlg->OnOK();
        });
        ml.SaveLayoutCsv();
    }

    std::vector<quint32> m_work;
    // The items have files (not rows alone): their pictures load.
    bool m_filesBacked = true;
    std::unique_ptr<CDlgPrint> m_dlg;
};

TEST_F(ManualLayoutTest, ThePreviewPagesZoomsAndSnapsItsZoom)
{
    AddPictures(1);
    CDlgManualLayout& ml = Open(0);
    EXPECT_EQ(ml.windowTitle(), QStringLiteral("印刷プレビュー"));
    EXPECT_TRUE(ml.Button(IDC_ML_PRINT)->isVisible());
    EXPECT_FALSE(ml.Button(IDOK)->isVisible());
    EXPECT_FALSE(ml.Button(IDC_ML_TO_FRONT)->isVisible());
    // One page: both page buttons are off, Shift+click has nothing to page to.
    EXPECT_FALSE(ml.Button(IDC_ML_PREV_PAGE)->isEnabled());
    EXPECT_FALSE(ml.Button(IDC_ML_NEXT_PAGE)->isEnabled());
    SendMouse(&ml.Control(), QEvent::MouseButtonPress, QPointF(100, 100), Qt::RightButton, Qt::RightButton,
        Qt::ShiftModifier);
    EXPECT_EQ(ml.m_nPage, 1);
    ASSERT_TRUE(E().m_pictures[0].loaded);
    EXPECT_FALSE(ml.Control().PageOps(1).empty());

    // The user's zoom goes down to a multiple of 25, never below 25.
    CVSPrinter& c = ml.Control();
    c.View().SetZoom(137);
    EXPECT_EQ(c.View().Zoom(), 125);
    c.View().SetZoom(12);
    EXPECT_EQ(c.View().Zoom(), 25);
    // Ctrl and the wheel zoom the preview by a tenth; 91 % snaps to 75 %.
    c.View().SetZoom(100);
    QWheelEvent wheel(QPointF(50, 50), c.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&c, &wheel);
    EXPECT_EQ(c.View().Zoom(), 75);
    // The whole-page/100% button.
    c.View().SetZoom(75);
    // The button goes by the present state: from 75 % it sets a fixed zoom (mode 0) of 100 %, and
    // from 100 % it changes to the whole page (mode 3).
    ml.OnZoomToggle();
    EXPECT_EQ(c.View().ZoomMode(), 0);
    EXPECT_EQ(c.View().Zoom(), 100);
    ml.OnZoomToggle();
    EXPECT_EQ(c.View().ZoomMode(), 3);

    // The zoom menu is made of registered commands, the present zoom checked.
    auto checked = [&ml] {
        QStringList on;
        // The menu is asked anew on each call, so the marks show the present zoom. A result of one
        // text also proves that the earlier mark is gone.
        for (QAction* a : ml.ZoomMenu()->actions())
            if (a->isChecked())
                on << a->text();
        return on;
    };
    EXPECT_EQ(checked(), QStringList{QStringLiteral("ページ全体")});
    EXPECT_TRUE(Commands().IsRegistered(ID_PREZOOM_WHOLEPAGE));
    EXPECT_TRUE(Commands().IsRegistered(ID_PREZOOM_25));
    // The zoom commands have consecutive numbers from 200 % on, and the seventh is 50 %.
    ASSERT_TRUE(Commands().Trigger(ID_PREZOOM_200 + 6)); // "50%"
    EXPECT_EQ(c.View().ZoomMode(), 0);
    EXPECT_EQ(c.View().Zoom(), 50);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("50%")});
    ASSERT_TRUE(Commands().Trigger(ID_PREZOOM_PAGEWIDTH));
    EXPECT_EQ(checked(), QStringList{QStringLiteral("ページ幅")});

    ml.resize(100, 100);
    EXPECT_GE(ml.width(), 600);
    EXPECT_GE(ml.height(), 450);
    ml.OnCancel();
}

TEST_F(ManualLayoutTest, ThePagesOfTheLayoutAndTheCalendarShowTheirOwnButtons)
{
    AddPictures(3);
    S().PrintPrnKind = PP_INDEX;
    S().PrintTateIdx = 1;
    S().PrintYokoIdx = 2;
    S().PrintAutoDirection = 0;
    // Three items on a grid of 1 x 2 give two pages, so the first page can only go forward and the
    // second only back.
    CDlgManualLayout& ml = Open(1);
    EXPECT_EQ(ml.windowTitle(), QStringLiteral("手動レイアウト"));
    EXPECT_TRUE(ml.Button(IDC_ML_SAVE)->isVisible());
    EXPECT_FALSE(ml.Button(IDC_ML_PRINT)->isVisible());
    EXPECT_FALSE(ml.Button(IDC_ML_STYLE)->isVisible());
    EXPECT_EQ(ml.Button(IDC_ML_SAVE)->width(), ml.Button(IDC_ML_TO_FRONT)->width());
    EXPECT_FALSE(ml.Button(IDC_ML_PREV_PAGE)->isEnabled());
    EXPECT_TRUE(ml.Button(IDC_ML_NEXT_PAGE)->isEnabled());
    EXPECT_FALSE(ml.Button(IDC_ML_TO_FRONT)->isEnabled());
    ml.OnNextPage();
    EXPECT_EQ(ml.m_nPage, 2);
    EXPECT_FALSE(ml.Button(IDC_ML_NEXT_PAGE)->isEnabled());
    ml.OnNextPage();
    EXPECT_EQ(ml.m_nPage, 2);
    ml.OnCancel();
}

TEST_F(ManualLayoutTest, MouseDragsStayInsideTheMarginsAndResizesKeepTheirLimits)
{
    AddPictures(2);
    S().PrintPrnKind = PP_ALBUM;
    CDlgManualLayout& ml = Open(1);
    PicturePart& pic = E().m_pictures[0];
    ASSERT_TRUE(pic.placed);
    const double mL = E().m_dMarginLeft;

    // A real drag past the left edge of the page stops on the left margin.
    CVSPrinter& c = ml.Control();
    const QPointF start = c.View().TwipsToPixel(Centre(pic));
    SendMouse(&c, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The drag state is 0 at rest, 1 once the button is down on a part and 2 after a move.
    // Releasing sets it back to 0 but leaves the part selected.
    EXPECT_EQ(ml.m_nDragState, 1);
    SendMouse(&c, QEvent::MouseMove, QPointF(1, start.y()), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(ml.m_nDragState, 2);
    EXPECT_FALSE(c.View().PreviewMarks().empty());
    SendMouse(&c, QEvent::MouseButtonRelease, QPointF(1, start.y()), Qt::LeftButton, Qt::NoButton);
    // The pointer at pixel 1 asks for a place left of the margin. The part stops at the margin cut
    // to whole twips, so a margin of 56.7 would give 56.
    EXPECT_EQ(pic.left, std::trunc(mL));
    EXPECT_EQ(ml.m_nDragState, 0);
    EXPECT_EQ(ml.m_nSelPos, 0);
    // The four handles are shown, and the front and back buttons are on.
    EXPECT_EQ(c.View().PreviewMarks().size(), 4u);
    EXPECT_TRUE(ml.Button(IDC_ML_TO_FRONT)->isEnabled());
    // A handle inverts the pixels under it; refreshing the preview shows them
    // as they were.
    const QPoint handle
        = c.View().PreviewMarks()[3].rect.translated(c.View().TwipsToPixel(QPointF(0, 0)).toPoint()).center();
    // The rectangles of the marks count from the page's origin, so the pixel of twips (0, 0) was
    // added to find the handle in the window. The preview is rendered once with the handles and
    // once after RefreshPreview has dropped them, and each colour channel must be 255 minus the
    // other.
    const QColor marked = c.View().RenderPreview().pixelColor(handle);
    c.View().RefreshPreview();
    const QColor plain = c.View().RenderPreview().pixelColor(handle);
    EXPECT_EQ(marked, QColor(255 - plain.red(), 255 - plain.green(), 255 - plain.blue()));
    ml.DrawSelectionHandles(ml.m_nSelPos);
    EXPECT_EQ(c.View().PreviewMarks().size(), 4u);

    // A press on empty page area takes the handles away.
    const QPointF empty = c.View().TwipsToPixel(QPointF(mL + 100, c.PageSetup().PageHeight() - 500));
    SendMouse(&c, QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&c, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ml.m_nSelPos, -1);
    EXPECT_TRUE(c.View().PreviewMarks().empty());
    EXPECT_FALSE(ml.Button(IDC_ML_TO_BACK)->isEnabled());

    // The corner handle of a comment never makes it smaller than 1000 twips.
    CommentPart& com = E().m_comments[1];
    Click(ml, Centre(com));
    ASSERT_EQ(ml.m_nSelKind, 1);
    const QPointF corner(int(com.left) + int(com.width), int(com.top) + int(com.height));
    // The corner handle is taken on whole twips, so the press point was cut the same way. The drag
    // asks for a box of 10 x 10 and gets the lower limit in both directions.
    Drag(ml, corner, QPointF(com.left + 10, com.top + 10));
    EXPECT_EQ(com.width, 1000);
    EXPECT_EQ(com.height, 1000);
    // Resized to 3000 x 1000 a comment takes the box, a 4:3 picture keeps its
    // proportion.
    Drag(ml, QPointF(int(com.left) + 1000, int(com.top) + 1000),
        QPointF(int(com.left) + 3000, int(com.top) + 1000));
    EXPECT_EQ(com.width, 3000);
    EXPECT_EQ(com.height, 1000);
    PicturePart& pic1 = E().m_pictures[1];
    ASSERT_TRUE(pic1.loaded);
    ASSERT_GT(pic1.image->PictureWidth(), 0);
    Click(ml, Centre(pic1));
    ASSERT_EQ(ml.m_nSelKind, 0);
    const double L = int(pic1.left), T = int(pic1.top);
    // The 160 x 120 picture is scaled by the smaller of 3000 / 160 and 1000 / 120, which is 8.333.
    // The height fills the box and the width becomes 1333.33.
    Drag(ml, QPointF(L + int(pic1.width), T + int(pic1.height)), QPointF(L + 3000, T + 1000));
    EXPECT_NEAR(pic1.width, 1333.33, 0.01);
    EXPECT_EQ(pic1.height, 1000);

    // A release where the press was leaves the part where it was.
    const QRectF before(pic1.left, pic1.top, pic1.width, pic1.height);
    const QPointF at = Centre(pic1);
    ml.OnPreviewMouseDown(1, Qt::NoModifier, at);
    // What counts is where the button is released, so the detour by (700, 300) must leave nothing
    // behind.
    ml.OnPreviewMouseMove(1, Qt::NoModifier, at + QPointF(700, 300));
    ml.OnPreviewMouseUp(1, Qt::NoModifier, at);
    EXPECT_EQ(pic1.left, before.left());
    EXPECT_EQ(pic1.top, before.top());

    // A double click on a comment opens its editor.
    testsupport::WhenModal("CDlgPrintComment", [](QWidget* w) {
        auto* edit = w->findChild<QPlainTextEdit*>();
        edit->setPlainText(QStringLiteral("海辺にて"));
        static_cast<CDialogBase*>(w)->OnOK();
    });
    const QPointF comment = c.View().TwipsToPixel(Centre(E().m_comments[0]));
    // Qt delivers a double click as press, release, double click, release, and the test sends all
    // four. The callback above is armed beforehand because the editor is modal and blocks the
    // double click event until it is closed.
    SendMouse(&c, QEvent::MouseButtonPress, comment, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&c, QEvent::MouseButtonRelease, comment, Qt::LeftButton, Qt::NoButton);
    SendMouse(&c, QEvent::MouseButtonDblClick, comment, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&c, QEvent::MouseButtonRelease, comment, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(E().m_comments[0].text, QStringLiteral("海辺にて"));
    ml.OnCancel();
}

TEST_F(ManualLayoutTest, FrontAndBackMoveTheEntryWithinItsPage)
{
    for (const ItemData& row : AddPictureRows(60))
        m_work.push_back(quint32(row.ItemNo));
    m_filesBacked = false;
    S().PrintAutoDirection = 0;
    CDlgManualLayout& ml = Open(1);
    // With 24 positions to a page and two entries to a position, page 2 owns the entries 48 to 95
    // of the drawing order. The front is the last of them, since later entries are drawn over
    // earlier ones, and the back is the first.
    ml.m_nPage = 2;
    ml.m_nSelPos = 30;
    ml.m_nSelKind = 0;
    ml.OnBringToFront();
    ASSERT_EQ(E().m_drawOrder.size(), 120u);
    EXPECT_EQ(E().m_drawOrder[95], (DrawOrderEntry{30, 0}));
    ml.OnSendToBack();
    EXPECT_EQ(E().m_drawOrder[48], (DrawOrderEntry{30, 0}));
    // A part of another page does not move.
    ml.m_nPage = 1;
    const auto order = E().m_drawOrder;
    ml.OnBringToFront();
    EXPECT_EQ(E().m_drawOrder, order);
    // The last page: the front is the end of the list.
    ml.m_nPage = 3;
    // Page 3 holds the remaining positions 48 to 59, entries 96 to 119, so position 50 can go to
    // the very end.
    ml.m_nSelPos = 50;
    ml.OnBringToFront();
    EXPECT_EQ(E().m_drawOrder.back(), (DrawOrderEntry{50, 0}));
}

TEST_F(ManualLayoutTest, CancelPutsEveryPartBackAndOkKeepsThem)
{
    AddPictures(3);
    S().PrintPrnKind = PP_ALBUM;
    CDlgPrint& dlg = OpenPrint();
    std::vector<QRectF> before;
    for (const PicturePart& p : E().m_pictures)
        before.emplace_back(p.left, p.top, p.width, p.height);
    const QString text = E().m_comments[0].text;
    // Arms one run of the window: the callback drags the second picture by (900, 400), changes the
    // first comment and ends with OK or cancel. It serves a single OnManualLayout call, so edit is
    // called again before each. The short wait lets the window come up and draw before it is used.
    auto edit = [this](bool ok) {
        testsupport::WhenModal("CDlgManualLayout", [this, ok](QWidget* w) {
            auto* ml = static_cast<CDlgManualLayout*>(w);
            QTest::qWait(30);
            Drag(*ml, Centre(E().m_pictures[1]), Centre(E().m_pictures[1]) + QPointF(900, 400));
            E().m_comments[0].text = QStringLiteral("変えた");
            if (ok)
                ml->OnOK();
            else
                ml->OnCancel();
        });
    };
    edit(false);
    dlg.OnManualLayout();
    for (size_t i = 0; i < before.size(); ++i) {
        const PicturePart& p = E().m_pictures[i];
        EXPECT_EQ(QRectF(p.left, p.top, p.width, p.height), before[i]) << i;
    }
    EXPECT_EQ(E().m_comments[0].text, text);
    EXPECT_FALSE(E().m_bManualLayout);

    edit(true);
    dlg.OnManualLayout();
    EXPECT_NE(E().m_pictures[1].left, before[1].left());
    EXPECT_TRUE(E().m_bManualLayout);
    // The comment went to the item's row, and comes back for the shown list.
    ItemData item;
    item.ItemNo = qint32(m_work[0]);
    ASSERT_TRUE(db().GetItem(item));
    EXPECT_EQ(item.Comment, QStringLiteral("変えた"));
    // Only the item whose comment changed is handed on, although the layout has three.
    ASSERT_EQ(dlg.m_itemChanges.changed.size(), 1u);
    EXPECT_EQ(dlg.m_itemChanges.changed[0].Comment, QStringLiteral("変えた"));
    EXPECT_FALSE(dlg.m_bReload);

    // With the fixed picture size on, declining its loss ends as cancelled.
    S().PrintPicSizeSet = 1;
    const double left = E().m_pictures[1].left;
    // A fixed picture size cannot be kept together with a layout changed by hand, so OK asks
    // first. No puts the parts back and keeps the setting; yes accepts the layout and clears the
    // setting. The answer is queued before the window runs because the box appears inside it.
    m_boxes.queueAnswer(IDNO);
    edit(true);
    dlg.OnManualLayout();
    EXPECT_EQ(E().m_pictures[1].left, left);
    EXPECT_EQ(S().PrintPicSizeSet, 1);
    m_boxes.queueAnswer(IDYES);
    edit(true);
    dlg.OnManualLayout();
    EXPECT_EQ(S().PrintPicSizeSet, 0);
}

TEST_F(ManualLayoutTest, CancelStopsAPageWhileItLoadsAndTheNextShowLoadsOnlyTheRest)
{
    AddPictures(6);
    S().PrintTateIdx = 1;
    S().PrintYokoIdx = 2;
    S().PrintAutoDirection = 0;
    // Six items on a 1 x 2 grid make three pages, and page 2 holds the positions 2 and 3. Open
    // waits for page 1 alone, so position 2 is still unloaded for the steps below.
    CDlgManualLayout& ml = Open(0);
    ASSERT_TRUE(E().m_pictures[1].loaded);
    ASSERT_FALSE(E().m_pictures[2].loaded);
    // Position 2 was loaded before (a 7 x 7 stand-in shows whether it is again).
    QImage small(7, 7, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_EQ(E().m_pictures[2].image->SetImage(small), 0);
    E().m_pictures[2].loaded = true;
    // The timer fires as soon as events are handled, which has to happen while the page is
    // loading. The cancel then stops the loading before position 3, and a later ShowPage can still
    // load what is left.
    QTimer::singleShot(0, &ml, [&ml] { ml.OnCancel(); });
    ml.OnNextPage();
    EXPECT_FALSE(E().m_pictures[3].loaded);
    ml.ShowPage(2);
    EXPECT_TRUE(E().m_pictures[3].loaded);
    // A width of 7 shows that position 2 was not read from its file again, which would have given
    // 160.
    EXPECT_EQ(E().m_pictures[2].image->PictureWidth(), 7);
    ml.OnCancel();
}

TEST_F(ManualLayoutTest, TheCalendarSettingKeepsOrDropsItsValues)
{
    AddPictures(1);
    S().PrintPrnKind = PP_CALENDAR;
    OpenPrint();
    CDlgManualLayout& ml = Open(1);
    EXPECT_EQ(ml.windowTitle(), QStringLiteral("カレンダー設定"));
    EXPECT_TRUE(ml.Button(IDC_ML_STYLE)->isVisible());
    EXPECT_FALSE(ml.Button(IDC_ML_PREV_PAGE)->isVisible());
    const int style = S().PrintCalStyle;
    // Adding 2 modulo 5 gives a different style, for example 4 becomes 1. The window edits the
    // engine's m_cal, and the settings follow only on OK, so cancel can bring the old values back
    // from them.
    E().m_cal.PrintCalStyle = (style + 2) % 5;
    ml.OnCancel();
    EXPECT_EQ(E().m_cal.PrintCalStyle, style);

    CDlgManualLayout& again = Open(1);
    E().m_cal.PrintCalStyle = 3;
    E().m_holidays = HolidayList{HolidayText(2031, 2, 3)};
    // The holidays are changed here without the window's own controls, so the flag that tells OnOK
    // about the change is set by hand.
    again.m_bHolidayChanged = 1;
    again.OnOK();
    EXPECT_EQ(S().PrintCalStyle, 3);
    HolidayList read;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, read));
    // The list read back is the one the user confirmed.
    EXPECT_EQ(read, HolidayList{HolidayText(2031, 2, 3)});
}

// The calendar setting shows a camera's picture as sharp as the file scaled to
// the size shown, as the print is, not stretched from a small copy.
TEST_F(ManualLayoutTest, TheCalendarSettingShowsThePictureAsSharpAsItsFile)
{
    const QImage photo
        = camerafaults::Picture4000(camerafaults::Picture640(QStringLiteral("astronaut.png"), 1));
    ASSERT_FALSE(photo.isNull());
    const QString path = m_sources + QStringLiteral("/camera.jpg");
    ASSERT_TRUE(photo.save(path, "JPEG", 95));
    m_work.push_back(quint32(Import(path).ItemNo));
    S().PrintPrnKind = PP_CALENDAR;
    OpenPrint();
    CDlgManualLayout& ml = Open(1);
    ml.resize(1400, 1100);
    QTRY_VERIFY(!E().PageHasUnloadedItems(1));
    CVSPrinter& c = ml.Control();
    c.View().SetZoomMode(0);
    c.View().SetZoom(100);
    ml.ShowPage(1);
    const auto& ops = c.PageOps(1);
    // Takes the first picture wider than 100 pixels, so a smaller one drawn earlier is not
    // mistaken for the photo.
    const auto picture = std::find_if(ops.begin(), ops.end(),
        [](const PrintOp& op) { return op.kind == PrintOp::Picture && op.image.width() > 100; });
    ASSERT_NE(picture, ops.end());
    const QImage shown = c.View().RenderPreview();
    const QRectF area(
        c.View().TwipsToPixel(picture->rect.topLeft()), c.View().TwipsToPixel(picture->rect.bottomRight()));
    // The part of the picture in sight, inside its frame line.
    const QRect seen = area.toAlignedRect().adjusted(4, 4, -4, -4) & shown.rect().adjusted(0, 0, -1, -1);
    ASSERT_GT(seen.width(), 200);
    ASSERT_GT(seen.height(), 150);
    // The file is scaled to the size shown and cut to the same section. The corner of area is
    // subtracted because seen counts from the window's corner and the copy from the picture's.
    const QImage reference
        = photo.scaled(area.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .copy(seen.translated(-area.topLeft().toPoint()));
    const double preview = camerafaults::LaplacianVariance(shown.copy(seen));
    const double file = camerafaults::LaplacianVariance(reference);
    RecordProperty("Laplacian variance of the preview", std::to_string(preview));
    RecordProperty("Laplacian variance of the file at that size", std::to_string(file));
    // The variance of the Laplacian grows with fine edges. A picture stretched from a small copy
    // loses them and falls below half of the reference, while the upper limit catches one made
    // rougher than the file, as by scaling without smoothing.
    EXPECT_GT(preview, 0.5 * file) << preview << " against " << file;
    EXPECT_LT(preview, 2.0 * file) << preview << " against " << file;
}

TEST_F(ManualLayoutTest, SavedLayoutsHoldThePageOrEveryPartAndLoadBack)
{
    for (const ItemData& row : AddPictureRows(60))
        m_work.push_back(quint32(row.ItemNo));
    m_filesBacked = false;
    S().PrintAutoDirection = 0;
    CDlgManualLayout& ml = Open(1);
    // Rows without files cannot be shown: that message is not what is tested.
    m_boxes.clear();
    // Parts of rows without files have no size yet: give them one.
    for (size_t i = 0; i < E().m_pictures.size(); ++i) {
        // The tops rise by one twip per position, so the rows in the file can be traced: page 2
        // has the positions 24 to 47 with tops 224 to 247, which differ from the first by 0 to 23.
        PicturePart& p = E().m_pictures[i];
        p.left = 100 + double(i % 24) * 10;
        p.top = 200 + double(i);
        p.width = 1500;
        p.height = 1000;
    }
    ml.m_nPage = 2;
    Save(ml, 1, QStringLiteral("page2"));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    PrintLayoutFile read;
    ASSERT_EQ(
        ReadPrintLayoutFile(LayoutBaseFolder() + QStringLiteral("/page2.csv"), LFK_LAYOUT_ONLY, 0, 0, &read),
        LayoutReadStatus::Ok);
    ASSERT_EQ(read.parts.size(), 24u);
    // The control's sheet edge moves stored positions; compare tops by order.
    for (int i = 0; i < 24; ++i)
        EXPECT_NEAR(read.parts[size_t(i)].top - read.parts[0].top, double(i), 0.01);
    EXPECT_EQ(read.rows, 4);
    EXPECT_EQ(read.cols, 6);
    EXPECT_EQ(read.pattern, 0);
}

TEST_F(ManualLayoutTest, ALayoutFileKeepsItsPatternNumberAndLoadsBackIntoThatPattern)
{
    // Saved from each pattern, then loaded while the dialog shows the other:
    // the file's word, the pattern, and the grid stored for that pattern.
    const struct {
        // The member pointer names the setting that keeps the row count for the pattern, as index
        // and album have separate ones. The word is what stands for the pattern in the file.
        int pattern;
        const char* word;
        int other;
        int MainFrameSettings::*rows;
        int rowsSaved;
    } cases[] = {{PP_INDEX, "INDEX", PP_ALBUM, &MainFrameSettings::PrintTateIdx, 2},
        {PP_ALBUM, "LIST", PP_INDEX, &MainFrameSettings::PrintTateList, 3}};
    AddPictures(2);
    S().PrintAutoDirection = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        S().PrintPrnKind = c.pattern;
        S().*c.rows = c.rowsSaved;
        CDlgManualLayout& ml = Open(1);
        Save(ml, 1, QStringLiteral("pattern"));
        ml.OnCancel();
        const QString path = LayoutBaseFolder() + QStringLiteral("/pattern.csv");
        const QString text = cp932::decode(testsupport::ReadBytes(path));
        EXPECT_TRUE(text.contains(QStringLiteral(",%1,").arg(QString::fromUtf8(c.word)))) << qPrintable(text);

        // Open would go on with the old engine, so the dialog is dropped before the other pattern
        // is set. The row count is then overwritten with 5, so 2 or 3 can only come back from the
        // file.
        m_dlg.reset();
        S().PrintPrnKind = c.other;
        S().*c.rows = 5;
        CDlgManualLayout& again = Open(1);
        Load(again, 1);
        EXPECT_EQ(S().PrintPrnKind, c.pattern);
        EXPECT_EQ(E().Kind().Id(), c.pattern);
        EXPECT_EQ(S().*c.rows, c.rowsSaved);
        again.OnCancel();
        m_dlg.reset();
        // The next round saves under the same name and should find the folder without this round's
        // file.
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST_F(ManualLayoutTest, APhotosLayoutComesBackWithEveryPartAndSetting)
{
    AddPictures(3);
    S().PrintPrnKind = PP_ALBUM;
    S().PrintTateList = 6;
    S().PrintYokoList = 1;
    S().PrintHeaderText = QStringLiteral("a,b\n二行目");
    S().PrintFontSize = 15;
    CDlgManualLayout& ml = Open(1);
    Drag(ml, Centre(E().m_pictures[2]), Centre(E().m_pictures[2]) + QPointF(300, 200));
    std::vector<QRectF> saved;
    for (const PicturePart& p : E().m_pictures)
        saved.emplace_back(p.left, p.top, p.width, p.height);
    const MainFrameSettings at = S();
    Save(ml, 0, QStringLiteral("job"));
    ASSERT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // Splitting at line feeds and commas is enough here: the header text with its own comma and
    // line break is the 19th field, behind the values compared.
    const QList<QByteArray> values
        = testsupport::ReadBytes(LayoutBaseFolder() + "/PictureLayout/job.csv").split('\n')[1].split(',');
    EXPECT_EQ(values.mid(1, 5), (QList<QByteArray>{"9", "0", "6", "1", "LIST"}));

    // Settings and one part are changed after the save, so the equality below can only come from
    // the file.
    S().PrintHeaderText = QStringLiteral("other");
    S().PrintFontSize = 9;
    S().PrintMarginTop = 20;
    E().m_pictures[0].left = 5000;
    Load(ml, 0);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(S(), at);
    ASSERT_EQ(E().m_pictures.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        const PicturePart& p = E().m_pictures[i];
        EXPECT_NEAR(p.left, saved[i].left(), 0.05) << i;
        EXPECT_NEAR(p.top, saved[i].top(), 0.05) << i;
        EXPECT_NEAR(p.width, saved[i].width(), 0.05) << i;
    }
    EXPECT_EQ(E().m_drawOrder.size(), 6u);
    EXPECT_FALSE(m_dlg->m_bAlbumSwitched);
    ml.OnCancel();
}

TEST_F(ManualLayoutTest, HostileFilesAreRefusedAndChangeNoSetting)
{
    AddPictures(2);
    S().PrintPrnKind = PP_ALBUM;
    CDlgManualLayout& ml = Open(1);
    // A good photos file to take apart.
    Save(ml, 0, QStringLiteral("good"));
    const QString goodPath = LayoutBaseFolder() + QStringLiteral("/PictureLayout/good.csv");
    const QByteArray good = testsupport::ReadBytes(goodPath);
    ASSERT_FALSE(good.isEmpty());
    QFile::remove(goodPath);
    QList<QByteArray> lines = good.split('\n');
    // The field number counts from 1. The good lines are copied before the change, so each call
    // spoils one value and leaves the rest as saved.
    auto withValue = [&lines](int field, const QByteArray& v) {
        QList<QByteArray> all = lines;
        QList<QByteArray> f = all[1].trimmed().split(',');
        f[field - 1] = v;
        all[1] = f.join(',') + "\r";
        return all.join('\n');
    };
    const QString head = QStringLiteral("行数,列数,印刷形式,用紙方向,用紙\r\n");
    const QString keys = QStringLiteral("X座標,Y座標,幅,高さ,アイテムの種類\r\n");
    const struct {
        const char* what;
        int kind;
        QByteArray bytes;
    } cases[] = {
        {"six value fields", 1, cp932::encode(head + "4,6,INDEX,0,9,1\r\n" + keys + "0,0,10,10,IMAGE\r\n")},
        {"kind Image", 1, cp932::encode(head + "4,6,INDEX,0,9\r\n" + keys + "0,0,10,10,Image\r\n")},
        {"a four-field row", 1, cp932::encode(head + "4,6,INDEX,0,9\r\n" + keys + "0,0,10,10\r\n")},
        {"1 5", 1, cp932::encode(head + "1 5,6,INDEX,0,9\r\n" + keys)},
        {"rows 0", 0, withValue(4, "0")},
        {"font size -5", 0, withValue(9, "-5")},
        {"a 300-digit X", 0,
            lines.mid(0, 3).join('\n') + '\n' + QByteArray(300, '9') + ",0,10,10,IMAGE,1\r\n"},
        {"cut inside its value record", 0, good.left(good.indexOf('\n') + 60)},
    };
    for (const auto& c : cases) {
        // The folder is cleared for each case, so x.csv is the only file there and the one Load
        // takes.
        QDir(LayoutBaseFolder()).removeRecursively();
        const QString path = LayoutBaseFolder() + (c.kind == 0 ? "/PictureLayout/x.csv" : "/x.csv");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(testsupport::WriteBytes(path, c.bytes));
        const MainFrameSettings before = S();
        m_boxes.clear();
        Load(ml, c.kind);
        EXPECT_EQ(m_boxes.lastText(), kLayoutReadError) << c.what;
        // The settings are compared as a whole, so a file refused late in reading must not have
        // applied its earlier values either.
        EXPECT_EQ(S(), before) << c.what;
    }

    // An album that is not registered: its folder is named, the settings of
    // the file stay applied.
    QDir(LayoutBaseFolder()).removeRecursively();
    QList<QByteArray> f = lines[1].trimmed().split(',');
    f[0] = cp932::encode(QStringLiteral("/nowhere/旅行/QF_desktop.mdb"));
    f[18] = "elsewhere"; // the header text
    QList<QByteArray> all = lines;
    all[1] = f.join(',') + "\r";
    ASSERT_TRUE(QDir().mkpath(LayoutBaseFolder() + "/PictureLayout"));
    ASSERT_TRUE(testsupport::WriteBytes(LayoutBaseFolder() + "/PictureLayout/gone.csv", all.join('\n')));
    m_boxes.clear();
    // The file itself is valid, so its settings are applied even though the album cannot be
    // opened. The message names the album's folder without the database file.
    Load(ml, 0);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "読込対象となるアルバム\n/nowhere/旅行\nが登録されていません。読込処理を終了します。"));
    EXPECT_EQ(S().PrintHeaderText, QStringLiteral("elsewhere"));

    // No folder at all, and a layout-only file among the photos.
    QDir(LayoutBaseFolder()).removeRecursively();
    m_boxes.clear();
    // Called directly and not through Load: with nothing to load no dialog opens, so a callback
    // waiting for one would be left over.
    ml.LoadLayoutCsv();
    EXPECT_EQ(m_boxes.lastText(), kLayoutNothingToLoad);
    WriteFile(QStringLiteral("PictureLayout/copied.csv"),
        head + "4,6,INDEX,0,9\r\n" + keys + "0,0,10,10,IMAGE\r\n");
    m_boxes.clear();
    // The dialog offers the file among the photos, but the reader expects a photos file there and
    // refuses it.
    Load(ml, 0);
    EXPECT_EQ(m_boxes.lastText(), kLayoutReadError);
    ml.OnCancel();
}

TEST_F(ManualLayoutTest, AppliedLayoutsPlaceThePartsOfEveryPage)
{
    AddPictures(50, 40, 30);
    S().PrintAutoDirection = 0;
    CDlgManualLayout& ml = Open(1);
    // A layout-only file of 24 picture rows on 50 items: three pages, every page
    // taking the rows from the first.
    PrintLayoutFile only;
    only.kind = LFK_LAYOUT_ONLY;
    only.rows = 4;
    only.cols = 6;
    only.pattern = 0;
    only.paperSize = 9;
    // Rows of 1600 x 1200 have the same 4:3 shape as the 40 x 30 pictures, so fitting moves
    // nothing and the positions can be compared directly.
    for (int i = 0; i < 24; ++i)
        only.parts.push_back({500.0 + i * 100, 800.0 + i * 50, 1600, 1200, 0, 0});
    ASSERT_TRUE(ml.ApplyLoadedLayout(only));
    EXPECT_EQ(E().m_nPageCount, 3);
    for (const int pos : {0, 24, 48}) {
        EXPECT_NEAR(E().m_pictures[size_t(pos)].left, 500, 0.01) << pos;
        EXPECT_NEAR(E().m_pictures[size_t(pos)].top, 800, 0.01) << pos;
    }
    // Position 49 is the second on page 3 and takes the second row: 500 + 100 = 600.
    EXPECT_NEAR(E().m_pictures[49].left, 600, 0.01);
    EXPECT_NEAR(E().m_pictures[23].left, 500 + 23 * 100, 0.01);
    EXPECT_EQ(E().m_drawOrder.size(), 100u);
}

TEST_F(ManualLayoutTest, PhotosLayoutsFitPicturesKeepDeletedItemsAndEndWithoutRowsOfAKind)
{
    AddPictures(1, 400, 300);
    AddPictures(3);
    S().PrintPrnKind = PP_ALBUM;
    CDlgManualLayout& ml = Open(1);
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    PrintLayoutFile f;
    f.kind = LFK_PHOTOS_AND_LAYOUT;
    f.rows = 6;
    f.cols = 1;
    f.pattern = 1;
    f.paperSize = 9;
    f.dbPath = m_dbPath;
    // No item has the number 99999. The positions follow this list, so the missing item still
    // takes the second one.
    f.itemNos = {qint32(m_work[0]), 99999, qint32(m_work[1])};
    f.parts
        = {{1000, 1000, 2000, 2000, 0, 0}, {1000, 4000, 2500, 1000, 0, 0}, {1000, 6000, 2000, 2000, 0, 0}};
    ASSERT_TRUE(ml.ApplyLoadedLayout(f));
    // 400 x 300 in 2000 x 2000 twips: 2000 x 1500, 250 lower.
    const PicturePart& fitted = E().m_pictures[0];
    EXPECT_NEAR(fitted.width, 2000, 0.01);
    EXPECT_NEAR(fitted.height, 1500, 0.01);
    EXPECT_NEAR(fitted.top, 1250, 0.01);
    // A deleted item keeps its rectangle and shows the red cross.
    const PicturePart& gone = E().m_pictures[1];
    EXPECT_EQ(QRectF(gone.left, gone.top, gone.width, gone.height), QRectF(1000, 4000, 2500, 1000));
    ASSERT_TRUE(gone.loaded);
    EXPECT_EQ(gone.image->ToImage().pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_TRUE(E().m_comments[1].text.isEmpty());
    // No text rows: the load ends, every position keeps two entries in order.
    ASSERT_EQ(E().m_drawOrder.size(), 6u);
    for (int pos = 0; pos < 3; ++pos) {
        EXPECT_EQ(std::count(E().m_drawOrder.begin(), E().m_drawOrder.end(), DrawOrderEntry{pos, 0}), 1);
        EXPECT_EQ(std::count(E().m_drawOrder.begin(), E().m_drawOrder.end(), DrawOrderEntry{pos, 1}), 1);
    }
    // The open album is not opened again.
    EXPECT_FALSE(m_dlg->m_bAlbumSwitched);
    int kindAfter = 0, numberAfter = 0;
    g_DesktopManager.GetCurrentDesktop(&kindAfter, &numberAfter);
    EXPECT_EQ(kindAfter, kind);
    EXPECT_EQ(numberAfter, number);

    // No picture rows either: comments only, in a file of seven positions on
    // two pages (6 x 1).
    f.itemNos.assign(7, qint32(m_work[2]));
    f.parts = {{4000, 1000, 5000, 1000, 1, 0}};
    // Seven positions at six to a page give two pages. The single comment row serves the first
    // position of each page, so position 6 gets the left of 4000 again, and the twelve entries of
    // page 1 stay ahead of the two of page 2.
    ASSERT_TRUE(ml.ApplyLoadedLayout(f));
    EXPECT_EQ(E().m_nPageCount, 2);
    ASSERT_EQ(E().m_drawOrder.size(), 14u);
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(E().m_drawOrder[i].position < 6, i < 12) << i;
    EXPECT_NEAR(E().m_comments[6].left, 4000, 0.01);
    ml.OnCancel();
}

TEST_F(ManualLayoutTest, ConfirmedCommentsReachTheShownItemsWithoutAReload)
{
    AddPictures(2);
    S().PrintPrnKind = PP_ALBUM;
    Show(m_root);
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    for (int i = 0; i < 2; ++i)
        thumbs().Cell(i)->SetSelected(true);
    CPrintDialogService service;
    ScopedSeams seams(SeamSet().set<IPrintDialog>(&service));
    // Counts resets of the shown list; none at the end means that the comment was put into the
    // existing entry.
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    // The callbacks are nested because the windows are: the inner one is armed while the print
    // dialog runs, before OnManualLayout blocks. The print dialog then ends with cancel, and the
    // comment confirmed in the layout window stays all the same.
    testsupport::WhenModal("CDlgPrint", [](QWidget* w) {
        auto* print = static_cast<CDlgPrint*>(w);
        testsupport::WhenModal("CDlgManualLayout", [print](QWidget* m) {
            QTest::qWait(30);
            print->Engine().m_comments[1].text = QStringLiteral("夕日の海");
            static_cast<CDlgManualLayout*>(m)->OnOK();
        });
        print->OnManualLayout();
        print->OnCancel();
    });
    m_frame->OnCommand(cmd::Print);
    Settle();
    const qint32 second = qint32(m_work[1]);
    const int index = IndexOf(second);
    ASSERT_GE(index, 0);
    EXPECT_EQ(g_ItemArray.GetAt(index)->Item.Comment, QStringLiteral("夕日の海"));
    ItemData row;
    row.ItemNo = second;
    ASSERT_TRUE(db().GetItem(row));
    EXPECT_EQ(row.Comment, QStringLiteral("夕日の海"));
    EXPECT_EQ(reloads.count(), 0);
}

} // namespace
