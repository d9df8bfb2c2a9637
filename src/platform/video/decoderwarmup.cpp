#include "platform/video/decoderwarmup.h"

#include "platform/video/ffmpeglibs.h"

#include <cstring>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22 // Linux 5.14; older kernels refuse it and the pages fault one by one
#endif

namespace {

// The libraries whose code a frame grab runs, by the start of their file names.
constexpr const char* kLibraries[] = {"libavcodec.so.", "libavformat.so.", "libswscale.so.", "libavutil.so."};

int MapCode(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    name = name ? name + 1 : info->dlpi_name;
    bool ours = false;
    for (const char* library : kLibraries)
        ours = ours || (name && std::strncmp(name, library, std::strlen(library)) == 0);
    if (!ours)
        return 0;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // The code and the read-only tables beside it; not the data, whose
        // pages would be copied for this process alone.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) || segment.p_memsz == 0)
            continue;
        const uintptr_t from = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
        const uintptr_t to = info->dlpi_addr + segment.p_vaddr + segment.p_filesz;
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
    }
    return 0;
}

} // namespace

void WarmVideoDecoder()
{
    if (!IsFfmpegLoaded())
        return;
    dl_iterate_phdr(&MapCode, nullptr);
    // The decoder's tables are built by its first open, once per process.
    if (const AVCodec* h264 = Ffmpeg().avcodec_find_decoder(AV_CODEC_ID_H264)) {
        AVCodecContext* decoder = Ffmpeg().avcodec_alloc_context3(h264);
        if (decoder) {
            decoder->thread_count = 1;
            (void)Ffmpeg().avcodec_open2(decoder, h264, nullptr);
            Ffmpeg().avcodec_free_context(&decoder);
        }
    }
    // The conversion a grab of a camera's frame makes, built and dropped.
    SwsContext* conversion = Ffmpeg().sws_getCachedContext(nullptr, 1920, 1080, AV_PIX_FMT_YUV420P, 1920,
        1080, AV_PIX_FMT_BGR24, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    Ffmpeg().sws_freeContext(conversion);
}
