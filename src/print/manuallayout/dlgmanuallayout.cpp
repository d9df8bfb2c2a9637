// The window of the preview and the manual layout: its buttons by mode, paging,
// zoom, the progressive drawing of a page, and how a run ends.
#include "print/manuallayout/dlgmanuallayout.h"

#include "platform/ui/messagebox.h"
#include "print/control/prezoommenu.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/dialogs/dlgcalendarstyle.h"
#include "print/dialogs/dlgholiday.h"
#include "print/engine/printkind.h"
#include "shell/progress/progressdialogbase.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimerEvent>
#include <QToolButton>
#include <cmath>

namespace {

// Builds every button once in the constructor, then adapts the same window to its mode on each
// run: OnInitDialog copies the page setup from the settings to the control, resets the run's
// state, shows the buttons the mode needs and starts a one-shot timer. The timer draws page 1
// through ShowPage, which either redraws at once or loads pictures progressively while CheckCancel
// lets events through. UpdateButtons reads the page number, the page count and the selection, so
// it has to run again after one of them changes. OnOK and OnCancel settle the engine's and the
// settings' values before the dialog ends.
constexpr int kButtonHeight = 26;
constexpr int kIconButtonWidth = 30;
constexpr int kNarrowButtonWidth = 14;
constexpr int kTextButtonWidth = 110;
constexpr int kMinWidth = 600;
constexpr int kMinHeight = 450;

} // namespace

CDlgManualLayout::CDlgManualLayout(CDlgPrint& print)
    : CDialogBase(&print)
    , m_print(print)
{
    setObjectName(QStringLiteral("DlgManualLayout"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    setMinimumSize(kMinWidth, kMinHeight);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("document-print-preview")));

    // The button becomes a child of the window, so Qt deletes it, and its id is what Button()
    // finds it by later. Only the narrow zoom arrow gets the 7 pixel icon.
    auto icon = [this](int id, const char* theme, const QString& tip, int width) {
        auto* b = new QToolButton(this);
        SetDlgCtrlID(b, id);
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(theme)));
        b->setIconSize(QSize(width == kNarrowButtonWidth ? 7 : 23, 19));
        b->setToolTip(tip);
        b->resize(width, kButtonHeight);
        return b;
    };
    icon(IDC_ML_PREV_PAGE, "go-previous", QStringLiteral("前のページ"), kIconButtonWidth);
    icon(IDC_ML_NEXT_PAGE, "go-next", QStringLiteral("次のページ"), kIconButtonWidth);
    icon(IDC_ML_ZOOM_TOGGLE, "zoom-fit-best", QStringLiteral("ページ全体/100%"), kIconButtonWidth);
    auto* menuButton = icon(IDC_ML_ZOOM_MENU, "arrow-down", QStringLiteral("ズーム"), kNarrowButtonWidth);
    icon(IDC_ML_PRINT, "document-print", QStringLiteral("印刷"), kIconButtonWidth);
    connect(Button(IDC_ML_PREV_PAGE), &QAbstractButton::clicked, this, [this] { OnPrevPage(); });
    connect(Button(IDC_ML_NEXT_PAGE), &QAbstractButton::clicked, this, [this] { OnNextPage(); });
    connect(Button(IDC_ML_ZOOM_TOGGLE), &QAbstractButton::clicked, this, [this] { OnZoomToggle(); });
    connect(menuButton, &QAbstractButton::clicked, this, [this] { OnZoomMenu(); });
    connect(Button(IDC_ML_PRINT), &QAbstractButton::clicked, this, [this] { OnPrintButton(); });

    const struct {
        int id;
        const char* text;
    } texts[] = {{IDC_ML_TO_FRONT, "最前面へ"}, {IDC_ML_TO_BACK, "最背面へ"}, {IDC_ML_SAVE, "保存"},
        {IDC_ML_LOAD, "読込"}, {IDC_ML_STYLE, "スタイル"}, {IDC_ML_HOLIDAYS, "日付・休日設定"}, {IDOK, "OK"},
        {IDCANCEL, "ｷｬﾝｾﾙ"}};
    for (const auto& t : texts) {
        QPushButton* b = MakeButton(QString::fromUtf8(t.text), t.id);
        b->resize(kTextButtonWidth, kButtonHeight);
        // Push buttons in a Qt dialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
    }
    connect(Button(IDC_ML_TO_FRONT), &QAbstractButton::clicked, this, [this] { OnBringToFront(); });
    connect(Button(IDC_ML_TO_BACK), &QAbstractButton::clicked, this, [this] { OnSendToBack(); });
    connect(Button(IDC_ML_SAVE), &QAbstractButton::clicked, this, [this] { SaveLayoutCsv(); });
    connect(Button(IDC_ML_LOAD), &QAbstractButton::clicked, this, [this] { LoadLayoutCsv(); });
    connect(Button(IDC_ML_STYLE), &QAbstractButton::clicked, this, [this] { OnStyle(); });
    connect(Button(IDC_ML_HOLIDAYS), &QAbstractButton::clicked, this, [this] { OnHolidays(); });

    // Owned by the window as its child. The callbacks below capture this window and are the way
    // mouse input and zoom changes reach it.
    m_control = new CVSPrinter(this);
    SetDlgCtrlID(m_control, IDC_ML_CONTROL);
    m_control->setFocusPolicy(Qt::StrongFocus);
    m_control->OnMouseDown
        = [this](int b, Qt::KeyboardModifiers m, QPointF p) { OnPreviewMouseDown(b, m, p); };
    m_control->OnMouseMove
        = [this](int b, Qt::KeyboardModifiers m, QPointF p) { OnPreviewMouseMove(b, m, p); };
    m_control->OnMouseUp = [this](int b, Qt::KeyboardModifiers m, QPointF p) { OnPreviewMouseUp(b, m, p); };
    m_control->OnDblClick = [this] { OnPreviewDblClick(); };
    m_control->View().OnZoomChange = [this](int) { OnZoomChanged(); };
}

CDlgManualLayout::~CDlgManualLayout() = default;

QAbstractButton* CDlgManualLayout::Button(int id) const
{
    return GetDlgItem<QAbstractButton>(id);
}

// Asks the engine's present pattern on each call and ignores m_nMode, so it is also true in the
// preview of a calendar. Code meant for the calendar setting alone must test the mode as well.
bool CDlgManualLayout::Calendar() const
{
    return m_print.Engine().Kind().HasCalendar();
}

// Guards the mouse editing: the preview and the calendar pages have no parts to drag.
bool CDlgManualLayout::LayoutEditing() const
{
    return m_nMode != 0 && !Calendar();
}

bool CDlgManualLayout::OnInitDialog()
{
    MainFrameSettings& s = m_print.Engine().Settings();
    CVSPrinter& c = *m_control;
    c.SetPreview(true);
    // An output file name on the sample control wins over the saved printer. With neither of them
    // the control keeps the device it has.
    if (const CVSPrinter* sample = m_print.SampleControl();
        sample && !sample->PageSetup().OutputFileName().isEmpty())
        c.PageSetup().SetOutputFileName(sample->PageSetup().OutputFileName());
    else if (!s.PrintPrinterName.isEmpty())
        c.PageSetup().SetDevice(s.PrintPrinterName);
    c.PageSetup().SetPaperSize(s.PrintPaperSize);
    c.PageSetup().SetOrientation(s.PrintOrientation);
    ApplyPrintMargins(c.PageSetup(), s);
    c.PageSetup().SetPhysicalPage(false);

    m_nPage = 1;
    m_nSelPos = -1;
    m_nSelKind = 0;
    m_nDragState = 0;
    m_bCancel = 0;
    m_bHolidayChanged = 0;
    m_rcFrame = QRect();
    m_szFrame = QSize(0, 0);
    c.View().RefreshPreview();

    setWindowTitle(m_nMode == 0 ? QStringLiteral("印刷プレビュー")
            : Calendar()        ? QStringLiteral("カレンダー設定")
                                : QStringLiteral("手動レイアウト"));
    // The window covers the main window's screen area.
    QWidget* main = Seam<IMainWindow>().Widget();
    // Falls back to the primary screen when there is no main window; with no screen at all the
    // geometry stays as it was.
    if (QScreen* screen = main ? main->screen() : QApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    LayOutButtons();
    // The control's own mouse handling (wheel zoom) in the preview only: the
    // layout modes edit with the mouse.
    c.View().SetPreviewMouse(m_nMode == 0 ? 7 : 0);
    c.setCursor(Qt::ArrowCursor);
    // Has to be set before PlaceControl, which does nothing without it. Resize events that came
    // earlier, such as from setGeometry above, were ignored for the same reason.
    m_bReady = 1;
    PlaceControl();
    // The first page waits for the event loop, so this function returns before any slow picture
    // loading starts.
    m_timer = startTimer(1);
    UpdateButtons(true);
    return true;
}

// Hides every button first, because the window is reused and an earlier run may have shown another
// set. Then it places the mode's groups from left to right.
void CDlgManualLayout::LayOutButtons()
{
    const bool preview = m_nMode == 0;
    const bool calendar = Calendar();
    std::vector<std::vector<int>> groups;
    if (preview) {
        if (!calendar)
            groups.push_back({IDC_ML_PREV_PAGE, IDC_ML_NEXT_PAGE});
        groups.push_back({IDC_ML_ZOOM_TOGGLE, IDC_ML_ZOOM_MENU});
        groups.push_back({IDC_ML_PRINT});
        groups.push_back({IDCANCEL});
    } else if (!calendar) {
        groups.push_back({IDC_ML_PREV_PAGE, IDC_ML_NEXT_PAGE});
        groups.push_back({IDC_ML_TO_FRONT, IDC_ML_TO_BACK});
        groups.push_back({IDC_ML_SAVE, IDC_ML_LOAD});
        groups.push_back({IDOK, IDCANCEL});
    } else {
        groups.push_back({IDC_ML_STYLE, IDC_ML_HOLIDAYS});
        groups.push_back({IDOK, IDCANCEL});
    }
    const int all[] = {IDC_ML_PREV_PAGE, IDC_ML_NEXT_PAGE, IDC_ML_ZOOM_TOGGLE, IDC_ML_ZOOM_MENU, IDC_ML_PRINT,
        IDC_ML_TO_FRONT, IDC_ML_TO_BACK, IDC_ML_SAVE, IDC_ML_LOAD, IDC_ML_STYLE, IDC_ML_HOLIDAYS, IDOK,
        IDCANCEL};
    for (const int id : all)
        Button(id)->hide();
    // A button is followed by 1 pixel, a group by 4 more. In the preview of a pattern without a
    // calendar the buttons start at 5, 36, 71, 102, 121 and, for Cancel, 156.
    int x = 5;
    for (const auto& group : groups) {
        for (const int id : group) {
            QAbstractButton* b = Button(id);
            // Relies on the ids from IDC_ML_PREV_PAGE to IDC_ML_PRINT being consecutive and all
            // icon buttons. The zoom arrow lies in that range too, so its width is tested first.
            const bool iconButton = id >= IDC_ML_PREV_PAGE && id <= IDC_ML_PRINT;
            // The preview's Cancel keeps its own width; the layout modes' text
            // buttons all take the width of "最前面へ".
            const int w = id == IDC_ML_ZOOM_MENU ? kNarrowButtonWidth
                : iconButton                     ? kIconButtonWidth
                                                 : kTextButtonWidth;
            b->setGeometry(x, 5, w, kButtonHeight);
            b->show();
            x += w + 1;
        }
        x += 4;
    }
}

// Gives the control the room below the button row, from y = 36. The sides are held to at least 1
// pixel, so a very small window never yields a negative size.
void CDlgManualLayout::PlaceControl()
{
    if (!m_bReady)
        return;
    const int top = kButtonHeight + 10;
    m_control->setGeometry(2, top, std::max(1, width() - 4), std::max(1, height() - top - 2));
}

void CDlgManualLayout::resizeEvent(QResizeEvent* event)
{
    CDialogBase::resizeEvent(event);
    PlaceControl();
}

void CDlgManualLayout::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (m_nMode == 0)
        Button(IDCANCEL)->setFocus();
    else
        m_control->setFocus();
}

// Killing the timer on its first tick makes it one-shot. Ticks of other timers go to the base
// class.
void CDlgManualLayout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return CDialogBase::timerEvent(event);
    killTimer(m_timer);
    m_timer = 0;
    ShowPage(1);
}

// Reading clears the flag, so one press of Cancel stops one load. The events have to be pumped
// first, or a click still waiting in the queue would be seen only at the next call.
bool CDlgManualLayout::CheckCancel()
{
    PumpDialogMessages(this);
    const bool cancel = m_bCancel != 0;
    m_bCancel = 0;
    return cancel;
}

void CDlgManualLayout::ShowPage(int page)
{
    CPrintEngine& engine = m_print.Engine();
    const int mode = m_nMode == 0 ? DM_PREVIEW : DM_LAYOUT;
    // With nothing left to load the page is drawn in one go, and the buttons are not touched;
    // callers such as StepPage update them.
    if (!engine.PageHasUnloadedItems(page)) {
        (void)m_control->StartDoc();
        engine.RedrawPage(*m_control, page, mode);
        (void)m_control->EndDoc();
        return;
    }
    // The events let through while pictures load may ask for a page again (the
    // first page's timer): the page being loaded is drawn once.
    if (m_bLoading)
        return;
    m_bLoading = true;
    UpdateButtons(false);
    // The engine polls this while it loads. It is taken away afterwards, because it captures this
    // window and is meant for this load only.
    engine.CheckCancel = [this] { return CheckCancel(); };
    engine.DrawPagesProgressive(*m_control, page, mode);
    engine.CheckCancel = nullptr;
    m_bLoading = false;
    UpdateButtons(true);
}

// Redraws after an edit, always in layout mode and without ShowPage's check for unloaded pictures.
// Callers draw the selection handles again afterwards, since those are only marks over the
// preview.
void CDlgManualLayout::RedrawCurrentPage()
{
    (void)m_control->StartDoc();
    m_print.Engine().RedrawPage(*m_control, m_nPage, DM_LAYOUT);
    (void)m_control->EndDoc();
}

void CDlgManualLayout::UpdateButtons(bool enable)
{
    const bool preview = m_nMode == 0;
    // Cancel is deliberately absent from both lists: it stays enabled as the way to break off a
    // load.
    if (!enable) {
        Button(IDC_ML_PREV_PAGE)->setEnabled(false);
        Button(IDC_ML_NEXT_PAGE)->setEnabled(false);
        for (const int id : preview ? std::vector<int>{IDC_ML_ZOOM_TOGGLE, IDC_ML_ZOOM_MENU, IDC_ML_PRINT}
                                    : std::vector<int>{IDC_ML_TO_FRONT, IDC_ML_TO_BACK, IDOK})
            Button(id)->setEnabled(false);
        return;
    }
    // On page 3 of 3 Previous is enabled and Next is not; with a single page both are disabled.
    Button(IDC_ML_PREV_PAGE)->setEnabled(m_nPage >= 2);
    Button(IDC_ML_NEXT_PAGE)->setEnabled(m_nPage < m_print.Engine().m_nPageCount);
    if (preview) {
        for (const int id : {IDC_ML_ZOOM_TOGGLE, IDC_ML_ZOOM_MENU, IDC_ML_PRINT})
            Button(id)->setEnabled(true);
    } else {
        // The drawing order changes only for a part of the page shown.
        const bool selected = SelectionOnPage();
        Button(IDC_ML_TO_FRONT)->setEnabled(selected);
        Button(IDC_ML_TO_BACK)->setEnabled(selected);
        Button(IDOK)->setEnabled(true);
    }
}

// Only the sign of the direction counts, and a step past the first or last page does nothing.
void CDlgManualLayout::StepPage(int direction)
{
    if (direction > 0 && m_nPage >= m_print.Engine().m_nPageCount)
        return;
    if (direction < 0 && m_nPage <= 1)
        return;
    // Changed before the drawing, because ShowPage may call UpdateButtons, which reads m_nPage.
    m_nPage += direction > 0 ? 1 : -1;
    ShowPage(m_nPage);
    // Needed here for pages drawn at once, and before the focus is set: Qt gives no focus to a
    // disabled button, and OK is disabled during a load.
    UpdateButtons(true);
    if (m_nMode == 0)
        Button(IDCANCEL)->setFocus();
    else
        Button(IDOK)->setFocus();
}

// Anything other than mode 0 at exactly 100 goes to 100 first; only from there does the next click
// switch to mode 3. At 150, for example, it takes two clicks to get to mode 3.
void CDlgManualLayout::OnZoomToggle()
{
    if (m_control->View().ZoomMode() != 0 || m_control->View().Zoom() != 100) {
        m_control->View().SetZoomMode(0);
        m_control->View().SetZoom(100);
    } else {
        m_control->View().SetZoomMode(3);
    }
}

// Built anew each time so that its check mark follows the zoom. The menu is kept in a member
// because popup() returns while it is still open.
QMenu* CDlgManualLayout::ZoomMenu()
{
    delete m_zoomMenu;
    m_zoomMenu = MakePreZoomMenu(this, *m_control);
    return m_zoomMenu;
}

void CDlgManualLayout::OnZoomMenu()
{
    ZoomMenu()->popup(QCursor::pos());
}

// Snaps a free zoom only; in the other zoom modes the value is left alone. 110 becomes 100, since
// 110 * 0.04 = 4.4 is cut to 4, and 10 is raised to 25.
void CDlgManualLayout::OnZoomChanged()
{
    if (m_control->View().ZoomMode() != 0)
        return;
    // Down to the next multiple of 25, never below 25: a zoom of 0 would make
    // the mouse-to-page conversion divide by nothing.
    const int snapped = std::max(25, int(std::trunc(m_control->View().Zoom() * 0.04)) * 25);
    // A zoom already on a multiple is not set again, which also ends the chain if SetZoom reports
    // a change back to this function.
    if (snapped != m_control->View().Zoom())
        m_control->View().SetZoom(snapped);
}

void CDlgManualLayout::OnPrintButton()
{
    m_print.OnPrint();
}

// The dialog's result is not needed: OnOK writes the engine's calendar values to the settings, and
// OnCancel takes them back from there.
void CDlgManualLayout::OnStyle()
{
    CDlgCalendarStyle dlg(m_print, *m_control, this);
    (void)dlg.DoModal();
}

void CDlgManualLayout::OnHolidays()
{
    bool changed = false;
    CDlgHoliday dlg(m_print, *m_control, changed, this);
    (void)dlg.DoModal();
    // A second visit without changes keeps the first visit's changes to write:
    // the list in memory holds them either way.
    if (changed)
        m_bHolidayChanged = 1;
}

// For a calendar the engine's values go to the settings, and the holiday file is written only if a
// visit changed the list. For other patterns a fixed picture size has to be given up first, with
// the user's consent.
void CDlgManualLayout::OnOK()
{
    MainFrameSettings& s = m_print.Engine().Settings();
    if (Calendar()) {
        m_print.Engine().m_cal.To(s);
        if (m_bHolidayChanged)
            (void)SaveHolidayCsv(this, m_print.Engine().m_holidays, false);
        EndDialog(IDOK);
        return;
    }
    if (s.PrintPicSizeSet) {
        if (ShowMessage(QStringLiteral("レイアウトを変えると ”写真のサイズを指定する” "
                                       "が無効になります。\nよろしいですか？"),
                QStringLiteral("手動レイアウト"), MB_YESNO | MB_ICONQUESTION)
            != IDYES) {
            // Ends as cancelled, so that the print dialog puts its snapshot back.
            EndDialog(IDCANCEL);
            return;
        }
        // Cleared only after a yes, so the question does not come again until the setting is
        // turned on anew.
        s.PrintPicSizeSet = 0;
    }
    EndDialog(IDOK);
}

void CDlgManualLayout::OnCancel()
{
    // Stops a load that is still polling CheckCancel. If none is running, OnInitDialog clears the
    // flag before the next run.
    m_bCancel = 1;
    if (Calendar()) {
        // Undoes the calendar edits made in memory: the values come back from the settings, which
        // only OnOK writes here, and the holidays from their file.
        m_print.Engine().m_cal = CalendarValues::From(m_print.Engine().Settings());
        (void)LoadHolidayCsv(this, m_print.Engine().m_holidays);
    }
    EndDialog(IDCANCEL);
}
