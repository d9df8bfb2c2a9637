// The start-up benchmark's reference: a plain Qt program showing the stored
// thumbnails of one album folder in a QListView, as reference/plainthumbmodel.h
// builds it.
// Usage: plainthumblist ALBUM_DB FOLDER_NO. With ORRINDA_PAINT_PROBE set it
// writes the same "main", "painted" and "scrolled" lines as the program.
#include "reference/plainthumbmodel.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTimer>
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

void Say(const char* what)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld %ld\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
        ResidentKiB());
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
                Say("painted");
            if (qgetenv("ORRINDA_PAINT_PROBE") == "scroll")
                QTimer::singleShot(0, this, [this] { scrollThrough(); });
        }
    }

private:
    void scrollThrough()
    {
        QScrollBar* bar = verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            viewport()->repaint();
        }
        Say("scrolled");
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
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: plainthumblist ALBUM_DB FOLDER_NO\n");
        return 2;
    }
    std::vector<plainthumbs::Row> rows;
    if (!ReadFolder(argv[1], std::atoll(argv[2]), &rows)) {
        std::fprintf(stderr, "cannot read the album\n");
        return 1;
    }
    plainthumbs::ThumbModel model(std::move(rows));
    ThumbList view;
    plainthumbs::SetUpView(view);
    view.setModel(&model);
    view.resize(1280, 800);
    view.show();
    return QApplication::exec();
}
