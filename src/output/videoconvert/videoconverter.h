#pragma once
// Re-encodes a video file into an AVI file with Motion JPEG video, turning every
// frame or giving it an effect on the way, and keeps its sound (as 16-bit PCM). The whole conversion is
// built by Convert, so that a source that cannot be read, decoded or turned is
// refused before anything runs; Run then converts on a worker thread while the
// caller polls the position and the end. A conversion stopped early still
// leaves a playable file of what was written (the preview of the first
// seconds relies on it); only one that reached the end of its source counts as
// complete.
#include "store/services/videoconverter.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <memory>
#include <thread>

class CVideoConverter final : public IVideoConverter
{
public:
    CVideoConverter();
    ~CVideoConverter() override;

    bool Convert(const QString& source, const QString& target, int first, int second) override;
    void SetStopPosition(qint64 position) override { m_stopPosition = position; }
    // The conversion begins at this position of the source (100-ns units)
    // instead of its beginning; the positions, the stop position among them,
    // then count from here.
    void SetStartPosition(qint64 position) { m_startPosition = position; }
    void Run() override;
    bool PollComplete() override;
    bool ReachedEnd() const override { return m_end.load(); }
    int GetProgressPercent() override;
    void GetPositions(qint64* current, qint64* duration) override;
    void Stop() override;
    bool Cleanup() override;
    QSize RefusedFrameSize() const override { return m_refusedSize; }

    // The JPEG quality scale of the frames (2 finest to 31 coarsest).
    static constexpr int kQuality = 3;
    // The filter of a turn code: 1 a quarter turn clockwise, 2 a half turn, 3 a
    // quarter turn counter-clockwise; anything else leaves the frames as they are.
    static const char* RotationFilter(int code);
    // The filter of an effect code: 0 none, 1 automatic levels, 2 negative,
    // 3 sepia, 4 grey, 9 brighter, 10 darker, 11 coarse levels, 12 blur,
    // 15 strobe (each fourth frame held, at the source's frame rate
    // rateNum / rateDen). Empty for a code that names no effect.
    static QByteArray EffectFilter(int code, int rateNum, int rateDen);
    // The codes EffectFilter knows, in order.
    static QList<int> EffectCodes();
    // The percentage of a position in a duration, with the count of calls that
    // found the position unchanged: -1 once that count passes 100; 100 for no
    // duration or a position at or past it.
    static int ProgressPercent(qint64 position, qint64 duration, qint64* last, int* stalls);
    // The largest frame converted: sides as the frame grabber takes them, and
    // no more pixels than a picture of 8192 x 8192, since every frame is held
    // decoded, turned and encoded at once.
    static constexpr int kMaxFrameSide = 16384;
    static constexpr qint64 kMaxFramePixels = qint64(8192) * 8192;
    static bool FrameSizeAcceptable(int width, int height);

private:
    struct Graph;
    void Work();

    std::unique_ptr<Graph> m_graph;
    QSize m_refusedSize;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_end{false};
    std::atomic<qint64> m_position{0};
    qint64 m_duration = 0;
    qint64 m_stopPosition = -1;
    qint64 m_startPosition = 0;
    QString m_source;
    QString m_target;
    qint64 m_lastPosition = 0;
    int m_stalls = 0;
};
