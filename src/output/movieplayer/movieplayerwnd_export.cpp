// The export of a range of the open movie to an AVI file, through the video
// converter's FFmpeg route, with the export's progress dialog.
#include "output/movieplayer/movieplayerwnd.h"
#include "output/videoconvert/videoconverter.h"
#include "store/services/progress.h"

#include <QFile>
#include <QThread>
#include <algorithm>

namespace {

// The converter counts in 100-ns units.
constexpr qint64 kUnitsPerMs = 10000;
// How often the running export reports.
constexpr unsigned long kPollMs = 20;

} // namespace

int CMoviePlayerWnd::QtExportProgress(int message, int operation, qint32 fraction)
{
    Q_UNUSED(operation);
    if (message != 1 || !m_pQtExportProgress)
        return 0;
    // The export fills the first half of the bar; its callers use the second.
    const int percent = int((qint64(fraction) * 50) >> 16);
    if (percent > m_nQtExportPercent) {
        m_nQtExportPercent = percent;
        m_pQtExportProgress->SetPos(percent);
    }
    if (m_pQtExportProgress->CheckCancel()) {
        m_bQtExportCancelled = true;
        return -128;
    }
    return 0;
}

bool CMoviePlayerWnd::ExportQtMovieToAvi(const QString& target, qint32 start, qint32 end)
{
    if (!m_bMovieBranch || m_strPath.isEmpty())
        return false;
    // Times in milliseconds, the movie's own scale here.
    const qint64 duration = qint64(m_dDuration * 1000.0);
    qint64 t0 = qint64(start) * 1000;
    qint64 t1 = qint64(end) * 1000;
    if (t0 < 0)
        t0 = 0;
    if (t1 < 0)
        t1 = duration;
    if (t0 > duration)
        t0 = 0;
    if (t1 > duration)
        t1 = duration;
    if (t1 <= t0)
        return false;

    CVideoConverter converter;
    auto fail = [&] {
        converter.Cleanup();
        QFile::remove(target);
        return false;
    };
    if (!converter.Convert(m_strPath, target, 0, 0))
        return fail();
    converter.SetStartPosition(t0 * kUnitsPerMs);
    // The frame at the end itself belongs to the next second.
    converter.SetStopPosition((t1 - t0) * kUnitsPerMs - 1);
    converter.Run();
    const double span = double((t1 - t0) * kUnitsPerMs);
    while (!converter.PollComplete()) {
        qint64 position = 0;
        converter.GetPositions(&position, nullptr);
        const double done = std::clamp(double(position) / span, 0.0, 1.0);
        if (QtExportProgress(1, 0, qint32(done * 65536.0)) == -128) {
            converter.Stop();
            return fail();
        }
        QThread::msleep(kPollMs);
    }
    if (!converter.ReachedEnd() || QtExportProgress(1, 0, 65536) == -128)
        return fail();
    converter.Cleanup();
    return true;
}
