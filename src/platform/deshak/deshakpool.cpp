/*
 * Runs numbered steps on a set of kept worker threads, with the caller working beside them.
 * ParallelFor claims the pool, or runs the steps itself when it is busy; Run publishes the job
 * under m_mutex and raises m_generation, which wakes the workers in Loop. Caller and helpers then
 * draw step numbers from one atomic counter until none is left, and Run returns once each helper
 * has reported back.
 */
#include "platform/deshak/deshakpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace deshak {

namespace {

// More would only wait for memory.
constexpr int kMostWorkers = 15;

class Pool
{
public:
    ~Pool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

    // The caller holds m_use.
    void Run(int count, int threads, const std::function<void(int)>& step)
    {
        // The caller counts as one of the threads: 3 steps on up to 8 threads give min(7, 2, 15) =
        // 2 helpers.
        const int helpers = Grow(std::min({threads - 1, count - 1, kMostWorkers}));
        if (helpers <= 0) {
            for (int i = 0; i < count; ++i)
                step(i);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_step = &step;
            m_count = count;
            m_next = 0;
            m_helpers = helpers;
            m_finished = 0;
            m_error = nullptr;
            ++m_generation;
        }
        m_wake.notify_all();
        Work();
        std::unique_lock lock(m_mutex);
        // Helpers that found no step left are waited for too: until they report back they may
        // still read the job's fields, and m_step points at the caller's function.
        m_done.wait(lock, [this] { return m_finished == m_helpers; });
        m_step = nullptr;
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

    // Held for a whole job, so that one job at a time sets the fields and grows m_workers; m_mutex
    // covers only the short handovers.
    std::mutex m_use;

private:
    // Starts workers up to `wanted`; how many there are then.
    int Grow(int wanted)
    {
        while (int(m_workers.size()) < wanted) {
            try {
                const int id = int(m_workers.size());
                m_workers.emplace_back([this, id] { Loop(id); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the ones there do the work
            }
        }
        return std::min(wanted, int(m_workers.size()));
    }

    // Takes steps until none is left.
    void Work()
    {
        for (;;) {
            const int i = m_next.fetch_add(1);
            if (i >= m_count)
                return;
            try {
                (*m_step)(i);
            } catch (...) {
                // The first exception is kept and later ones are dropped; the remaining steps
                // still run.
                std::lock_guard lock(m_mutex);
                if (!m_error)
                    m_error = std::current_exception();
            }
        }
    }

    void Loop(int id)
    {
        unsigned seen = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_quit || m_generation != seen; });
                if (m_quit)
                    return;
                seen = m_generation;
                // A worker started for a later job begins with seen at 0 and may wake before that
                // job is published. Its id is then not below the old m_helpers, so it goes back to
                // waiting without touching m_finished.
                if (id >= m_helpers)
                    continue;
            }
            Work();
            {
                std::lock_guard lock(m_mutex);
                ++m_finished;
            }
            m_done.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_workers;
    const std::function<void(int)>* m_step = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    int m_helpers = 0;
    int m_finished = 0;
    unsigned m_generation = 0;
    bool m_quit = false;
    std::exception_ptr m_error;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

} // namespace

void ParallelFor(int count, int threads, const std::function<void(int)>& step)
{
    if (count <= 0)
        return;
    Pool& pool = ThePool();
    std::unique_lock use(pool.m_use, std::try_to_lock);
    if (threads <= 1 || count == 1 || !use.owns_lock()) {
        for (int i = 0; i < count; ++i)
            step(i);
        return;
    }
    pool.Run(count, threads, step);
}

} // namespace deshak
