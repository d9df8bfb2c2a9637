/*
 * Shows six check boxes, each beside its drawn mark, and carries their states through m_nState
 * both ways. The constructor builds the boxes with placeholder names; OnInitDialog gives them the
 * names from the settings, decides from m_nState which may be indeterminate, and then loads the
 * states. The caller therefore has to fill m_nState before the dialog opens, and reads the outcome
 * from the same array after OK.
 */
#include "browser/dialogs/dlgfavoriteregist.h"

#include "shell/controls/thumbicons.h"
#include "store/services/mainframe.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QPixmap TagPicture(int tag)
{
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawTagMark(&p, tag, QPoint(0, 0));
    return pm;
}

} // namespace

CDlgFavoriteRegist::CDlgFavoriteRegist(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("お気に入りに登録"));
    auto* grid = new QGridLayout;
    for (int k = 0; k < 6; ++k) {
        auto* icon = new QLabel(this);
        SetDlgCtrlID(icon, IDC_ICON_FIRST + k);
        icon->setPixmap(TagPicture(k));
        // 0xFF11 is the full-width digit one, so k = 0 gives １ and k = 5 gives ６. The text stands
        // until OnInitDialog replaces it.
        auto* check = new QCheckBox(QStringLiteral("お気に入り%1").arg(QChar(0xFF11 + k)), this);
        SetDlgCtrlID(check, IDC_CHECK_FIRST + k);
        check->setTristate(true);
        m_checks[size_t(k)] = check;
        grid->addWidget(icon, k, 0);
        grid->addWidget(check, k, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
}

void CDlgFavoriteRegist::DoDataExchange(bool saveAndValidate)
{
    for (size_t k = 0; k < 6; ++k) {
        QCheckBox* check = m_checks[k];
        if (saveAndValidate) {
            const Qt::CheckState s = check->checkState();
            // The numbers are this dialog's own, not Qt's: in Qt::CheckState partially checked is
            // 1 and checked is 2, so a plain cast would swap them.
            m_nState[k] = s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
        } else {
            // A value other than 1 or 2 shows as unchecked and is therefore saved as 0.
            check->setCheckState(m_nState[k] == 1 ? Qt::Checked
                    : m_nState[k] == 2            ? Qt::PartiallyChecked
                                                  : Qt::Unchecked);
        }
    }
}

bool CDlgFavoriteRegist::OnInitDialog()
{
    const MainFrameSettings& s = MainFrame().Settings();
    for (size_t k = 0; k < 6; ++k) {
        m_checks[k]->setText(s.KankyoTagName[k]);
        // A mark the items agree on cannot become "some of them".
        if (m_nState[k] != 2)
            m_checks[k]->setTristate(false);
    }
    DoDataExchange(false);
    return true;
}

void CDlgFavoriteRegist::OnOK()
{
    DoDataExchange(true);
    CDialogBase::OnOK();
}
