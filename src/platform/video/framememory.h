#pragma once
// Memory for decoded video frames and the pictures made of them, kept for the
// life of the process.
//
// A frame of a camera's video is several megabytes, and a thumbnail needs a
// few of them at once: the decoder's pictures, the grabber's DIB rows and the
// picture the thumbnail is made of. Memory the process has never written to
// costs a page fault for every 4 KiB page on its first write, and on a
// virtual machine such a fault costs tens of microseconds: the first frame of
// a process spent more on its fresh pages than on decoding, and every grabber
// had its buffers allocated (and cleared) anew. The blocks here come from one
// region reserved once. A block given back keeps its pages for the next frame
// (in the region's first kFrameMemoryKept bytes; pages above that go back to
// the system with their block). A block taken where the pages have not been
// mapped yet has them mapped in one call, a fraction of the cost of a fault
// each, and in pages of 2 MiB where the system allows; WarmFrameMemory maps and writes to the region's first
// pages ahead of need, on a worker, so that the first frame finds them in place.
//
// Blocks are taken and given back from any thread. When the region is full
// (or could not be reserved) Take answers null and the caller allocates as it
// otherwise would.
#include <cstddef>

// The part of the region whose pages are kept when their block is given back.
constexpr std::size_t kFrameMemoryKept = std::size_t(64) << 20;
// What a warm-up writes to: enough for the first thumbnail of a 1080p video
// (the decoder's pictures, the grabber's rows and the thumbnail's picture).
constexpr std::size_t kFrameMemoryWarm = std::size_t(40) << 20;

// A block of at least `bytes`, aligned to a page, its contents undefined; null
// when the region has no room for it.
unsigned char* TakeFrameMemory(std::size_t bytes);
// Gives back a block that TakeFrameMemory handed out; null is ignored.
void GiveFrameMemory(void* block);
// Whether the region has handed out this block (and not had it back).
bool IsFrameMemory(const void* block);

// Maps and writes to the free parts of the region's first `bytes` (at most
// kFrameMemoryKept) that have not been mapped yet, on the calling thread, so
// that blocks taken there later find their pages in place. Parts in use are
// left alone.
void WarmFrameMemory(std::size_t bytes = kFrameMemoryWarm);
// How much of the region's first part has had its pages mapped (for the
// tests).
std::size_t MappedFrameMemory();

// An owning buffer of frame memory, with an ordinary allocation when the
// region has no room. Its contents after Resize are undefined.
class FrameBuffer
{
public:
    FrameBuffer() = default;
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Makes room for `bytes` (a buffer already that large is kept); false when
    // no memory can be had, leaving the buffer empty.
    bool Resize(std::size_t bytes);
    void Release();
    unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_pooled = false;
};
