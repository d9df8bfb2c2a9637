#pragma once
// Work handed between threads through Qt's own queues: a task started on the
// thread pool, a call queued to the window's thread. Qt orders each hand-over
// with a lock inside its library that ThreadSanitizer does not see (the
// system's Qt is not built for it, and its locks wait on the kernel directly),
// so that what one side wrote before the hand-over and the other reads after
// it would be reported as a race that cannot happen, and a real race there
// could not be told from those. Here the work itself travels through a queue
// of our own under a standard mutex, which the sanitizer sees; Qt carries
// only a call that holds nothing and takes the next piece of work from it.
#include <QObject>
#include <functional>

namespace handover {

// As QThreadPool::globalInstance()->start(work).
void StartOnPool(std::function<void()> work);

// As QMetaObject::invokeMethod(qApp, work, Qt::QueuedConnection): work runs
// on the window's thread at its turn among the window's events. Without an
// application object it is dropped.
void PostToWindowThread(std::function<void()> work);

} // namespace handover
