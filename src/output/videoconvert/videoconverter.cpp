#include "output/videoconvert/videoconverter.h"

#include "platform/fs/regularfile.h"
#include "platform/video/ffmpeglibs.h"

#include <QFile>
#include <algorithm>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

constexpr AVRational kHundredNs{1, 10000000};

// One filter graph per effect code. The automatic levels are smoothed over
// about a second of frames, so that the levels do not flicker from frame to
// frame; the coarse levels keep the top three bits of each colour; the strobe
// keeps each fourth frame and repeats it until the next, so the video lasts as
// long as before. "%1" stands for the source's frame rate.
struct EffectRow {
    int code;
    const char* graph;
};
const EffectRow kEffects[] = {
    {0, "null"},
    {1, "normalize=smoothing=24"},
    {2, "negate"},
    {3, "colorchannelmixer=rr=0.393:rg=0.769:rb=0.189:gr=0.349:gg=0.686:gb=0.168:br=0.272:bg=0.534:bb=0.131"},
    {4, "hue=s=0"},
    {9, "eq=brightness=0.15"},
    {10, "eq=brightness=-0.15"},
    {11, "lutrgb=r='bitand(val,224)':g='bitand(val,224)':b='bitand(val,224)'"},
    {12, "boxblur=luma_radius=3:luma_power=2:chroma_radius=2:chroma_power=1"},
    {15, "framestep=4,fps=%1"},
};

} // namespace

// Everything one conversion holds, from the source's demuxer to the target's
// muxer. The worker thread alone uses it between Run and the end of Stop.
struct CVideoConverter::Graph {
    AVFormatContext* in = nullptr;
    AVFormatContext* out = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    AVCodecContext* videoDecoder = nullptr;
    AVCodecContext* videoEncoder = nullptr;
    AVCodecContext* audioDecoder = nullptr;
    AVCodecContext* audioEncoder = nullptr;
    AVFilterGraph* filters = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    SwrContext* resampler = nullptr;
    AVStream* videoOut = nullptr;
    AVStream* audioOut = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* filtered = nullptr;
    AVFrame* samples = nullptr;
    int64_t startPts = AV_NOPTS_VALUE;
    int64_t lastVideoPts = -1;
    // Where the last frame given to the filters ends (source time base), so
    // that a filter that repeats frames fills the video to its end.
    int64_t inputEnd = AV_NOPTS_VALUE;

    void NoteInput(const AVFrame* f)
    {
        if (f->pts == AV_NOPTS_VALUE || !videoEncoder)
            return;
        const AVRational tb = in->streams[videoIndex]->time_base;
        const int64_t step = std::max<int64_t>(1, Ffmpeg().av_rescale_q(1, videoEncoder->time_base, tb));
        inputEnd = std::max(inputEnd == AV_NOPTS_VALUE ? f->pts + step : inputEnd, f->pts + step);
    }
    int64_t audioSamples = 0;
    bool headerWritten = false;

    ~Graph()
    {
        Ffmpeg().av_frame_free(&samples);
        Ffmpeg().av_frame_free(&filtered);
        Ffmpeg().av_frame_free(&frame);
        Ffmpeg().av_packet_free(&packet);
        FfmpegFilters().swr_free(&resampler);
        FfmpegFilters().avfilter_graph_free(&filters);
        Ffmpeg().avcodec_free_context(&audioEncoder);
        Ffmpeg().avcodec_free_context(&audioDecoder);
        Ffmpeg().avcodec_free_context(&videoEncoder);
        Ffmpeg().avcodec_free_context(&videoDecoder);
        if (out) {
            if (!(out->oformat->flags & AVFMT_NOFILE))
                Ffmpeg().avio_closep(&out->pb);
            Ffmpeg().avformat_free_context(out);
        }
        Ffmpeg().avformat_close_input(&in);
    }

    bool OpenDecoder(int index, AVCodecContext** context)
    {
        const AVCodecParameters* par = in->streams[index]->codecpar;
        const AVCodec* decoder = Ffmpeg().avcodec_find_decoder(par->codec_id);
        if (!decoder)
            return false;
        *context = Ffmpeg().avcodec_alloc_context3(decoder);
        if (!*context || Ffmpeg().avcodec_parameters_to_context(*context, par) < 0)
            return false;
        (*context)->pkt_timebase = in->streams[index]->time_base;
        (*context)->thread_count = 0; // as many as the machine has
        return Ffmpeg().avcodec_open2(*context, decoder, nullptr) >= 0;
    }

    bool BuildFilters(const QByteArray& effects)
    {
        const AVStream* stream = in->streams[videoIndex];
        filters = FfmpegFilters().avfilter_graph_alloc();
        if (!filters)
            return false;
        const AVRational sar = videoDecoder->sample_aspect_ratio.num > 0 ? videoDecoder->sample_aspect_ratio
                                                                         : AVRational{1, 1};
        char args[256];
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
            videoDecoder->width, videoDecoder->height, int(videoDecoder->pix_fmt), stream->time_base.num,
            stream->time_base.den, sar.num, sar.den);
        if (FfmpegFilters().avfilter_graph_create_filter(
                &source, FfmpegFilters().avfilter_get_by_name("buffer"), "in", args, nullptr, filters)
                < 0
            || FfmpegFilters().avfilter_graph_create_filter(&sink,
                   FfmpegFilters().avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, filters)
                < 0)
            return false;
        AVFilterInOut* outputs = FfmpegFilters().avfilter_inout_alloc();
        AVFilterInOut* inputs = FfmpegFilters().avfilter_inout_alloc();
        if (!outputs || !inputs) {
            FfmpegFilters().avfilter_inout_free(&outputs);
            FfmpegFilters().avfilter_inout_free(&inputs);
            return false;
        }
        outputs->name = Ffmpeg().av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = Ffmpeg().av_strdup("out");
        inputs->filter_ctx = sink;
        // Motion JPEG takes full-range 4:2:0 pictures.
        const QByteArray chain = effects + ",format=yuvj420p";
        const int parsed = FfmpegFilters().avfilter_graph_parse_ptr(
            filters, chain.constData(), &inputs, &outputs, nullptr);
        FfmpegFilters().avfilter_inout_free(&outputs);
        FfmpegFilters().avfilter_inout_free(&inputs);
        return parsed >= 0 && FfmpegFilters().avfilter_graph_config(filters, nullptr) >= 0;
    }

    bool OpenVideoEncoder()
    {
        const AVCodec* encoder = Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!encoder)
            return false;
        videoEncoder = Ffmpeg().avcodec_alloc_context3(encoder);
        if (!videoEncoder)
            return false;
        AVRational rate = Ffmpeg().av_guess_frame_rate(in, in->streams[videoIndex], nullptr);
        if (rate.num <= 0 || rate.den <= 0)
            rate = {25, 1};
        videoEncoder->width = FfmpegFilters().av_buffersink_get_w(sink);
        videoEncoder->height = FfmpegFilters().av_buffersink_get_h(sink);
        videoEncoder->sample_aspect_ratio = FfmpegFilters().av_buffersink_get_sample_aspect_ratio(sink);
        videoEncoder->pix_fmt = AVPixelFormat(FfmpegFilters().av_buffersink_get_format(sink));
        videoEncoder->time_base = av_inv_q(rate);
        videoEncoder->framerate = rate;
        videoEncoder->flags |= AV_CODEC_FLAG_QSCALE;
        videoEncoder->thread_count = 0;
        videoEncoder->global_quality = FF_QP2LAMBDA * kQuality;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            videoEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (Ffmpeg().avcodec_open2(videoEncoder, encoder, nullptr) < 0)
            return false;
        videoOut = Ffmpeg().avformat_new_stream(out, nullptr);
        if (!videoOut || Ffmpeg().avcodec_parameters_from_context(videoOut->codecpar, videoEncoder) < 0)
            return false;
        videoOut->time_base = videoEncoder->time_base;
        videoOut->avg_frame_rate = rate;
        return true;
    }

    // Sound the program cannot decode or encode is left out; the pictures
    // still convert.
    void OpenAudio()
    {
        if (audioIndex < 0 || !OpenDecoder(audioIndex, &audioDecoder)) {
            audioIndex = -1;
            return;
        }
        const AVCodec* encoder = Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        audioEncoder = encoder ? Ffmpeg().avcodec_alloc_context3(encoder) : nullptr;
        if (!audioEncoder || audioDecoder->sample_rate <= 0) {
            audioIndex = -1;
            return;
        }
        // A container that stores no channel layout (an AVI of PCM sound, as
        // this converter writes) gives channels in no stated order: they are
        // taken in the usual order of their count.
        DefaultLayout(&audioDecoder->ch_layout);
        audioEncoder->sample_fmt = AV_SAMPLE_FMT_S16;
        audioEncoder->sample_rate = audioDecoder->sample_rate;
        Ffmpeg().av_channel_layout_default(
            &audioEncoder->ch_layout, std::min(2, std::max(1, audioDecoder->ch_layout.nb_channels)));
        audioEncoder->time_base = {1, audioEncoder->sample_rate};
        if (Ffmpeg().avcodec_open2(audioEncoder, encoder, nullptr) < 0
            || FfmpegFilters().swr_alloc_set_opts2(&resampler, &audioEncoder->ch_layout, AV_SAMPLE_FMT_S16,
                   audioEncoder->sample_rate, &audioDecoder->ch_layout, audioDecoder->sample_fmt,
                   audioDecoder->sample_rate, 0, nullptr)
                < 0
            || FfmpegFilters().swr_init(resampler) < 0) {
            audioIndex = -1;
            return;
        }
        audioOut = Ffmpeg().avformat_new_stream(out, nullptr);
        if (!audioOut || Ffmpeg().avcodec_parameters_from_context(audioOut->codecpar, audioEncoder) < 0) {
            audioIndex = -1;
            audioOut = nullptr;
            return;
        }
        audioOut->time_base = audioEncoder->time_base;
    }

    bool WritePackets(AVCodecContext* encoder, AVStream* stream)
    {
        for (;;) {
            const int rc = Ffmpeg().avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            Ffmpeg().av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = Ffmpeg().av_interleaved_write_frame(out, packet);
            Ffmpeg().av_packet_unref(packet);
            if (written < 0)
                return false;
        }
    }

    // Frames out of the filters into the encoder; frame null flushes it.
    bool EncodeFiltered(bool flush)
    {
        for (;;) {
            const int rc = FfmpegFilters().av_buffersink_get_frame(sink, filtered);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                break;
            if (rc < 0)
                return false;
            // Frames go at the pace of the encoder's rate, each after the last.
            int64_t pts = filtered->pts == AV_NOPTS_VALUE
                ? lastVideoPts + 1
                : Ffmpeg().av_rescale_q(filtered->pts - (startPts == AV_NOPTS_VALUE ? 0 : startPts),
                    FfmpegFilters().av_buffersink_get_time_base(sink), videoEncoder->time_base);
            if (pts <= lastVideoPts)
                pts = lastVideoPts + 1;
            lastVideoPts = pts;
            filtered->pts = pts;
            filtered->pict_type = AV_PICTURE_TYPE_NONE;
            // The encoder takes a fixed quantiser from each frame; without it
            // every frame would go out at the finest one.
            filtered->quality = videoEncoder->global_quality;
            const int sent = Ffmpeg().avcodec_send_frame(videoEncoder, filtered);
            Ffmpeg().av_frame_unref(filtered);
            if (sent < 0 || !WritePackets(videoEncoder, videoOut))
                return false;
        }
        if (flush) {
            if (Ffmpeg().avcodec_send_frame(videoEncoder, nullptr) < 0)
                return false;
            return WritePackets(videoEncoder, videoOut);
        }
        return true;
    }

    static void DefaultLayout(AVChannelLayout* layout)
    {
        if (layout->order != AV_CHANNEL_ORDER_UNSPEC || layout->nb_channels <= 0)
            return;
        const int channels = layout->nb_channels;
        Ffmpeg().av_channel_layout_uninit(layout);
        Ffmpeg().av_channel_layout_default(layout, channels);
    }

    bool EncodeSamples(AVFrame* input)
    {
        if (input)
            DefaultLayout(&input->ch_layout);
        samples->format = AV_SAMPLE_FMT_S16;
        samples->sample_rate = audioEncoder->sample_rate;
        if (Ffmpeg().av_channel_layout_copy(&samples->ch_layout, &audioEncoder->ch_layout) < 0)
            return false;
        if (FfmpegFilters().swr_convert_frame(resampler, samples, input) < 0)
            return false;
        if (samples->nb_samples > 0) {
            samples->pts = audioSamples;
            audioSamples += samples->nb_samples;
            if (Ffmpeg().avcodec_send_frame(audioEncoder, samples) < 0)
                return false;
        }
        Ffmpeg().av_frame_unref(samples);
        return WritePackets(audioEncoder, audioOut);
    }
};

CVideoConverter::CVideoConverter() = default;

CVideoConverter::~CVideoConverter()
{
    Cleanup();
}

const char* CVideoConverter::RotationFilter(int code)
{
    switch (code) {
    case 1:
        return "transpose=clock";
    case 2:
        return "hflip,vflip";
    case 3:
        return "transpose=cclock";
    default:
        return "null";
    }
}

QByteArray CVideoConverter::EffectFilter(int code, int rateNum, int rateDen)
{
    for (const EffectRow& row : kEffects) {
        if (row.code != code)
            continue;
        QByteArray graph(row.graph);
        if (rateNum <= 0 || rateDen <= 0) {
            rateNum = 25;
            rateDen = 1;
        }
        return graph.replace("%1", QByteArray::number(rateNum) + '/' + QByteArray::number(rateDen));
    }
    return {};
}

QList<int> CVideoConverter::EffectCodes()
{
    QList<int> codes;
    for (const EffectRow& row : kEffects)
        codes.append(row.code);
    return codes;
}

int CVideoConverter::ProgressPercent(qint64 position, qint64 duration, qint64* last, int* stalls)
{
    if (position == *last) {
        ++*stalls;
    } else {
        *last = position;
        *stalls = 0;
    }
    if (*stalls > 100)
        return -1;
    if (duration <= 0 || position >= duration)
        return 100;
    const qint64 unit = duration / 100;
    return unit > 0 ? int(std::min<qint64>(100, position / unit)) : 100;
}

bool CVideoConverter::FrameSizeAcceptable(int width, int height)
{
    // Unknown sizes (0) are left to the decoder, which reports them itself.
    if (width <= 0 || height <= 0)
        return true;
    return width <= kMaxFrameSide && height <= kMaxFrameSide && qint64(width) * height <= kMaxFramePixels;
}

bool CVideoConverter::Convert(const QString& source, const QString& target, int first, int second)
{
    if (m_graph || !LoadFfmpeg() || !LoadFfmpegFilters())
        return false;
    // FFmpeg's notes (a deprecated pixel format on the way to JPEG's) are no
    // messages of the program's.
    Ffmpeg().av_log_set_level(AV_LOG_ERROR);
    m_source = source;
    m_target = target;
    m_refusedSize = QSize();
    auto graph = std::make_unique<Graph>();
    Graph& g = *graph;
    const QByteArray out = QFile::encodeName(target);
    // Only a regular file is opened: the library's own open of a pipe would
    // wait for a writer for ever. The library opens the checked file again
    // through the descriptor's entry, which names that very file.
    const int fd = OpenRegularFileDescriptor(source);
    if (fd < 0)
        return false;
    const QByteArray in = "file:/proc/self/fd/" + QByteArray::number(fd);
    const int opened = Ffmpeg().avformat_open_input(&g.in, in.constData(), nullptr, nullptr);
    ::close(fd);
    if (opened < 0) {
        g.in = nullptr;
        return false;
    }
    // A frame larger than the program handles anywhere is refused from the
    // container's header, before a frame is decoded: its buffers alone would
    // cost more memory than the conversion may take.
    auto frameTooLarge = [&] {
        for (unsigned i = 0; i < g.in->nb_streams; ++i) {
            const AVCodecParameters* par = g.in->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && !FrameSizeAcceptable(par->width, par->height)) {
                m_refusedSize = QSize(par->width, par->height);
                return true;
            }
        }
        return false;
    };
    if (frameTooLarge() || Ffmpeg().avformat_find_stream_info(g.in, nullptr) < 0 || frameTooLarge())
        return false;
    g.videoIndex = Ffmpeg().av_find_best_stream(g.in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (g.videoIndex < 0 || !g.OpenDecoder(g.videoIndex, &g.videoDecoder))
        return false;
    g.audioIndex = Ffmpeg().av_find_best_stream(g.in, AVMEDIA_TYPE_AUDIO, -1, g.videoIndex, nullptr, 0);
    if (g.videoDecoder->width <= 0 || g.videoDecoder->height <= 0
        || g.videoDecoder->pix_fmt == AV_PIX_FMT_NONE)
        return false;
    // A turn and an effect are applied one after the other; an effect code
    // that names no effect is refused rather than converted unchanged.
    const AVRational rate = Ffmpeg().av_guess_frame_rate(g.in, g.in->streams[g.videoIndex], nullptr);
    const QByteArray effect = EffectFilter(second, rate.num, rate.den);
    if (effect.isEmpty())
        return false;
    if (!g.BuildFilters(QByteArray(RotationFilter(first)) + ',' + effect))
        return false;
    if (Ffmpeg().avformat_alloc_output_context2(&g.out, nullptr, "avi", out.constData()) < 0 || !g.out)
        return false;
    if (!g.OpenVideoEncoder())
        return false;
    g.OpenAudio();
    if (Ffmpeg().avio_open(&g.out->pb, out.constData(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (Ffmpeg().avformat_write_header(g.out, nullptr) < 0)
        return false;
    g.headerWritten = true;
    g.packet = Ffmpeg().av_packet_alloc();
    g.frame = Ffmpeg().av_frame_alloc();
    g.filtered = Ffmpeg().av_frame_alloc();
    g.samples = Ffmpeg().av_frame_alloc();
    if (!g.packet || !g.frame || !g.filtered || !g.samples)
        return false;

    const AVStream* video = g.in->streams[g.videoIndex];
    if (video->duration > 0)
        m_duration = Ffmpeg().av_rescale_q(video->duration, video->time_base, kHundredNs);
    else if (g.in->duration > 0)
        m_duration = Ffmpeg().av_rescale_q(g.in->duration, AV_TIME_BASE_Q, kHundredNs);
    else
        m_duration = 0;
    m_position = 0;
    m_lastPosition = 0;
    m_stalls = 0;
    m_graph = std::move(graph);
    return true;
}

void CVideoConverter::Run()
{
    if (!m_graph || m_worker.joinable())
        return;
    m_stop = false;
    m_done = false;
    m_end = false;
    m_worker = std::thread([this] { Work(); });
}

void CVideoConverter::Work()
{
    Graph& g = *m_graph;
    const AVStream* video = g.in->streams[g.videoIndex];
    bool failed = false;
    bool atEnd = false;
    // The pictures, or the sound, reached the stop (what their decoder holds is
    // past it); a container may carry the
    // sound well behind the pictures, so reading goes on for the other.
    bool videoDone = false;
    bool audioDone = false;
    // A later start: the source is entered at the key frame before it, and
    // what comes before it is decoded but left out.
    int64_t audioStartPts = AV_NOPTS_VALUE;
    if (m_startPosition > 0) {
        const int64_t origin = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
        g.startPts = origin + Ffmpeg().av_rescale_q(m_startPosition, kHundredNs, video->time_base);
        // Some containers (MPEG program streams) land past the key frame
        // asked for: the seek aims two seconds early, and the decoded frames
        // before the start are left out anyway.
        const int64_t early
            = g.startPts - Ffmpeg().av_rescale_q(2 * 10000000LL, kHundredNs, video->time_base);
        (void)Ffmpeg().av_seek_frame(g.in, g.videoIndex, std::max(origin, early),
            AVSEEK_FLAG_BACKWARD); // unseekable: read from the top
        if (g.audioIndex >= 0) {
            const AVStream* audio = g.in->streams[g.audioIndex];
            audioStartPts = (audio->start_time != AV_NOPTS_VALUE ? audio->start_time : 0)
                + Ffmpeg().av_rescale_q(m_startPosition, kHundredNs, audio->time_base);
        }
    }
    int64_t audioStopPts = AV_NOPTS_VALUE;
    if (m_stopPosition >= 0 && g.audioIndex >= 0) {
        const AVStream* audio = g.in->streams[g.audioIndex];
        audioStopPts = (audio->start_time != AV_NOPTS_VALUE ? audio->start_time : 0)
            + Ffmpeg().av_rescale_q(
                std::max<qint64>(m_startPosition, 0) + m_stopPosition, kHundredNs, audio->time_base);
    }
    // One decoded frame in g.frame goes to its encoder, unless it lies before
    // the start or past the stop. The decoders' flush at the end takes the same
    // way: a decoder that holds back frames (B-frames, frame threads) hands
    // over the frames past the stop only there.
    enum class Taken { Used, Skipped, PastStop, Failed };
    auto takeVideo = [&]() -> Taken {
        const int64_t pts = g.frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            if (g.startPts == AV_NOPTS_VALUE)
                g.startPts = video->start_time != AV_NOPTS_VALUE ? std::min(video->start_time, pts) : pts;
            const qint64 position = Ffmpeg().av_rescale_q(pts - g.startPts, video->time_base, kHundredNs);
            if (position < 0)
                return Taken::Skipped;
            if (m_stopPosition >= 0 && position > m_stopPosition)
                return Taken::PastStop;
            m_position = position;
        }
        g.frame->pts = pts;
        g.NoteInput(g.frame);
        const bool ok
            = FfmpegFilters().av_buffersrc_add_frame_flags(g.source, g.frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0
            && g.EncodeFiltered(false);
        return ok ? Taken::Used : Taken::Failed;
    };
    auto takeAudio = [&]() -> Taken {
        const int64_t pts = g.frame->best_effort_timestamp;
        // Sound before the start is left out with its pictures, and sound past
        // the stop with its.
        if (pts != AV_NOPTS_VALUE && audioStartPts != AV_NOPTS_VALUE && pts < audioStartPts)
            return Taken::Skipped;
        if (pts != AV_NOPTS_VALUE && audioStopPts != AV_NOPTS_VALUE && pts > audioStopPts)
            return Taken::PastStop;
        return g.EncodeSamples(g.frame) ? Taken::Used : Taken::Failed;
    };
    while (!m_stop.load() && !failed && !atEnd) {
        const int read = Ffmpeg().av_read_frame(g.in, g.packet);
        if (read == AVERROR_EOF) {
            atEnd = true;
            break;
        }
        if (read < 0) {
            failed = true;
            break;
        }
        AVCodecContext* decoder = g.packet->stream_index == g.videoIndex ? g.videoDecoder
            : g.packet->stream_index == g.audioIndex                     ? g.audioDecoder
                                                                         : nullptr;
        if ((decoder == g.videoDecoder && videoDone) || (decoder == g.audioDecoder && audioDone))
            decoder = nullptr;
        if (decoder && Ffmpeg().avcodec_send_packet(decoder, g.packet) < 0 && decoder == g.videoDecoder)
            failed = true;
        Ffmpeg().av_packet_unref(g.packet);
        while (decoder && !failed && Ffmpeg().avcodec_receive_frame(decoder, g.frame) >= 0) {
            const Taken taken = decoder == g.videoDecoder ? takeVideo() : takeAudio();
            Ffmpeg().av_frame_unref(g.frame);
            if (taken == Taken::Failed) {
                failed = true;
            } else if (taken == Taken::PastStop) {
                (decoder == g.videoDecoder ? videoDone : audioDone) = true;
                // Both at the stop: what the decoders still hold is past it.
                if (videoDone && (audioDone || g.audioIndex < 0 || audioStopPts == AV_NOPTS_VALUE))
                    atEnd = true;
                break;
            }
        }
    }
    if (atEnd && !failed) {
        // What the decoders and filters still hold goes out before the end.
        if (!videoDone && Ffmpeg().avcodec_send_packet(g.videoDecoder, nullptr) >= 0)
            while (!videoDone && !failed && Ffmpeg().avcodec_receive_frame(g.videoDecoder, g.frame) >= 0) {
                const Taken taken = takeVideo();
                Ffmpeg().av_frame_unref(g.frame);
                failed = taken == Taken::Failed;
                videoDone = taken == Taken::PastStop;
            }
        const int closed = g.inputEnd != AV_NOPTS_VALUE
            ? FfmpegFilters().av_buffersrc_close(g.source, g.inputEnd, 0)
            : FfmpegFilters().av_buffersrc_add_frame_flags(g.source, nullptr, 0);
        failed = failed || closed < 0 || !g.EncodeFiltered(true);
        if (g.audioIndex >= 0 && !failed) {
            if (!audioDone && Ffmpeg().avcodec_send_packet(g.audioDecoder, nullptr) >= 0)
                while (
                    !audioDone && !failed && Ffmpeg().avcodec_receive_frame(g.audioDecoder, g.frame) >= 0) {
                    const Taken taken = takeAudio();
                    Ffmpeg().av_frame_unref(g.frame);
                    failed = taken == Taken::Failed;
                    audioDone = taken == Taken::PastStop;
                }
            failed = failed || !g.EncodeSamples(nullptr)
                || Ffmpeg().avcodec_send_frame(g.audioEncoder, nullptr) < 0
                || !g.WritePackets(g.audioEncoder, g.audioOut);
        }
        if (!failed && m_duration > 0 && m_stopPosition < 0)
            m_position = m_duration;
    }
    // The index is written however the conversion ended, so that what was
    // written plays.
    const bool closed = Ffmpeg().av_write_trailer(g.out) >= 0;
    m_end = atEnd && !failed && closed;
    m_done = true;
}

bool CVideoConverter::PollComplete()
{
    if (!m_graph)
        return true;
    return m_done.load();
}

int CVideoConverter::GetProgressPercent()
{
    return ProgressPercent(m_position.load(), m_duration, &m_lastPosition, &m_stalls);
}

void CVideoConverter::GetPositions(qint64* current, qint64* duration)
{
    if (current)
        *current = m_position.load();
    if (duration)
        *duration = m_duration;
}

void CVideoConverter::Stop()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
    if (m_graph && !m_done.load() && m_graph->headerWritten) {
        // Built but never run: the target is closed empty.
        (void)Ffmpeg().av_write_trailer(m_graph->out);
        m_done = true;
    }
}

bool CVideoConverter::Cleanup()
{
    Stop();
    m_graph.reset();
    return true;
}
