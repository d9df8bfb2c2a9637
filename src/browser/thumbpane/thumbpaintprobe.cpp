#include "browser/thumbpane/thumbpaintprobe.h"

#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/video/ffmpeglibs.h"

#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void Say(const char* what, const QByteArray& more = QByteArray())
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld %ld%s\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
        ResidentKiB(), more.constData());
    std::fflush(stdout);
}

// The cells in sight, the size of the view's visible area, the distance
// between the first cell and the next one on its row and below it, and the
// size of the window the view stands in.
QByteArray Shown(CDataThumbWnd* view)
{
    const QRect sight = view->viewport()->rect().translated(view->Layout().ScrollOffset());
    const std::vector<int> cells = view->Layout().SpatialIndex().Query(sight);
    QRect first, right, below;
    for (int i = 0; i < view->CellCount(); ++i) {
        const QRect r = view->Cell(i) ? view->Cell(i)->ContentRect() : QRect();
        if (r.isEmpty())
            continue;
        if (first.isEmpty())
            first = r;
        else if (right.isEmpty() && r.top() == first.top())
            right = r;
        else if (r.top() > first.top()) {
            below = r;
            break;
        }
    }
    const int pitchX = right.isEmpty() ? first.width() : right.left() - first.left();
    const int pitchY = below.isEmpty() ? first.height() : below.top() - first.top();
    return QStringLiteral(" %1 %2 %3 %4 %5 %6 %7")
        .arg(cells.size())
        .arg(view->viewport()->width())
        .arg(view->viewport()->height())
        .arg(pitchX)
        .arg(pitchY)
        .arg(view->window()->width())
        .arg(view->window()->height())
        .toLatin1();
}

// Pages down to the end, each page painted with its pictures; the line says how
// many pages that took, for a reference to scroll as many.
void ScrollThrough(CDataThumbWnd* view)
{
    QScrollBar* bar = view->verticalScrollBar();
    int pages = 0;
    for (; pages < 100000 && bar->value() < bar->maximum(); ++pages) {
        view->Layout().OnScroll(Qt::Vertical, 3, 0);
        view->viewport()->repaint();
        view->FetchPending();
        view->viewport()->repaint();
    }
    Say("scrolled", " " + QByteArray::number(pages));
}

// How long the window leaves its events waiting after the first paint: a timer
// asked for every few milliseconds over a few seconds, and the longest wait
// beyond its interval, written as "settled" with that wait in nanoseconds.
void WatchEventDelay(QObject* owner)
{
    constexpr int kIntervalMs = 5;
    constexpr qint64 kWatchNs = 3000000000LL;
    auto* timer = new QTimer(owner);
    timer->setInterval(kIntervalMs);
    timer->setTimerType(Qt::PreciseTimer);
    auto last = std::make_shared<qint64>(MonotonicNs());
    const qint64 start = *last;
    auto worst = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, last, start, worst] {
        const qint64 now = MonotonicNs();
        *worst = std::max(*worst, now - *last - qint64(kIntervalMs) * 1000000);
        *last = now;
        if (now - start >= kWatchNs) {
            timer->stop();
            timer->deleteLater();
            Say("settled", QByteArray(" ") + QByteArray::number(*worst));
        }
    });
    timer->start();
}

// The thumbnail of the video named by ORRINDA_PROBE_VIDEO, made as the
// program makes one, first in the process and then again until it is warm:
// "video" followed by the first one's milliseconds, the median of the last
// few, and 1 when the video libraries were loaded as the first one began.
void TimeVideoThumbnails()
{
    const QString path = QString::fromLocal8Bit(qgetenv("ORRINDA_PROBE_VIDEO"));
    const bool loaded = IsFfmpegLoaded();
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_VIDEO;
    item.Title = QFileInfo(path).completeBaseName();
    item.Ext = QFileInfo(path).suffix();
    // The first, then the warm one: the median of the last of a few more, once
    // the decoder's threads, its memory and the file's pages are as they stay.
    constexpr int kWarmUp = 3, kWarm = 5;
    std::vector<double> ms;
    for (int i = 0; i < 1 + kWarmUp + kWarm; ++i) {
        const qint64 t0 = MonotonicNs();
        ThumbData thumb;
        InitThumbData(&thumb);
        if (!MakeItemThumbnail(1, &thumb, item, path, 0.0, false)) {
            Say("video", " -1 -1 0");
            return;
        }
        ms.push_back(double(MonotonicNs() - t0) / 1e6);
    }
    std::vector<double> warm(ms.end() - kWarm, ms.end());
    std::nth_element(warm.begin(), warm.begin() + kWarm / 2, warm.end());
    Say("video",
        QStringLiteral(" %1 %2 %3")
            .arg(ms.front(), 0, 'f', 3)
            .arg(warm[kWarm / 2], 0, 'f', 3)
            .arg(loaded)
            .toLatin1());
}

} // namespace

bool StartThumbPaintProbe()
{
    if (!qEnvironmentVariableIsSet("ORRINDA_PAINT_PROBE"))
        return false;
    Say("main");
    return true;
}

void InstallThumbPaintProbe(QWidget* mainWindow)
{
    if (!mainWindow || !qEnvironmentVariableIsSet("ORRINDA_PAINT_PROBE"))
        return;
    auto* view = mainWindow->findChild<CDataThumbWnd*>();
    if (!view)
        return;
    const bool scroll = qgetenv("ORRINDA_PAINT_PROBE") == "scroll";
    auto* connection = new QMetaObject::Connection;
    *connection = QObject::connect(view, &CDataThumbWnd::painted, view, [view, scroll, connection] {
        // A paint that queued no fetch drew every visible cell with its picture.
        if (view->CellCount() == 0 || view->HasPendingFetch())
            return;
        QObject::disconnect(*connection);
        delete connection;
        Say("painted", Shown(view));
        if (scroll)
            QTimer::singleShot(0, view, [view] { ScrollThrough(view); });
        else if (qgetenv("ORRINDA_PAINT_PROBE") == "freeze")
            WatchEventDelay(view);
        else if (qgetenv("ORRINDA_PAINT_PROBE") == "video")
            QTimer::singleShot(qEnvironmentVariableIntValue("ORRINDA_PROBE_VIDEO_AFTER_MS"), view,
                [] { TimeVideoThumbnails(); });
    });
}
