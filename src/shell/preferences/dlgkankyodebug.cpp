/*
 * Shows one check box for a flag: OnInitDialog copies m_bDebugCommands into the box, and only OnOK
 * copies the box's state back.
 */
#include "shell/preferences/dlgkankyodebug.h"

#include <QCheckBox>
#include <QVBoxLayout>

CDlgKankyoDebug::CDlgKankyoDebug(QWidget* parent)
    : CKankyoPage(3450, QString(), parent)
{
    m_check = new QCheckBox(QStringLiteral("簡易デバッグコマンド"), this);
    SetDlgCtrlID(m_check, 572);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_check);
    layout->addStretch();
}

void CDlgKankyoDebug::OnInitDialog()
{
    m_check->setChecked(m_bDebugCommands);
}

void CDlgKankyoDebug::OnOK()
{
    m_bDebugCommands = m_check->isChecked();
}
