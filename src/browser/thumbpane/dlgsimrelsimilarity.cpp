/*
 * Keeps a percentage in step between a text field and a slider, and reports changes by the user
 * through similarityChanged. The text field is the authority: GetSimilarity reads it, and the
 * slider follows it only inside 85 to 100. SetSimilarity fills both controls silently, with
 * m_bSetting holding back the slider's handler. m_nSimilarity changes in SetSimilarity and
 * GetSimilarity alone, and the destructor saves it.
 */
#include "browser/thumbpane/dlgsimrelsimilarity.h"

#include "platform/settings/profile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace {
constexpr int kMin = 85;
constexpr int kMax = 100;
} // namespace

CDlgSimrelSimilarity::CDlgSimrelSimilarity(QWidget* parent)
    : CDialogBase(parent)
    , m_edit(new QLineEdit(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_range(new QLabel(QStringLiteral("（85%～100%）"), this))
{
    setWindowTitle(QStringLiteral("類似度調整"));
    SetDlgCtrlID(m_edit, IDC_EDIT);
    SetDlgCtrlID(m_slider, IDC_SLIDER);
    // Digits only; the range is the slider's, a typed 84 stays typed.
    m_edit->setValidator(new QIntValidator(0, 999, m_edit));
    m_edit->setMaxLength(3);
    m_edit->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
    m_slider->setRange(kMin, kMax);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(5);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(5);
    m_range->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel(QStringLiteral("類似度："), this));
    valueRow->addWidget(m_edit);
    valueRow->addWidget(new QLabel(QStringLiteral("％"), this));
    valueRow->addWidget(m_range);
    valueRow->addStretch(1);
    grid->addLayout(valueRow, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("低"), this), 1, 0);
    grid->addWidget(m_slider, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("高"), this), 1, 2);

    // textEdited fires for typing but not for setText, so the handlers can write the edit without
    // calling OnEditChanged.
    connect(m_edit, &QLineEdit::textEdited, this, &CDlgSimrelSimilarity::OnEditChanged);
    connect(m_slider, &QSlider::valueChanged, this, &CDlgSimrelSimilarity::OnSliderMoved);
}

CDlgSimrelSimilarity::~CDlgSimrelSimilarity()
{
    WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("SimrelSimilarityVal"), m_nSimilarity);
}

void CDlgSimrelSimilarity::Create(QWidget* parent)
{
    setParent(parent, Qt::Widget);
    setAutoFillBackground(true);
    adjustSize();
    hide();
}

void CDlgSimrelSimilarity::SetSimilarity(int percent)
{
    if (percent < kMin || percent > kMax)
        return;
    m_nSimilarity = percent;
    m_bSetting = true;
    m_edit->setText(QString::number(percent));
    m_slider->setValue(percent);
    m_bSetting = false;
}

int CDlgSimrelSimilarity::GetSimilarity()
{
    // An empty edit reads as 0, and values below 85 or above 100 are passed on as typed.
    m_nSimilarity = m_edit->text().toInt();
    return m_nSimilarity;
}

void CDlgSimrelSimilarity::OnEditChanged()
{
    bool ok = false;
    const int value = m_edit->text().toInt(&ok);
    // The slider would clamp a value outside its range, so it stays put. Going from 90 to 95 by
    // way of "9" leaves it at 90 for the first keystroke and moves it at the second; the signal
    // goes out both times.
    if (ok && value >= kMin && value <= kMax && value != m_slider->value()) {
        m_bSetting = true;
        m_slider->setValue(value);
        m_bSetting = false;
    }
    emit similarityChanged();
}

void CDlgSimrelSimilarity::OnSliderMoved(int position)
{
    // The change came from SetSimilarity or from typing, so the edit already holds the text;
    // typing sends its own signal.
    if (m_bSetting)
        return;
    m_edit->setText(QString::number(position));
    emit similarityChanged();
}
