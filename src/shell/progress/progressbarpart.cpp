/*
 * Keeps a progress bar and an optional percent label in step with one position, both measured
 * against the clamped ends that SetRange stored last.
 */
#include "shell/progress/progressbarpart.h"

#include "shell/progress/progresspercent.h"

#include <QLabel>
#include <QProgressBar>

CProgressBarPart::CProgressBarPart(QWidget* owner, int barId, int step, QLabel* percent)
    : m_bar(new QProgressBar(owner))
    , m_percent(percent)
    , m_step(step)
{
    m_bar->setObjectName(QString::number(barId));
    m_bar->setTextVisible(false);
    m_bar->setRange(m_low, m_high);
    m_bar->setValue(m_low);
    m_bar->setMinimumWidth(260);
}

void CProgressBarPart::SetRange(int low, int high)
{
    m_low = qBound(kProgressRangeMin, low, kProgressRangeMax);
    m_high = qBound(kProgressRangeMin, high, kProgressRangeMax);
    // The bar needs its lower end first, while m_low and m_high keep the given order: after
    // SetRange(100, 0) the percent falls as the position rises.
    m_bar->setRange(qMin(m_low, m_high), qMax(m_low, m_high));
}

void CProgressBarPart::SetPos(int pos)
{
    m_pos = pos;
    // QProgressBar ignores a value outside its range, so the bar gets a clamped position; m_pos
    // and the percent use the raw one.
    m_bar->setValue(qBound(m_bar->minimum(), pos, m_bar->maximum()));
    if (!m_percent)
        return;
    const std::optional<int> percent = ProgressPercent(m_low, m_high, pos);
    if (!percent)
        return;
    // Written only when it changes, so the line does not flicker.
    const QString text = ProgressPercentText(*percent);
    if (m_percent->text() != text)
        m_percent->setText(text);
}

QString CProgressBarPart::PercentText() const
{
    return m_percent ? m_percent->text() : QString();
}
