/*
 * Lets the user limit a search by date, either by typing a start and an end date or by choosing a
 * preset that fills them in. OnInitDialog loads the stored strings into the widgets and ReadFields
 * copies them back; OnKillActive then checks the range. The six edit fields sit in one array,
 * start year, month and day first, then the same for the end, and the code relies on that order
 * throughout. m_bUpdating separates the page's own writes to the fields from the user's edits.
 */
#include "search/sheet/dlgsearchdate.h"

#include "platform/text/cp932.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

QDate Today()
{
    return QDate::currentDate();
}

// Blank or non-numeric text gives 0, which the range check treats as a missing part.
int Number(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Whether the field's text, compared byte by byte in code page 932, lies between
// the blank and the tilde or among the half-width kana, or is a lone tab.
bool IsHalfWidthText(const QString& text)
{
    if (text == QStringLiteral("\t"))
        return true;
    const QByteArray b = cp932::encode(text);
    // The first differing byte decides the order: "2005" passes on 0x32, while a full-width digit
    // starts with 0x82, which falls between the two ranges, and fails.
    auto between = [&](const QByteArray& low, const QByteArray& high) {
        return qstrcmp(b, low) >= 0 && qstrcmp(b, high) <= 0;
    };
    return between(QByteArray(" "), QByteArray("~")) || between(QByteArray("\xA0"), QByteArray("\xDF"));
}

} // namespace

// The presets count from the day this pointer returns, so replacing it changes "today" for the
// page.
QDate (*CDlgSearchDate::s_today)() = Today;

CDlgSearchDate::CDlgSearchDate(QWidget* parent)
    : CKankyoPage(10350, QStringLiteral("日付"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_range = new QCheckBox(QStringLiteral("日付の範囲指定"), this);
    SetDlgCtrlID(m_range, 10362);
    layout->addWidget(m_range);
    auto* presetRow = new QHBoxLayout;
    // The entries must stay in the order of the cases in ApplyPreset, with the user-defined entry
    // at index 0.
    m_presets = MakeCombo(10355,
        {QStringLiteral("ﾕｰｻﾞｰ指定"), QStringLiteral("過去３日"), QStringLiteral("過去１週間"),
            QStringLiteral("過去１ヶ月"), QStringLiteral("過去３ヶ月"), QStringLiteral("過去６ヶ月"),
            QStringLiteral("過去１年")});
    m_within = new QRadioButton(QStringLiteral("以内"), this);
    m_before = new QRadioButton(QStringLiteral("以前"), this);
    SetDlgCtrlID(m_within, 10363);
    SetDlgCtrlID(m_before, 10364);
    presetRow->addWidget(m_presets);
    presetRow->addWidget(m_within);
    presetRow->addWidget(m_before);
    presetRow->addStretch(1);
    layout->addLayout(presetRow);

    auto* grid = new QGridLayout;
    const QString units[3] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    for (int row = 0; row < 2; ++row) {
        grid->addWidget(
            new QLabel(row == 0 ? QStringLiteral("開始日：") : QStringLiteral("終了日："), this), row, 0);
        for (int i = 0; i < 3; ++i) {
            auto* edit = new QLineEdit(this);
            edit->setMaxLength(i == 0 ? 4 : 2);
            edit->setFixedWidth(i == 0 ? 56 : 36);
            // Control numbers run from 10356 to 10361, in the same order as m_fields.
            SetDlgCtrlID(edit, 10356 + row * 3 + i);
            m_fields[size_t(row * 3 + i)] = edit;
            grid->addWidget(edit, row, 1 + i * 2);
            grid->addWidget(new QLabel(units[i], this), row, 2 + i * 2);
            connect(edit, &QLineEdit::textChanged, this, &CDlgSearchDate::OnFieldEdited);
        }
    }
    grid->setColumnStretch(7, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    connect(m_range, &QCheckBox::toggled, this, &CDlgSearchDate::UpdateEnabling);
    // activated and clicked report user actions only, so setting the index or a button from code
    // does not run the preset again.
    connect(m_presets, &QComboBox::activated, this, [this] {
        ApplyPreset();
        UpdateEnabling();
    });
    connect(m_within, &QRadioButton::clicked, this, &CDlgSearchDate::ApplyPreset);
    connect(m_before, &QRadioButton::clicked, this, &CDlgSearchDate::ApplyPreset);
}

void CDlgSearchDate::OnInitDialog()
{
    // Without the flag, each setText would reach OnFieldEdited, which could show its message and
    // clear a stored value.
    m_bUpdating = true;
    m_presets->setCurrentIndex(0);
    m_within->setChecked(true);
    m_range->setChecked(m_bRange);
    const QString values[6]
        = {m_strStartYear, m_strStartMonth, m_strStartDay, m_strEndYear, m_strEndMonth, m_strEndDay};
    for (int i = 0; i < 6; ++i)
        m_fields[size_t(i)]->setText(values[i]);
    m_bUpdating = false;
    // Called explicitly because toggled is not emitted when the stored range setting equals the
    // box's current state.
    UpdateEnabling();
    m_bShown = true;
}

void CDlgSearchDate::UpdateEnabling()
{
    const bool on = m_range->isChecked();
    m_presets->setEnabled(on);
    for (QLineEdit* f : m_fields)
        f->setEnabled(on);
    // The two buttons only qualify a preset, so they stay disabled for the user-defined entry.
    const bool preset = on && m_presets->currentIndex() > 0;
    m_within->setEnabled(preset);
    m_before->setEnabled(preset);
}

// Takes 0 for the start fields or 3 for the end fields; an invalid date blanks all three. Callers
// set m_bUpdating first, since otherwise writing a field would reset the chosen preset.
void CDlgSearchDate::WriteDate(int first, const QDate& date)
{
    const int values[3] = {
        date.isValid() ? date.year() : 0, date.isValid() ? date.month() : 0, date.isValid() ? date.day() : 0};
    for (int i = 0; i < 3; ++i)
        m_fields[size_t(first + i)]->setText(values[i] ? QString::number(values[i]) : QString());
}

void CDlgSearchDate::ApplyPreset()
{
    const QDate today = s_today();
    QDate d;
    switch (m_presets->currentIndex()) {
    case 1:
        d = today.addDays(-3);
        break;
    case 2:
        d = today.addDays(-7);
        break;
    case 3:
        // Qt moves a day that the target month lacks back to its last day: one month before 31 May
        // is 30 April.
        d = today.addMonths(-1);
        break;
    case 4:
        d = today.addMonths(-3);
        break;
    case 5:
        d = today.addMonths(-6);
        break;
    case 6:
        d = today.addYears(-1);
        break;
    default:
        // The user-defined entry leaves the typed dates as they are.
        return;
    }
    m_bUpdating = true;
    // With 10 May as today and the three-day preset, "before" leaves the start blank and ends on 7
    // May, while "within" runs from 7 May to 10 May.
    if (m_before->isChecked()) {
        WriteDate(0, QDate());
        WriteDate(3, d);
    } else {
        WriteDate(0, d);
        WriteDate(3, today);
    }
    m_bUpdating = false;
}

void CDlgSearchDate::OnFieldEdited()
{
    if (m_bUpdating || m_bMessage)
        return;
    m_bUpdating = true;
    for (QLineEdit* f : m_fields) {
        // Empty fields must be skipped, because an empty string sorts below the blank and would be
        // reported as full-width.
        if (!f->text().isEmpty() && !IsHalfWidthText(f->text())) {
            m_bMessage = true;
            PageMessage(QStringLiteral("全角文字が含まれています。入力し直してください"));
            m_bMessage = false;
            // This emits textChanged again; m_bUpdating makes that nested call return at once.
            f->clear();
        }
    }
    // A manual edit means the dates no longer come from a preset, so the choice returns to the
    // user-defined entry.
    m_presets->setCurrentIndex(0);
    m_within->setEnabled(false);
    m_before->setEnabled(false);
    m_bUpdating = false;
}

void CDlgSearchDate::ReadFields()
{
    m_bRange = m_range->isChecked();
    QString* out[6]
        = {&m_strStartYear, &m_strStartMonth, &m_strStartDay, &m_strEndYear, &m_strEndMonth, &m_strEndDay};
    for (int i = 0; i < 6; ++i)
        *out[i] = m_fields[size_t(i)]->text();
}

bool CDlgSearchDate::OnKillActive()
{
    // The members take the typed text before the check, so they hold it even when the check fails.
    ReadFields();
    if (!m_bRange)
        return true;
    const int sy = Number(m_strStartYear), sm = Number(m_strStartMonth), sd = Number(m_strStartDay);
    int ey = Number(m_strEndYear), em = Number(m_strEndMonth), ed = Number(m_strEndDay);
    auto bad = [](int y, int m, int d) { return y == 0 || m == 0 || d == 0 || m > 12; };
    bool fails = false;
    // A blank start is allowed and leaves the range open, but a partial one fails: 2005 and 4
    // without a day is rejected.
    if ((sy || sm || sd) && bad(sy, sm, sd))
        fails = true;
    // A missing end day opens the end of the range, whatever year and month were typed. Only these
    // local values change; the stored strings stay as entered.
    if (ed == 0) {
        ey = 9999;
        em = 12;
        ed = 31;
    } else if (bad(ey, em, ed)) {
        fails = true;
    }
    // Compared as typed: a day past its month's end (2005-04-31) passes here.
    if (!fails && (sy || sm || sd) && std::tie(ey, em, ed) < std::tie(sy, sm, sd))
        fails = true;
    if (fails) {
        PageMessage(QStringLiteral("検索日付が不正です。\n入力し直してください"));
        return false;
    }
    return true;
}

void CDlgSearchDate::OnOK()
{
    // Stores the current widget values without checking the range; that test is in OnKillActive.
    ReadFields();
}
