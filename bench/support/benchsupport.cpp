#include "support/benchsupport.h"

#include "output/videoconvert/videoconverter.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace benchsupport {

PictureAlbum::PictureAlbum(int count, Pattern pattern, int titleDigits, int dotsPerMetre)
{
    g_UserDataDir = dir.path() + QStringLiteral("/user/");
    g_ProgramDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/");
    const QString album = dir.path() + QStringLiteral("/album");
    QDir().mkpath(album);
    QDir().mkpath(g_UserDataDir);
    const QString db = album + QStringLiteral("/QF_desktop.mdb");
    if (CreateDesktopDB(db, QStringLiteral("Local001.mdb")))
        return;
    DesktopEntry e;
    e.Path = db;
    e.LocalDBName = QStringLiteral("Local001.mdb");
    const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
    if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, number, false))
        return;
    FolderData root;
    root.Desktop = true;
    root.Kind = NK_LOCAL_ALBUM;
    root.DesktopNo = number;
    if (g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, root, false))
        return;
    for (int i = 0; i < count; ++i) {
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = pattern == Pattern::Bands
                    ? qRgb((x / 16 + i * 10) & 0xFF, (y / 12) & 0xFF, (i * 37) & 0xFF)
                    : qRgb((x / 16 + i * 10) & 0xFF, (y / 12 + x / 40) & 0xFF, ((x ^ y) / 8 + i * 37) & 0xFF);
        }
        if (dotsPerMetre > 0) {
            img.setDotsPerMeterX(dotsPerMetre);
            img.setDotsPerMeterY(dotsPerMetre);
        }
        ItemData item;
        item.Title = QStringLiteral("p%1").arg(i, titleDigits, 10, QLatin1Char('0'));
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = root.FolderNo;
        const QString path = album + u'/' + item.Title + QStringLiteral(".jpg");
        if (!img.save(path, "JPEG", 85) || !g_DesktopManager.m_db.AddItem(item))
            return;
        itemNos.push_back(item.ItemNo);
        paths << path;
    }
    ok = true;
}

QString Clip1080p()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/clip.mp4");
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=10"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=10"), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), file});
        return p.waitForFinished(600000) && p.exitCode() == 0 ? file : QString();
    }();
    return path;
}

void Report(benchmark::State& state, qint64 projectNs, qint64 referenceNs)
{
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(projectNs) / n / 1e6;
    state.counters["reference_ms"] = double(referenceNs) / n / 1e6;
    state.counters["ratio"] = referenceNs ? double(projectNs) / double(referenceNs) : 0.0;
}

bool RunFfmpegToMjpegAvi(const QString& source, const QString& filter, double seconds, const QString& out)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-i"), source};
    if (seconds > 0)
        args << QStringLiteral("-t") << QString::number(seconds);
    const QString graph
        = filter.isEmpty() ? QStringLiteral("format=yuvj420p") : filter + QStringLiteral(",format=yuvj420p");
    args << QStringLiteral("-vf") << graph << QStringLiteral("-c:v") << QStringLiteral("mjpeg")
         << QStringLiteral("-q:v") << QString::number(CVideoConverter::kQuality) << QStringLiteral("-c:a")
         << QStringLiteral("pcm_s16le") << out;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void PrintSecondsRatio(
    const std::map<std::string, double>& seconds, const char* what, const char* ours, const char* reference)
{
    const auto a = seconds.find(ours), b = seconds.find(reference);
    if (a != seconds.end() && b != seconds.end() && b->second > 0)
        std::printf("%s: %.3f s / %.3f s = %.2f\n", what, a->second, b->second, a->second / b->second);
}

double NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double LoadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

std::map<std::string, Alternation>& Alternations()
{
    static std::map<std::string, Alternation> kept;
    return kept;
}

} // namespace

void Alternate(benchmark::State& state, const std::string& name,
    const std::vector<std::function<bool()>>& sides, const std::vector<std::function<void()>>& prepare)
{
    Alternation& a = Alternations()[name];
    a = Alternation();
    a.ms.resize(sides.size());
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t side = (k + round) % sides.size();
            if (side < prepare.size() && prepare[side]) {
                state.PauseTiming();
                prepare[side]();
                state.ResumeTiming();
            }
            const double t0 = NowMs();
            if (!sides[side]()) {
                state.SkipWithError("a side failed");
                return;
            }
            a.ms[side].push_back(NowMs() - t0);
        }
        a.load.push_back(LoadAverage());
        ++round;
    }
    for (size_t side = 1; side < sides.size(); ++side)
        state.counters["ratio_" + std::to_string(side)]
            = Median(a.ms[0]) / std::max(Median(a.ms[side]), 1e-9);
}

const Alternation* Alternated(const std::string& name)
{
    const auto it = Alternations().find(name);
    return it == Alternations().end() ? nullptr : &it->second;
}

void PrintAlternatedRatio(
    const char* what, const std::string& name, size_t ours, size_t reference, double perItem)
{
    const Alternation* a = Alternated(name);
    if (!a || a->ms.size() <= std::max(ours, reference) || a->ms[reference].empty())
        return;
    const double o = Median(a->ms[ours]), r = Median(a->ms[reference]);
    std::printf(
        "%s (%zu alternated rounds, medians): ours %.1f ms, reference %.1f ms, ratio %.2f; load average "
        "%.1f\n",
        what, a->ms[ours].size(), o / perItem, r / perItem, r > 0 ? o / r : 0, Median(a->load));
}

} // namespace benchsupport
