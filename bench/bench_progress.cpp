// One step of a long operation's loop: moving the bar and asking for a cancel,
// both of which dispatch the waiting events, against a bare dispatch of events
// (what the loop would cost without a dialog); the ratio is printed at the end.
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgprogress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

std::map<std::string, double> g_perIteration;

void BM_SetPosAndCheckCancel(benchmark::State& state)
{
    QMainWindow owner;
    owner.show();
    CDlgProgress dlg;
    dlg.Create(&owner);
    dlg.SetRange(0, 65535);
    int pos = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        dlg.SetPos(pos);
        benchmark::DoNotOptimize(dlg.CheckCancel());
        pos = (pos + 1) % 65536;
    }
    if (state.iterations() > 0)
        g_perIteration["dialog"] = double(timer.nsecsElapsed()) / double(state.iterations());
    dlg.DestroyWindow();
}
BENCHMARK(BM_SetPosAndCheckCancel);

void BM_BareProcessEvents(benchmark::State& state)
{
    QMainWindow owner;
    owner.show();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (state.iterations() > 0)
        g_perIteration["bare"] = double(timer.nsecsElapsed()) / double(state.iterations());
}
BENCHMARK(BM_BareProcessEvents);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box may wait for a click in a measurement.
    struct Dismiss final : IMessageSink {
        int Show(const MessageRequest&) override { return IDOK; }
    };
    static Dismiss dismiss;
    RegisterSeams(SeamSet().set<IMessageSink>(&dismiss));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_perIteration.count("dialog") && g_perIteration.count("bare") && g_perIteration["bare"] > 0)
        std::printf("SetPos + CheckCancel / bare processEvents: %.2f\n",
            g_perIteration["dialog"] / g_perIteration["bare"]);
    return 0;
}
