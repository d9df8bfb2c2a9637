/*
 * Takes one date and time in six edits and closes with OK only when they form a real date and time
 * of day. The texts travel between the members and the edits through DoDataExchange, filled in
 * OnInitDialog and read back in OnOK before the check. The edits, the table that builds them and
 * the member list share one order, year to second, so a change to one must be made to all.
 */
#include "browser/dialogs/dlgshotdateall.h"

#include "browser/dialogs/shotdatecheck.h"
#include "shell/controls/bytelimitvalidator.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("撮影日時の変更");

} // namespace

CDlgShotDateAll::CDlgShotDateAll(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("撮影日時の一括設定"));
    static const struct {
        int id;
        int length;
        const char16_t* unit;
    } fields[6]{{IDC_YEAR, 4, u"年"}, {IDC_MONTH, 2, u"月"}, {IDC_DAY, 2, u"日"}, {IDC_HOUR, 2, u"時"},
        {IDC_MINUTE, 2, u"分"}, {IDC_SECOND, 2, u"秒"}};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        auto* edit = new QLineEdit(this);
        SetDlgCtrlID(edit, fields[i].id);
        // Typing stops at the field's length; a text the caller puts there is
        // checked whole.
        edit->setValidator(new CByteLimitValidator(fields[i].length, edit));
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(u'0') * (fields[i].length + 2) + 8);
        m_edits[i] = edit;
        // Three fields to a row, each followed by its unit: the minute, i = 4, goes to row 1,
        // column 2, with its label in column 3.
        const int row = i / 3, column = (i % 3) * 2;
        grid->addWidget(edit, row, column);
        grid->addWidget(new QLabel(QString::fromUtf16(fields[i].unit), this), row, column + 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("選択したデータの撮影日時を設定します。"), this));
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
}

void CDlgShotDateAll::DoDataExchange(bool saveAndValidate)
{
    // Same order as the table in the constructor, since m_edits is matched by index alone.
    QString* members[6]{&m_strYear, &m_strMonth, &m_strDay, &m_strHour, &m_strMinute, &m_strSecond};
    for (int i = 0; i < 6; ++i) {
        if (saveAndValidate)
            *members[i] = m_edits[i]->text();
        else
            m_edits[i]->setText(*members[i]);
    }
}

bool CDlgShotDateAll::OnInitDialog()
{
    DoDataExchange(false);
    m_edits[0]->setFocus();
    return true;
}

void CDlgShotDateAll::OnOK()
{
    // The members take the typed texts even when the check then refuses them, so they are settled
    // only once DoModal has returned IDOK.
    DoDataExchange(true);
    // The date is judged first: with both parts wrong, only the date message appears, and the time
    // is reported at the next OK.
    switch (CheckShotDateFields(m_strYear, m_strMonth, m_strDay, m_strHour, m_strMinute, m_strSecond)) {
    case SDC_BAD_DATE:
        ShowMessage(kInvalidDateText, kCaption, MB_OK);
        return;
    case SDC_BAD_TIME:
        ShowMessage(kInvalidTimeText, kCaption, MB_OK);
        return;
    case SDC_OK:
        break;
    }
    CDialogBase::OnOK();
}
