// The main frame: from construction to its first layout, and a full repaint of
// the skinned frame. Each benchmark runs the reference in the same loop (a
// QMainWindow with twelve plain tool bars, the same frame without the skin) and
// reports both figures and their ratio.
#include "browser/mainview/mainview.h"
#include "shell/mainframe/mainframe.h"
#include "support/benchsupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::Report;

// The reference window: twelve plain tool bars with eight buttons each, a status
// bar and an empty client.
void BuildPlain(QMainWindow& plain)
{
    plain.setCentralWidget(new QWidget);
    for (int i = 0; i < 12; ++i) {
        auto* bar = plain.addToolBar(QStringLiteral("bar %1").arg(i));
        for (int b = 0; b < 8; ++b)
            bar->addAction(QStringLiteral("b%1").arg(b));
    }
    plain.setStatusBar(new QStatusBar);
}

void BM_FrameCreationToFirstLayout(benchmark::State& state)
{
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            CMainFrame frame([](CMainFrame& f) { return std::make_unique<CMainView>(f); });
            if (!frame.Create()) {
                state.SkipWithError("frame not created");
                return;
            }
            frame.resize(1280, 800);
            frame.show();
            QApplication::processEvents();
            project += t.nsecsElapsed();
            frame.close();
        }
        t.restart();
        {
            QMainWindow plain;
            BuildPlain(plain);
            plain.resize(1280, 800);
            plain.show();
            QApplication::processEvents();
            reference += t.nsecsElapsed();
        }
    }
    Report(state, project, reference);
}
BENCHMARK(BM_FrameCreationToFirstLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_RepaintSkin1920x1080(benchmark::State& state)
{
    CMainFrame skinned([](CMainFrame& f) { return std::make_unique<CMainView>(f); });
    if (!skinned.Create()) {
        state.SkipWithError("frame not created");
        return;
    }
    QMainWindow plain;
    BuildPlain(plain);
    for (QMainWindow* w : {static_cast<QMainWindow*>(&skinned), &plain}) {
        w->resize(1920, 1080);
        w->show();
    }
    QApplication::processEvents();
    qint64 project = 0, reference = 0;
    QPixmap target(1920, 1080);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        skinned.RepaintSkin();
        skinned.render(&target);
        project += t.nsecsElapsed();
        t.restart();
        plain.render(&target);
        reference += t.nsecsElapsed();
    }
    Report(state, project, reference);
}
BENCHMARK(BM_RepaintSkin1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
