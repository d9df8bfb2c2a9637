#include "output/navigators/camerawatch.h"

#include "output/navigators/carddrives.h"

CCameraWatch& CCameraWatch::Instance()
{
    static CCameraWatch* watch = new CCameraWatch; // lives to the program's end
    return *watch;
}

CCameraWatch::CCameraWatch()
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CCameraWatch::Poll);
}

void CCameraWatch::Start(std::function<void(const QStringList&)> onCard)
{
    m_onCard = std::move(onCard);
    if (m_timer.isActive())
        return;
    m_known = FindCardDrives();
    m_timer.start();
}

void CCameraWatch::Stop()
{
    m_timer.stop();
    m_known.clear();
}

void CCameraWatch::Poll()
{
    // The import runs modally: its own event loop must not start another.
    if (m_busy)
        return;
    const QStringList now = FindCardDrives();
    QStringList arrived;
    for (const QString& card : now)
        if (!m_known.contains(card))
            arrived << card;
    // A card taken out and put in again counts as new.
    m_known = now;
    if (arrived.isEmpty() || !m_onCard)
        return;
    m_busy = true;
    m_onCard(arrived);
    m_busy = false;
}
