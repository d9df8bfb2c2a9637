#include "print/dialog/dlgprint.h"

#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/pages/dlgprintlayout.h"
#include "print/pages/dlgprintmargin.h"
#include "print/pages/dlgprintoption.h"
#include "print/pages/dlgprintrange.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

int GetOrientationSupport(CVSPrinter& control)
{
    const int was = control.Orientation();
    control.SetOrientation(0);
    const bool portrait = control.Orientation() == 0;
    control.SetOrientation(1);
    const bool landscape = control.Orientation() == 1;
    control.SetOrientation(was);
    if (portrait && landscape)
        return 0;
    if (portrait)
        return 1;
    if (landscape)
        return 2;
    return 3;
}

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
    m_pages = {new CDlgPrintLayout(*this, m_tabs), new CDlgPrintMargin(*this, m_tabs),
        new CDlgPrintRange(*this, m_tabs), new CDlgPrintOption(*this, m_tabs)};
    for (int i = 0; i < 4; ++i)
        m_tabs->addTab(m_pages[size_t(i)], names[i]);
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
    // The manual layout and the preview are not part of this dialog yet.
    manual->setEnabled(false);
    preview->setEnabled(false);
    print->setDefault(true);
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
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

CDlgPrint::~CDlgPrint() = default;

void CDlgPrint::ShowPrinterInfo()
{
    m_printerName->setText(m_sample->Device().isEmpty() ? m_sample->OutputFileName() : m_sample->Device());
    m_paperName->setText(PaperSizeName(m_sample->PaperSize()));
}

bool CDlgPrint::OnInitDialog()
{
    MainFrameSettings& s = m_settings;
    m_workItemsAtOpen = m_workItems;
    CVSPrinter& control = *m_sample;
    control.SetPreview(true);

    // Printer: the stored one when it is still installed, else the current one.
    bool found = false;
    if (!s.PrintPrinterName.isEmpty()) {
        for (int i = 0; i < control.NDevices(); ++i) {
            if (control.Device(i) == s.PrintPrinterName) {
                control.SetDevice(s.PrintPrinterName);
                found = true;
                break;
            }
        }
    }
    if (!found)
        s.PrintPrinterName = control.Device();

    if (s.PrintPaperBin == -1)
        s.PrintPaperBin = control.PaperBin();
    else
        control.SetPaperBin(s.PrintPaperBin);
    if (s.PrintPaperSize == -1)
        s.PrintPaperSize = control.PaperSize();
    else
        control.SetPaperSize(s.PrintPaperSize);
    control.SetOrientation(s.PrintOrientation == -1 ? 0 : s.PrintOrientation);
    s.PrintOrientation = control.Orientation();
    ShowPrinterInfo();

    control.SetMarginTop(QStringLiteral("%1mm").arg(s.PrintMarginTop));
    control.SetMarginLeft(QStringLiteral("%1mm").arg(s.PrintMarginLeft));
    control.SetMarginBottom(QStringLiteral("%1mm").arg(s.PrintMarginBottom));
    control.SetMarginRight(QStringLiteral("%1mm").arg(s.PrintMarginRight));
    m_engine.TakeMargins();

    if (s.PrintPrnKind == PP_CALENDAR && m_workItems.size() != 1) {
        ShowMessage(QStringLiteral("選択画像が一枚以外の場合、カレンダー印刷は行えません。"));
        s.PrintPrnKind = PP_INDEX;
    }
    m_engine.TakeRowsAndColumns();

    control.SetPhysicalPage(false);
    double cw = 0, ch = 0;
    m_engine.ComputeCellSize(control, &cw, &ch);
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

void CDlgPrint::ApplyCopiesPerItem()
{
    m_engine.TakeRowsAndColumns();
    m_engine.ApplyCopiesPerItem(*m_sample);
}

int CDlgPrint::GetPageCount()
{
    m_engine.TakeRowsAndColumns();
    return m_engine.GetPageCount();
}

void CDlgPrint::FitMarginsToPage()
{
    MainFrameSettings& s = m_settings;
    CVSPrinter& control = *m_sample;
    control.SetPhysicalPage(false);
    const double W = control.PageWidth(), H = control.PageHeight();
    m_engine.TakeMargins();
    double& L = m_engine.m_dMarginLeft;
    double& R = m_engine.m_dMarginRight;
    double& T = m_engine.m_dMarginTop;
    double& B = m_engine.m_dMarginBottom;
    if (W < L + R) {
        const double f = W / (L + R);
        L *= f;
        R *= f;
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

void CDlgPrint::OnPrinterSetup()
{
    MainFrameSettings& s = m_settings;
    CVSPrinter& control = *m_sample;
    if (m_engine.m_bManualLayout)
        ShowMessage(
            QStringLiteral(
                "プリンタ名、用紙サイズ、用紙方向の変更を行うと手動レイアウトで設定した内容が失われます。"),
            QStringLiteral("プリンタ設定"), MB_OK | MB_ICONEXCLAMATION);
    if (!control.PrinterDialog())
        return;
    bool changed = false;
    if (control.Device() != s.PrintPrinterName) {
        s.PrintPrinterName = control.Device();
        changed = true;
    }
    if (control.PaperBin() != s.PrintPaperBin)
        s.PrintPaperBin = control.PaperBin();
    if (control.PaperSize() != s.PrintPaperSize) {
        s.PrintPaperSize = control.PaperSize();
        changed = true;
    }
    if (control.Orientation() != s.PrintOrientation) {
        s.PrintOrientation = control.Orientation();
        changed = true;
    }
    ShowPrinterInfo();
    // A new paper source alone changes nothing on the pages.
    if (!changed)
        return;
    if (auto* layout = static_cast<CDlgPrintLayout*>(m_pages[0]))
        layout->UpdateControls();
    FitMarginsToPage();
    ApplyCopiesPerItem();
    UpdatePage(1);
    DrawSamplePage();
    m_engine.m_bManualLayout = false;
}

void CDlgPrint::OnPrint()
{
    const int count = m_engine.GetPageCount();
    const int first = m_bPrintAll ? 1 : m_nPrintFrom;
    const int last = m_bPrintAll ? count : m_nPrintTo;
    (void)m_engine.PrintPages(*m_sample, first, last);
}
