/*
 * Handles the page range, number of copies and collation of a print job, and a dialog that sets
 * how often each picture is repeated. Each range handler changes its members, then runs
 * EnableCollate, ApplyCollate and Publish, so that the checkbox, the printer control and the
 * owning dialog agree. m_guard keeps text set by the code from being handled as typing. The repeat
 * dialog needs MakeThumbnails to succeed before DoModal, because OnInitDialog pairs those icons
 * with the runs it counts. It edits the engine's m_copies in place, and after OK the page applies
 * the copies and refreshes itself.
 */
#include "print/pages/dlgprintrange.h"

#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/engine/printkind.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/mbstring.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CDlgPrintRange::CDlgPrintRange(CDlgPrint& dialog, QWidget* parent)
    : CPrintPage(dialog, parent)
{
    auto* rangeBox = new QGroupBox(QStringLiteral("印刷範囲"), this);
    auto* rl = new QGridLayout(rangeBox);
    auto* all = Make<QRadioButton>(1078, rangeBox);
    all->setText(QStringLiteral("すべて"));
    auto* range = Make<QRadioButton>(1079, rangeBox);
    range->setText(QStringLiteral("ページ指定"));
    auto* first = Make<QLineEdit>(4000, rangeBox);
    auto* last = Make<QLineEdit>(1080, rangeBox);
    // Both page fields get the same look; their ids, 4000 for the first page and 1080 for the
    // last, are how the handlers find them again.
    for (QLineEdit* e : {first, last}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(60);
    }
    rl->addWidget(all, 0, 0, 1, 4);
    rl->addWidget(range, 1, 0, 1, 4);
    rl->addWidget(first, 2, 0);
    rl->addWidget(new QLabel(QStringLiteral("ページから"), rangeBox), 2, 1);
    rl->addWidget(last, 2, 2);
    rl->addWidget(new QLabel(QStringLiteral("ページまで"), rangeBox), 2, 3);
    rl->setColumnStretch(4, 1);
    auto* group = new QButtonGroup(this);
    group->addButton(all, 1);
    group->addButton(range, 0);

    auto* copiesBox = new QGroupBox(QStringLiteral("印刷部数"), this);
    auto* cl = new QGridLayout(copiesBox);
    auto* copies = Make<QLineEdit>(1081, copiesBox);
    copies->setAlignment(Qt::AlignRight);
    copies->setMaximumWidth(60);
    auto* collate = Make<QCheckBox>(1082, copiesBox);
    collate->setText(QStringLiteral("部単位で印刷する"));
    cl->addWidget(new QLabel(QStringLiteral("部数"), copiesBox), 0, 0);
    cl->addWidget(copies, 0, 1);
    cl->addWidget(collate, 1, 0, 1, 3);
    cl->setColumnStretch(2, 1);

    auto* simul = Make<QPushButton>(1167);
    simul->setText(QStringLiteral("同時プリント"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rangeBox);
    layout->addWidget(copiesBox);
    layout->addWidget(simul, 0, Qt::AlignLeft);
    layout->addStretch(1);

    connect(all, &QRadioButton::clicked, this, [this] { OnAll(); });
    connect(range, &QRadioButton::clicked, this, [this] { OnRange(); });
    connect(first, &QLineEdit::textChanged, this, [this] { OnFirst(); });
    connect(last, &QLineEdit::textChanged, this, [this] { OnLast(); });
    connect(copies, &QLineEdit::textChanged, this, [this] { OnCopies(); });
    connect(collate, &QCheckBox::clicked, this, [this] { OnCollate(); });
    connect(simul, &QPushButton::clicked, this, [this] { OnSimulPrint(); });

    // The start: all pages, one copy, no collation.
    m_guard = true;
    all->setChecked(true);
    first->setEnabled(false);
    last->setEnabled(false);
    // The signals are connected by now, so without the guard this would run OnCopies, which
    // reaches for the sample control, while the page is still being built.
    copies->setText(QStringLiteral("1"));
    collate->setChecked(false);
    collate->setEnabled(false);
    m_guard = false;
}

// Has to follow each change of the range, because the owning dialog holds its own copy of these
// three values. The page numbers are passed on even when all pages are chosen.
void CDlgPrintRange::Publish()
{
    m_dlg.m_bPrintAll = m_bAll;
    m_dlg.m_nPrintFrom = m_nFirst;
    m_dlg.m_nPrintTo = m_nLast;
}

void CDlgPrintRange::EnableCollate()
{
    const int pages = m_dlg.Engine().m_nPageCount;
    // Collation matters only with several copies of several pages. With 5 pages and 2 copies the
    // box is enabled for all pages or for 2 to 4, but not for 3 to 3.
    Item(1082)->setEnabled(pages >= 2 && m_nCopies >= 2 && (m_bAll || m_nFirst != m_nLast));
}

void CDlgPrintRange::ApplyCollate()
{
    // A choice the user has ticked stands; the automatic value below applies only while the box is
    // off.
    if (m_bCollate)
        return;
    const int pages = m_dlg.Engine().m_nPageCount;
    // Off when more than one page will print, on otherwise: 5 pages with all chosen gives false,
    // the range 3 to 3 gives true.
    m_dlg.SampleControl()->PageSetup().SetCollate(!(pages >= 2 && (m_bAll || m_nFirst != m_nLast)));
}

void CDlgPrintRange::UpdateControls()
{
    // The setText calls below would otherwise start OnFirst and OnLast while the two numbers are
    // half updated.
    m_guard = true;
    const int pages = m_dlg.Engine().m_nPageCount;
    // Each refresh widens the range to the whole document, so a range of 2 to 3 in a 5-page job
    // becomes 1 to 5. The choice between all pages and a range survives if there are at least two
    // pages.
    m_nFirst = 1;
    m_nLast = pages;
    Item<QLineEdit>(4000)->setText(QStringLiteral("1"));
    Item<QLineEdit>(1080)->setText(QString::number(pages));
    // With fewer than two pages there is nothing to choose, so all pages is forced and the range
    // controls are disabled.
    if (pages < 2) {
        m_bAll = true;
        Item<QRadioButton>(1078)->setChecked(true);
        Item(4000)->setEnabled(false);
        Item(1080)->setEnabled(false);
        Item(1079)->setEnabled(false);
    } else {
        Item(1079)->setEnabled(true);
    }
    EnableCollate();
    ApplyCollate();
    Item(1167)->setVisible(m_dlg.Engine().Kind().RepeatsCopies());
    Publish();
    m_guard = false;
}

void CDlgPrintRange::OnAll()
{
    // A click on the button already chosen changes nothing, so the steps below are skipped.
    if (m_bAll)
        return;
    m_bAll = true;
    Item<QRadioButton>(1078)->setChecked(true);
    // The fields are only disabled and keep their numbers, which apply again when OnRange enables
    // them.
    Item(4000)->setEnabled(false);
    Item(1080)->setEnabled(false);
    EnableCollate();
    ApplyCollate();
    Publish();
}

void CDlgPrintRange::OnRange()
{
    if (!m_bAll)
        return;
    m_bAll = false;
    Item(4000)->setEnabled(true);
    Item(1080)->setEnabled(true);
    // The range now counts, so collation is judged anew: equal first and last pages disable the
    // box although the document has several pages.
    EnableCollate();
    ApplyCollate();
    Publish();
}

// The first page is limited to 1 up to the current last page, and OnLast uses the first page as
// its lower limit. Together they keep the range from being reversed.
void CDlgPrintRange::OnFirst()
{
    if (m_guard)
        return;
    m_guard = true;
    (void)ValidateNumberEdit(Item<QLineEdit>(4000), m_nLast, 1, &m_nFirst);
    // Runs whatever the validation returned, using m_nFirst as it stands afterwards.
    EnableCollate();
    ApplyCollate();
    Publish();
    m_guard = false;
}

void CDlgPrintRange::OnLast()
{
    if (m_guard)
        return;
    // Also covers changes that the validation itself may make to the text, which would otherwise
    // call this handler again.
    m_guard = true;
    (void)ValidateNumberEdit(Item<QLineEdit>(1080), m_dlg.Engine().m_nPageCount, m_nFirst, &m_nLast);
    EnableCollate();
    ApplyCollate();
    Publish();
    m_guard = false;
}

void CDlgPrintRange::OnCopies()
{
    if (m_guard)
        return;
    m_guard = true;
    // Accepts 1 to 9999. Only a valid number reaches the printer control; Publish is not needed,
    // as the range stays the same.
    if (ValidateNumberEdit(Item<QLineEdit>(1081), 9999, 1, &m_nCopies)) {
        EnableCollate();
        ApplyCollate();
        m_dlg.SampleControl()->PageSetup().SetCopies(m_nCopies);
    }
    m_guard = false;
}

void CDlgPrintRange::OnCollate()
{
    CVSPrinter& control = *m_dlg.SampleControl();
    auto* box = Item<QCheckBox>(1082);
    // m_bCollate, not the box, tells the state before the click, since the click has already
    // toggled the box.
    if (m_bCollate) {
        control.PageSetup().SetCollate(false);
        box->setChecked(false);
        m_bCollate = false;
        return;
    }
    control.PageSetup().SetCollate(true);
    // The value is read back after being set: if it did not stay on, collation is taken as
    // unsupported, the user is told and the box is unticked.
    if (control.PageSetup().Collate()) {
        box->setChecked(true);
        m_bCollate = true;
        return;
    }
    // The message names the device, or the output file when no device name is set.
    const QString name = control.PageSetup().Device().isEmpty() ? control.PageSetup().OutputFileName()
                                                                : control.PageSetup().Device();
    ShowMessage(name + QStringLiteral(" は部単位印刷がサポートされていません。"));
    box->setChecked(false);
    m_bCollate = false;
}

void CDlgPrintRange::OnSimulPrint()
{
    // The question comes before any work, so a refusal leaves everything as it was.
    if (!ConfirmLayoutReset(QStringLiteral("同時プリント")))
        return;
    CDlgSimulPrint dlg(m_dlg, this);
    // Done before the dialog is shown, so a picture without a usable thumbnail ends in a message
    // instead of a dialog with gaps.
    if (!dlg.MakeThumbnails()) {
        ShowMessage(
            QStringLiteral("異常な処理が行われました。同時プリント設定に移ることができませんでした。"));
        return;
    }
    if (dlg.DoModal() != IDOK)
        return;
    // The repeats take their first entry's picture and comment.
    m_dlg.ApplyCopiesPerItem();
    // The page count may differ after the copies are applied, so the range and collation are set
    // up afresh before the redraw.
    UpdateControls();
    m_dlg.DrawSamplePage();
}

// ---- the simultaneous print

CDlgSimulPrint::CDlgSimulPrint(CDlgPrint& dialog, QWidget* owner)
    : CDialogBase(owner)
    , m_dlg(dialog)
{
    setWindowTitle(QStringLiteral("同時プリント"));
    m_list = new QListWidget(this);
    SetDlgCtrlID(m_list, 252);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(96, 96));
    m_list->setGridSize(QSize(104, 120));
    m_list->setMovement(QListView::Static);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for two by two grid cells plus some margin: 248 by 260 pixels.
    m_list->setMinimumSize(2 * 104 + 40, 2 * 120 + 20);
    auto* plus = MakeButton(QStringLiteral("＋"), 1168);
    auto* minus = MakeButton(QStringLiteral("－"), 1169);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(plus);
    buttons->addWidget(minus);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    connect(plus, &QPushButton::clicked, this, [this] { OnPlus(); });
    connect(minus, &QPushButton::clicked, this, [this] { OnMinus(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignores selection changes until OnInitDialog has filled the list and the copy counts.
        if (!m_ready)
            return;
        m_nSelected = row;
        UpdateButtons();
    });
}

// Builds one icon for each run of equal neighbouring item numbers, in order; A A B A gives three
// icons, not two. Returns false at the first thumbnail that cannot be fetched or decoded, and true
// with no icons for an empty list.
bool CDlgSimulPrint::MakeThumbnails()
{
    m_icons.clear();
    const std::vector<quint32>& work = m_dlg.Engine().WorkItems();
    for (size_t i = 0; i < work.size(); ++i) {
        if (i > 0 && work[i] == work[i - 1])
            continue;
        ThumbData thumb;
        thumb.ItemNo = qint32(work[i]);
        bool found = false;
        if (!g_DesktopManager.m_db.GetThumbnail(thumb, found) || !found)
            return false;
        CLeadEx image;
        // A thumbnail that does not decode has no size to scale by.
        if (image.LoadImageFromMemoryGuarded(thumb.ThumbData, 0, 1, 1, qint32(thumb.ThumbData.size())) != 0
            || !(image.PictureWidth() > 0 && image.PictureHeight() > 0))
            return false;
        QImage icon(96, 96, QImage::Format_RGB32);
        icon.fill(Qt::black);
        const double w = image.PictureWidth(), h = image.PictureHeight();
        QRectF target;
        // Fits the picture into 96 by 96 with its proportions kept and centres it on black. A 200
        // by 100 picture lands at y 24 with height 48; a 100 by 200 one at x 24 with width 48.
        if (w <= h)
            target = QRectF((96 - w / h * 96) * 0.5, 0, w / h * 96, 96);
        else
            target = QRectF(0, (96 - h / w * 96) * 0.5, 96, h / w * 96);
        QPainter p(&icon);
        image.PaintTo(p, target);
        p.end();
        m_icons.push_back(icon);
    }
    return true;
}

bool CDlgSimulPrint::OnInitDialog()
{
    m_ready = false;
    m_nSelected = -1;
    // The counts are rebuilt from the work items at each opening. Items A A B A give 2, 1, 1,
    // split just as in MakeThumbnails, so that run indexes the list, m_icons and m_copies alike.
    std::vector<quint16>& copies = m_dlg.Engine().m_copies;
    copies.clear();
    const std::vector<quint32>& work = m_dlg.Engine().WorkItems();
    int run = 0;
    for (size_t i = 0; i < work.size();) {
        size_t end = i + 1;
        while (end < work.size() && work[end] == work[i])
            ++end;
        copies.push_back(quint16(end - i));
        // Passing the list as parent appends the item and gives the list ownership.
        auto* item = new QListWidgetItem(m_list);
        if (size_t(run) < m_icons.size())
            item->setIcon(QIcon(QPixmap::fromImage(m_icons[size_t(run)])));
        item->setForeground(Qt::black);
        item->setBackground(QColor(0xE0, 0xE0, 0xE0));
        // Needs both the new count and the new list item in place, as it looks up each by index.
        Relabel(run);
        ++run;
        i = end;
    }
    // m_nSelected is still -1 here, so both buttons start disabled until a picture is selected.
    UpdateButtons();
    m_ready = true;
    return true;
}

void CDlgSimulPrint::Relabel(int index)
{
    if (QListWidgetItem* item = m_list->item(index))
        item->setText(QStringLiteral("印刷枚数：%1枚").arg(m_dlg.Engine().m_copies[size_t(index)]));
}

void CDlgSimulPrint::UpdateButtons()
{
    const std::vector<quint16>& copies = m_dlg.Engine().m_copies;
    // The size check also protects the indexing below, which && reaches only when a valid row is
    // selected.
    const bool selected = m_nSelected >= 0 && size_t(m_nSelected) < copies.size();
    GetDlgItem(1168)->setEnabled(selected && copies[size_t(m_nSelected)] < 999);
    GetDlgItem(1169)->setEnabled(selected && copies[size_t(m_nSelected)] > 1);
}

void CDlgSimulPrint::OnPlus()
{
    std::vector<quint16>& copies = m_dlg.Engine().m_copies;
    // Repeats the button's own conditions, so the count cannot pass 999 even if this is called
    // while the button should be disabled.
    if (m_nSelected < 0 || size_t(m_nSelected) >= copies.size() || copies[size_t(m_nSelected)] >= 999)
        return;
    ++copies[size_t(m_nSelected)];
    Relabel(m_nSelected);
    // The click moved the focus to the button; giving it back keeps the picture visibly selected.
    m_list->setFocus();
    m_list->setCurrentRow(m_nSelected);
    // Called directly because setting the same row again emits no currentRowChanged; at 999 this
    // disables the plus button.
    UpdateButtons();
}

void CDlgSimulPrint::OnMinus()
{
    std::vector<quint16>& copies = m_dlg.Engine().m_copies;
    // The lower limit is 1, so a picture can be reduced to a single print but not removed here.
    if (m_nSelected < 0 || size_t(m_nSelected) >= copies.size() || copies[size_t(m_nSelected)] <= 1)
        return;
    --copies[size_t(m_nSelected)];
    Relabel(m_nSelected);
    m_list->setFocus();
    m_list->setCurrentRow(m_nSelected);
    UpdateButtons();
}
