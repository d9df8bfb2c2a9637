/*
 * Shows three strings of an item in a small form with an OK button. The constructor builds empty
 * labels, and OnInitDialog copies the public strings into them, so the caller must fill those
 * before the dialog runs.
 */
#include "shell/dialogs/dlgdebuginfo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgDebugInfo::CDlgDebugInfo(QWidget* owner)
    : CDialogBase(owner)
    , m_itemNo(new QLabel(this))
    , m_itemType(new QLabel(this))
    , m_folderNo(new QLabel(this))
{
    setWindowTitle(QStringLiteral("デバッグ用詳細表示"));
    SetDlgCtrlID(m_itemNo, 561);
    SetDlgCtrlID(m_itemType, 562);
    SetDlgCtrlID(m_folderNo, 563);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ITEMNO"), m_itemNo);
    form->addRow(QStringLiteral("ITEM_TYPE"), m_itemType);
    form->addRow(QStringLiteral("FOLDERNO"), m_folderNo);
    // The form was made without a parent; the outer layout takes ownership here.
    layout->addLayout(form);
    layout->addWidget(MakeButton(QStringLiteral("OK"), IDOK), 0, Qt::AlignHCenter);
    setMinimumWidth(240);
}

bool CDlgDebugInfo::OnInitDialog()
{
    m_itemNo->setText(m_strItemNo);
    m_itemType->setText(m_strItemType);
    m_folderNo->setText(m_strFolderNo);
    CenterOver(GetOwner());
    return true;
}
