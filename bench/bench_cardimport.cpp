// The camera-card dialog on a folder of 1,000 camera JPEGs with EXIF thumbnails:
// the work of opening the standard mode (listing the card, then the thumbnails of
// the first screen: 4 columns x 4 rows) against making every thumbnail of the
// folder, as a dialog that made them all up front would have to.
// The window itself (layout and painting) is left out of both figures alike.
#include "shell/cardimport/cardthumbnail.h"
#include "store/files/filefunctions.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <vector>

namespace {

constexpr int kFiles = 1000;
constexpr int kFirstScreen = 4 * 4;

QByteArray Jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", quality);
    return bytes;
}

struct Card {
    QTemporaryDir dir;
    QString dcim;
    QString work;

    Card()
    {
        dcim = dir.path() + QStringLiteral("/DCIM/");
        QDir().mkpath(dcim + QStringLiteral("100XXXXX"));
        work = dir.path() + QStringLiteral("/tmp");
        QDir().mkpath(work);
        QImage picture(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = qRgb(x * 255 / 1599, y * 255 / 1199, (x ^ y) & 0xFF);
        }
        QByteArray jpeg = Jpeg(picture, 85);
        // Cameras put the EXIF block first: drop the JFIF segment Qt writes there.
        if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
            jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
        const QByteArray thumb = Jpeg(picture.scaled(160, 120), 80);
        // One camera picture with its EXIF block, copied under 1,000 names.
        const QString first = dcim + QStringLiteral("100XXXXX/IMG_0000.JPG");
        QFile f(first);
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
        f.close();
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(first).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Tavrenco";
        exif["Exif.Photo.DateTimeOriginal"] = "2021:05:03 10:00:00";
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
        image->setExifData(exif);
        image->writeMetadata();
        for (int i = 1; i < kFiles; ++i)
            QFile::copy(first, dcim + QStringLiteral("100XXXXX/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
    }
};

Card& card()
{
    static Card c;
    return c;
}

// The thumbnail pass over files [0, count): the work folder emptied, the
// thumbnail made and copied into its DIB block, as the dialog does per file.
int MakeThumbnails(
    const QString& folder, const QStringList& names, int count, std::vector<unsigned char>& block)
{
    int made = 0;
    for (int i = 0; i < count && i < names.size(); ++i) {
        DeleteFolderContents(card().work);
        CardThumbnail thumb;
        if (!MakeCardThumbnail(folder + names.at(i), names.at(i), card().work, &thumb)
            || thumb.picture.isNull())
            continue;
        const QImage& img = thumb.picture;
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(block.data() + size_t(y) * size_t(img.width()) * 4,
                img.constScanLine(img.height() - 1 - y), size_t(img.width()) * 4);
        ++made;
    }
    return made;
}

void Open(benchmark::State& state, int count)
{
    std::vector<unsigned char> block(160 * 120 * 4);
    for (auto _ : state) {
        const QStringList folders = ListCardFolders(card().dcim);
        const QString folder = card().dcim + folders.value(0) + u'/';
        QStringList names;
        ListCardFolder(folder, &names);
        const int made = MakeThumbnails(folder, names, count, block);
        if (made != std::min(count, kFiles))
            state.SkipWithError("a thumbnail was not made");
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["thumbnails"] = count;
}

void BM_OpenStandardModeFirstScreen(benchmark::State& state)
{
    Open(state, kFirstScreen);
}
BENCHMARK(BM_OpenStandardModeFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllThumbnailsOfTheFolder(benchmark::State& state)
{
    Open(state, kFiles);
}
BENCHMARK(BM_AllThumbnailsOfTheFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    card();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
