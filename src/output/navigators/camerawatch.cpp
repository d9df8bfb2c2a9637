#include "output/navigators/camerawatch.h"

#include "output/navigators/carddrives.h"
#include "platform/fs/mounttable.h"

CCameraWatch& CCameraWatch::Instance()
{
    static CCameraWatch* watch = new CCameraWatch; // lives to the program's end
    return *watch;
}

CCameraWatch::CCameraWatch() = default;

CCameraWatch::~CCameraWatch() = default;

void CCameraWatch::Start(std::function<void(const QStringList&)> onCard)
{
    m_onCard = std::move(onCard);
    if (m_watch)
        return;
    m_watch = std::make_unique<CMountWatch>();
    connect(m_watch.get(), &CMountWatch::changed, this, &CCameraWatch::Poll);
    m_known = FindCardDrives();
}

void CCameraWatch::Stop()
{
    m_watch.reset();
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
