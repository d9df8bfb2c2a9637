#include "platform/video/framememory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and the pages fault one by one
#endif

namespace {

// Blocks are cut in units of this size, so that the free list stays short.
constexpr std::size_t kUnit = std::size_t(64) << 10;
// The region is address space only until written to: a 4K video grabbed far
// into the file, decoded on threads over frames, needs a few hundred
// megabytes, and what does not fit is allocated as usual.
constexpr std::size_t kRegionSizes[] = {std::size_t(1) << 30, std::size_t(256) << 20};
// A warm-up writes to the region this much at a time, taking that part as a
// block so that nobody is handed it meanwhile.
constexpr std::size_t kWarmStep = std::size_t(2) << 20;

class Region
{
public:
    Region()
    {
        for (const std::size_t size : kRegionSizes) {
            void* p = mmap(
                nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p != MAP_FAILED) {
                m_base = static_cast<unsigned char*>(p);
                m_size = size;
                // Mapped in pages of 2 MiB where the system allows: a frame's
                // memory is then mapped (and cleared) a few large pages at a
                // time instead of thousands of small ones, each a fault.
                (void)madvise(p, size, MADV_HUGEPAGE);
                m_free[0] = size;
                break;
            }
        }
        m_page = std::size_t(std::max(4096L, sysconf(_SC_PAGESIZE)));
    }

    unsigned char* take(std::size_t bytes)
    {
        if (!m_base || bytes == 0 || bytes > m_size)
            return nullptr;
        const std::size_t length = (bytes + kUnit - 1) / kUnit * kUnit;
        std::size_t offset = npos;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // The lowest free part that is large enough: blocks stay in the
            // region's first, warmed pages as long as they fit there.
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->second < length)
                    continue;
                offset = it->first;
                const std::size_t rest = it->second - length;
                m_free.erase(it);
                if (rest > 0)
                    m_free[offset + length] = rest;
                m_used[offset] = length;
                break;
            }
        }
        if (offset == npos)
            return nullptr;
        mapFresh(offset, length);
        return m_base + offset;
    }

    // Takes exactly [offset, offset + length) when all of it is free.
    bool takeRange(std::size_t offset, std::size_t length)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_free.upper_bound(offset);
        if (it == m_free.begin())
            return false;
        --it;
        const std::size_t start = it->first, end = it->first + it->second;
        if (offset + length > end)
            return false;
        m_free.erase(it);
        if (offset > start)
            m_free[start] = offset - start;
        if (end > offset + length)
            m_free[offset + length] = end - offset - length;
        m_used[offset] = length;
        return true;
    }

    void give(const void* block)
    {
        const std::size_t offset = offsetOf(block);
        if (offset == npos)
            return;
        std::size_t length = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_used.find(offset);
            if (it == m_used.end())
                return;
            length = it->second;
        }
        // Pages beyond the kept part go back to the system; the block is still
        // ours, so nobody writes there meanwhile.
        if (offset + length > kFrameMemoryKept) {
            const std::size_t from = std::max(offset, kFrameMemoryKept);
            madvise(m_base + from, offset + length - from, MADV_DONTNEED);
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_used.erase(offset);
        std::size_t start = offset, size = length;
        auto next = m_free.find(offset + length);
        if (next != m_free.end()) {
            size += next->second;
            m_free.erase(next);
        }
        auto after = m_free.upper_bound(offset);
        if (after != m_free.begin()) {
            auto before = std::prev(after);
            if (before->first + before->second == offset) {
                start = before->first;
                size += before->second;
                m_free.erase(before);
            }
        }
        m_free[start] = size;
    }

    bool holds(const void* block)
    {
        const std::size_t offset = offsetOf(block);
        if (offset == npos)
            return false;
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_used.count(offset) > 0;
    }

    void warm(std::size_t bytes)
    {
        if (!m_base)
            return;
        const std::lock_guard<std::mutex> warming(m_warmMutex);
        const std::size_t limit = std::min({bytes, kFrameMemoryKept, m_size});
        for (std::size_t offset = m_mapped.load(); offset < limit;
             offset = std::max(offset, m_mapped.load())) {
            const std::size_t length = std::min(kWarmStep, limit - offset);
            // A part in use was mapped when it was taken.
            if (takeRange(offset, length)) {
                unsigned char* const p = m_base + offset;
                (void)madvise(p, length, MADV_POPULATE_WRITE);
                // A first write to a page costs more again on some virtual
                // machines, even once the page is mapped: paid here too.
                for (std::size_t i = 0; i < length; i += m_page)
                    reinterpret_cast<volatile unsigned char*>(p)[i] = 0;
                raiseMapped(offset + length);
                give(p);
            } else {
                raiseMapped(offset + length);
            }
        }
    }

    std::size_t mapped() const { return m_mapped.load(); }

private:
    static constexpr std::size_t npos = ~std::size_t(0);

    // Maps the pages of a block just taken that have not been mapped before
    // (or were given back to the system), in one call: its user is about to
    // write all of it, and a fault per page costs several times as much.
    void mapFresh(std::size_t offset, std::size_t length)
    {
        const std::size_t end = offset + length;
        const std::size_t from = end > kFrameMemoryKept ? offset : std::max(offset, m_mapped.load());
        if (from >= end)
            return;
        (void)madvise(m_base + from, end - from, MADV_POPULATE_WRITE);
        raiseMapped(std::min(end, kFrameMemoryKept));
    }

    // The region's first part, up to `end`, has had its pages mapped (blocks
    // are cut from the lowest free part, so what lies below was mapped by
    // earlier blocks or a warm-up).
    void raiseMapped(std::size_t end)
    {
        std::size_t now = m_mapped.load();
        while (now < end && !m_mapped.compare_exchange_weak(now, end)) { }
    }

    std::size_t offsetOf(const void* block) const
    {
        const auto* p = static_cast<const unsigned char*>(block);
        if (!m_base || !p || p < m_base || p >= m_base + m_size)
            return npos;
        return std::size_t(p - m_base);
    }

    unsigned char* m_base = nullptr;
    std::size_t m_size = 0;
    std::size_t m_page = 4096;
    std::mutex m_mutex;
    std::map<std::size_t, std::size_t> m_free; // offset -> length
    std::unordered_map<std::size_t, std::size_t> m_used; // offset -> length
    std::mutex m_warmMutex;
    std::atomic<std::size_t> m_mapped{0};
};

// Never destroyed: a frame may be given back by a thread still running while
// the process ends.
Region& region()
{
    static Region* const r = new Region();
    return *r;
}

} // namespace

unsigned char* TakeFrameMemory(std::size_t bytes)
{
    return region().take(bytes);
}

void GiveFrameMemory(void* block)
{
    region().give(block);
}

bool IsFrameMemory(const void* block)
{
    return region().holds(block);
}

void WarmFrameMemory(std::size_t bytes)
{
    region().warm(bytes);
}

std::size_t MappedFrameMemory()
{
    return region().mapped();
}

FrameBuffer::~FrameBuffer()
{
    Release();
}

bool FrameBuffer::Resize(std::size_t bytes)
{
    if (m_data && bytes <= m_capacity) {
        m_size = bytes;
        return true;
    }
    Release();
    if (bytes == 0)
        return true;
    m_data = TakeFrameMemory(bytes);
    m_pooled = m_data != nullptr;
    if (!m_data)
        m_data = static_cast<unsigned char*>(std::malloc(bytes));
    if (!m_data)
        return false;
    m_size = m_capacity = bytes;
    return true;
}

void FrameBuffer::Release()
{
    if (m_pooled)
        GiveFrameMemory(m_data);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_pooled = false;
}
