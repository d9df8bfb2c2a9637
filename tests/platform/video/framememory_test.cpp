// The kept memory of video frames: blocks that never overlap while they are
// held, whatever threads take and give them, that keep their pages when given
// back in the kept part and give them up above it, and a warm-up that never
// writes into a block someone holds.
#include "platform/video/framememory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace {

// Whether every byte of the block is `value`.
bool Holds(const unsigned char* p, std::size_t n, unsigned char value)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != value)
            return false;
    return true;
}

TEST(FrameMemory, BlocksKeepTheirBytesAndPagesUntilGivenBack)
{
    const std::size_t sizes[] = {1, 4096, 65536 + 1, 6220800 /* a 1080p frame's rows */};
    std::vector<unsigned char*> held;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        unsigned char* p = TakeFrameMemory(sizes[i]);
        ASSERT_NE(p, nullptr) << sizes[i];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
        EXPECT_TRUE(IsFrameMemory(p));
        std::memset(p, int(0x10 + i), sizes[i]);
        held.push_back(p);
    }
    // Written in turn, none spills into another.
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_TRUE(Holds(held[i], sizes[i], static_cast<unsigned char>(0x10 + i))) << sizes[i];

    // A block given back in the kept part comes back with its pages, and the
    // bytes it held: nothing was returned to the system.
    unsigned char* frame = held.back();
    GiveFrameMemory(frame);
    EXPECT_FALSE(IsFrameMemory(frame));
    unsigned char* again = TakeFrameMemory(sizes[3]);
    ASSERT_EQ(again, frame);
    EXPECT_TRUE(Holds(again, sizes[3], 0x13));
    held.back() = again;
    for (unsigned char* p : held)
        GiveFrameMemory(p);

    // Not ours: ignored.
    int local = 0;
    GiveFrameMemory(&local);
    GiveFrameMemory(nullptr);
    EXPECT_FALSE(IsFrameMemory(&local));
}

TEST(FrameMemory, PagesAboveTheKeptPartGoBack)
{
    // A block reaching past the kept part: given back, its pages there are
    // the system's again (they read as zero when taken anew), those below are
    // kept.
    const std::size_t size = kFrameMemoryKept + (std::size_t(8) << 20);
    unsigned char* p = TakeFrameMemory(size);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5a, size);
    GiveFrameMemory(p);
    unsigned char* q = TakeFrameMemory(size);
    ASSERT_EQ(q, p);
    // Nothing else is held: the block starts the region, and its last
    // megabytes lie past the kept part.
    EXPECT_TRUE(Holds(q + size - (std::size_t(4) << 20), std::size_t(4) << 20, 0));
    EXPECT_TRUE(Holds(q, 4096, 0x5a));
    GiveFrameMemory(q);
}

TEST(FrameMemory, WarmUpLeavesHeldBlocksAlone)
{
    unsigned char* held = TakeFrameMemory(std::size_t(3) << 20);
    ASSERT_NE(held, nullptr);
    std::memset(held, 0xa5, std::size_t(3) << 20);
    WarmFrameMemory(std::size_t(16) << 20);
    EXPECT_GE(MappedFrameMemory(), std::size_t(16) << 20);
    EXPECT_TRUE(Holds(held, std::size_t(3) << 20, 0xa5));
    GiveFrameMemory(held);
}

TEST(FrameMemory, ThreadsNeverShareABlock)
{
    constexpr int kThreads = 8, kRounds = 150;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            std::mt19937 random(unsigned(t) + 1);
            std::uniform_int_distribution<std::size_t> size(1, std::size_t(3) << 20);
            std::vector<std::pair<unsigned char*, std::size_t>> mine;
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t n = size(random);
                unsigned char* p = TakeFrameMemory(n);
                if (!p) {
                    ++failures[t];
                    continue;
                }
                std::memset(p, t + 1, n);
                mine.emplace_back(p, n);
                // Give back some, in any order, after checking them.
                if (mine.size() > 3 || round % 3 == 0) {
                    const std::size_t i = random() % mine.size();
                    if (!Holds(mine[i].first, mine[i].second, static_cast<unsigned char>(t + 1)))
                        ++failures[t];
                    GiveFrameMemory(mine[i].first);
                    mine.erase(mine.begin() + std::ptrdiff_t(i));
                }
            }
            for (const auto& [p, n] : mine) {
                if (!Holds(p, n, static_cast<unsigned char>(t + 1)))
                    ++failures[t];
                GiveFrameMemory(p);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(FrameMemory, BufferGrowsAndKeepsItsBlockWhenSmaller)
{
    FrameBuffer buffer;
    ASSERT_TRUE(buffer.Resize(1000));
    EXPECT_EQ(buffer.size(), 1000u);
    unsigned char* first = buffer.data();
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, 1000);
    ASSERT_TRUE(buffer.Resize(500));
    EXPECT_EQ(buffer.data(), first);
    EXPECT_EQ(buffer.size(), 500u);
    ASSERT_TRUE(buffer.Resize(std::size_t(5) << 20));
    EXPECT_EQ(buffer.size(), std::size_t(5) << 20);
    std::memset(buffer.data(), 2, buffer.size());
    buffer.Release();
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
}

} // namespace
