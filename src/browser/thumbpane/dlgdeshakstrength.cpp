/*
 * Offers a strength from 0 to 12 on a slider and keeps the chosen value in m_nStrength.
 * SetStrength puts a value in from code without a signal, while a move by the user goes through
 * OnSliderMoved and emits strengthChanged. The m_bSetting flag tells the two apart, and the
 * destructor saves the last value.
 */
#include "browser/thumbpane/dlgdeshakstrength.h"

#include "platform/settings/profile.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

CDlgDeshakStrength::CDlgDeshakStrength(QWidget* parent)
    : CDialogBase(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
{
    setWindowTitle(QStringLiteral("手ぶれ・ピンぼけ強度調整"));
    SetDlgCtrlID(m_slider, IDC_SLIDER);
    m_slider->setRange(0, 12);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setMinimumWidth(160);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->addWidget(new QLabel(QStringLiteral("手ぶれ\nピンぼけ強さ："), this), 0, 0, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("弱"), this), 0, 1);
    grid->addWidget(m_slider, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("強"), this), 0, 3);

    connect(m_slider, &QSlider::valueChanged, this, &CDlgDeshakStrength::OnSliderMoved);
}

CDlgDeshakStrength::~CDlgDeshakStrength()
{
    WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("DeshakTebureVal"), m_nStrength);
}

void CDlgDeshakStrength::Create(QWidget* parent)
{
    // Passing Qt::Widget drops the dialog's window flag; with it the bar would stay a window of
    // its own.
    setParent(parent, Qt::Widget);
    setAutoFillBackground(true);
    adjustSize();
    hide();
}

void CDlgDeshakStrength::SetStrength(int strength)
{
    if (strength < 0 || strength > 12)
        return;
    m_nStrength = strength;
    if (m_slider->value() != strength) {
        // setValue emits valueChanged before it returns, so the flag must be up around the call.
        m_bSetting = true;
        m_slider->setValue(strength);
        m_bSetting = false;
    }
}

void CDlgDeshakStrength::OnSliderMoved(int position)
{
    if (m_bSetting)
        return;
    m_nStrength = position;
    emit strengthChanged();
}
