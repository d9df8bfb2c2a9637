#pragma once
// ImageMagick behind a narrow interface of our own. ImageMagick and the
// libraries it pulls in cost every start of the program, while only the rarer
// formats, the colour quantiser and two filters need it; it therefore lives in
// a module of ours (liborrinda_magick.so) that is opened when one of those is
// first used. Only Qt types cross the interface, and its classes are abstract
// with no code of their own, so the module needs nothing from the program.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orrinda::imaging {

// How ImageMagick classifies the colours of a picture it read, or is to write.
enum class MagickColours { Bilevel, Grey, Palette, Alpha, True };
enum class MagickFilter { Median, OilPaint };

// One page that ImageMagick read.
class IMagickPicture
{
public:
    virtual ~IMagickPicture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual MagickColours Colours() const = 0;
    // Entries of the palette of a palette picture.
    virtual int PaletteSize() const = 0;
    // Dots per inch the file names; 0 when it names none.
    virtual int XResolution() const = 0;
    virtual int YResolution() const = 0;
    // The name ImageMagick gives the picture's format.
    virtual QString Coder() const = 0;
    // The pixels as ARGB32; null when they cannot be held. The caller checks
    // the size first.
    virtual QImage Pixels() const = 0;
};

// How a picture is written.
struct MagickWriteRequest {
    const char* coder = nullptr;
    MagickColours colours = MagickColours::True;
    int xres = 0; // dots per inch, 0 for none
    int yres = 0;
};

// The calls return the imaging layer's status codes; the pictures they take
// are ARGB32.
class IMagickModule
{
public:
    virtual ~IMagickModule() = default;
    // Reads page `page` (1-based) of the bytes with the coder named; nothing is
    // guessed from the bytes.
    virtual short Read(
        const uint8_t* data, size_t size, const char* coder, int page, std::unique_ptr<IMagickPicture>* out)
        = 0;
    virtual short Write(const QImage& argb, const MagickWriteRequest& request, QByteArray* out) = 0;
    // The picture reduced to at most `colors` colours (ARGB32); null on failure.
    virtual QImage Quantize(const QImage& argb, int colors, bool dither) = 0;
    // The filter of the radius over the whole picture (ARGB32); null on failure.
    virtual QImage Filter(const QImage& argb, MagickFilter filter, double radius) = 0;
};

// The module's one entry point, by this name, and the interface's version it
// is asked for: a module of another version answers null.
inline constexpr const char* kMagickModuleFile = "liborrinda_magick.so";
inline constexpr const char* kMagickModuleEntry = "OrrindaMagickModule";
inline constexpr int kMagickModuleVersion = 1;
using MagickModuleEntry = IMagickModule* (*)(int version);

// The module, opened at the first call; null when it cannot be loaded, with
// the reason in *error (reported once on the error output as well).
IMagickModule* LoadMagickModule(QString* error = nullptr);

} // namespace orrinda::imaging
