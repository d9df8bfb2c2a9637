/*
 * Gives preference pages one-time initialization, control lookup by number, and helpers that build
 * and read combo boxes and radio groups. Control numbers are kept as Qt object names, so
 * SetDlgCtrlID and GetDlgItem must agree on that form.
 */
#include "shell/preferences/kankyopage.h"

#include "platform/ui/messagebox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>

CKankyoPage::CKankyoPage(int templateId, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_nTemplateId(templateId)
    , m_strCaption(caption)
{
    setObjectName(QStringLiteral("KankyoPage%1").arg(templateId));
}

void CKankyoPage::EnsureInitialized()
{
    if (m_bInitialized)
        return;
    // Set before the call, so a nested call during OnInitDialog returns at once.
    m_bInitialized = true;
    OnInitDialog();
}

QWidget* CKankyoPage::GetDlgItem(int id) const
{
    // The search covers this page's descendants, so different pages may reuse a number.
    return findChild<QWidget*>(QString::number(id));
}

void CKankyoPage::SetDlgCtrlID(QWidget* control, int id)
{
    control->setObjectName(QString::number(id));
}

void CKankyoPage::PageMessage(const QString& text, unsigned style)
{
    ShowMessage(text, AppTitle(), MB_OK | style);
}

QComboBox* CKankyoPage::MakeCombo(int id, const QStringList& items)
{
    auto* combo = new QComboBox(this);
    SetDlgCtrlID(combo, id);
    combo->addItems(items);
    return combo;
}

QButtonGroup* CKankyoPage::MakeRadioGroup(const std::vector<std::pair<int, QString>>& buttons)
{
    auto* group = new QButtonGroup(this);
    int index = 0;
    for (const auto& [id, text] : buttons) {
        auto* radio = new QRadioButton(text, this);
        SetDlgCtrlID(radio, id);
        // The group id is the position from 0, separate from the control number.
        group->addButton(radio, index++);
    }
    return group;
}

// Returns -1 when no button is checked.
int CKankyoPage::CheckedIndex(const QButtonGroup* group)
{
    return group->checkedId();
}

// An index without a button, such as -1, clears the whole group.
void CKankyoPage::CheckIndex(QButtonGroup* group, int index)
{
    if (QAbstractButton* b = group->button(index)) {
        b->setChecked(true);
        return;
    }
    // Clearing an exclusive group takes lifting the exclusivity for a moment.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}
