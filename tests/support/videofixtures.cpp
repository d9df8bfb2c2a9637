/*
 * Writes small synthetic movies with FFmpeg and reads them back, so that a test can compare
 * decoded pictures with what was drawn. Each picture depends only on the spec and its frame
 * number: a flat colour at upper left, a grey ramp at upper right and a moving bar below, with a
 * sine tone as sound. The region and bar functions share their geometry with the drawing code, so
 * tests measure in the right place. DecodeTestVideo returns RGB images, which the last three
 * functions reduce to a mean colour, a bar position or a brightness step.
 */
#include "support/videofixtures.h"

#include <QFile>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace testsupport {

namespace {

// Height of the upper band in a picture of 120 lines; other heights scale it, so 240 lines give a
// band of 180.
constexpr int kBandTop = 90;
constexpr int kBarWidth = 8;

// Owns all the FFmpeg objects of one output file, so WriteTestVideo can return at any failed step.
// The free functions accept null members; the two streams belong to out and go with it.
struct Writer {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;

    ~Writer()
    {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&sound);
        av_frame_free(&picture);
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        if (out) {
            // Closed first, because avformat_free_context does not close the file.
            if (out->pb)
                avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }

    bool Drain(AVCodecContext* encoder, AVStream* stream)
    {
        for (;;) {
            const int rc = avcodec_receive_packet(encoder, packet);
            // EAGAIN means the encoder wants more input, EOF that it has been flushed completely;
            // both end a successful drain.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            // Writing the header may change the stream's time base. With 1/90000, as MPEG program
            // streams use, frame 1 at 25 fps becomes 3600.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves it blank, so the same packet can
            // be used for the next round.
            if (av_interleaved_write_frame(out, packet) < 0)
                return false;
        }
    }
};

QImage DrawFrame(const TestVideoSpec& spec, int n)
{
    const QSize size = spec.size;
    QImage img(size, QImage::Format_RGB888);
    // The colour changes after one second: at 25 fps frames 0 to 24 use first, and frame 25
    // onwards second.
    const QColor flat = n < spec.fps * 1 ? spec.first : spec.second;
    const int half = size.width() / 2;
    const int band = kBandTop * size.height() / 120;
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            int r, g, b;
            if (y < band) {
                if (x < half) {
                    r = flat.red();
                    g = flat.green();
                    b = flat.blue();
                } else {
                    // At width 160 the ramp rises by 2 per pixel, from 48 at x = 80 to 206 at x =
                    // 159.
                    r = g = b = 48 + (x - half) * 160 / std::max(1, size.width() - half);
                }
            } else {
                const int left = BarLeft(n, size);
                r = g = b = x >= left && x < left + kBarWidth ? 235 : 16;
            }
            line[3 * x] = uchar(r);
            line[3 * x + 1] = uchar(g);
            line[3 * x + 2] = uchar(b);
        }
    }
    return img;
}

} // namespace

QRect FlatRegion(QSize size)
{
    // Keeps 8 pixels away from the edges of the flat area, where lossy coding mixes neighbouring
    // colours. For 160x120 this is x 8 to 71 and y 8 to 81.
    return QRect(8, 8, size.width() / 2 - 16, kBandTop * size.height() / 120 - 16);
}

QRect RampRegion(QSize size)
{
    return QRect(size.width() / 2 + 4, 8, size.width() / 2 - 8, kBandTop * size.height() / 120 - 16);
}

int BarRow(QSize size)
{
    // Middle of the strip below the band: (90 + 120) / 2 = 105 for 120 lines.
    return (kBandTop * size.height() / 120 + size.height()) / 2;
}

int BarLeft(int n, QSize size)
{
    // The bar moves 4 pixels a frame and wraps before it leaves the picture. At width 160 the span
    // is 144: frame 35 puts it at 144, frame 36 back at 4. The lower limit of 1 avoids a modulo by
    // zero in very narrow pictures.
    const int span = std::max(1, size.width() - 2 * kBarWidth);
    return 4 + (4 * n) % span;
}

// Returns false at the first step that fails; a partly written file may then remain at the path.
bool WriteTestVideo(const QString& path, const TestVideoSpec& spec)
{
    const bool mpeg1 = spec.kind == VideoKind::Mpeg1;
    const QByteArray name = QFile::encodeName(path);
    Writer w;
    // The container follows spec.kind, not the path's extension.
    if (avformat_alloc_output_context2(&w.out, nullptr, mpeg1 ? "mpeg" : "mp4", name.constData()) < 0)
        return false;
    // Needed before the encoders are opened: in such containers the codec headers are stored once
    // in the file's header instead of in the packets.
    const bool globalHeader = (w.out->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    const AVCodec* vc = avcodec_find_encoder(mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG4);
    if (!vc || !(w.video = avcodec_alloc_context3(vc)))
        return false;
    w.video->width = spec.size.width();
    w.video->height = spec.size.height();
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame, so a picture's pts is simply its frame number.
    w.video->time_base = {1, spec.fps};
    w.video->framerate = {spec.fps, 1};
    w.video->gop_size = 12;
    w.video->max_b_frames = 0;
    // A fine quantiser keeps the flat colours close to what was drawn.
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 2;
    if (globalHeader)
        w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.video, vc, nullptr) < 0)
        return false;
    w.videoStream = avformat_new_stream(w.out, nullptr);
    // Copied only after avcodec_open2, which fills in the codec headers that the container needs.
    if (!w.videoStream || avcodec_parameters_from_context(w.videoStream->codecpar, w.video) < 0)
        return false;
    w.videoStream->time_base = w.video->time_base;

    const AVCodec* ac = avcodec_find_encoder(mpeg1 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_AAC);
    if (!ac || !(w.audio = avcodec_alloc_context3(ac)))
        return false;
    w.audio->sample_rate = 44100;
    // The loop that fills the sound frame relies on this choice: interleaved 16-bit samples for
    // MP2, one float plane per channel for AAC.
    w.audio->sample_fmt = mpeg1 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    w.audio->bit_rate = 128000;
    av_channel_layout_default(&w.audio->ch_layout, 2);
    w.audio->time_base = {1, 44100};
    if (globalHeader)
        w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.audio, ac, nullptr) < 0)
        return false;
    w.audioStream = avformat_new_stream(w.out, nullptr);
    if (!w.audioStream || avcodec_parameters_from_context(w.audioStream->codecpar, w.audio) < 0)
        return false;
    w.audioStream->time_base = w.audio->time_base;

    if (avio_open(&w.out->pb, name.constData(), AVIO_FLAG_WRITE) < 0
        || avformat_write_header(w.out, nullptr) < 0)
        return false;

    w.picture = av_frame_alloc();
    w.sound = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.picture || !w.sound || !w.packet)
        return false;
    w.picture->format = AV_PIX_FMT_YUV420P;
    w.picture->width = spec.size.width();
    w.picture->height = spec.size.height();
    if (av_frame_get_buffer(w.picture, 0) < 0)
        return false;
    w.sws = sws_getContext(spec.size.width(), spec.size.height(), AV_PIX_FMT_RGB24, spec.size.width(),
        spec.size.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!w.sws)
        return false;
    // Set by avcodec_open2 for encoders with fixed blocks, 1152 samples for MP2; zero means that
    // any size will do.
    const int frameSamples = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
    w.sound->format = w.audio->sample_fmt;
    w.sound->nb_samples = frameSamples;
    w.sound->sample_rate = 44100;
    if (av_channel_layout_copy(&w.sound->ch_layout, &w.audio->ch_layout) < 0
        || av_frame_get_buffer(w.sound, 0) < 0)
        return false;

    // Two seconds at 25 fps make 50 frames and 88200 samples. Sound is sent in whole blocks, so
    // MP2 ends slightly later, after 77 blocks or 88704 samples.
    const int frames = int(std::lround(spec.seconds * spec.fps));
    const qint64 totalSamples = qint64(std::llround(spec.seconds * 44100));
    int n = 0;
    qint64 samples = 0;
    while (n < frames || samples < totalSamples) {
        // Whichever stream is behind goes next, so the file is interleaved.
        const bool videoNext
            = n < frames && (samples >= totalSamples || double(n) / spec.fps <= double(samples) / 44100.0);
        // A tie goes to the picture. At 25 fps with MP2, frame 0 is followed by two sound blocks,
        // since 1152 samples last less than 0.04 s and 2304 last longer; then comes frame 1.
        if (videoNext) {
            const QImage img = DrawFrame(spec, n);
            // The encoder may still hold a reference to the previous picture's buffer, so this
            // must come before the new pixels are written.
            if (av_frame_make_writable(w.picture) < 0)
                return false;
            const uint8_t* src[1] = {img.constBits()};
            const int stride[1] = {int(img.bytesPerLine())};
            sws_scale(w.sws, src, stride, 0, img.height(), w.picture->data, w.picture->linesize);
            w.picture->pts = n++;
            if (avcodec_send_frame(w.video, w.picture) < 0 || !w.Drain(w.video, w.videoStream))
                return false;
        } else {
            if (av_frame_make_writable(w.sound) < 0)
                return false;
            for (int i = 0; i < frameSamples; ++i) {
                // The phase comes from the sample's position in the whole track, so the tone runs
                // on without a click between blocks.
                const double v = 0.3 * std::sin(2.0 * M_PI * 440.0 * double(samples + i) / 44100.0);
                if (mpeg1) {
                    auto* d = reinterpret_cast<int16_t*>(w.sound->data[0]);
                    d[2 * i] = d[2 * i + 1] = int16_t(v * 32767);
                } else {
                    reinterpret_cast<float*>(w.sound->data[0])[i] = float(v);
                    reinterpret_cast<float*>(w.sound->data[1])[i] = float(v);
                }
            }
            w.sound->pts = samples;
            samples += frameSamples;
            if (avcodec_send_frame(w.audio, w.sound) < 0 || !w.Drain(w.audio, w.audioStream))
                return false;
        }
    }
    // A null frame flushes an encoder: packets it still holds come out now, before the trailer. No
    // frame may be sent to it afterwards.
    if (avcodec_send_frame(w.video, nullptr) < 0 || !w.Drain(w.video, w.videoStream)
        || avcodec_send_frame(w.audio, nullptr) < 0 || !w.Drain(w.audio, w.audioStream))
        return false;
    // Must run while the file is still open, before Writer's destructor; an mp4 file gets its
    // index here.
    return av_write_trailer(w.out) >= 0;
}

// Reads the container's facts first, then decodes the best video stream. ok is set once the
// decoder opens, so it does not promise any frames. maxFrames limits the images kept, not the
// decoding, which goes on to the end of the file.
DecodedVideo DecodeTestVideo(const QString& path, int maxFrames)
{
    DecodedVideo d;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return d;
    AVCodecContext* dec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    auto take = [&]() {
        // Frames beyond the limit are still received and dropped; left inside, they would make the
        // decoder refuse further packets.
        while (avcodec_receive_frame(dec, frame) >= 0) {
            if (d.frames.size() < maxFrames) {
                // The scaler may write past a line's end: the picture is
                // converted into a wider one and cut to size.
                QImage padded((frame->width + 63) & ~63, frame->height + 1, QImage::Format_RGB888);
                // Reuses the scaler while size and pixel format stay the same, and replaces it
                // when they change in mid-stream.
                sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                    frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
                uint8_t* dst[1] = {padded.bits()};
                const int stride[1] = {int(padded.bytesPerLine())};
                if (sws)
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                // copy() makes an image of its own, cut from the padded width: a 160-pixel picture
                // was converted into one of 192.
                d.frames.append(padded.copy(0, 0, frame->width, frame->height));
            }
            av_frame_unref(frame);
        }
    };
    int videoIndex = -1;
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        d.container = QString::fromLatin1(in->iformat->name);
        // An unknown duration is a negative value in FFmpeg and is reported as 0.
        d.seconds = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            const AVCodecParameters* par = in->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_AUDIO)
                d.audio = true;
        }
        videoIndex = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
    if (videoIndex >= 0) {
        const AVStream* stream = in->streams[videoIndex];
        d.videoCodec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
        d.size = QSize(stream->codecpar->width, stream->codecpar->height);
        const AVRational rate = av_guess_frame_rate(in, in->streams[videoIndex], nullptr);
        d.fps = rate.den > 0 ? av_q2d(rate) : 0;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (dec && avcodec_parameters_to_context(dec, stream->codecpar) >= 0
            && avcodec_open2(dec, codec, nullptr) >= 0) {
            d.ok = true;
            while (av_read_frame(in, packet) >= 0) {
                if (packet->stream_index == videoIndex && avcodec_send_packet(dec, packet) >= 0)
                    take();
                av_packet_unref(packet);
            }
            // A null packet makes the decoder give out the frames it has held back.
            if (avcodec_send_packet(dec, nullptr) >= 0)
                take();
        }
    }
    // Every path after a successful open ends here; without a usable video stream dec and sws are
    // still null, which these calls accept.
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&in);
    return d;
}

QColor MeanColour(const QImage& frame, const QRect& region)
{
    const QImage img = frame.convertToFormat(QImage::Format_RGB888);
    // Clipped to the picture, so the loops stay inside its lines. A region wholly outside leaves
    // count at 0 and gives an invalid colour.
    const QRect r = region & img.rect();
    qint64 sum[3] = {};
    qint64 count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x, ++count)
            for (int c = 0; c < 3; ++c)
                sum[c] += line[3 * x + c];
    }
    if (count == 0)
        return {};
    return QColor(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
}

int BrightRunCentre(const QImage& frame, int row)
{
    const QImage img = frame.convertToFormat(QImage::Format_RGB888);
    if (row < 0 || row >= img.height())
        return -1;
    const uchar* line = img.constScanLine(row);
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x) {
        // Only red is read, which is enough for the grey bar. The result is the midpoint of the
        // first and last bright pixel, so the row should hold one bright run: a bar at 4 to 11
        // gives 7.
        if (line[3 * x] > 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// Finds the largest difference in red between neighbouring pixels of a row, which shows whether a
// ramp stayed smooth: as drawn at width 160 its steps are 2, while the bar's edge is a step of
// 219. The whole row counts, so crop the picture first to judge one region. A row outside the
// picture gives 0.
int LargestStep(const QImage& frame, int row)
{
    const QImage img = frame.convertToFormat(QImage::Format_RGB888);
    if (row < 0 || row >= img.height())
        return 0;
    const uchar* line = img.constScanLine(row);
    int largest = 0;
    for (int x = 1; x < img.width(); ++x)
        largest = std::max(largest, std::abs(int(line[3 * x]) - int(line[3 * (x - 1)])));
    return largest;
}

} // namespace testsupport
