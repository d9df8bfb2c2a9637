/*
 * Edits two settings for overwriting edited pictures: whether to ask first, and whether to keep
 * the original data. OnInitDialog loads both members into the controls and OnOK reads them back.
 */
#include "shell/preferences/dlgkankyoviewer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

CDlgKankyoViewer::CDlgKankyoViewer(QWidget* parent)
    : CKankyoPage(10531, QStringLiteral("編集・修整"), parent)
{
    // The button order fixes the stored value: m_nConfirm is 0 for no confirmation and 1 for
    // asking.
    m_confirm = MakeRadioGroup({{1040, QStringLiteral("確認しない")}, {1041, QStringLiteral("確認する")}});
    m_original = new QCheckBox(QStringLiteral("画像、動画変更時にオリジナルデータを残す"), this);
    SetDlgCtrlID(m_original, 1322);
    auto* box = new QGroupBox(QStringLiteral("編集した画像を上書きするときの確認"), this);
    auto* row = new QHBoxLayout(box);
    for (QAbstractButton* b : m_confirm->buttons())
        row->addWidget(b);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(m_original);
    layout->addStretch();
}

void CDlgKankyoViewer::OnInitDialog()
{
    CheckIndex(m_confirm, m_nConfirm);
    m_original->setChecked(m_bEditOriginal != 0);
}

void CDlgKankyoViewer::OnOK()
{
    m_nConfirm = CheckedIndex(m_confirm);
    m_bEditOriginal = m_original->isChecked() ? 1 : 0;
}
