#pragma once
// The FFmpeg libraries, loaded when a video is first probed, grabbed or
// converted rather than when the program starts: they and what they pull in
// are more than half of the program's shared libraries, and most sessions
// never touch a video. The code that uses them calls through this table,
// whose entries have the exact types of the library's own declarations.
//
// LoadFfmpeg() loads the libraries a frame grab needs once (later calls return the first
// outcome); Ffmpeg() is the table and may be used only after a load that
// succeeded.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/loader/sharedlibrary.h"

#include <QString>

// Every function the program calls, by the library that exports it.
#define ORRINDA_FFMPEG_FUNCTIONS(X)                                                                          \
    X(avutil, av_buffer_create)                                                                              \
    X(avutil, av_channel_layout_copy)                                                                        \
    X(avutil, av_channel_layout_default)                                                                     \
    X(avutil, av_channel_layout_uninit)                                                                      \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_frame_unref)                                                                                \
    X(avutil, av_image_check_size)                                                                           \
    X(avutil, av_image_fill_linesizes)                                                                       \
    X(avutil, av_image_fill_plane_sizes)                                                                     \
    X(avutil, av_log_get_level)                                                                              \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_pix_fmt_desc_get)                                                                           \
    X(avutil, av_reduce)                                                                                     \
    X(avutil, av_rescale)                                                                                    \
    X(avutil, av_rescale_q)                                                                                  \
    X(avutil, av_strdup)                                                                                     \
    X(swscale, sws_getCachedContext)                                                                         \
    X(swscale, sws_freeContext)                                                                              \
    X(swscale, sws_scale)                                                                                    \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_rescale_ts)                                                                         \
    X(avcodec, av_packet_unref)                                                                              \
    X(avcodec, avcodec_align_dimensions2)                                                                    \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_default_get_buffer2)                                                                  \
    X(avcodec, avcodec_find_decoder)                                                                         \
    X(avcodec, avcodec_find_encoder)                                                                         \
    X(avcodec, avcodec_flush_buffers)                                                                        \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_parameters_from_context)                                                              \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avcodec, avcodec_receive_packet)                                                                       \
    X(avcodec, avcodec_send_frame)                                                                           \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avformat, av_find_best_stream)                                                                         \
    X(avformat, av_guess_frame_rate)                                                                         \
    X(avformat, av_guess_sample_aspect_ratio)                                                                \
    X(avformat, av_interleaved_write_frame)                                                                  \
    X(avformat, av_read_frame)                                                                               \
    X(avformat, av_seek_frame)                                                                               \
    X(avformat, av_write_trailer)                                                                            \
    X(avformat, avformat_alloc_context)                                                                      \
    X(avformat, avformat_alloc_output_context2)                                                              \
    X(avformat, avformat_close_input)                                                                        \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, avformat_free_context)                                                                       \
    X(avformat, avformat_new_stream)                                                                         \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avformat_seek_file)                                                                          \
    X(avformat, avformat_write_header)                                                                       \
    X(avformat, avio_closep)                                                                                 \
    X(avformat, avio_open)

// The conversion's filters and resampling, a table of their own: a frame
// grab needs neither, and they pull in many more libraries.
#define ORRINDA_FFMPEG_FILTER_FUNCTIONS(X)                                                                   \
    X(swresample, swr_alloc_set_opts2)                                                                       \
    X(swresample, swr_convert_frame)                                                                         \
    X(swresample, swr_free)                                                                                  \
    X(swresample, swr_init)                                                                                  \
    X(avfilter, av_buffersink_get_format)                                                                    \
    X(avfilter, av_buffersink_get_frame)                                                                     \
    X(avfilter, av_buffersink_get_h)                                                                         \
    X(avfilter, av_buffersink_get_sample_aspect_ratio)                                                       \
    X(avfilter, av_buffersink_get_time_base)                                                                 \
    X(avfilter, av_buffersink_get_w)                                                                         \
    X(avfilter, av_buffersrc_add_frame_flags)                                                                \
    X(avfilter, av_buffersrc_close)                                                                          \
    X(avfilter, avfilter_get_by_name)                                                                        \
    X(avfilter, avfilter_graph_alloc)                                                                        \
    X(avfilter, avfilter_graph_config)                                                                       \
    X(avfilter, avfilter_graph_create_filter)                                                                \
    X(avfilter, avfilter_graph_free)                                                                         \
    X(avfilter, avfilter_graph_parse_ptr)                                                                    \
    X(avfilter, avfilter_inout_alloc)                                                                        \
    X(avfilter, avfilter_inout_free)

struct FfmpegLibs {
    ORRINDA_FFMPEG_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};
struct FfmpegFilterLibs {
    ORRINDA_FFMPEG_FILTER_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// Loads the libraries on the first call. false when they cannot be loaded or
// lack a function; then *error (when given) says which library or function,
// and the reason was written once to the program's error output.
bool LoadFfmpeg(QString* error = nullptr);

// The loaded table; only after LoadFfmpeg() returned true.
const FfmpegLibs& Ffmpeg();

// Starts loading the frame grab's libraries on a worker thread, once per
// process, so that a first frame soon after finds them loaded instead of
// waiting for them (they and what they pull in take a noticeable part of a
// second). Quiet: a library that cannot be loaded is reported by the first
// real use, as without this; a grab asked while the load is under way waits
// for that load.
//
// The same worker then maps the libraries' code and builds the decoder's
// tables (WarmVideoDecoder), beside a grab begun meanwhile too. With a movie
// named, it then grabs a frame of it, with its
// frame memory warmed first: a decoder's first use in a process costs half as
// much again as the next (its tables, its frame memory first touched, the
// file read), and a frame of the folder's movie is what the program asks
// next. Each step is left out once a grab has begun. A movie named after a
// warm-up without one is grabbed then, once.
void LoadFfmpegAhead(const QString& movie = QString());
// Only the libraries' load of the above, on the same worker: no code mapped,
// no decoder built, nothing grabbed. Meant for a moment when a video is
// likely to be asked for soon but the window still has a paint to make: the
// loader is taken one library at a time, and the mapping of the code, which
// would compete with that paint for the disk and the memory, waits for the
// LoadFfmpegAhead that follows the paint. A grab asked meanwhile finds what
// the worker has opened so far in place and waits only for the rest.
void LoadFfmpegLibrariesAhead();
// Whether LoadFfmpegAhead would still do something, with a movie named or
// without: false once a grab has begun and for what was warmed already.
bool WantsFfmpegWarmUp(bool withMovie);
// Called by every frame grab as it begins; a grab begun makes the warming
// above needless. The warm-up's own grabs do not count.
void NoteFfmpegGrabBegun();
// For tests: waits for a warm-up under way, then forgets what it did and any
// grab begun, so that the next LoadFfmpegAhead starts afresh.
void ForgetFfmpegWarmUpForTest();
// For tests: waits for a warm-up under way to end, keeping what it did.
void WaitForFfmpegWarmUpForTest();
// Whether the frame grab's libraries are loaded now.
bool IsFfmpegLoaded();

// The same for the filter and resampling libraries, which only a conversion
// needs: a program that grabs frames never loads them.
bool LoadFfmpegFilters(QString* error = nullptr);
const FfmpegFilterLibs& FfmpegFilters();
