/*
 * Builds the print dialog and carries each change through settings, engine and sample. m_settings
 * and m_workItems refer to the caller's objects, so a page or handler that writes them changes the
 * caller's data at once. The engine works on its own rows, columns, margins and picture sizes, so
 * after a settings change those must be taken over before pages are counted or DrawSamplePage
 * runs. OnInitDialog does this once for the opening state, and OnPrinterSetup and OnManualLayout
 * repeat the parts they affect. OnDestroy finally compares the open album with the one remembered
 * at the start.
 */
#include "print/dialog/dlgprint.h"

#include "browser/operations/itemcomments.h"
#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/engine/printkind.h"
#include "print/manuallayout/dlgmanuallayout.h"
#include "print/pages/dlgprintlayout.h"
#include "print/pages/dlgprintmargin.h"
#include "print/pages/dlgprintoption.h"
#include "print/pages/dlgprintrange.h"
#include "store/desktop/desktopmanager.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Sets each orientation and reads it back, which works because a control that lacks one keeps its
// old value. If setting 1 still reads back 0, landscape is false and the result is 1.
int GetOrientationSupport(CVSPrinter& control)
{
    const int was = control.PageSetup().Orientation();
    control.PageSetup().SetOrientation(0);
    const bool portrait = control.PageSetup().Orientation() == 0;
    control.PageSetup().SetOrientation(1);
    const bool landscape = control.PageSetup().Orientation() == 1;
    // Probing has overwritten the orientation, so the saved one goes back before any of the
    // returns.
    control.PageSetup().SetOrientation(was);
    if (portrait && landscape)
        return 0;
    if (portrait)
        return 1;
    if (landscape)
        return 2;
    return 3;
}

// Only builds and connects the widgets; their values come in OnInitDialog. The four pages receive
// *this while m_sample and m_manual are still null, so a page constructor must not use
// SampleControl() or ManualLayout().
CDlgPrint::CDlgPrint(MainFrameSettings& settings, std::vector<quint32>& workItems, QWidget* owner)
    : CDialogBase(owner)
    , m_settings(settings)
    , m_workItems(workItems)
    , m_engine(settings, workItems)
{
    setWindowTitle(QStringLiteral("印刷"));
    m_engine.m_owner = this;

    m_tabs = new QTabWidget(this);
    SetDlgCtrlID(m_tabs, IDC_PRINT_TAB);
    const QString names[4] = {QStringLiteral("レイアウト"), QStringLiteral("余白"),
        QStringLiteral("印刷項目"), QStringLiteral("オプション")};
    // This order gives the page numbers used by ShowPage and UpdatePage and has to match names.
    // OnPrinterSetup also casts page 0 to CDlgPrintLayout.
    m_pages = {new CDlgPrintLayout(*this, m_tabs), new CDlgPrintMargin(*this, m_tabs),
        new CDlgPrintRange(*this, m_tabs), new CDlgPrintOption(*this, m_tabs)};
    for (int i = 0; i < 4; ++i)
        m_tabs->addTab(m_pages[size_t(i)], names[i]);
    // Connected only after the tabs are in, because Qt signals a change of the current tab when
    // the first one is added, and OnTabSelChange would then run during construction.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabSelChange(index); });

    auto* sampleLabel = new QLabel(QStringLiteral("サンプル"), this);
    m_sample = new CVSPrinter(this);
    SetDlgCtrlID(m_sample, IDC_PRINT_SAMPLE);
    m_sample->setFixedSize(250, 330);

    auto* info = new QGroupBox(QStringLiteral("プリンタ情報"), this);
    m_printerName = new QLabel(info);
    SetDlgCtrlID(m_printerName, IDC_PRINT_PRINTER_NAME);
    m_paperName = new QLabel(info);
    SetDlgCtrlID(m_paperName, IDC_PRINT_PAPER_NAME);
    for (QLabel* l : {m_printerName, m_paperName}) {
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        l->setMinimumWidth(250);
    }
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(m_printerName);
    infoLayout->addWidget(m_paperName);

    QPushButton* print = MakeButton(QStringLiteral("印刷"), IDC_PRINT_PRINT);
    QPushButton* close = MakeButton(QStringLiteral("閉じる"), IDCANCEL);
    QPushButton* setup = MakeButton(QStringLiteral("プリンタの設定"), IDC_PRINT_SETUP);
    QPushButton* manual = MakeButton(QStringLiteral("手動レイアウト"), IDC_PRINT_MANUAL_LAYOUT);
    QPushButton* preview = MakeButton(QStringLiteral("プレビュー"), IDC_PRINT_PREVIEW);
    print->setDefault(true);
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(manual, &QPushButton::clicked, this, [this] { OnManualLayout(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    // One object serves both the preview and the manual layout; m_nMode is set before each run to
    // tell them apart.
    m_manual = std::make_unique<CDlgManualLayout>(*this);
    connect(setup, &QPushButton::clicked, this, [this] { OnPrinterSetup(); });

    auto* right = new QVBoxLayout;
    right->addWidget(sampleLabel);
    right->addWidget(m_sample, 0, Qt::AlignHCenter);
    right->addWidget(info);
    auto* top = new QHBoxLayout;
    top->addWidget(m_tabs, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(setup);
    buttons->addWidget(manual);
    buttons->addWidget(preview);
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

// Defined here because the header only forward declares CDlgManualLayout, and unique_ptr needs the
// complete type to delete it.
CDlgPrint::~CDlgPrint() = default;

void CDlgPrint::ShowPrinterInfo()
{
    // Without a printer the printout goes to a PDF file named when it is printed.
    QString where = m_sample->PageSetup().Device().isEmpty() ? m_sample->PageSetup().OutputFileName()
                                                             : m_sample->PageSetup().Device();
    // Still empty means that neither a device nor an output file is set, so a general PDF label is
    // shown.
    if (where.isEmpty())
        where = QStringLiteral("PDF ファイル");
    m_printerName->setText(where);
    ShowPaperName(m_sample->PageSetup().PaperSize());
}

void CDlgPrint::ShowPaperName(int code)
{
    m_paperName->setText(PaperSizeName(code));
}

// The mask 0x70 keeps the group bits of a kind: 274 (0x112) gives 0x10, 290 (0x122) gives 0x20 and
// 322 (0x142) gives 0x40. Two kinds that differ only in other bits therefore count as the same
// group.
bool CDlgPrint::SameAlbum(const AlbumRef& a, const AlbumRef& b)
{
    // Albums and their folders of one group (local, network, removable) with
    // the same number are one album.
    const int groupA = a.kind & 0x70, groupB = b.kind & 0x70;
    // Kind 0 matches nothing, not even another 0, so OnDestroy tests that pair itself. The search
    // flag is not compared.
    return a.kind != 0 && b.kind != 0 && groupA == groupB && a.number == b.number;
}

// The order of the steps matters: printer, paper and orientation come first, then margins, then
// rows and columns, and only then is the cell measured. The sample page is drawn last, when parts,
// copies and calendar values are all in place.
bool CDlgPrint::OnInitDialog()
{
    MainFrameSettings& s = m_settings;
    g_DesktopManager.GetCurrentDesktop(&m_albumAtOpen.kind, &m_albumAtOpen.number, &m_albumAtOpen.search);
    m_albumToRestore = m_albumCurrent = m_albumAtOpen;
    m_bAlbumSwitched = false;
    // A copy, since m_workItems is the caller's list and can be replaced while the dialog runs.
    m_workItemsAtOpen = m_workItems;
    CVSPrinter& control = *m_sample;
    control.SetPreview(true);

    // Printer: the stored one when it is still installed, else the current one.
    bool found = false;
    if (!s.PrintPrinterName.isEmpty()) {
        for (int i = 0; i < control.PageSetup().NDevices(); ++i) {
            if (control.PageSetup().Device(i) == s.PrintPrinterName) {
                control.PageSetup().SetDevice(s.PrintPrinterName);
                found = true;
                break;
            }
        }
    }
    // With no usable stored printer the setting takes the current device, so OnPrinterSetup later
    // compares against the printer really in use.
    if (!found)
        s.PrintPrinterName = control.PageSetup().Device();

    // -1 stands for not chosen yet, here and for the paper size: the printer's own value is then
    // stored. Any other value is pushed to the printer.
    if (s.PrintPaperBin == -1)
        s.PrintPaperBin = control.PageSetup().PaperBin();
    else
        control.PageSetup().SetPaperBin(s.PrintPaperBin);
    if (s.PrintPaperSize == -1)
        s.PrintPaperSize = control.PageSetup().PaperSize();
    else
        control.PageSetup().SetPaperSize(s.PrintPaperSize);
    control.PageSetup().SetOrientation(s.PrintOrientation == -1 ? 0 : s.PrintOrientation);
    // Read back rather than assumed, because the printer may not accept the requested orientation.
    s.PrintOrientation = control.PageSetup().Orientation();
    ShowPrinterInfo();

    ApplyPrintMargins(control.PageSetup(), s);
    m_engine.TakeMargins();

    // A kind that takes one picture cannot be used with an empty or multiple selection, so it
    // falls back to the default kind. This has to come before TakeRowsAndColumns, as the kind
    // decides which settings hold the rows and columns.
    if (m_engine.Kind().TakesOnePicture() && m_workItems.size() != 1) {
        ShowMessage(QStringLiteral("選択画像が一枚以外の場合、カレンダー印刷は行えません。"));
        s.PrintPrnKind = DefaultPrintKind().Id();
    }
    m_engine.TakeRowsAndColumns();

    control.PageSetup().SetPhysicalPage(false);
    double cw = 0, ch = 0;
    m_engine.ComputeCellSize(control, &cw, &ch);
    // A size of 0 means that none is stored, so the cell size is used. The setting keeps whole
    // millimetres, cut off, while the engine keeps the exact measure; a negative cell counts as 0.
    // The height below works the same way.
    if (s.PrintPicSizeYoko == 0) {
        s.PrintPicSizeYoko = std::max(0, int(cw / kSettingTwipsPerMm));
        m_engine.m_dPicSizeYoko = std::max(0.0, cw);
    } else {
        m_engine.m_dPicSizeYoko = s.PrintPicSizeYoko * kSettingTwipsPerMm;
    }
    if (s.PrintPicSizeTate == 0) {
        s.PrintPicSizeTate = std::max(0, int(ch / kSettingTwipsPerMm));
        m_engine.m_dPicSizeTate = std::max(0.0, ch);
    } else {
        m_engine.m_dPicSizeTate = s.PrintPicSizeTate * kSettingTwipsPerMm;
    }

    m_engine.GetPageCount();
    m_tabs->setCurrentIndex(0);
    ShowPage(0);

    m_engine.RebuildParts();
    // One copy for each item, index for index with m_workItems. The pages are counted again after
    // this, and m_nPrintTo takes that second count.
    m_engine.m_copies.assign(m_workItems.size(), 1);
    m_engine.m_bManualLayout = false;
    m_engine.GetPageCount();
    m_engine.PlaceFromFileInformation(control, false);
    m_engine.ApplyFixedPictureSize();

    for (int i = 0; i < 4; ++i)
        UpdatePage(i);
    m_engine.m_holidays.clear();
    m_engine.m_cal = CalendarValues::From(s);
    m_nPrintFrom = 1;
    m_nPrintTo = m_engine.m_nPageCount;
    DrawSamplePage();
    return true;
}

// Hides all four pages before showing one, so no more than the chosen page stays visible. An index
// outside 0 to 3, such as Qt's -1 for no tab, leaves them all hidden.
void CDlgPrint::OnTabSelChange(int index)
{
    for (QWidget* page : m_pages)
        page->hide();
    ShowPage(index);
}

void CDlgPrint::ShowPage(int index)
{
    if (index >= 0 && index < 4)
        m_pages[size_t(index)]->show();
}

void CDlgPrint::UpdatePage(int index)
{
    if (index >= 0 && index < 4 && m_pages[size_t(index)])
        m_pages[size_t(index)]->UpdateControls();
}

void CDlgPrint::DrawSamplePage()
{
    ++m_nSampleDraws;
    m_engine.DrawSamplePage(*m_sample);
}

// Takes the rows and columns over first, since a page has usually just changed them in the
// settings and the engine would otherwise spread the copies over the old grid.
void CDlgPrint::ApplyCopiesPerItem()
{
    m_engine.TakeRowsAndColumns();
    m_engine.ApplyCopiesPerItem(*m_sample);
}

// Differs from the engine's own GetPageCount by first taking the rows and columns from the
// settings.
int CDlgPrint::GetPageCount()
{
    m_engine.TakeRowsAndColumns();
    return m_engine.GetPageCount();
}

// Shrinks opposite margins that together exceed the page, keeping their ratio, and leaves margins
// that fit untouched. L, R, T and B are references, so scaling them changes the engine's margins
// directly.
void CDlgPrint::FitMarginsToPage()
{
    MainFrameSettings& s = m_settings;
    CVSPrinter& control = *m_sample;
    control.PageSetup().SetPhysicalPage(false);
    const double W = control.PageSetup().PageWidth(), H = control.PageSetup().PageHeight();
    m_engine.TakeMargins();
    double& L = m_engine.m_dMarginLeft;
    double& R = m_engine.m_dMarginRight;
    double& T = m_engine.m_dMarginTop;
    double& B = m_engine.m_dMarginBottom;
    // With a width of 10000 and both margins at 10000, f is 0.5 and each margin becomes 5000. The
    // sum left and right then equals the page width.
    if (W < L + R) {
        const double f = W / (L + R);
        L *= f;
        R *= f;
        // Turns twips into millimetres, cuts the fraction off and adds 1: 5000 * 0.01764 is 88.2,
        // so 89 is stored.
        s.PrintMarginLeft = 1 + int(L * 0.01764);
        s.PrintMarginRight = 1 + int(R * 0.01764);
    }
    if (H < T + B) {
        const double f = H / (T + B);
        T *= f;
        B *= f;
        s.PrintMarginTop = 1 + int(T * 0.01764);
        s.PrintMarginBottom = 1 + int(B * 0.01764);
    }
}

// Runs the printer's own dialog, then compares its result with the settings field by field. Only a
// new printer, paper size or orientation causes the margins, copies and sample to be worked out
// again.
void CDlgPrint::OnPrinterSetup()
{
    MainFrameSettings& s = m_settings;
    CVSPrinter& control = *m_sample;
    if (m_engine.m_bManualLayout)
        ShowMessage(
            QStringLiteral(
                "プリンタ名、用紙サイズ、用紙方向の変更を行うと手動レイアウトで設定した内容が失われます。"),
            QStringLiteral("プリンタ設定"), MB_OK | MB_ICONEXCLAMATION);
    // The message above only informs; the choice to cancel is made in this dialog, and then
    // settings and manual layout stay as they are.
    if (!control.PageSetup().PrinterDialog())
        return;
    bool changed = false;
    if (control.PageSetup().Device() != s.PrintPrinterName) {
        s.PrintPrinterName = control.PageSetup().Device();
        changed = true;
    }
    // Stored without setting changed, so a different paper bin by itself ends at the return below.
    if (control.PageSetup().PaperBin() != s.PrintPaperBin)
        s.PrintPaperBin = control.PageSetup().PaperBin();
    if (control.PageSetup().PaperSize() != s.PrintPaperSize) {
        s.PrintPaperSize = control.PageSetup().PaperSize();
        changed = true;
    }
    if (control.PageSetup().Orientation() != s.PrintOrientation) {
        s.PrintOrientation = control.PageSetup().Orientation();
        changed = true;
    }
    ShowPrinterInfo();
    // A new paper source alone changes nothing on the pages.
    if (!changed)
        return;
    if (auto* layout = static_cast<CDlgPrintLayout*>(m_pages[0]))
        layout->UpdateControls();
    // Margins are fitted to the new paper before the copies are laid out on it, and page 1 is
    // rewritten afterwards so that it shows the fitted values.
    FitMarginsToPage();
    ApplyCopiesPerItem();
    UpdatePage(1);
    DrawSamplePage();
    m_engine.m_bManualLayout = false;
}

void CDlgPrint::OnPrint()
{
    const int count = m_engine.GetPageCount();
    // m_nPrintFrom and m_nPrintTo count from 1 and both ends are given to the engine; they are
    // used only when m_bPrintAll is off.
    const int first = m_bPrintAll ? 1 : m_nPrintFrom;
    const int last = m_bPrintAll ? count : m_nPrintTo;
    (void)m_engine.PrintPages(*m_sample, first, last);
}

// Takes no snapshot and ignores the result, unlike OnManualLayout, which runs the same dialog in
// mode 1.
void CDlgPrint::OnPreview()
{
    m_manual->m_nMode = 0;
    m_manual->m_bReady = 0;
    (void)m_manual->DoModal();
}

namespace {

struct PartGeometry {
    double left = 0, top = 0, width = 0, height = 0;
    bool placed = false;
};

// What a cancelled manual layout puts back.
struct LayoutSnapshot {
    // The vectors run in step: pictures, comments and texts with the same index describe one item.
    MainFrameSettings settings;
    int rows = 0, cols = 0;
    std::vector<PartGeometry> pictures, comments;
    std::vector<QString> texts;
    std::vector<DrawOrderEntry> order;
    std::vector<quint16> copies;
    std::vector<quint32> workItems;
};

// Copies the listed fields one by one, so a setting outside the list keeps its present value. A
// new setting that the manual layout can change has to be added here, or cancelling will not bring
// it back.
void RestoreSettings(const MainFrameSettings& from, int rows, int cols, MainFrameSettings& s)
{
    s.PrintOrientation = from.PrintOrientation;
    s.PrintPaperSize = from.PrintPaperSize;
    s.PrintPrnKind = from.PrintPrnKind;
    // The kind has to be restored above this line: it supplies pointers to the members that hold
    // its rows and columns, and another kind may keep them elsewhere. A null pointer means that
    // the kind has no such setting.
    const CPrintKind& kind = PrintKindOf(s.PrintPrnKind);
    if (kind.RowsSetting())
        s.*kind.RowsSetting() = rows;
    if (kind.ColumnsSetting())
        s.*kind.ColumnsSetting() = cols;
    s.PrintAutoDirection = from.PrintAutoDirection;
    s.PrintBackColor = from.PrintBackColor;
    s.PrintTextPos = from.PrintTextPos;
    s.PrintFontSize = from.PrintFontSize;
    s.PrintFontWeight = from.PrintFontWeight;
    s.PrintFontItalic = from.PrintFontItalic;
    s.PrintFontUnderline = from.PrintFontUnderline;
    s.PrintFontStrikethru = from.PrintFontStrikethru;
    s.PrintFontCharset = from.PrintFontCharset;
    s.PrintFontName = from.PrintFontName;
    s.PrintFontColor = from.PrintFontColor;
    s.PrintHeader = from.PrintHeader;
    s.PrintHeaderPosition = from.PrintHeaderPosition;
    s.PrintHeaderText = from.PrintHeaderText;
    s.PrintHFontSize = from.PrintHFontSize;
    s.PrintHFontWeight = from.PrintHFontWeight;
    s.PrintHFontItalic = from.PrintHFontItalic;
    s.PrintHFontUnderline = from.PrintHFontUnderline;
    s.PrintHFontStrikethru = from.PrintHFontStrikethru;
    s.PrintHFontCharset = from.PrintHFontCharset;
    s.PrintHFontName = from.PrintHFontName;
    s.PrintFooter = from.PrintFooter;
    s.PrintFooterPosition = from.PrintFooterPosition;
    s.PrintStartPage = from.PrintStartPage;
    s.PrintFFontSize = from.PrintFFontSize;
    s.PrintFFontWeight = from.PrintFFontWeight;
    s.PrintFFontItalic = from.PrintFFontItalic;
    s.PrintFFontUnderline = from.PrintFFontUnderline;
    s.PrintFFontStrikethru = from.PrintFFontStrikethru;
    s.PrintFFontCharset = from.PrintFFontCharset;
    s.PrintFFontName = from.PrintFFontName;
    // A loaded layout sets the header and footer colours too: they go back
    // with the rest.
    s.PrintHFontColor = from.PrintHFontColor;
    s.PrintFFontColor = from.PrintFFontColor;
    s.PrintFrame = from.PrintFrame;
    s.PrintDate = from.PrintDate;
    s.PrintAnn = from.PrintAnn;
    s.PrintMarginTop = from.PrintMarginTop;
    s.PrintMarginLeft = from.PrintMarginLeft;
    s.PrintMarginBottom = from.PrintMarginBottom;
    s.PrintMarginRight = from.PrintMarginRight;
    s.PrintMarginSpace = from.PrintMarginSpace;
    s.PrintPicSizeTate = from.PrintPicSizeTate;
    s.PrintPicSizeYoko = from.PrintPicSizeYoko;
    s.PrintPicSizeSet = from.PrintPicSizeSet;
}

// Keeps the latest row for each ItemNo and adds up the failures. Merging items 7 and 9 into 5 and
// 7 gives 5, the newer 7, and 9.
void MergeChanges(ItemChanges& into, const ItemChanges& more)
{
    for (const ItemData& row : more.changed) {
        auto it = std::find_if(into.changed.begin(), into.changed.end(),
            [&row](const ItemData& r) { return r.ItemNo == row.ItemNo; });
        if (it != into.changed.end())
            *it = row;
        else
            into.changed.push_back(row);
    }
    into.failed += more.failed;
}

} // namespace

// Saves the layout, runs the dialog, then either adopts what it left behind or rebuilds the saved
// state. The snapshot is needed because the dialog works directly on the shared settings, engine
// and item list.
void CDlgPrint::OnManualLayout()
{
    MainFrameSettings& s = m_settings;
    if (s.PrintAutoDirection && m_engine.Kind().TurnsPictures()) {
        if (ShowMessage(QStringLiteral("手動レイアウトモードに入ると ”写真の縦横比によって向きを変える” "
                                       "が無効になります。\nよろしいですか？"),
                QStringLiteral("レイアウト"), MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return;
        // Cleared before the snapshot is taken, so cancelling the layout afterwards leaves it off
        // as well.
        s.PrintAutoDirection = 0;
    }
    m_manual->m_nMode = 1;
    m_manual->m_bReady = 0;

    LayoutSnapshot snap;
    snap.settings = s;
    snap.rows = m_engine.m_nRows;
    snap.cols = m_engine.m_nCols;
    for (const PicturePart& p : m_engine.m_pictures)
        snap.pictures.push_back({p.left, p.top, p.width, p.height, p.placed});
    for (const CommentPart& c : m_engine.m_comments) {
        snap.comments.push_back({c.left, c.top, c.width, c.height, c.placed});
        snap.texts.push_back(c.text);
    }
    snap.order = m_engine.m_drawOrder;
    snap.copies = m_engine.m_copies;
    snap.workItems = m_workItems;

    const bool confirmed = m_manual->DoModal() == IDOK;
    if (confirmed) {
        // Calendar kinds do not count as a manual layout, so OnPrinterSetup gives no warning about
        // losing one.
        if (!m_engine.Kind().HasCalendar())
            m_engine.m_bManualLayout = true;
        for (int i = 0; i < 4; ++i)
            UpdatePage(i);
        m_sample->PageSetup().SetOrientation(s.PrintOrientation);
        m_sample->PageSetup().SetPaperSize(s.PrintPaperSize);
        if (m_engine.Kind().PrintsComments()) {
            std::vector<std::pair<qint32, QString>> comments;
            // Comment i belongs to work item i; stopping at the shorter list keeps the pairs
            // valid.
            for (size_t i = 0; i < m_engine.m_comments.size() && i < m_workItems.size(); ++i)
                comments.emplace_back(qint32(m_workItems[i]), m_engine.m_comments[i].text);
            // Merged rather than assigned, since the manual layout can be confirmed several times
            // before the dialog closes.
            MergeChanges(m_itemChanges, SetItemComments(g_DesktopManager.m_db, comments));
        }
        // Confirming makes the present album the one that a later cancelled layout returns to.
        m_albumToRestore = {m_albumCurrent.kind, m_albumCurrent.number, false};
    } else {
        // Settings go back first, because the calls below read rows, columns, margins and picture
        // sizes from them. m_bManualLayout is not touched here, so an earlier confirmed layout
        // stays in force.
        RestoreSettings(snap.settings, snap.rows, snap.cols, s);
        m_engine.TakeRowsAndColumns();
        m_engine.TakeMargins();
        m_engine.m_dPicSizeTate = s.PrintPicSizeTate * kSettingTwipsPerMm;
        m_engine.m_dPicSizeYoko = s.PrintPicSizeYoko * kSettingTwipsPerMm;
        ApplyPrintMargins(m_sample->PageSetup(), s);
        if (m_bAlbumSwitched) {
            m_bReload = true;
            g_DesktopManager.CloseDesktop(0);
            // Kind 0 means there was no album, so closing the present one is enough.
            if (m_albumToRestore.kind != 0)
                (void)g_DesktopManager.OpenDesktop(
                    m_albumToRestore.kind, m_albumToRestore.number, m_albumToRestore.search);
            m_albumCurrent = m_albumToRestore;
            m_bAlbumSwitched = false;
        }
        // The item list is restored before the parts are rebuilt, and the saved geometry is
        // written only afterwards, onto the new parts.
        m_workItems = snap.workItems;
        m_engine.RebuildParts();
        // The bounds cover the pictures only, so the engine must hold one comment part for each
        // picture.
        for (size_t i = 0; i < m_engine.m_pictures.size() && i < snap.pictures.size(); ++i) {
            PicturePart& p = m_engine.m_pictures[i];
            const PartGeometry& g = snap.pictures[i];
            p.left = g.left, p.top = g.top, p.width = g.width, p.height = g.height, p.placed = g.placed;
            CommentPart& c = m_engine.m_comments[i];
            const PartGeometry& h = snap.comments[i];
            c.left = h.left, c.top = h.top, c.width = h.width, c.height = h.height, c.placed = h.placed;
            c.text = snap.texts[i];
        }
        m_engine.m_drawOrder = snap.order;
        m_engine.GetPageCount();
        m_engine.m_copies = snap.copies;
    }
    UpdatePage(0);
    UpdatePage(1);
    DrawSamplePage();
}

// ClearParts runs in every case. The early return leaves m_bReload alone, so a reload requested by
// a cancelled layout still stands.
void CDlgPrint::OnDestroy()
{
    m_engine.ClearParts();
    AlbumRef now;
    g_DesktopManager.GetCurrentDesktop(&now.kind, &now.number, &now.search);
    // Nothing to put back while the album in use is the one of the start.
    if (SameAlbum(m_albumAtOpen, now) || (m_albumAtOpen.kind == 0 && now.kind == 0))
        return;
    // Reached when the albums differ, including when just one of them is missing. If none was open
    // at the start, the present one is closed and nothing is opened.
    g_DesktopManager.CloseDesktop(0);
    if (m_albumAtOpen.kind != 0)
        (void)g_DesktopManager.OpenDesktop(m_albumAtOpen.kind, m_albumAtOpen.number, m_albumAtOpen.search);
    m_bReload = true;
}
