#pragma once
// A named pipe where a file is expected, for the tests of the readers of outside
// files. Opening a pipe for reading waits until a writer comes: a reader that
// did so would hang its test for ever. While a FifoTrap lives, a watchdog looks
// for a thread of this process that waits in such an open; it counts the catch
// and releases the thread by opening the pipe for writing once (the reader then
// sees an empty file). A reader that never waits on the pipe leaves caught() 0.
#include <QDir>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class FifoTrap
{
public:
    explicit FifoTrap(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_watchdog = std::thread([this] { watch(); });
    }
    ~FifoTrap()
    {
        m_stop = true;
        if (m_watchdog.joinable())
            m_watchdog.join();
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    bool made() const { return m_made; }
    // How many times a reader waited in the open of the pipe and was released.
    int caught() const { return m_caught; }

private:
    // Whether a thread of this process sleeps in the open of a pipe that has no
    // writer (the kernel names that wait "wait_for_partner").
    static bool readerWaiting()
    {
        const QStringList tasks
            = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            QFile wchan(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/wchan"));
            if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().startsWith("wait_for_partner"))
                return true;
        }
        return false;
    }

    void watch()
    {
        while (!m_stop) {
            if (readerWaiting()) {
                // Counted before the release, so that the reader sees the count
                // once its call has returned.
                ++m_caught;
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_caught{0};
    std::thread m_watchdog;
};

} // namespace testsupport
