/*
 * Edits the calendar's look on a private copy, m_values, taken from the engine's m_cal when the
 * dialog opens. The combo boxes, check box, colour buttons and font button write only to that
 * copy, so leaving without OK changes nothing. OnOK copies it back if something differs and
 * redraws page 1 on the control handed to the constructor. Controls are found again by their
 * numeric ids, which must agree between the constructor, OnInitDialog and OnColor.
 */
#include "print/dialogs/dlgcalendarstyle.h"

#include "platform/imaging/colorref.h"
#include "platform/imaging/leadex.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/pages/printchooser.h"
#include "shell/controls/colorbutton.h"
#include "store/system/userfolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order must match the colour names in the image combo box, whose index selects the file.
const char* const kBackgrounds[5]
    = {"bg_blue.gif", "bg_green.gif", "bg_orange.gif", "bg_pink.gif", "bg_purple.gif"};
// Runs in step with kBackgrounds. The last entry is 419, not 418, so the id cannot be computed as
// 414 plus the index.
constexpr int kSampleIds[5] = {414, 415, 416, 417, 419};

} // namespace

// The change handlers are connected after the combo boxes are filled, because adding the first
// item already changes the current index and would call them.
CDlgCalendarStyle::CDlgCalendarStyle(CDlgPrint& dialog, CVSPrinter& control, QWidget* owner)
    : CDialogBase(owner)
    , m_dlg(dialog)
    , m_control(control)
{
    setWindowTitle(QStringLiteral("スタイル設定"));
    auto* grid = new QGridLayout;
    auto* style = new QComboBox(this);
    SetDlgCtrlID(style, 1396);
    for (const char* s : {"12ヶ月分", "6ヶ月分", "3ヶ月分", "2ヶ月分", "1ヶ月分"})
        style->addItem(QString::fromUtf8(s));
    auto* back = new CColorButton(this);
    SetDlgCtrlID(back, 1397);
    auto* useImage = new QCheckBox(QStringLiteral("背景画像を使う"), this);
    SetDlgCtrlID(useImage, 1402);
    auto* image = new QComboBox(this);
    SetDlgCtrlID(image, 1403);
    for (const char* s : {"ブルー", "グリーン", "オレンジ", "ピンク", "パープル"})
        image->addItem(QString::fromUtf8(s));
    m_sample = new QLabel(this);
    SetDlgCtrlID(m_sample, 1404);
    m_sample->setFixedSize(64, 48);
    m_sample->setFrameShape(QFrame::Box);
    auto* size = new QComboBox(this);
    SetDlgCtrlID(size, 1398);
    for (const char* s : {"大", "中", "小"})
        size->addItem(QString::fromUtf8(s));
    auto* font = MakeButton(QStringLiteral("フォント"), 1324);
    grid->addWidget(new QLabel(QStringLiteral("スタイル"), this), 0, 0);
    grid->addWidget(style, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("背景色"), this), 1, 0);
    grid->addWidget(back, 1, 1, Qt::AlignLeft);
    grid->addWidget(useImage, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("背景画像："), this), 3, 0);
    grid->addWidget(image, 3, 1);
    grid->addWidget(m_sample, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("フォントサイズ"), this), 4, 0);
    grid->addWidget(size, 4, 1);
    grid->addWidget(font, 4, 2);
    const std::pair<int, const char*> colours[3] = {{1399, "平日色"}, {1400, "土曜日色"}, {1401, "日曜日色"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new CColorButton(this);
        SetDlgCtrlID(b, colours[i].first);
        grid->addWidget(new QLabel(QString::fromUtf8(colours[i].second), this), 5 + i, 0);
        grid->addWidget(b, 5 + i, 1, Qt::AlignLeft);
        const int id = colours[i].first;
        // The id is captured by value, so each button keeps its own after the loop has moved on.
        connect(b, &QPushButton::clicked, this, [this, id] { OnColor(id); });
    }
    for (int id : {1397, 1399, 1400, 1401})
        Button(id)->setFixedSize(40, 22);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));

    connect(style, &QComboBox::currentIndexChanged, this, [this](int i) { m_values.PrintCalStyle = i; });
    connect(image, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_values.PrintCalBCSel = i;
        ShowBackgroundSample();
    });
    // Uses clicked, which setChecked does not emit, so OnInitDialog has to enable or disable the
    // image box itself.
    connect(useImage, &QCheckBox::clicked, this, [this, image](bool on) {
        m_values.PrintCalBCFlg = on ? 1 : 0;
        image->setEnabled(on);
    });
    connect(size, &QComboBox::currentIndexChanged, this, [this](int i) { m_values.PrintCalFontSize = i; });
    connect(back, &QPushButton::clicked, this, [this] { OnColor(1397); });
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
}

CColorButton* CDlgCalendarStyle::Button(int id) const
{
    return GetDlgItem<CColorButton>(id);
}

bool CDlgCalendarStyle::OnInitDialog()
{
    const CalendarValues& c = m_dlg.Engine().m_cal;
    m_values = c;
    GetDlgItem<QComboBox>(1396)->setCurrentIndex(std::clamp(c.PrintCalStyle, 0, 4));
    GetDlgItem<QCheckBox>(1402)->setChecked(c.PrintCalBCFlg != 0);
    GetDlgItem<QComboBox>(1403)->setCurrentIndex(std::clamp(c.PrintCalBCSel, 0, 4));
    GetDlgItem(1403)->setEnabled(c.PrintCalBCFlg != 0);
    GetDlgItem<QComboBox>(1398)->setCurrentIndex(std::clamp(c.PrintCalFontSize, 0, 2));
    // Setting the combo boxes above fires their handlers, which write the clamped index into
    // m_values. Copying again undoes that: a stored style of 7 shows as 4 but stays 7, so OK
    // without an edit finds no difference.
    m_values = c;
    Button(1397)->m_color = ColorOfRef(quint32(c.PrintCalBC));
    Button(1399)->m_color = ColorOfRef(quint32(c.PrintCalWD));
    Button(1400)->m_color = ColorOfRef(quint32(c.PrintCalSatur));
    Button(1401)->m_color = ColorOfRef(quint32(c.PrintCalSun));
    ShowBackgroundSample();
    return true;
}

// Clears the label and m_nSampleShown first, so a bad index or an image that fails to load leaves
// an empty sample with id 0.
void CDlgCalendarStyle::ShowBackgroundSample()
{
    const int index = m_values.PrintCalBCSel;
    m_nSampleShown = 0;
    m_sample->clear();
    if (index < 0 || index > 4)
        return;
    CLeadEx image;
    // A result other than 0 is a failure. The folder name is appended directly, so g_ProgramDir
    // must already end with a separator.
    if (image.LoadImageGuarded(
            g_ProgramDir + QStringLiteral("HTML/") + QLatin1String(kBackgrounds[index]), 0, 1, 1, 1)
        != 0)
        return;
    QPixmap tile(m_sample->size());
    QPainter p(&tile);
    // The image serves as a brush, so one smaller than the 64 by 48 label is repeated and a larger
    // one is cut off.
    p.fillRect(tile.rect(), QBrush(image.ToImage()));
    // Painting must be finished before the pixmap is handed to the label.
    p.end();
    m_sample->setPixmap(tile);
    m_nSampleShown = kSampleIds[index];
}

void CDlgCalendarStyle::OnColor(int id)
{
    // A reference into m_values, so the assignment after the chooser lands in the right field. An
    // id other than 1397, 1399 or 1400 ends at the Sunday colour.
    int& field = id == 1397 ? m_values.PrintCalBC
        : id == 1399        ? m_values.PrintCalWD
        : id == 1400        ? m_values.PrintCalSatur
                            : m_values.PrintCalSun;
    quint32 colour = quint32(field);
    const auto custom
        = PrintCustomColors({{0, quint32(m_values.PrintCalBC)}, {1, quint32(m_values.PrintCalWD)},
                                {8, quint32(m_values.PrintCalSatur)}, {9, quint32(m_values.PrintCalSun)}},
            false);
    if (!Seam<IPrintChooser>().ChooseColor(this, colour, custom))
        return;
    field = int(colour);
    Button(id)->m_color = ColorOfRef(colour);
    Button(id)->update();
}

void CDlgCalendarStyle::OnFont()
{
    // Every choice starts again from the stored face, not from an earlier pick.
    PrintFont font;
    font.name = m_dlg.Engine().m_cal.PrintCalFontName;
    font.size = 12;
    // The same 12 points in tenths. Only the face name is kept from the choice, as the calendar's
    // size has its own combo box.
    int tenths = 120;
    if (Seam<IPrintChooser>().ChooseFont(this, font, tenths, true))
        m_values.PrintCalFontName = font.name;
}

// Compares the nine fields this dialog can change. A new one must join the comparison, or an edit
// to it alone would be dropped.
void CDlgCalendarStyle::OnOK()
{
    CalendarValues& c = m_dlg.Engine().m_cal;
    const bool same = c.PrintCalStyle == m_values.PrintCalStyle && c.PrintCalBC == m_values.PrintCalBC
        && c.PrintCalBCFlg == m_values.PrintCalBCFlg && c.PrintCalBCSel == m_values.PrintCalBCSel
        && c.PrintCalFontSize == m_values.PrintCalFontSize && c.PrintCalFontName == m_values.PrintCalFontName
        && c.PrintCalWD == m_values.PrintCalWD && c.PrintCalSatur == m_values.PrintCalSatur
        && c.PrintCalSun == m_values.PrintCalSun;
    if (!same) {
        // The start year and month are not edited here, so the engine's present values survive the
        // copy.
        const int year = c.PrintStartYear, month = c.PrintStartMonth;
        c = m_values;
        c.PrintStartYear = year;
        c.PrintStartMonth = month;
        // If the document cannot be started only the redraw is skipped; the new values are already
        // in the engine.
        if (m_control.StartDoc()) {
            m_dlg.Engine().RedrawPage(m_control, 1, DM_LAYOUT);
            (void)m_control.EndDoc();
        }
    }
    CDialogBase::OnOK();
}
