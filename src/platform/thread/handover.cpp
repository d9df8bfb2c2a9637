#include "platform/thread/handover.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>
#include <deque>
#include <mutex>

namespace handover {

namespace {

// Work waiting for the call Qt carries to its thread: one call for each piece,
// which takes the oldest. Made once and never destroyed: a call still on its
// way when the program ends finds it there.
class Mailbox
{
public:
    void Put(std::function<void()> work)
    {
        const std::lock_guard lock(m_lock);
        m_waiting.push_back(std::move(work));
    }
    std::function<void()> Take()
    {
        const std::lock_guard lock(m_lock);
        if (m_waiting.empty())
            return {};
        std::function<void()> work = std::move(m_waiting.front());
        m_waiting.pop_front();
        return work;
    }

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_waiting;
};

Mailbox& poolWork()
{
    static Mailbox* const box = new Mailbox;
    return *box;
}

Mailbox& windowWork()
{
    static Mailbox* const box = new Mailbox;
    return *box;
}

// What Qt carries holds nothing of ours that was written for the hand-over:
// the pool runs a task made once, before it was first queued, and the
// window's thread is called by the name of a slot of an object made once;
// each takes the next piece of work from its mailbox.
class PoolTask final : public QRunnable
{
public:
    PoolTask() { setAutoDelete(false); }
    void run() override
    {
        if (const std::function<void()> work = poolWork().Take())
            work();
    }
};

class WindowCalls final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void runNext()
    {
        if (const std::function<void()> work = windowWork().Take())
            work();
    }
};

} // namespace

void StartOnPool(std::function<void()> work)
{
    static PoolTask* const task = new PoolTask;
    poolWork().Put(std::move(work));
    QThreadPool::globalInstance()->start(task);
}

void PostToWindowThread(std::function<void()> work)
{
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app)
        return;
    // Made on whichever thread posts first, and moved to the window's.
    static WindowCalls* const calls = [app] {
        auto* made = new WindowCalls;
        made->moveToThread(app->thread());
        return made;
    }();
    windowWork().Put(std::move(work));
    QMetaObject::invokeMethod(calls, "runNext", Qt::QueuedConnection);
}

} // namespace handover

#include "handover.moc"
