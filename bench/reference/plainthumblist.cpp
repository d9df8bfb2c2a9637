// The start-up benchmark's reference: a plain Qt program showing the stored
// thumbnails of one album folder in a QListView, as reference/plainthumbmodel.h
// builds it.
// Usage: plainthumblist ALBUM_DB FOLDER_NO [WIDTH HEIGHT PITCH_X PITCH_Y
// [WINDOW_WIDTH WINDOW_HEIGHT]]: cells at that pitch in a visible area that
// shows as many of them as one of that size shows (its width rounded up to
// whole columns, as a view that lays its cells out in a grid shows only whole
// columns), sized once the window is shown: a window sized before then may be
// clamped to the screen. Given a window size, the list stands in a plain window
// of that size, as the program's view stands in its larger window, so that
// both fill as many pixels at their first paint. With ORRINDA_PAINT_PROBE set
// it writes the same "main", "painted" and "scrolled" lines as the program,
// the "painted" line with the same account of what it shows.
// With ORRINDA_PLAIN_MOVIE naming a movie, it previews that movie beside the
// list once the list is painted, as a plain Qt program does: a QMediaPlayer on
// the window's thread showing its first picture, paused, in a QVideoWidget.
#include "reference/plainthumbmodel.h"

#include <QApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>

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

void Say(const char* what, const QByteArray& more = QByteArray())
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld %ld%s\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
        ResidentKiB(), more.constData());
    std::fflush(stdout);
}

class ThumbList final : public QListView
{
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QListView::paintEvent(event);
        if (!painted && model() && model()->rowCount() > 0) {
            painted = true;
            if (qEnvironmentVariableIsSet("ORRINDA_PAINT_PROBE"))
                Say("painted", shown());
            if (qgetenv("ORRINDA_PAINT_PROBE") == "scroll")
                QTimer::singleShot(0, this, [this] { scrollThrough(); });
            if (qgetenv("ORRINDA_PAINT_PROBE") == "freeze")
                watchEventDelay();
            if (qEnvironmentVariableIsSet("ORRINDA_PLAIN_MOVIE"))
                QTimer::singleShot(0, this, [this] { previewMovie(); });
        }
    }

private:
    void previewMovie()
    {
        QWidget* frame = window();
        auto* video = new QVideoWidget(frame);
        video->setGeometry(frame->width() * 2 / 3, 0, frame->width() / 3, frame->height() / 2);
        video->show();
        auto* player = new QMediaPlayer(frame);
        player->setVideoOutput(video);
        player->setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(qgetenv("ORRINDA_PLAIN_MOVIE"))));
        player->pause();
    }

    // The cells in sight, the size of the visible area and the grid's pitch.
    QByteArray shown() const
    {
        int cells = 0;
        for (int row = 0; row < model()->rowCount(); ++row)
            if (visualRect(model()->index(row, 0)).intersects(viewport()->rect()))
                ++cells;
        return QStringLiteral(" %1 %2 %3 %4 %5 %6 %7")
            .arg(cells)
            .arg(viewport()->width())
            .arg(viewport()->height())
            .arg(gridSize().width())
            .arg(gridSize().height())
            .arg(window()->width())
            .arg(window()->height())
            .toLatin1();
    }

    // The same watch of the event delay after the first paint as the program's.
    void watchEventDelay()
    {
        constexpr int kIntervalMs = 5;
        auto* timer = new QTimer(this);
        timer->setInterval(kIntervalMs);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, this, [this, timer] {
            const qint64 now = Now();
            if (m_lastTick > 0)
                m_worst = std::max(m_worst, now - m_lastTick - qint64(kIntervalMs) * 1000000);
            else
                m_watchStart = now;
            m_lastTick = now;
            if (now - m_watchStart >= 3000000000LL) {
                timer->stop();
                Say("settled", QByteArray(" ") + QByteArray::number(m_worst));
            }
        });
        m_lastTick = 0;
        timer->start();
    }
    static qint64 Now()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }
    qint64 m_lastTick = 0, m_watchStart = 0, m_worst = 0;

    // Pages down as many pages as ORRINDA_SCROLL_PAGES asks (the program's own
    // count), or to the end without it; the line says how many it scrolled.
    void scrollThrough()
    {
        QScrollBar* bar = verticalScrollBar();
        bool asked = false;
        const int wanted = qEnvironmentVariableIntValue("ORRINDA_SCROLL_PAGES", &asked);
        int pages = 0;
        for (; asked ? pages < wanted : bar->value() < bar->maximum(); ++pages) {
            if (bar->value() >= bar->maximum())
                break;
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            viewport()->repaint();
        }
        Say("scrolled", " " + QByteArray::number(pages));
    }
};

bool ReadFolder(const char* dbPath, qint64 folderNo, std::vector<plainthumbs::Row>* rows)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open_v2(dbPath, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && plainthumbs::ReadFolder(db, folderNo, rows);
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ORRINDA_PAINT_PROBE"))
        Say("main");
    // The back end the program plays its movies through.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    if (argc != 3 && argc != 7 && argc != 9) {
        std::fprintf(stderr,
            "usage: plainthumblist ALBUM_DB FOLDER_NO [WIDTH HEIGHT PITCH_X PITCH_Y [WINDOW_WIDTH "
            "WINDOW_HEIGHT]]\n");
        return 2;
    }
    const QSize area = argc >= 7 ? QSize(std::atoi(argv[3]), std::atoi(argv[4])) : QSize(1280, 800);
    const QSize windowSize = argc == 9 ? QSize(std::atoi(argv[7]), std::atoi(argv[8])) : QSize();
    std::vector<plainthumbs::Row> rows;
    if (!ReadFolder(argv[1], std::atoll(argv[2]), &rows)) {
        std::fprintf(stderr, "cannot read the album\n");
        return 1;
    }
    plainthumbs::ThumbModel model(std::move(rows));
    QWidget frame;
    ThumbList view;
    plainthumbs::SetUpView(view);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (argc >= 7)
        view.setGridSize(QSize(std::atoi(argv[5]), std::atoi(argv[6])));
    view.setModel(&model);
    if (windowSize.isValid()) {
        view.setParent(&frame);
        frame.show();
    } else {
        view.show();
    }
    const int pitch = view.gridSize().width();
    const int columns = std::max(1, (area.width() + pitch - 1) / pitch);
    // A little short of one more column: the list lays out whole columns only,
    // and wants some room beside the last.
    const QSize listSize(columns * pitch + pitch - 1 + view.width() - view.viewport()->width(),
        area.height() + view.height() - view.viewport()->height());
    if (windowSize.isValid())
        frame.resize(windowSize.expandedTo(listSize));
    view.resize(listSize);
    return QApplication::exec();
}
