/*
 * Lets the user switch photo frames, dates and annotations on or off, and edit the page header and
 * footer in two dialogs that share one class. Choices go into the engine's MainFrameSettings, and
 * DrawSamplePage then refreshes the sample. Switching a header or footer on, or accepting its
 * dialog, first passes through FitHeaderFooter, which measures the font stored in the settings and
 * may enlarge the margin; a false result makes the caller undo its change. Throughout, which or
 * m_which is 0 for the header and 1 for the footer. The dialog holds text, font and colour in its
 * own members until OK, but writes the alignment to the settings at once.
 */
#include "print/pages/dlgprintoption.h"

#include "platform/imaging/colorref.h"
#include "platform/ui/messagebox.h"
#include "print/dialog/dlgprint.h"
#include "print/engine/printkind.h"
#include "print/pages/dlgprintmargin.h"
#include "print/pages/printchooser.h"
#include "shell/controls/colorbutton.h"
#include "store/system/mbstring.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Engine margins are in twips, 1/1440 inch, while the margin settings are whole millimetres; this
// factor converts the first to the second.
constexpr double kMmPerTwip = 0.01763668430335097;
// Room the header or footer needs beside its text: 6 mm.
constexpr double kHeaderAllowance = 340.2;

// The settings keep flags as ints, so any nonzero value counts as true here. The colour is not
// part of PrintFont and has to be read separately.
PrintFont HeaderFooterFont(const MainFrameSettings& s, int which)
{
    PrintFont f;
    if (which == 0) {
        f.name = s.PrintHFontName;
        f.size = s.PrintHFontSize;
        f.weight = s.PrintHFontWeight;
        f.italic = s.PrintHFontItalic != 0;
        f.underline = s.PrintHFontUnderline != 0;
        f.strikethrough = s.PrintHFontStrikethru != 0;
        f.charset = s.PrintHFontCharset;
    } else {
        f.name = s.PrintFFontName;
        f.size = s.PrintFFontSize;
        f.weight = s.PrintFFontWeight;
        f.italic = s.PrintFFontItalic != 0;
        f.underline = s.PrintFFontUnderline != 0;
        f.strikethrough = s.PrintFFontStrikethru != 0;
        f.charset = s.PrintFFontCharset;
    }
    return f;
}

// Reverse of HeaderFooterFont, with the colour added. Both must cover the same fields, because
// OnOK restores the old font by reading it with one and writing it with the other.
void StoreHeaderFooterFont(MainFrameSettings& s, int which, const PrintFont& f, quint32 colour)
{
    // The lambda takes references to the target fields, so the header and footer branches differ
    // only in the list they pass. A mistake in that order would compile unnoticed, since most of
    // the fields are ints.
    auto set = [&](int& size, int& weight, int& italic, int& underline, int& strike, int& charset,
                   QString& name, int& col) {
        // The setting is an int, so any fraction of a point is cut off, not rounded: 10.5 would be
        // stored as 10.
        size = int(f.size);
        weight = f.weight;
        italic = f.italic ? 1 : 0;
        underline = f.underline ? 1 : 0;
        strike = f.strikethrough ? 1 : 0;
        charset = f.charset;
        name = f.name;
        col = int(colour);
    };
    if (which == 0)
        set(s.PrintHFontSize, s.PrintHFontWeight, s.PrintHFontItalic, s.PrintHFontUnderline,
            s.PrintHFontStrikethru, s.PrintHFontCharset, s.PrintHFontName, s.PrintHFontColor);
    else
        set(s.PrintFFontSize, s.PrintFFontWeight, s.PrintFFontItalic, s.PrintFFontUnderline,
            s.PrintFFontStrikethru, s.PrintFFontCharset, s.PrintFFontName, s.PrintFFontColor);
}

} // namespace

void SetHeaderFooterFont(CVSPrinter& control, const MainFrameSettings& s, int which)
{
    const PrintFont f = HeaderFooterFont(s, which);
    // The plain font is set as well as the header or footer font, because FitHeaderFooter calls
    // TextHeight right afterwards and passes it no font.
    control.SetFont(f);
    if (which == 0) {
        control.SetHeaderFont(f);
        control.SetHeaderColor(quint32(s.PrintHFontColor));
    } else {
        control.SetFooterFont(f);
        control.SetFooterColor(quint32(s.PrintFFontColor));
    }
}

CDlgPrintOption::CDlgPrintOption(CDlgPrint& dialog, QWidget* parent)
    : CPrintPage(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    // Each row gives a group title, the control ids for on and off, and the field number that
    // OnRadio turns into a setting. UpdateControls uses the same ids, so a change here must be
    // repeated there.
    const struct {
        const char* title;
        int on, off;
        int field;
    } pairs[3] = {{"写真枠", 1161, 1162, 0}, {"写真日付", 1163, 1164, 1}, {"アノテーション", 1204, 1205, 2}};
    for (const auto& p : pairs) {
        auto* box = new QGroupBox(QString::fromUtf8(p.title), this);
        auto* on = Make<QRadioButton>(p.on, box);
        on->setText(QStringLiteral("あり"));
        auto* off = Make<QRadioButton>(p.off, box);
        off->setText(QStringLiteral("なし"));
        auto* group = new QButtonGroup(box);
        // The button ids double as the setting's values: idClicked hands 1 or 0 straight to
        // OnRadio.
        group->addButton(on, 1);
        group->addButton(off, 0);
        auto* bl = new QHBoxLayout(box);
        bl->addWidget(on);
        bl->addWidget(off);
        bl->addStretch(1);
        // Copied to a local so the lambda holds its own value; p refers to an array that is gone
        // once the constructor returns.
        const int field = p.field;
        connect(group, &QButtonGroup::idClicked, this, [this, field](int value) { OnRadio(field, value); });
        layout->addWidget(box);
    }
    auto* hf = new QGroupBox(QStringLiteral("ヘッダ・フッタ"), this);
    auto* grid = new QGridLayout(hf);
    auto* header = Make<QCheckBox>(1174, hf);
    header->setText(QStringLiteral("ヘッダあり"));
    auto* headerButton = Make<QPushButton>(1176, hf);
    headerButton->setText(QStringLiteral("ヘッダの設定"));
    auto* footer = Make<QCheckBox>(1175, hf);
    footer->setText(QStringLiteral("フッタあり"));
    auto* footerButton = Make<QPushButton>(1177, hf);
    footerButton->setText(QStringLiteral("フッタの設定"));
    grid->addWidget(header, 0, 0);
    grid->addWidget(headerButton, 0, 1);
    grid->addWidget(footer, 1, 0);
    grid->addWidget(footerButton, 1, 1);
    layout->addWidget(hf);
    layout->addStretch(1);
    // clicked fires only for user action, not for setChecked, so UpdateControls can set the boxes
    // without a guard against running these handlers.
    connect(header, &QCheckBox::clicked, this, [this] { OnHeaderCheck(); });
    connect(footer, &QCheckBox::clicked, this, [this] { OnFooterCheck(); });
    connect(headerButton, &QPushButton::clicked, this, [this] { OnHeaderSettings(); });
    connect(footerButton, &QPushButton::clicked, this, [this] { OnFooterSettings(); });
}

void CDlgPrintOption::UpdateControls()
{
    const MainFrameSettings& s = S();
    Item<QRadioButton>(s.PrintFrame ? 1161 : 1162)->setChecked(true);
    Item<QRadioButton>(s.PrintDate ? 1163 : 1164)->setChecked(true);
    Item<QRadioButton>(s.PrintAnn ? 1204 : 1205)->setChecked(true);
    Item<QCheckBox>(1174)->setChecked(s.PrintHeader != 0);
    Item<QCheckBox>(1175)->setChecked(s.PrintFooter != 0);
    // A settings dialog can be opened only while its header or footer is switched on, so OnOK
    // there fits a margin that is really in use.
    Item(1176)->setEnabled(s.PrintHeader == 1);
    Item(1177)->setEnabled(s.PrintFooter == 1);
    // Whether a header and footer exist at all depends on the print kind, so the four controls are
    // hidden, not just disabled, for kinds without them.
    const bool headerFooter = m_dlg.Engine().Kind().PrintsHeaderFooter();
    for (int id : {1174, 1175, 1176, 1177})
        Item(id)->setVisible(headerFooter);
}

void CDlgPrintOption::OnRadio(int field, int value)
{
    MainFrameSettings& s = S();
    int& target = field == 0 ? s.PrintFrame : field == 1 ? s.PrintDate : s.PrintAnn;
    // Clicking the radio button that is already selected still emits idClicked; leaving here
    // spares a needless redraw.
    if (target == value)
        return;
    target = value;
    m_dlg.DrawSamplePage();
}

// The font must already be in the settings, since it is read from there and not passed in. Returns
// true without asking anything when the margin is large enough, and changes no margin when it
// returns false.
bool CDlgPrintOption::FitHeaderFooter(int which)
{
    MainFrameSettings& s = S();
    CPrintEngine& e = m_dlg.Engine();
    CVSPrinter& control = *m_dlg.SampleControl();
    SetHeaderFooterFont(control, s, which);
    const double h = control.TextHeight(QStringLiteral("TEST"));
    // A reference into the engine, so the addition below changes the live margin in twips.
    double& margin = which == 0 ? e.m_dMarginTop : e.m_dMarginBottom;
    // With a text height of 240 the need is 580.2 twips. A margin of 1000 passes; a margin of 500
    // does not, since 580.2 exceeds 499.
    if (h + kHeaderAllowance > margin - 1) {
        if (!ConfirmLayoutReset(QStringLiteral("オプション")))
            return false;
        // The whole need is added to the old margin, not just the shortfall: 500 becomes 1080.2
        // twips. The setting gets 1080.2 * 0.0176367 = 19.05, cut to 19 mm, while the engine keeps
        // the fraction.
        margin += h + kHeaderAllowance;
        (which == 0 ? s.PrintMarginTop : s.PrintMarginBottom) = int(margin * kMmPerTwip);
        // The layout is worked out again only after both margin values have changed.
        m_dlg.ApplyCopiesPerItem();
        m_dlg.UpdatePage(1);
    }
    return true;
}

void CDlgPrintOption::OnHeaderCheck()
{
    MainFrameSettings& s = S();
    // The decision follows the stored setting, not the box, which the click has already toggled.
    // On refusal the box therefore has to be unticked by hand.
    if (s.PrintHeader == 0) {
        if (!FitHeaderFooter(0)) {
            Item<QCheckBox>(1174)->setChecked(false);
            return;
        }
        s.PrintHeader = 1;
    } else {
        s.PrintHeader = 0;
    }
    // Brings the settings button in line with the new state, as it is enabled only while the
    // header is on.
    UpdateControls();
    m_dlg.DrawSamplePage();
}

void CDlgPrintOption::OnFooterCheck()
{
    MainFrameSettings& s = S();
    if (s.PrintFooter == 0) {
        // Same course as OnHeaderCheck, but on the bottom margin: the setting becomes 1 only after
        // the fit succeeds.
        if (!FitHeaderFooter(1)) {
            Item<QCheckBox>(1175)->setChecked(false);
            return;
        }
        s.PrintFooter = 1;
    } else {
        s.PrintFooter = 0;
    }
    UpdateControls();
    m_dlg.DrawSamplePage();
}

void CDlgPrintOption::OnHeaderSettings()
{
    CDlgPrintHeaderFooter dlg(m_dlg, *this, 0, this);
    (void)dlg.DoModal();
}

void CDlgPrintOption::OnFooterSettings()
{
    CDlgPrintHeaderFooter dlg(m_dlg, *this, 1, this);
    if (dlg.DoModal() == IDOK)
        m_dlg.DrawSamplePage();
}

// ---- the header and footer dialogs

CDlgPrintHeaderFooter::CDlgPrintHeaderFooter(
    CDlgPrint& dialog, CDlgPrintOption& page, int which, QWidget* owner)
    : CDialogBase(owner)
    , m_dlg(dialog)
    , m_page(page)
    , m_which(which)
{
    setWindowTitle(which == 0 ? QStringLiteral("ヘッダの設定") : QStringLiteral("フッタの設定"));
    auto* alignBox = new QGroupBox(QStringLiteral("配置"), this);
    auto* al = new QHBoxLayout(alignBox);
    m_align = new QButtonGroup(this);
    // Row 0 holds the header dialog's ids, row 1 the footer's. The column doubles as the button's
    // group id and as the stored position: 0 left, 1 centre, 2 right.
    const int ids[2][3] = {{1182, 1183, 1184}, {1178, 1179, 1180}};
    const char* names[3] = {"左寄り", "中央", "右寄り"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(names[i]), alignBox);
        SetDlgCtrlID(b, ids[which][i]);
        m_align->addButton(b, i);
        al->addWidget(b);
    }
    // The one edit field serves two purposes: free text for the header, the starting page number
    // for the footer.
    auto* textBox
        = new QGroupBox(which == 0 ? QStringLiteral("文字") : QStringLiteral("ページ開始番号"), this);
    auto* tl = new QHBoxLayout(textBox);
    m_edit = new QLineEdit(textBox);
    SetDlgCtrlID(m_edit, 4000);
    if (which == 1) {
        m_edit->setAlignment(Qt::AlignRight);
        m_edit->setMaximumWidth(80);
    } else {
        m_edit->setMinimumWidth(260);
    }
    tl->addWidget(m_edit);
    tl->addStretch(which == 1 ? 1 : 0);
    auto* font = MakeButton(QStringLiteral("フォント設定"), 1181);
    auto* colourLabel = new QLabel(QStringLiteral("文字色"), this);
    m_colorButton = new CColorButton(this);
    SetDlgCtrlID(m_colorButton, 1247);
    m_colorButton->setFixedSize(40, 22);
    auto* fl = new QHBoxLayout;
    fl->addWidget(font);
    fl->addSpacing(12);
    fl->addWidget(colourLabel);
    fl->addWidget(m_colorButton);
    fl->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(alignBox);
    layout->addWidget(textBox);
    layout->addLayout(fl);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    connect(m_align, &QButtonGroup::idClicked, this, [this](int id) { OnAlign(id); });
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(m_colorButton, &QPushButton::clicked, this, [this] { OnColor(); });
    if (which == 1)
        connect(m_edit, &QLineEdit::textChanged, this, [this] { OnStartPage(); });
}

// Returns a reference into the live settings, so assigning to the result changes the stored
// alignment immediately.
int& CDlgPrintHeaderFooter::Position() const
{
    MainFrameSettings& s = m_dlg.Engine().Settings();
    return m_which == 0 ? s.PrintHeaderPosition : s.PrintFooterPosition;
}

bool CDlgPrintHeaderFooter::OnInitDialog()
{
    const MainFrameSettings& s = m_dlg.Engine().Settings();
    // Remembered unclamped, so that OnCancel puts back exactly what was stored. Only the choice of
    // button is clamped: a stored 5 would check the right-hand one.
    m_positionAtOpen = Position();
    if (QAbstractButton* b = m_align->button(std::clamp(Position(), 0, 2)))
        b->setChecked(true);
    m_font = HeaderFooterFont(s, m_which);
    m_color = quint32(m_which == 0 ? s.PrintHFontColor : s.PrintFFontColor);
    m_colorButton->m_color = ColorOfRef(m_color);
    // In the footer dialog setText would run OnStartPage through textChanged; the guard keeps this
    // first fill from being validated as user input.
    m_guard = true;
    if (m_which == 0) {
        m_edit->setText(s.PrintHeaderText);
    } else {
        m_nStartPage = s.PrintStartPage;
        m_edit->setText(QString::number(m_nStartPage));
    }
    m_guard = false;
    return true;
}

void CDlgPrintHeaderFooter::OnAlign(int position)
{
    if (Position() != position)
        Position() = position;
}

void CDlgPrintHeaderFooter::OnFont()
{
    // The chooser works on m_font directly; the settings do not see the new font until OnOK.
    if (ChoosePrintFont(this, m_font))
        m_colorButton->update();
}

void CDlgPrintHeaderFooter::OnColor()
{
    // The chooser gets a copy, so m_color keeps its value when the user cancels.
    quint32 colour = m_color;
    if (!Seam<IPrintChooser>().ChooseColor(this, colour, PrintCustomColors({{0, m_color}})))
        return;
    m_color = colour;
    m_colorButton->m_color = ColorOfRef(colour);
    m_colorButton->update();
}

void CDlgPrintHeaderFooter::OnStartPage()
{
    if (m_guard)
        return;
    // Stops OnStartPage from entering itself again if validation changes the field's text. The
    // number is limited to 0 to 9999 and waits in m_nStartPage for OnOK.
    m_guard = true;
    (void)ValidateNumberEdit(m_edit, 9999, 0, &m_nStartPage);
    m_guard = false;
}

void CDlgPrintHeaderFooter::OnOK()
{
    MainFrameSettings& s = m_dlg.Engine().Settings();
    // A full copy taken before any write, as the new values must be in the settings for
    // FitHeaderFooter to measure them, and may have to be taken out again.
    const MainFrameSettings before = s;
    if (m_which == 0)
        s.PrintHeaderText = m_edit->text();
    else
        s.PrintStartPage = m_nStartPage;
    StoreHeaderFooterFont(s, m_which, m_font, m_color);
    if (!m_page.FitHeaderFooter(m_which)) {
        // Kept open with what the settings held before.
        if (m_which == 0)
            s.PrintHeaderText = before.PrintHeaderText;
        else
            s.PrintStartPage = before.PrintStartPage;
        StoreHeaderFooterFont(s, m_which, HeaderFooterFont(before, m_which),
            quint32(m_which == 0 ? before.PrintHFontColor : before.PrintFFontColor));
        // The base OnOK is not reached, so the dialog stays open with the user's entries still in
        // its controls and members.
        return;
    }
    m_dlg.DrawSamplePage();
    CDialogBase::OnOK();
}

void CDlgPrintHeaderFooter::OnCancel()
{
    // Only the alignment needs undoing, because OnAlign writes it at once; the other edits never
    // left the dialog.
    Position() = m_positionAtOpen;
    CDialogBase::OnCancel();
}
