// The ImageMagick module: reads, writes, quantises and filters pictures with
// Magick++ for the imaging layer, which opens this library when it first needs
// one of them. Its headers and Qt's do not mix well, so ImageMagick stays in
// this file and the interface carries plain QImages.
#include "platform/imaging/magickmodule.h"

#include <Magick++.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace orrinda::imaging {

namespace {

// The largest side ImageMagick may allocate; the imaging layer's own limit.
constexpr size_t kMaxSide = 65500;

void initMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // Set once for the process, before the first read. No image may hold
        // more pixel cache than the area allows, and with no disk to spill to
        // one that would is refused at once instead of being worked through.
        // ImageMagick's own time limit is not set: it counts from the first
        // read of the process and ends the whole program when it runs out, so
        // the time of a read is bounded by these limits and by the headers
        // checked before ImageMagick sees the bytes.
        Magick::ResourceLimits::area(512ull << 20);
        Magick::ResourceLimits::memory(512ull << 20);
        Magick::ResourceLimits::map(512ull << 20);
        Magick::ResourceLimits::disk(0);
        Magick::ResourceLimits::width(kMaxSide);
        Magick::ResourceLimits::height(kMaxSide);
        Magick::ResourceLimits::listLength(4096);
    });
}

// The ARGB pixels of an image.
QImage toQImage(const Magick::Image& image)
{
    const size_t w = image.columns(), h = image.rows();
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return QImage();
    QImage out(int(w), int(h), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    std::vector<uint8_t> buffer(w * h * 4);
    const_cast<Magick::Image&>(image).write(0, 0, w, h, "BGRA", Magick::CharPixel, buffer.data());
    for (size_t y = 0; y < h; ++y)
        std::memcpy(out.scanLine(int(y)), buffer.data() + y * w * 4, w * 4);
    return out;
}

Magick::Image fromQImage(const QImage& argb)
{
    const QImage src = argb.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint8_t> buffer(size_t(src.width()) * size_t(src.height()) * 4);
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(buffer.data() + size_t(y) * size_t(src.width()) * 4, src.constScanLine(y),
            size_t(src.width()) * 4);
    return Magick::Image(size_t(src.width()), size_t(src.height()), "BGRA", Magick::CharPixel, buffer.data());
}

// Dots per inch of the image's resolution in one direction; 0 without units.
int dotsPerInch(const Magick::Image& image, double resolution)
{
    if (image.resolutionUnits() == Magick::PixelsPerInchResolution)
        return int(resolution + 0.5);
    if (image.resolutionUnits() == Magick::PixelsPerCentimeterResolution)
        return int(resolution * 2.54 + 0.5);
    return 0;
}

class MagickPicture final : public IMagickPicture
{
public:
    Magick::Image image;

    int Width() const override { return int(image.columns()); }
    int Height() const override { return int(image.rows()); }
    MagickColours Colours() const override
    {
        switch (image.type()) {
        case Magick::BilevelType:
            return MagickColours::Bilevel;
        case Magick::GrayscaleType:
            return MagickColours::Grey;
        case Magick::PaletteType:
            return MagickColours::Palette;
        case Magick::TrueColorMatteType:
        case Magick::PaletteMatteType:
        case Magick::GrayscaleMatteType:
        case Magick::ColorSeparationMatteType:
            return MagickColours::Alpha;
        default:
            return MagickColours::True;
        }
    }
    int PaletteSize() const override { return int(std::min<size_t>(image.colorMapSize(), 1u << 16)); }
    int XResolution() const override { return dotsPerInch(image, image.xResolution()); }
    int YResolution() const override { return dotsPerInch(image, image.yResolution()); }
    QString Coder() const override { return QString::fromStdString(image.magick()); }
    QImage Pixels() const override
    {
        try {
            return toQImage(image);
        } catch (...) {
            return QImage();
        }
    }
};

// The status codes of the imaging layer that this module reports.
constexpr short kOk = 0;
constexpr short kErrNoMemory = 20001;
constexpr short kErrFileRead = 20007;
constexpr short kErrFileWrite = 20008;

// The width of a fax page: raw fax data does not record it, and a standard
// page line holds 1728 pixels.
constexpr size_t kFaxPageWidth = 1728;
// How long a helper program may draw one picture: a PostScript program can
// loop for ever.
constexpr int kHelperMilliseconds = 60000;
// The most bytes of drawn picture taken from a helper program.
constexpr qint64 kHelperOutputLimit = 512ll << 20;

// The bytes a helper program writes for the bytes handed to its input. It is
// started from an argument list, never through a shell, and reads nothing but
// its input. Empty when the program is missing, fails, runs too long or writes
// too much.
QByteArray runHelper(const QString& name, const QStringList& arguments, const uint8_t* data, size_t size)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return QByteArray();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return QByteArray();
    process.write(reinterpret_cast<const char*>(data), qint64(size));
    process.closeWriteChannel();
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = kHelperMilliseconds - clock.elapsed();
        if (left <= 0 || out.size() > kHelperOutputLimit) {
            process.kill();
            process.waitForFinished();
            return QByteArray();
        }
        process.waitForReadyRead(int(std::min<qint64>(left, 1000)));
        out += process.readAllStandardOutput();
    }
    out += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return out;
}

// The first page of an encapsulated PostScript program, drawn at 72 dots per
// inch into PNG bytes, cut to its bounding box. The system's policy keeps
// ImageMagick's own PostScript reader off (it would start Ghostscript through
// a shell); Ghostscript runs here in its safe mode, which lets the program
// open no file, and gets the program through its input.
QByteArray drawPostScript(const uint8_t* data, size_t size)
{
    return runHelper(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dNOPAUSE"), QStringLiteral("-dNOPROMPT"), QStringLiteral("-dEPSCrop"),
            QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"),
            QStringLiteral("-sstdout=%stderr"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"),
            QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4"),
            QStringLiteral("-sOutputFile=-"), QStringLiteral("-")},
        data, size);
}

// A GEM raster picture as portable-anymap bytes, by netpbm's reader, which
// ImageMagick lacks.
QByteArray readGemRaster(const uint8_t* data, size_t size)
{
    return runHelper(QStringLiteral("gemtopnm"), {QStringLiteral("-")}, data, size);
}

class MagickModule final : public IMagickModule
{
public:
    short Read(const uint8_t* data, size_t size, const char* coder, int page,
        std::unique_ptr<IMagickPicture>* out) override
    {
        initMagick();
        try {
            auto picture = std::make_unique<MagickPicture>();
            Magick::Image& image = picture->image;
            QByteArray drawn;
            const bool postScript = std::strcmp(coder, "EPS") == 0, gem = std::strcmp(coder, "GEM") == 0;
            if (postScript || gem) {
                drawn = postScript ? drawPostScript(data, size) : readGemRaster(data, size);
                if (drawn.isEmpty())
                    return kErrFileRead;
                data = reinterpret_cast<const uint8_t*>(drawn.constData());
                size = size_t(drawn.size());
                coder = postScript ? "PNG" : "PNM";
            }
            Magick::Blob blob(data, size);
            image.quiet(true);
            if (std::strcmp(coder, "FAX") == 0)
                image.size(Magick::Geometry(kFaxPageWidth, 0));
            image.magick(coder);
            image.subImage(size_t(std::max(page, 1) - 1));
            image.subRange(1);
            image.read(blob);
            if (!image.isValid() || image.columns() == 0 || image.rows() == 0)
                return kErrFileRead;
            *out = std::move(picture);
            return kOk;
        } catch (const std::bad_alloc&) {
            return kErrNoMemory;
        } catch (...) {
            return kErrFileRead;
        }
    }

    short Write(const QImage& argb, const MagickWriteRequest& request, QByteArray* out) override
    {
        initMagick();
        try {
            Magick::Image image = fromQImage(argb);
            image.quiet(true);
            switch (request.colours) {
            case MagickColours::Bilevel:
                image.type(Magick::BilevelType);
                break;
            case MagickColours::Grey:
                image.type(Magick::GrayscaleType);
                break;
            case MagickColours::Palette:
                image.type(Magick::PaletteType);
                break;
            case MagickColours::Alpha:
                image.matte(true); // 32 bits stay 32 bits, opaque when the picture has no alpha
                image.type(Magick::TrueColorMatteType);
                break;
            case MagickColours::True:
                image.matte(false);
                image.type(Magick::TrueColorType);
                break;
            }
            if (request.xres > 0 && request.yres > 0) {
                image.resolutionUnits(Magick::PixelsPerInchResolution);
                image.density(Magick::Geometry(size_t(request.xres), size_t(request.yres)));
            }
            image.magick(request.coder);
            Magick::Blob blob;
            image.write(&blob);
            *out = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
            return out->isEmpty() ? kErrFileWrite : kOk;
        } catch (const std::bad_alloc&) {
            return kErrNoMemory;
        } catch (...) {
            return kErrFileWrite;
        }
    }

    QImage Quantize(const QImage& argb, int colors, bool dither) override
    {
        initMagick();
        try {
            Magick::Image image = fromQImage(argb);
            image.quantizeColors(size_t(std::clamp(colors, 2, 256)));
            image.quantizeDither(dither);
            if (dither)
                image.quantizeDitherMethod(Magick::FloydSteinbergDitherMethod);
            image.quantize();
            return toQImage(image);
        } catch (...) {
            return QImage();
        }
    }

    QImage Filter(const QImage& argb, MagickFilter filter, double radius) override
    {
        initMagick();
        try {
            Magick::Image image = fromQImage(argb);
            if (filter == MagickFilter::Median)
                image.medianFilter(radius);
            else
                image.oilPaint(radius);
            return toQImage(image);
        } catch (...) {
            return QImage();
        }
    }
};

} // namespace

} // namespace orrinda::imaging

extern "C" __attribute__((visibility("default"))) orrinda::imaging::IMagickModule* OrrindaMagickModule(
    int version)
{
    static orrinda::imaging::MagickModule module;
    return version == orrinda::imaging::kMagickModuleVersion ? &module : nullptr;
}
