#include "platform/video/videoframegrabber.h"

#include "platform/fs/regularfile.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/framememory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

// A broken file must never hold the caller: every read of one call gives up after
// this long, and a grab reads at most this many packets without a frame.
constexpr qint64 kIoDeadlineMs = 20000;
constexpr int kMaxPacketsWithoutFrame = 20000;
// Frames larger than this on a side are refused rather than allocated.
constexpr int kMaxFrameSide = 16384;
// 100-ns units per second.
constexpr int64_t kTicksPerSecond = 10000000;

int frameOffsetFor(int32_t kind)
{
    switch (kind) {
    case VSK_AVI:
    case VSK_WINDOWS_MEDIA:
        return -2000;
    case VSK_VGM:
        return -2500;
    default:
        return -333;
    }
}

// The conversion into the frame's rows writes a few bytes past the last row's
// last pixel at some widths (its vector stores): room for them past the frame.
constexpr std::size_t kConversionSlack = 64;

// What the decoders expect past each plane of a picture they write (their
// widest vector reads past the last pixel), and the alignment of each plane.
constexpr std::size_t kPlanePadding = 16 + 64 - 1;
constexpr std::size_t kPlaneAlign = 64;

void giveFramePicture(void*, uint8_t* data)
{
    GiveFrameMemory(data);
}

// The decoder's pictures in frame memory, whose pages stay mapped from one
// frame (and one grabber) to the next, instead of the library's own buffers,
// which it allocates and clears anew for every grabber. Laid out as the
// library lays out its own: dimensions and line sizes aligned as the decoder
// asks, each plane aligned and padded. Anything unusual (a palette, hardware
// frames, a decoder that manages its own memory, no room in frame memory)
// goes to the library's own allocation.
int getFramePicture(AVCodecContext* codec, AVFrame* frame, int flags)
{
    const auto fallback = [&] { return Ffmpeg().avcodec_default_get_buffer2(codec, frame, flags); };
    if (codec->codec_type != AVMEDIA_TYPE_VIDEO || codec->hw_frames_ctx || !codec->codec
        || !(codec->codec->capabilities & AV_CODEC_CAP_DR1) || frame->format < 0 || frame->width <= 0
        || frame->height <= 0)
        return fallback();
    const AVPixelFormat format = AVPixelFormat(frame->format);
    const AVPixFmtDescriptor* desc = Ffmpeg().av_pix_fmt_desc_get(format);
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return fallback();

    int w = frame->width, h = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    Ffmpeg().avcodec_align_dimensions2(codec, &w, &h, align);
    // Widen until every plane's line is a multiple of its alignment, as the
    // library does: the lines of one picture keep their proportions.
    int linesize[4] = {};
    for (int tries = 0;; ++tries) {
        if (tries > 16 || Ffmpeg().av_image_fill_linesizes(linesize, format, w) < 0)
            return fallback();
        bool aligned = true;
        for (int i = 0; i < 4; ++i)
            aligned = aligned && (align[i] <= 0 || linesize[i] % align[i] == 0);
        if (aligned)
            break;
        w += w & ~(w - 1);
    }
    ptrdiff_t lines[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    std::size_t sizes[4] = {};
    if (Ffmpeg().av_image_fill_plane_sizes(sizes, format, h, lines) < 0)
        return fallback();
    std::size_t offsets[4] = {}, total = 0;
    for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
        offsets[i] = total;
        total += (sizes[i] + kPlanePadding + kPlaneAlign - 1) / kPlaneAlign * kPlaneAlign;
    }
    if (total == 0 || total > std::size_t(std::numeric_limits<int>::max()))
        return fallback();
    unsigned char* block = TakeFrameMemory(total);
    if (!block)
        return fallback();
    AVBufferRef* buffer = Ffmpeg().av_buffer_create(block, total, &giveFramePicture, nullptr, 0);
    if (!buffer) {
        GiveFrameMemory(block);
        return fallback();
    }
    frame->buf[0] = buffer;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        const bool plane = i < 4 && sizes[i] > 0;
        frame->data[i] = plane ? block + offsets[i] : nullptr;
        frame->linesize[i] = plane ? linesize[i] : 0;
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace

struct CVideoFrameGrabber::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    AVRational timeBase{0, 1};
    int64_t startPts = 0; // the stream's first time stamp, so that times count from 0
    int64_t frameTicks = 0;
    // The frame that the last grab returned, held so that a grab at the same time
    // (or at 0 again) returns it without decoding.
    bool holding = false;
    int64_t heldStart = -1;
    bool endOfStream = false;
    bool sawFrame = false; // a frame was decoded since the last seek
    int swsWidth = 0, swsHeight = 0, swsFormat = -1;
    const AVCodec* decoder = nullptr;
    bool frameThreads = false; // the decoder decodes several frames at once
    QElapsedTimer clock;

    ~State()
    {
        Ffmpeg().sws_freeContext(sws);
        Ffmpeg().av_frame_free(&frame);
        Ffmpeg().av_packet_free(&packet);
        Ffmpeg().avcodec_free_context(&codec);
        Ffmpeg().avformat_close_input(&format);
    }

    // (Re)opens the decoder of the stream. A grab near the start wants one frame
    // out as soon as it is decoded: threads that each take a frame hold the
    // first one back until each has one, several frames' work for one, so it
    // decodes with threads inside the frame only. A grab far into the video
    // decodes many frames from the key frame before it, where threads over
    // frames pay.
    bool openDecoder(const AVCodec* decoder, const AVCodecParameters* par, bool overFrames)
    {
        Ffmpeg().avcodec_free_context(&codec);
        codec = Ffmpeg().avcodec_alloc_context3(decoder);
        if (!codec || Ffmpeg().avcodec_parameters_to_context(codec, par) < 0)
            return false;
        codec->get_buffer2 = &getFramePicture;
        codec->thread_count = 0;
        codec->thread_type = overFrames ? FF_THREAD_FRAME | FF_THREAD_SLICE : FF_THREAD_SLICE;
        frameThreads = overFrames;
        if (Ffmpeg().avcodec_open2(codec, decoder, nullptr) >= 0)
            return true;
        Ffmpeg().avcodec_free_context(&codec); // no decoder: every later grab fails
        return false;
    }

    static int interrupt(void* opaque)
    {
        auto* self = static_cast<State*>(opaque);
        return self->clock.isValid() && self->clock.elapsed() > kIoDeadlineMs ? 1 : 0;
    }

    // The frame's start in 100-ns units from the stream's beginning.
    int64_t startOf(const AVFrame* f) const
    {
        int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = f->pts;
        if (pts == AV_NOPTS_VALUE)
            return -1;
        return Ffmpeg().av_rescale_q(pts - startPts, timeBase, AVRational{1, int(kTicksPerSecond)});
    }
};

CVideoFrameGrabber::CVideoFrameGrabber() { }

CVideoFrameGrabber::~CVideoFrameGrabber()
{
    ReleaseGraph();
}

int32_t CVideoFrameGrabber::StreamKindFor(const char* containerName, int codecId, const QString& path)
{
    int32_t kind = VSK_OTHER;
    const QByteArray names = containerName ? QByteArray(containerName) : QByteArray();
    // A demuxer may answer to several names ("mov,mp4,m4a,..."): test each.
    for (const QByteArray& name : names.split(',')) {
        if (name == "avi")
            kind = VSK_AVI;
        else if (name == "asf")
            kind = VSK_WINDOWS_MEDIA;
        else if (name == "mpeg" || name == "mpegvideo")
            kind = codecId == AV_CODEC_ID_MPEG2VIDEO ? VSK_MPEG2_PROGRAM : VSK_MPEG1;
        if (kind != VSK_OTHER)
            break;
    }
    if (kind == VSK_OTHER) {
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".mpg")) || lower.endsWith(QLatin1String(".mpeg")))
            kind = VSK_MPEG1;
    }
    return kind;
}

int64_t CVideoFrameGrabber::FrameBufferSizeFor(const VfgBitmapInfoHeader& header)
{
    int64_t size = header.biSizeImage;
    if (size == 0)
        size = int64_t(header.biHeight) * ((3 * int64_t(header.biWidth) + 3) & ~int64_t(3));
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
        return -1;
    return size;
}

bool CVideoFrameGrabber::Open(const QString& path)
{
    if (m_state || path.isEmpty())
        return false;
    NoteFfmpegGrabBegun();
    if (!LoadFfmpeg())
        return false;
    auto state = std::make_unique<State>();
    state->format = Ffmpeg().avformat_alloc_context();
    if (!state->format)
        return false;
    state->format->interrupt_callback.callback = &State::interrupt;
    state->format->interrupt_callback.opaque = state.get();
    state->clock.start();

    // The decoders' notes on damaged data would flood the program's output; only
    // errors are worth a line there.
    if (Ffmpeg().av_log_get_level() > AV_LOG_ERROR)
        Ffmpeg().av_log_set_level(AV_LOG_ERROR);
    // Only a regular file is opened: the library's own open of a pipe would wait
    // for a writer for ever. The file checked is the file read: the library opens
    // it again through the descriptor's entry, which names that very file.
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return false;
    const QByteArray native = "file:/proc/self/fd/" + QByteArray::number(fd);
    const int opened = Ffmpeg().avformat_open_input(&state->format, native.constData(), nullptr, nullptr);
    ::close(fd);
    if (opened < 0) {
        state->format = nullptr; // freed by the failed open
        return false;
    }
    if (Ffmpeg().avformat_find_stream_info(state->format, nullptr) < 0)
        return false;

    // The first real video stream; a cover picture attached to an audio file is not one.
    for (unsigned i = 0; i < state->format->nb_streams; ++i) {
        const AVStream* s = state->format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            state->streamIndex = int(i);
            break;
        }
    }
    if (state->streamIndex < 0)
        return false;
    AVStream* stream = state->format->streams[state->streamIndex];
    const AVCodecParameters* par = stream->codecpar;

    m_nStreamKind
        = StreamKindFor(state->format->iformat ? state->format->iformat->name : nullptr, par->codec_id, path);
    m_nFrameOffset = frameOffsetFor(m_nStreamKind);

    const AVCodec* decoder = Ffmpeg().avcodec_find_decoder(par->codec_id);
    if (!decoder || !state->openDecoder(decoder, par, false))
        return false;
    state->decoder = decoder;

    const int width = par->width, height = par->height;
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide
        || Ffmpeg().av_image_check_size(unsigned(width), unsigned(height), 0, nullptr) < 0)
        return false;

    state->timeBase = stream->time_base;
    state->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    state->frameTicks
        = rate.num > 0 && rate.den > 0 ? Ffmpeg().av_rescale(kTicksPerSecond, rate.den, rate.num) : 0;

    // The shape the picture is meant to be seen in: the frame size stretched by
    // the pixel aspect, reduced.
    AVRational sar = Ffmpeg().av_guess_sample_aspect_ratio(state->format, stream, nullptr);
    if (sar.num <= 0 || sar.den <= 0)
        sar = AVRational{1, 1};
    int ax = 0, ay = 0;
    Ffmpeg().av_reduce(&ax, &ay, int64_t(width) * sar.num, int64_t(height) * sar.den, 1 << 30);
    m_nPreferredAspectX = ax;
    m_nPreferredAspectY = ay;

    m_VideoFormat = VfgVideoInfoHeader{};
    m_VideoFormat.rcSource = VfgRect{0, 0, width, height};
    m_VideoFormat.rcTarget = VfgRect{0, 0, width, height};
    m_VideoFormat.dwBitRate
        = uint32_t(std::clamp<int64_t>(par->bit_rate, 0, std::numeric_limits<uint32_t>::max()));
    m_VideoFormat.AvgTimePerFrame = state->frameTicks;
    VfgBitmapInfoHeader& bih = m_VideoFormat.bmiHeader;
    bih.biSize = sizeof(VfgBitmapInfoHeader);
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = 0;
    const int64_t size = FrameBufferSizeFor(bih);
    if (size < 0)
        return false;
    bih.biSizeImage = uint32_t(size);
    m_nFrameBufferSize = int32_t(size);

    state->packet = Ffmpeg().av_packet_alloc();
    state->frame = Ffmpeg().av_frame_alloc();
    if (!state->packet || !state->frame)
        return false;
    // The frame's rows are made room for when a frame has decoded, at its own
    // size: the header's size is only a claim, and a few kilobytes of file can
    // claim a frame of hundreds of megabytes that never comes.
    state->clock.invalidate();
    m_state = std::move(state);
    return true;
}

bool CVideoFrameGrabber::ReleaseGraph()
{
    if (!m_state)
        return false;
    m_state.reset();
    m_frame.Release();
    return true;
}

unsigned char* CVideoFrameGrabber::GrabFrame(int32_t ms)
{
    if (!m_state || !m_state->codec)
        return nullptr;
    State& st = *m_state;
    const int64_t target = int64_t(ms) * 10000;
    const int64_t seekPoint = std::max<int64_t>(0, int64_t(ms) + m_nFrameOffset) * 10000;
    const int64_t frameTicks = std::max<int64_t>(st.frameTicks, 1);

    // The held frame already shows at that time: it is the answer.
    if (st.holding && (ms == 0 || (st.heldStart <= target && target < st.heldStart + frameTicks)))
        return m_frame.data();

    st.clock.start();
    auto seekTo = [&](int64_t ticks) {
        const int64_t ts
            = Ffmpeg().av_rescale_q(ticks, AVRational{1, int(kTicksPerSecond)}, st.timeBase) + st.startPts;
        // The last key frame at or before the point, so that decoding forward from
        // it gives whole pictures.
        if (Ffmpeg().avformat_seek_file(
                st.format, st.streamIndex, std::numeric_limits<int64_t>::min(), ts, ts, 0)
                < 0
            && Ffmpeg().av_seek_frame(st.format, st.streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        Ffmpeg().avcodec_flush_buffers(st.codec);
        st.endOfStream = false;
        st.holding = false;
        st.sawFrame = false;
        return true;
    };
    auto fail = [&]() -> unsigned char* {
        st.holding = false;
        st.clock.invalidate();
        return nullptr;
    };

    // Going back, or far ahead of what was decoded, needs a seek; otherwise decode on.
    // A seek in a container without an index can land after the time; then the
    // first frame comes too late, or the file ends before a frame at or before the
    // time was seen, and the grab starts once more from the beginning.
    bool seeked = false;
    bool restarted = false;
    bool reachedTime = false; // a frame that starts at or before the time was decoded
    const bool behind = st.holding && target < st.heldStart;
    if (behind || (seekPoint > 0 && m_llLastSampleTime < seekPoint)) {
        if (seekTo(seekPoint))
            seeked = seekPoint > 0;
        else if (behind && !seekTo(0))
            return fail();
        if (!seeked)
            restarted = true;
        // Decoding on from a key frame far in: threads over frames from here.
        if (seeked && !st.frameThreads
            && !st.openDecoder(st.decoder, st.format->streams[st.streamIndex]->codecpar, true))
            return fail();
    }
    auto restart = [&]() {
        restarted = true;
        seeked = false;
        m_llLastSampleTime = 0;
        return seekTo(0);
    };

    int packetsWithoutFrame = 0;
    bool draining = st.endOfStream;
    for (;;) {
        // Take every frame the decoder has ready.
        for (;;) {
            const int rc = Ffmpeg().avcodec_receive_frame(st.codec, st.frame);
            if (rc == AVERROR(EAGAIN))
                break;
            if (rc == AVERROR_EOF) {
                if (seeked && !restarted && !reachedTime && ms > 0) {
                    if (!restart())
                        return fail();
                    draining = false;
                    break;
                }
                return fail();
            }
            if (rc < 0)
                break; // a damaged frame: go on with the next packets
            packetsWithoutFrame = 0;
            int64_t start = st.startOf(st.frame);
            if (start < 0 && st.sawFrame) // no time stamp: the one after the frame before
                start = m_llLastSampleTime + st.frameTicks;
            st.sawFrame = st.sawFrame || start >= 0;
            if (start >= 0) {
                m_llLastSampleTime = start;
                reachedTime = reachedTime || start <= target;
            }
            if (seeked && !restarted && start > target) {
                Ffmpeg().av_frame_unref(st.frame);
                if (!restart())
                    return fail();
                draining = false;
                break;
            }
            const bool accept = ms == 0 || (start >= 0 && target < start + frameTicks);
            if (!accept) {
                Ffmpeg().av_frame_unref(st.frame);
                continue;
            }
            if (!deliver(start))
                continue;
            st.clock.invalidate();
            return m_frame.data();
        }

        if (++packetsWithoutFrame > kMaxPacketsWithoutFrame)
            return fail();
        if (draining)
            continue; // the decoder was told that nothing more comes: wait for its end
        const int rc = Ffmpeg().av_read_frame(st.format, st.packet);
        if (rc < 0) {
            // The end of the file (or a read that cannot go on): let the decoder
            // give up the frames it still holds.
            st.endOfStream = true;
            draining = true;
            if (Ffmpeg().avcodec_send_packet(st.codec, nullptr) < 0)
                return fail();
            continue;
        }
        if (st.packet->stream_index == st.streamIndex) {
            // A packet the decoder refuses is skipped; later ones may decode.
            (void)Ffmpeg().avcodec_send_packet(st.codec, st.packet);
        }
        Ffmpeg().av_packet_unref(st.packet);
    }
}

bool CVideoFrameGrabber::deliver(int64_t start)
{
    State& st = *m_state;
    const int w = st.frame->width, h = st.frame->height;
    VfgBitmapInfoHeader& bih = m_VideoFormat.bmiHeader;
    if (w != bih.biWidth || h != bih.biHeight) {
        // The stream changed its size: describe the frame as it is now.
        VfgBitmapInfoHeader next = bih;
        next.biWidth = w;
        next.biHeight = h;
        next.biSizeImage = 0;
        const int64_t size = FrameBufferSizeFor(next);
        if (w <= 0 || h <= 0 || w > kMaxFrameSide || h > kMaxFrameSide || size < 0) {
            Ffmpeg().av_frame_unref(st.frame);
            return false;
        }
        next.biSizeImage = uint32_t(size);
        bih = next;
        m_VideoFormat.rcSource = m_VideoFormat.rcTarget = VfgRect{0, 0, w, h};
        m_nFrameBufferSize = int32_t(size);
    }
    // Not cleared: the conversion fills every row and the loop below its padding.
    if (!m_frame.Resize(size_t(m_nFrameBufferSize) + kConversionSlack)) {
        Ffmpeg().av_frame_unref(st.frame);
        st.holding = false;
        return false;
    }
    st.sws = Ffmpeg().sws_getCachedContext(st.sws, w, h, AVPixelFormat(st.frame->format), w, h,
        AV_PIX_FMT_BGR24, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!st.sws) {
        Ffmpeg().av_frame_unref(st.frame);
        return false;
    }
    // Written from the last row up: the DIB keeps its rows bottom-up.
    const int stride = (3 * w + 3) & ~3;
    uint8_t* dst[4] = {m_frame.data() + size_t(stride) * size_t(h - 1), nullptr, nullptr, nullptr};
    int dstStride[4] = {-stride, 0, 0, 0};
    Ffmpeg().sws_scale(st.sws, st.frame->data, st.frame->linesize, 0, h, dst, dstStride);
    Ffmpeg().av_frame_unref(st.frame);
    // The padding at each row's end, which the conversion leaves alone, is
    // zero as in any DIB: the buffer is reused and holds an earlier frame.
    if (const int pad = stride - 3 * w; pad > 0)
        for (int y = 0; y < h; ++y)
            std::memset(m_frame.data() + size_t(stride) * size_t(y) + size_t(3 * w), 0, size_t(pad));
    st.holding = true;
    st.heldStart = start < 0 ? 0 : start;
    return true;
}

QByteArray VfgFrameAsBmp(const VfgBitmapInfoHeader& header, const unsigned char* bits, qint64 imageSize)
{
    QByteArray block(14 + 40 + imageSize, Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(block.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(block.size()), p + 2);
    qToLittleEndian<quint32>(0, p + 6);
    qToLittleEndian<quint32>(54, p + 10);
    qToLittleEndian<quint32>(header.biSize, p + 14);
    qToLittleEndian<qint32>(header.biWidth, p + 18);
    qToLittleEndian<qint32>(header.biHeight, p + 22);
    qToLittleEndian<quint16>(header.biPlanes, p + 26);
    qToLittleEndian<quint16>(header.biBitCount, p + 28);
    qToLittleEndian<quint32>(header.biCompression, p + 30);
    qToLittleEndian<quint32>(header.biSizeImage, p + 34);
    qToLittleEndian<qint32>(header.biXPelsPerMeter, p + 38);
    qToLittleEndian<qint32>(header.biYPelsPerMeter, p + 42);
    qToLittleEndian<quint32>(header.biClrUsed, p + 46);
    qToLittleEndian<quint32>(header.biClrImportant, p + 50);
    std::memcpy(p + 54, bits, size_t(imageSize));
    return block;
}
