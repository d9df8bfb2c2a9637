/*
 * Edits the title, date and time parts used to name scanned pictures, and an optional rotation.
 * OnInitDialog loads the public members into the controls, OnKillActive refuses to leave while the
 * title check returns a message, and OnOK writes the controls back. The rotation radios follow the
 * check box through EnableSpinChoices.
 */
#include "shell/preferences/dlgkankyoscan.h"

#include "shell/preferences/kankyorules.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgKankyoScan::CDlgKankyoScan(QWidget* parent)
    : CKankyoPage(10124, QStringLiteral("スキャン"), parent)
{
    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, 10160);
    m_date = MakeCombo(10161, {QStringLiteral("日付なし"), QStringLiteral("年月日"), QStringLiteral("月日")});
    m_time = MakeCombo(
        10162, {QStringLiteral("時刻なし"), QStringLiteral("２４時間制"), QStringLiteral("１２時間制")});
    m_spin = new QCheckBox(QStringLiteral("画像を回転する"), this);
    SetDlgCtrlID(m_spin, 10163);
    m_spinR = MakeRadioGroup({{10164, QStringLiteral("左９０°")}, {10165, QStringLiteral("右９０°")},
        {10166, QStringLiteral("１８０°")}});

    auto* name = new QGroupBox(QStringLiteral("スキャン画像のタイトル"), this);
    auto* form = new QFormLayout(name);
    form->addRow(QStringLiteral("タイトル"), m_edit);
    form->addRow(QStringLiteral("日付"), m_date);
    form->addRow(QStringLiteral("時刻"), m_time);
    auto* turn = new QGroupBox(QStringLiteral("回転"), this);
    auto* turnLayout = new QVBoxLayout(turn);
    turnLayout->addWidget(m_spin);
    auto* radios = new QHBoxLayout;
    for (QAbstractButton* b : m_spinR->buttons())
        radios->addWidget(b);
    turnLayout->addLayout(radios);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(turn);
    layout->addStretch();
    // clicked fires on user action but not on setChecked, so OnInitDialog has to call
    // EnableSpinChoices itself after loading the box.
    connect(m_spin, &QCheckBox::clicked, this, &CDlgKankyoScan::EnableSpinChoices);
}

void CDlgKankyoScan::OnInitDialog()
{
    m_edit->setText(m_strNameBase);
    m_date->setCurrentIndex(m_nNameDate);
    m_time->setCurrentIndex(m_nNameTime);
    m_spin->setChecked(m_bSpin != 0);
    CheckIndex(m_spinR, m_nSpinR);
    EnableSpinChoices();
}

// Disabling the radios leaves their selection in place, so the direction comes back when the box
// is ticked again.
void CDlgKankyoScan::EnableSpinChoices()
{
    for (QAbstractButton* b : m_spinR->buttons())
        b->setEnabled(m_spin->isChecked());
}

bool CDlgKankyoScan::OnKillActive()
{
    // The date and time choices are passed along because the verdict is on the title together with
    // them, not on the text alone.
    const QString message = CheckScanTitle(m_edit->text(), m_date->currentIndex(), m_time->currentIndex());
    if (message.isEmpty())
        return true;
    PageMessage(message);
    m_edit->setFocus();
    return false;
}

void CDlgKankyoScan::OnOK()
{
    m_strNameBase = m_edit->text();
    m_nNameDate = m_date->currentIndex();
    m_nNameTime = m_time->currentIndex();
    m_bSpin = m_spin->isChecked() ? 1 : 0;
    // The direction is stored even with rotation off, so the earlier choice is still there the
    // next time it is turned on.
    m_nSpinR = CheckedIndex(m_spinR);
}
