/*
 * Asks for a medium by volume label and serial number, which OnInitDialog copies from the public
 * strings into the labels.
 */
#include "shell/dialogs/dlgmediaswap.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CDlgMediaSwap::CDlgMediaSwap(QWidget* owner)
    : CDialogBase(owner)
    , m_serial(new QLabel(this))
    , m_label(new QLabel(this))
{
    setWindowTitle(QStringLiteral("リムーバブルメディアの交換"));
    SetDlgCtrlID(m_serial, 3192);
    SetDlgCtrlID(m_label, 3191);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ボリュームラベル:"), m_label);
    form->addRow(QStringLiteral("シリアル番号:"), m_serial);
    layout->addLayout(form);
    // This text begins with a particle and reads on from the two rows above, so it must stay below
    // them.
    layout->addWidget(new QLabel(QStringLiteral("のメディアを入れてください。"), this));
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    setMinimumWidth(320);
}

bool CDlgMediaSwap::OnInitDialog()
{
    m_serial->setText(m_strSerial);
    m_label->setText(m_strLabel);
    CenterOver(GetOwner());
    return true;
}

QString CDlgMediaSwap::FormatSerial(quint32 serial)
{
    // Padding to eight digits keeps the split even: 0x1A2B3C becomes 001A2B3C, then 001A-2B3C.
    const QString hex = QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
    return hex.left(4) + u'-' + hex.mid(4);
}
