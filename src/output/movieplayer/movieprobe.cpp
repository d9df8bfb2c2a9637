#include "output/movieplayer/movieprobe.h"

#include "platform/fs/regularfile.h"
#include "platform/video/ffmpeglibs.h"

#include <QFile>
#include <unistd.h>

bool ProbeMovie(const QString& path, MovieProbe& probe)
{
    probe = MovieProbe();
    if (!LoadFfmpeg())
        return false;
    // Only a regular file is opened: the library's own open of a pipe would
    // wait for a writer for ever, on the window's thread. The library opens the
    // checked file again through the descriptor's entry, which names that very
    // file.
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return false;
    const QByteArray native = "file:/proc/self/fd/" + QByteArray::number(fd);
    AVFormatContext* format = nullptr;
    const int opened = Ffmpeg().avformat_open_input(&format, native.constData(), nullptr, nullptr);
    ::close(fd);
    if (opened < 0)
        return false;
    bool playable = false;
    if (Ffmpeg().avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* par = format->streams[i]->codecpar;
            if (!Ffmpeg().avcodec_find_decoder(par->codec_id))
                continue;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && probe.naturalSize.isEmpty() && par->width > 0
                && par->height > 0) {
                probe.naturalSize = QSize(par->width, par->height);
                playable = true;
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
                playable = true;
            }
        }
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            probe.durationSeconds = double(format->duration) / AV_TIME_BASE;
    }
    Ffmpeg().avformat_close_input(&format);
    return playable;
}
