/*
 * Offers the comparison methods as one radio group and keeps the chosen index in m_nMethod, which
 * is read back both on leaving the page and on OK.
 */
#include "search/similar/dlgsimrelsearchoption.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QVBoxLayout>

CDlgSimrelSearchOption::CDlgSimrelSearchOption(QWidget* parent)
    : CKankyoPage(IDD, QStringLiteral("オプション"), parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("検索方法"), this);
    auto* inner = new QVBoxLayout(box);
    // The order of the pairs, not the control IDs, gives the method number: 1226 is 0, 1223 is 1.
    m_methods = MakeRadioGroup({{1226, QStringLiteral("標準")}, {1223, QStringLiteral("形状を優先する")},
        {1224, QStringLiteral("模様を優先する")}, {1225, QStringLiteral("色の割合を優先する")}});
    for (QAbstractButton* b : m_methods->buttons())
        inner->addWidget(b);
    layout->addWidget(box);
    layout->addStretch(1);
}

void CDlgSimrelSearchOption::OnInitDialog()
{
    CheckIndex(m_methods, m_nMethod);
}

bool CDlgSimrelSearchOption::OnKillActive()
{
    m_nMethod = CheckedIndex(m_methods);
    return true;
}

void CDlgSimrelSearchOption::OnOK()
{
    m_nMethod = CheckedIndex(m_methods);
}
