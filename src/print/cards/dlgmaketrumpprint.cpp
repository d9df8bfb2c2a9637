/*
 * Builds the card printing dialog, loads its paper table and keeps the page count in step with
 * what the user picks. Changes of paper, mode, chosen cards, number of backs or marked labels all
 * end in UpdateCounts, which also switches the preview and print buttons. Pages are numbered from
 * 1, while cards and papers are held by their row from 0. Printing, previewing and printer setup
 * each call PrepareCardJob first, because it fills the job values that the later steps read. One
 * hidden printing control, made with the dialog, serves printing and printer setup.
 */
#include "print/cards/dlgmaketrumpprint.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "print/cards/cardface.h"
#include "print/cards/dlgmaketrump.h"
#include "print/cards/dlgmaketrumppreview.h"
#include "print/control/vsprinter.h"
#include "store/system/userfolders.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

const QString kCaption = QStringLiteral("vorozuza - 印刷");

// A decimal number at the start of the text; no digits give 0.
int DecimalPrefix(const QString& text)
{
    // Leading space is skipped and one sign is taken, then digits up to the first other character:
    // " 12x" gives 12, "-3" gives -3, "x12" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Capping at INT_MAX after each digit keeps the sum far inside qint64 however long the text
    // is, and makes the final cast to int exact.
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), INT_MAX);
    return int(negative ? -value : value);
}

} // namespace

QString CDlgMakeTrumpPrint::PaperTablePath()
{
    // The name is appended without a separator, so g_ProgramDir has to end in one.
    return g_ProgramDir + QStringLiteral("TrPrintPaperInfo.dat");
}

CDlgMakeTrumpPrint::CDlgMakeTrumpPrint(CDlgMakeTrump& owner)
    : CDialogBase(&owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("DlgMakeTrumpPrint"));
    setWindowTitle(kCaption);
    // The lambda looks at m_control only when it is called, so it can be set before BuildControls
    // creates the control. It can be replaced from outside, which is why OnInitDialog asks it and
    // not the control.
    m_printerCount = [this] { return m_control->PageSetup().NDevices(); };
    BuildControls();
}

CDlgMakeTrumpPrint::~CDlgMakeTrumpPrint() = default;

void CDlgMakeTrumpPrint::BuildControls()
{
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* paperGroup = new QGroupBox(QStringLiteral("用紙選択"), this);
    auto* paperLayout = new QVBoxLayout(paperGroup);
    paperLayout->addWidget(new QLabel(QStringLiteral("用紙名"), paperGroup));
    m_paperList = new QTreeWidget(paperGroup);
    SetDlgCtrlID(m_paperList, 1524);
    m_paperList->setRootIsDecorated(false);
    m_paperList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_paperList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_paperList->setHeaderLabels({QStringLiteral("用紙名"), QStringLiteral("用途"), QStringLiteral("面数"),
        QStringLiteral("メーカー")});
    const int widths[] = {120, 80, 50, 70};
    for (int c = 0; c < 4; ++c)
        m_paperList->setColumnWidth(c, widths[c]);
    // Setting the current row from code fires this too; OnInitDialog relies on that to apply the
    // first paper.
    connect(m_paperList, &QTreeWidget::currentItemChanged, this, [this] { OnPaperChanged(); });
    paperLayout->addWidget(m_paperList);
    paperLayout->addWidget(new QLabel(QStringLiteral("用紙詳細情報"), paperGroup));
    m_details = new QPlainTextEdit(paperGroup);
    SetDlgCtrlID(m_details, 1525);
    m_details->setReadOnly(true);
    paperLayout->addWidget(m_details);
    left->addWidget(paperGroup);

    auto* adjustGroup = new QGroupBox(QStringLiteral("印刷位置の微調節"), this);
    auto* adjust = new QGridLayout(adjustGroup);
    // Both adjustments are whole millimetres, negative towards the top or left edge. They are read
    // from the boxes only when PrepareCardJob runs.
    auto spin = [adjustGroup](int id) {
        auto* s = new QSpinBox(adjustGroup);
        SetDlgCtrlID(s, id);
        s->setRange(-100, 100);
        s->setValue(0);
        return s;
    };
    m_down = spin(1526);
    m_across = spin(1527);
    adjust->addWidget(new QLabel(QStringLiteral("上から"), adjustGroup), 0, 0);
    adjust->addWidget(m_down, 0, 1);
    adjust->addWidget(new QLabel(QStringLiteral("mm"), adjustGroup), 0, 2);
    adjust->addWidget(new QLabel(QStringLiteral("左から"), adjustGroup), 1, 0);
    adjust->addWidget(m_across, 1, 1);
    adjust->addWidget(new QLabel(QStringLiteral("mm"), adjustGroup), 1, 2);
    left->addWidget(adjustGroup);
    top->addLayout(left, 3);

    // What to print.
    auto* middle = new QGroupBox(QStringLiteral("印刷トランプの選択"), this);
    auto* middleLayout = new QVBoxLayout(middle);
    auto* modeGroup = new QButtonGroup(this);
    static const char* const kModes[] = {"全トランプ背面", "指定トランプ背面", "全トランプ", "指定トランプ"};
    // The order of kModes has to match CardPrintMode, since button m gets the id PM_ALL_BACKS + m
    // and sits at m_modes[m]. The clicked signal comes from the user's clicks and not from
    // setChecked, so code that checks a button must call OnModeChanged itself.
    for (int m = 0; m < 4; ++m) {
        auto* b = new QRadioButton(QString::fromUtf8(kModes[m]), middle);
        SetDlgCtrlID(b, PM_ALL_BACKS + m);
        modeGroup->addButton(b, PM_ALL_BACKS + m);
        m_modes[size_t(m)] = b;
        connect(b, &QRadioButton::clicked, this, [this, m] { OnModeChanged(PM_ALL_BACKS + m); });
        middleLayout->addWidget(b);
        if (m == 1) {
            auto* row = new QHBoxLayout;
            m_count = new QLineEdit(QStringLiteral("54"), middle);
            SetDlgCtrlID(m_count, 1529);
            m_count->setMaximumWidth(60);
            m_count->installEventFilter(this);
            // A new number of backs may need fewer pages than the one shown, so the view goes back
            // to page 1. Until m_ready is set, edits are ignored.
            connect(m_count, &QLineEdit::textChanged, this, [this] {
                if (m_ready) {
                    m_currentPage = 1;
                    UpdateCounts();
                }
            });
            row->addSpacing(20);
            row->addWidget(m_count);
            row->addWidget(new QLabel(QStringLiteral("枚"), middle));
            row->addStretch(1);
            middleLayout->addLayout(row);
        }
    }
    m_cardList = new QListWidget(middle);
    SetDlgCtrlID(m_cardList, 1530);
    m_cardList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Row i of the list is card i; OnCardSelectionChanged turns row numbers straight into card
    // flags, so the list must not be sorted or filtered.
    for (int card = 0; card < kCardCount; ++card) {
        auto* item
            = new QListWidgetItem(QIcon(QPixmap::fromImage(SuitIcon(CardSuitOf(card)))), CardListName(card));
        m_cardList->addItem(item);
    }
    connect(
        m_cardList, &QListWidget::itemSelectionChanged, this, &CDlgMakeTrumpPrint::OnCardSelectionChanged);
    middleLayout->addWidget(m_cardList);
    top->addWidget(middle, 2);

    // Labels and buttons.
    auto* right = new QVBoxLayout;
    auto* layoutGroup = new QGroupBox(QStringLiteral("印刷レイアウト"), this);
    auto* layoutBox = new QVBoxLayout(layoutGroup);
    m_allLabels = new QRadioButton(QStringLiteral("全ラベル"), layoutGroup);
    SetDlgCtrlID(m_allLabels, 1204);
    m_someLabels = new QRadioButton(QStringLiteral("印刷しないラベルを指定"), layoutGroup);
    SetDlgCtrlID(m_someLabels, 1205);
    connect(m_allLabels, &QRadioButton::clicked, this, &CDlgMakeTrumpPrint::RefreshGrid);
    connect(m_someLabels, &QRadioButton::clicked, this, &CDlgMakeTrumpPrint::RefreshGrid);
    layoutBox->addWidget(m_allLabels);
    layoutBox->addWidget(m_someLabels);
    auto* grid = new QGridLayout;
    for (int r = 0; r < kMaxLabelRows; ++r)
        for (int c = 0; c < kMaxLabelColumns; ++c) {
            auto* b = new QPushButton(layoutGroup);
            // Ids run row by row with a stride of 4, so row 2, column 1 gets 1537 + 8 + 1 = 1546.
            // They stay distinct only while kMaxLabelColumns is at most 4.
            SetDlgCtrlID(b, 1537 + 4 * r + c);
            b->setCheckable(true);
            b->setFixedSize(44, 28);
            // A push button in a Qt dialog is auto-default unless told otherwise and could then
            // take the Enter key, which is meant to print.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, r, c] { OnLabelClicked(r, c); });
            m_labels[size_t(r)][size_t(c)] = b;
            grid->addWidget(b, r, c);
        }
    layoutBox->addLayout(grid);
    auto* pages = new QHBoxLayout;
    auto* prev = new QPushButton(QStringLiteral("前へ"), layoutGroup);
    SetDlgCtrlID(prev, 1522);
    auto* next = new QPushButton(QStringLiteral("次へ"), layoutGroup);
    SetDlgCtrlID(next, 1523);
    for (QPushButton* b : {prev, next})
        b->setAutoDefault(false);
    // The limits are checked here because ShowPage takes any number. With a page count of 0 or 1
    // neither button moves from page 1.
    connect(prev, &QPushButton::clicked, this, [this] {
        if (m_currentPage > 1)
            ShowPage(m_currentPage - 1);
    });
    connect(next, &QPushButton::clicked, this, [this] {
        if (m_currentPage < m_pageCount)
            ShowPage(m_currentPage + 1);
    });
    m_pageText = new QLineEdit(layoutGroup);
    SetDlgCtrlID(m_pageText, 1536);
    m_pageText->setReadOnly(true);
    m_pageText->setAlignment(Qt::AlignCenter);
    m_pageText->setMinimumWidth(96);
    pages->addWidget(prev);
    pages->addWidget(m_pageText);
    pages->addWidget(next);
    layoutBox->addLayout(pages);
    right->addWidget(layoutGroup);
    right->addStretch(1);
    auto* setup = new QPushButton(QStringLiteral("プリンタの設定"), this);
    SetDlgCtrlID(setup, 1521);
    setup->setAutoDefault(false);
    connect(setup, &QPushButton::clicked, this, &CDlgMakeTrumpPrint::OnPrinterSetup);
    right->addWidget(setup);
    m_previewButton = new QPushButton(QStringLiteral("印刷プレビュー"), this);
    SetDlgCtrlID(m_previewButton, 1324);
    m_previewButton->setAutoDefault(false);
    connect(m_previewButton, &QPushButton::clicked, this, &CDlgMakeTrumpPrint::OnPreview);
    right->addWidget(m_previewButton);
    m_printButton = MakeButton(QStringLiteral("印刷"), IDOK);
    right->addWidget(m_printButton);
    QPushButton* cancel = MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL);
    cancel->setAutoDefault(false);
    right->addWidget(cancel);
    top->addLayout(right, 2);

    // Never shown: it carries the printer settings and receives the pages when printing. The
    // dialog is its parent and so deletes it.
    m_control = new CVSPrinter(this);
    SetDlgCtrlID(m_control, 1604);
    m_control->hide();
}

bool CDlgMakeTrumpPrint::OnInitDialog()
{
    m_papers.clear();
    // A table that fails to load is reported but does not close the dialog. With no papers in the
    // list there is no current paper, so the page count is 0 and both preview and print stay
    // disabled.
    if (!LoadCardPaperTable(PaperTablePath(), &m_papers))
        ShowMessage(
            QStringLiteral("トランプ印刷用紙情報ファイル(TrPrintPaperInfo.dat)\nを開けませんでした。"),
            kCaption);
    m_paperList->clear();
    // Rows are added in the order of m_papers, since OnPaperChanged uses the row number as the
    // index into it. Each item adds itself to the tree, which then owns it.
    for (const CardPaperInfo& p : std::as_const(m_papers))
        new QTreeWidgetItem(m_paperList, {p.PaperName, p.PaparVarious, CardPaperMatrixText(p), p.PaperMaker});
    m_currentPaper = -1;
    m_modes[PM_ALL_FACES - PM_ALL_BACKS]->setChecked(true);
    m_cardFlags.fill(0);
    OnModeChanged(PM_ALL_FACES);
    m_allLabels->setChecked(true);
    m_currentPage = 1;
    m_skipCount = 0;
    // Selecting the first row runs OnPaperChanged through the signal. An empty list gives no such
    // signal, so the call is made directly to clear the details and hide the label buttons.
    if (m_paperList->topLevelItemCount() > 0)
        m_paperList->setCurrentItem(m_paperList->topLevelItem(0));
    else
        OnPaperChanged();
    // Without a printer the name stays empty, and PrepareCardJob then leaves the control's device
    // alone.
    if (m_printerCount() > 0) {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        m_printerName = printer.printerName();
        m_colorMode = printer.defaultColorMode() == QPrinter::GrayScale ? 1 : 2;
    }
    // Set last, so that the handlers run during the set-up above do not count from half-filled
    // state; the count is then made once here.
    m_ready = true;
    UpdateCounts();
    return true;
}

const CardPaperInfo* CDlgMakeTrumpPrint::Paper() const
{
    // Null when no paper is selected, which callers must check. The pointer goes into m_papers and
    // does not outlive a reload of the table.
    return m_currentPaper >= 0 && m_currentPaper < m_papers.size() ? &m_papers[m_currentPaper] : nullptr;
}

void CDlgMakeTrumpPrint::OnPaperChanged()
{
    QTreeWidgetItem* item = m_paperList->currentItem();
    m_currentPaper = item ? m_paperList->indexOfTopLevelItem(item) : -1;
    // Marked labels are positions in one paper's rows and columns, so they mean nothing on another
    // paper. The table and m_skipCount have to be cleared together, as the count is kept by steps
    // and not recounted.
    for (auto& page : m_skip)
        for (auto& row : page)
            row.fill(0);
    m_currentPage = 1;
    m_skipCount = 0;
    const CardPaperInfo* paper = Paper();
    m_details->setPlainText(paper ? CardPaperDetails(*paper) : QString());
    RefreshGrid();
}

void CDlgMakeTrumpPrint::OnModeChanged(int mode)
{
    m_mode = mode;
    // The page is reset before RefreshGrid, which shows the marks of m_currentPage.
    m_currentPage = 1;
    if (m_someLabels->isChecked())
        RefreshGrid();
    m_cardList->setEnabled(mode == PM_CHOSEN_FACES);
    m_count->setEnabled(mode == PM_SOME_BACKS);
    if (mode == PM_SOME_BACKS || mode == PM_CHOSEN_FACES)
        m_cardFlags.fill(0);
    // The list keeps its selection while disabled, so returning to this mode rebuilds the flags
    // just cleared from the cards still selected there.
    if (mode == PM_CHOSEN_FACES)
        OnCardSelectionChanged();
    else if (m_ready)
        UpdateCounts();
}

void CDlgMakeTrumpPrint::OnCardSelectionChanged()
{
    m_cardFlags.fill(0);
    // The last card is numbered from 1, the flags from 0: with rows 0, 4 and 12 selected, flags 0,
    // 4 and 12 are set and the last card is 13. It stays 0 when nothing is selected, which gives a
    // job without cards.
    m_lastChosenCard = 0;
    for (int i = 0; i < m_cardList->count(); ++i)
        if (m_cardList->item(i)->isSelected()) {
            m_cardFlags[size_t(i)] = 1;
            m_lastChosenCard = i + 1;
        }
    if (m_ready)
        UpdateCounts();
}

void CDlgMakeTrumpPrint::OnLabelClicked(int row, int column)
{
    QPushButton* b = m_labels[size_t(row)][size_t(column)];
    // The skip table holds the pages that 54 cards can fill.
    if (m_currentPage > 55 || m_currentPage >= int(m_skip.size())) {
        ShowMessage(QStringLiteral("印刷可能枚数を超えています。\nレイアウトは有効になりません。"), kCaption);
        b->setChecked(false);
        return;
    }
    // The button has already toggled when clicked arrives, so this is the new state. That makes
    // each click a change of exactly one in m_skipCount.
    const bool on = b->isChecked();
    m_skip[size_t(m_currentPage)][size_t(row)][size_t(column)] = on ? 1 : 0;
    m_skipCount += on ? 1 : -1;
    UpdateCounts();
}

void CDlgMakeTrumpPrint::RefreshGrid()
{
    const CardPaperInfo* paper = Paper();
    const bool marking = m_someLabels->isChecked();
    // Pages beyond the skip table show no marks, and the index below is used only when this holds.
    const bool held = m_currentPage >= 1 && m_currentPage < int(m_skip.size());
    for (int r = 0; r < kMaxLabelRows; ++r)
        for (int c = 0; c < kMaxLabelColumns; ++c) {
            QPushButton* b = m_labels[size_t(r)][size_t(c)];
            b->setEnabled(marking);
            // setChecked does not emit clicked, so redrawing the grid leaves m_skip and
            // m_skipCount as they are. Marks shown unpressed while all labels are used are still
            // held and reappear when marking is chosen again.
            b->setChecked(marking && held && m_skip[size_t(m_currentPage)][size_t(r)][size_t(c)]);
            const bool shown = paper && r < paper->PaperMatrixH && c < paper->PaperMatrixW;
            if (!shown)
                b->setChecked(false);
            b->setVisible(shown);
        }
    UpdateCounts();
}

int CDlgMakeTrumpPrint::BackCount() const
{
    // Read wherever it is used, not only when the box loses the focus: Enter
    // prints with the text as typed.
    return std::clamp(DecimalPrefix(m_count->text()), 1, kCardCount);
}

// A label left empty takes up a place just as a card does, so the marked labels are added before
// dividing, and a remainder adds a sheet. With 54 cards, 3 empty labels and 10 labels a sheet, 57
// / 10 gives 5 and a remainder of 7, so 6 pages. With no card chosen the marks are not added, and
// the result stays at 0 pages.
void CDlgMakeTrumpPrint::UpdateCounts()
{
    int cards = kCardCount;
    if (m_mode == PM_SOME_BACKS)
        cards = BackCount();
    else if (m_mode == PM_CHOSEN_FACES)
        cards = int(std::count(m_cardFlags.begin(), m_cardFlags.end(), 1));
    m_cardCount = cards > 0 ? cards + m_skipCount : cards;
    const CardPaperInfo* paper = Paper();
    m_labelsPerSheet = paper ? paper->LabelsPerSheet() : 0;
    if (m_labelsPerSheet <= 0 || m_cardCount < 0)
        m_pageCount = 0;
    else
        m_pageCount = m_cardCount / m_labelsPerSheet + (m_cardCount % m_labelsPerSheet ? 1 : 0);
    const bool any = m_pageCount != 0 && m_cardCount != 0;
    m_previewButton->setEnabled(any);
    m_printButton->setEnabled(any);
    m_pageText->setText(QStringLiteral("%1/%2 ページ").arg(m_currentPage).arg(m_pageCount));
}

void CDlgMakeTrumpPrint::ShowPage(int page)
{
    m_currentPage = page;
    RefreshGrid();
}

bool CDlgMakeTrumpPrint::eventFilter(QObject* watched, QEvent* event)
{
    // Only the text is tidied here: an empty box becomes "1" and "80" becomes "54", and setText
    // then recounts through textChanged. The event still goes on to the base class, so the box
    // handles its own loss of focus.
    if (watched == m_count && event->type() == QEvent::FocusOut) {
        const int value = DecimalPrefix(m_count->text());
        if (value < 1)
            m_count->setText(QStringLiteral("1"));
        else if (value >= 55)
            m_count->setText(QStringLiteral("54"));
    }
    return CDialogBase::eventFilter(watched, event);
}

void CDlgMakeTrumpPrint::OnPrinterSetup()
{
    // The printer dialog offers a PDF file where there is no printer.
    if (!PrepareCardJob(*m_control, false))
        return;
    if (!m_printerName.isEmpty())
        m_control->PageSetup().SetDevice(m_printerName);
    if (!m_control->PageSetup().PrinterDialog())
        return;
    if (m_control->PageSetup().PaperSize() != m_job.PaperTypeNum
        || m_control->PageSetup().Orientation() != m_job.PaperOrientation)
        ShowMessage(
            QStringLiteral(
                "用紙サイズまたは用紙の向きが変更されていますが\nvorozuzaの用紙情報が再設定されます。"),
            kCaption, MB_OK | MB_ICONEXCLAMATION);
    // Of the choices made in the printer dialog, the colour mode and the device are what the next
    // PrepareCardJob puts back on a control. An empty device name keeps the former one.
    m_colorMode = m_control->PageSetup().ColorMode();
    if (!m_control->PageSetup().Device().isEmpty())
        m_printerName = m_control->PageSetup().Device();
}

void CDlgMakeTrumpPrint::OnOK()
{
    // Counted again so that the test below uses the text and selection as they stand now.
    UpdateCounts();
    if (m_pageCount < 1) {
        ShowMessage(QStringLiteral("印刷対象となるトランプが選択されていないため\n印刷は出来ません。"),
            kCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The destination is asked for only once the job is prepared. Both steps come before the
    // control leaves preview mode, so these returns have nothing to restore.
    if (!PrepareCardJob(*m_control, true) || !m_control->PageSetup().ChooseDestination(m_control->DocName()))
        return;
    m_control->SetPreview(false);
    WaitCursor wait;
    if (m_job.PaperNo == 2 || m_job.PaperNo == 3)
        ShowMessage(QStringLiteral("この給紙方向は縦ですので、注意してください。"), kCaption,
            MB_OK | MB_ICONEXCLAMATION);
    // While this is set, DrawFace and DrawBack leave out the outlines that only the preview shows.
    m_printing = true;
    // A failed composition may leave the document open, so it is ended here. The printing flag and
    // preview mode are then restored whether or not it succeeded.
    if (!ComposeCardPages(*m_control))
        m_control->KillDoc();
    m_printing = false;
    m_control->SetPreview(true);
}

void CDlgMakeTrumpPrint::OnPreview()
{
    // The question about unsuitable paper is put here, before the preview window exists, and
    // declining it opens nothing.
    if (!PrepareCardJob(*m_control, true))
        return;
    CDlgMakeTrumpPreview preview(*this);
    preview.DoModal();
}
