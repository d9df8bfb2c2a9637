// The preview's picture display: the quick and the resampled render of a
// 6000 x 4000 picture at several zooms, each against the reference a user would
// reach for doing the same work: the part of the picture the pane shows (the
// same viewport) of the picture as Qt decodes it (32 bits), read in place and
// scaled with QImage::scaled to the size it is shown at, without smoothing for
// the quick render and with it for the resampled one. The list view: 20,000 search hits filled in and sorted
// by title and by date, against sorting the same keys alone. Both run in the
// same loop; the figures and their ratio are reported.
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistowner.h"
#include "browser/listpane/listsort.h"
#include "browser/preview/previewhost.h"
#include "browser/preview/previewpane.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using benchsupport::Report;

struct QuietHost : IPreviewHost {
    bool IsPreviewPaneShown() const override { return true; }
    int FirstSelectedIndex() const override { return -1; }
    void ShowItemStatus(int) override { }
    void SetZoomStatusText(const QString&) override { }
    void MoveThumbSelection(int) override { }
    void DeleteSelectedItems() override { }
    void OpenItemForEditing(int) override { }
    bool CanRunPreviewCommand(int) const override { return false; }
    void RunPreviewCommand(int, int) override { }
};

QImage MakeLargePicture()
{
    QImage img(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb(x * 255 / 5999, y * 255 / 3999, (x ^ y) & 0xFF);
    }
    return img;
}

// The pane with the picture loaded in smooth mode, made once for every run.
struct Fixture {
    QTemporaryDir dir;
    QImage picture = MakeLargePicture();
    QuietHost host;
    CPreviewPane pane{host};
    Fixture()
    {
        const QString path = dir.path() + QStringLiteral("/large.bmp");
        picture.save(path, "BMP");
        pane.resize(1000, 700);
        pane.show();
        pane.ShowFile(path, 5, QStringLiteral("bmp"));
    }
};

// Held by the program's main rather than as a function's static: the pane is a
// widget and must go before the QApplication does.
std::unique_ptr<Fixture> g_fixture;

Fixture& TheFixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_PreviewRender(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!f.pane.HasImage()) {
        state.SkipWithError("picture not loaded");
        return;
    }
    const int percent = int(state.range(0));
    const bool resample = state.range(1) != 0;
    const double scale = percent / 100.0;
    const Qt::TransformationMode mode = resample ? Qt::SmoothTransformation : Qt::FastTransformation;
    qint64 project = 0, reference = 0;
    QSize shownSize;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        f.pane.RenderSmooth(percent, scale, 0, 0, resample);
        project += t.nsecsElapsed();
        // The viewport the pane shows: the control's size, and the part of the
        // picture under it from the bars' positions.
        shownSize = f.pane.DisplayImage().View().GetWindow()->size();
        const QScrollBar* h = f.pane.HorizontalBar();
        const QScrollBar* v = f.pane.VerticalBar();
        const QRectF cut(h->isVisible() ? h->value() / scale : 0.0, v->isVisible() ? v->value() / scale : 0.0,
            std::min(shownSize.width() / scale, 6000.0), std::min(shownSize.height() / scale, 4000.0));
        const QRect part = cut.toAlignedRect() & f.picture.rect();
        t.restart();
        // The part read in place from the picture's rows: no copy of it is made.
        const QImage view(f.picture.constScanLine(part.top()) + part.left() * 4, part.width(), part.height(),
            f.picture.bytesPerLine(), f.picture.format());
        const QImage scaled = view.scaled(shownSize, Qt::IgnoreAspectRatio, mode);
        benchmark::DoNotOptimize(scaled.constBits());
        reference += t.nsecsElapsed();
    }
    state.counters["shown_w"] = shownSize.width();
    state.counters["shown_h"] = shownSize.height();
    Report(state, project, reference);
}
BENCHMARK(BM_PreviewRender)
    ->ArgNames({"zoom", "resample"})
    ->ArgsProduct({{10, 25, 50, 150}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

struct QuietListOwner : IDataListOwner {
    void RunItemCommand(int, int) override { }
    void PostViewCommand(int) override { }
    void OpenItemWithPassword(int) override { }
    int RenameItem(int, const QString&, const QString&) override { return 0; }
    void StartItemDrag(const QPixmap&, const QPoint&) override { }
    void LoadModeAccelerators(int) override { }
};

// 20,000 hits with Japanese and Latin titles and dates over twenty years.
void FillHits()
{
    g_DesktopManager.ClearItemArray();
    for (int i = 0; i < 20000; ++i) {
        auto e = std::make_unique<ItemEntry>();
        e->Item.ItemNo = i + 1;
        const int k = (i * 7919) % 20000;
        e->Item.Title = (k % 3 ? QStringLiteral("写真_%1") : QStringLiteral("photo_%1")).arg(k);
        e->Item.Ext = QStringLiteral("jpg");
        e->Item.ItemType = 5;
        e->Item.ItemDateTime = COleDateTime(36526.0 + (k * 37) % 7300 + (k % 97) / 97.0);
        (void)g_ItemArray.SetAtGrow(i, std::move(e));
    }
}

void BM_ListFillAndSort(benchmark::State& state)
{
    FillHits();
    const int lastSort = int(state.range(0));
    QuietListOwner owner;
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            CDataListCtrl list(owner);
            for (int i = 0; i < int(g_ItemArray.GetSize()); ++i)
                list.AddRow(i);
            list.SortByKind(lastSort);
            benchmark::DoNotOptimize(list.FindRow(0));
        }
        project += t.nsecsElapsed();
        t.restart();
        std::vector<ListSortKeys> keys;
        keys.reserve(size_t(g_ItemArray.GetSize()));
        for (int i = 0; i < int(g_ItemArray.GetSize()); ++i) {
            const ItemData& item = g_ItemArray.GetAt(i)->Item;
            if (lastSort == 1)
                keys.push_back({ListSortText(item.Title), QByteArray()});
            else
                keys.push_back({ListSortDate(item.ItemDateTime.m_dt), ListSortText(item.Title)});
        }
        std::stable_sort(keys.begin(), keys.end(),
            [](const ListSortKeys& a, const ListSortKeys& b) { return CompareListRows(a, b, true) < 0; });
        benchmark::DoNotOptimize(keys.data());
        reference += t.nsecsElapsed();
    }
    Report(state, project, reference);
}
BENCHMARK(BM_ListFillAndSort)
    ->ArgName("lastSort")
    ->Arg(1)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
