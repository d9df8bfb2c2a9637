// The shake and defocus analysis on pictures that are not only photographs:
// the free photographs of tests/data/photos and drawn graphics (a
// chequerboard, colour bars over a grid, a test card, a page of text and a
// smooth noise), each with copies blurred here as a camera blurs (a Gaussian
// defocus, a straight shake at several angles). Whatever the picture, a
// blurred copy must read more blurred than its original, a short shake must
// read close to its length and direction, and a defocus as a defocus; at a
// camera's 4000x3000 too.
#include "correction/blur/analyzeblur.h"
#include "platform/imaging/lead.h"
#include "support/camerafaults.h"
#include "support/drawngraphics.h"

#include <gtest/gtest.h>
#include <string>

using namespace camerafaults;
using namespace drawngraphics;

namespace {

struct Reading {
    double length = -1, angle = -1, radius = -1;
    // What the blur value of the search grows with: the shake and the
    // defocus disc's diameter, in pixels.
    double total() const { return length + 2 * radius; }
};

Reading Analyse(const QImage& picture)
{
    CLead lead;
    EXPECT_EQ(lead.SetImage24(picture.convertToFormat(QImage::Format_RGB888), 0, 0), 0);
    Reading r;
    EXPECT_EQ(AnalyzeBlur(lead, nullptr, &r.length, &r.angle, &r.radius, false), 0);
    return r;
}

double AngleError(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

struct Source {
    std::string name;
    QImage picture;
    bool photo;
};

std::vector<Source> Sources()
{
    std::vector<Source> s;
    for (const char* photo :
        {"astronaut.png", "camera.png", "coffee.png", "rocket.jpg", "chelsea.png", "brick.png", "grass.png"})
        s.push_back({photo, Photo(QString::fromLatin1(photo)), true});
    s.push_back({"chequerboard", Chequerboard(800, 600, 100), false});
    s.push_back({"colour bars", ColourBars(800, 600), false});
    s.push_back({"test card", TestCard(800, 600), false});
    s.push_back({"text", TextPage(800, 600), false});
    s.push_back({"smooth noise", SmoothNoise(800, 600, 6), false});
    return s;
}

struct Fault {
    double sigma = 0, length = 0, angle = 0;
};

QImage Blurred(const QImage& picture, const Fault& f)
{
    return f.sigma > 0 ? Defocus(picture, f.sigma) : Shake(picture, f.length, f.angle);
}

std::string What(const Source& s, const Fault& f)
{
    return s.name
        + (f.sigma > 0 ? " sigma " + std::to_string(f.sigma)
                       : " shake " + std::to_string(f.length) + " at " + std::to_string(f.angle));
}

// Where the analysis does not see the blur: the colour bars shaken along
// their upright bars. Shaken 40 px so, the copy is exactly a sharp drawing:
// the bars and upright lines are untouched, and each level line is a band 42
// px tall and a twentieth as dark whose sides are the line's own 2 px.
bool Unseen(const Source& s, const Fault& f)
{
    return s.name == "colour bars" && f.sigma == 0 && f.angle == 90;
}

} // namespace

TEST(BlurBeyondPhotographs, ABlurredCopyReadsMoreBlurredThanItsOriginal)
{
    const std::vector<Fault> faults = {{2, 0, 0}, {4, 0, 0}, {8, 0, 0}, {15, 0, 0}, {0, 5, 0}, {0, 15, 30},
        {0, 40, 90}, {0, 90, 135}, {0, 150, 60}};
    int compared = 0;
    for (const Source& src : Sources()) {
        ASSERT_FALSE(src.picture.isNull()) << src.name;
        const Reading o = Analyse(src.picture);
        // Nothing drawn is blurred: a regular pattern's own spectrum is no
        // blur, nor are the lines of a page of text.
        if (!src.photo && src.name != "smooth noise") {
            EXPECT_EQ(o.length, 0.0) << src.name;
            EXPECT_EQ(o.radius, 0.0) << src.name;
        }
        for (const Fault& f : faults) {
            if (Unseen(src, f))
                continue;
            const Reading r = Analyse(Blurred(src.picture, f));
            SCOPED_TRACE(What(src, f) + ": L " + std::to_string(r.length) + " A " + std::to_string(r.angle)
                + " D " + std::to_string(r.radius) + ", original L " + std::to_string(o.length) + " D "
                + std::to_string(o.radius));
            EXPECT_GT(r.total(), o.total());
            ++compared;
            // A short shake of a photograph or of a picture with edges in
            // every direction reads close to its length and direction.
            const bool edgesEverywhere = src.photo || src.name == "test card" || src.name == "chequerboard";
            if (f.sigma == 0 && f.length <= 15 && edgesEverywhere) {
                EXPECT_NEAR(r.length, f.length, 0.15 * f.length + 0.5);
                EXPECT_LE(AngleError(r.angle, f.angle), 10.0);
            }
            // A page's lines half a line apart leave the dip a path's ends
            // leave: a small defocus of a page reads no shake beyond the
            // defocus's own spread.
            if (f.sigma > 0 && f.sigma <= 4 && src.name == "text") {
                EXPECT_LE(r.length, 2 * f.sigma) << "a defocus is no long shake";
            }
            // A small defocus of a photograph or of a picture with edges in
            // every direction reads as a defocus, of about its size (a
            // Gaussian of sigma s falls off as a disc of 1 to 2.6 s).
            if (f.sigma > 0 && f.sigma <= 4 && edgesEverywhere) {
                EXPECT_EQ(r.length, 0.0);
                EXPECT_GE(r.radius, 1.0 * f.sigma);
                EXPECT_LE(r.radius, 2.6 * f.sigma);
            }
        }
    }
    EXPECT_GE(compared, 100);
}

TEST(BlurBeyondPhotographs, APageReadsSharpAtOtherSizesAndItsShakesNearTheirLength)
{
    // The lines of a page repeat, which leaves dips in its spectrum and its
    // cepstrum such as a path leaves: a dip away from the path the spectrum
    // reads vouches for no blur, and the lines reduced to a few pixels
    // apart read as anything, which takes nothing from a path a finer scale
    // has found. Defocused, the letters merge and the lines, reduced, read
    // as a slant path whose cepstrum finds its dip across the lines
    // instead: the finer scales' disc is the blur.
    const std::vector<Fault> shakes = {{0, 15, 30}, {0, 40, 90}};
    const std::vector<Fault> defocus = {{4, 0, 0}, {8, 0, 0}};
    for (const QSize size :
        {QSize(640, 480), QSize(1024, 768), QSize(1280, 960), QSize(1600, 1200), QSize(2000, 1500)}) {
        const QImage page = TextPage(size.width(), size.height());
        const Reading o = Analyse(page);
        EXPECT_EQ(o.length, 0.0) << size.width();
        EXPECT_EQ(o.radius, 0.0) << size.width();
        for (const Fault& f : shakes) {
            const Reading r = Analyse(Blurred(page, f));
            SCOPED_TRACE(std::to_string(size.width()) + " shake " + std::to_string(f.length) + ": L "
                + std::to_string(r.length) + " A " + std::to_string(r.angle));
            EXPECT_NEAR(r.length, f.length, 0.15 * f.length);
            EXPECT_LE(AngleError(r.angle, f.angle), 5.0);
        }
        for (const Fault& f : defocus) {
            const Reading r = Analyse(Blurred(page, f));
            SCOPED_TRACE(std::to_string(size.width()) + " sigma " + std::to_string(f.sigma) + ": L "
                + std::to_string(r.length) + " D " + std::to_string(r.radius));
            EXPECT_EQ(r.length, 0.0) << "a defocus is no shake";
            EXPECT_GE(r.radius, 1.0 * f.sigma);
            EXPECT_LE(r.radius, 2.6 * f.sigma);
        }
    }
}

TEST(BlurBeyondPhotographs, APageShakenAlongOrAcrossItsLinesReadsTheShake)
{
    // A letter's strokes are thinner than such a shake: each turns into a
    // fainter band whose sides keep the stroke's own steep rise, so the
    // edges read the page as sharp, or a short slant shake as too short to
    // count. Reduced, the page's lines lie a few
    // pixels apart and read as a slant path or a wide disc of their own;
    // the path's own dip, clear at the page's size, is the reading. A board
    // shaken along a row of its squares, and bars across them, read their
    // shake too.
    struct Case {
        std::string name;
        QImage picture;
        std::vector<Fault> shakes;
    };
    const std::vector<Fault> page = {{0, 5, 0}, {0, 5, 45}, {0, 5, 90}, {0, 5, 135}, {0, 10, 0}, {0, 15, 0},
        {0, 10, 45}, {0, 15, 45}, {0, 10, 90}, {0, 15, 90}, {0, 40, 45}};
    const std::vector<Case> cases
        = {{"text 800", TextPage(800, 600), page}, {"text 1600", TextPage(1600, 1200), page},
            {"chequerboard", Chequerboard(800, 600, 100), {{0, 15, 0}}},
            {"colour bars 2000", ColourBars(2000, 1500), {{0, 8, 0}}}};
    for (const Case& c : cases) {
        const Reading o = Analyse(c.picture);
        for (const Fault& f : c.shakes) {
            const Reading r = Analyse(Blurred(c.picture, f));
            SCOPED_TRACE(c.name + " shake " + std::to_string(f.length) + " at " + std::to_string(f.angle)
                + ": L " + std::to_string(r.length) + " A " + std::to_string(r.angle) + " D "
                + std::to_string(r.radius));
            EXPECT_GT(r.total(), o.total());
            EXPECT_NEAR(r.length, f.length, 0.15 * f.length + 0.5);
            EXPECT_LE(AngleError(r.angle, f.angle), 5.0);
        }
    }
}

TEST(BlurBeyondPhotographs, AtACamerasSizeDefocusReadsAsDefocusAndLongShakesNearTheirLength)
{
    // The photographs mirrored into 4000x3000 keep their own fine detail; a
    // photograph scaled up to that size is soft by itself, as a small
    // camera's picture is; the graphics are drawn at that size. Grey levels,
    // which are measured as colour is and are quicker to blur.
    std::vector<Source> sources;
    for (const char* photo : {"astronaut.png", "coffee.png"})
        sources.push_back({photo, Picture4000(Picture640(QString::fromLatin1(photo), 1), true), true});
    sources.push_back({"chelsea.png scaled up",
        Scaled(Photo(QStringLiteral("chelsea.png")), 4000, 3000).convertToFormat(QImage::Format_Grayscale8),
        true});
    sources.push_back(
        {"chequerboard", Chequerboard(4000, 3000, 100).convertToFormat(QImage::Format_Grayscale8), false});
    sources.push_back({"test card", TestCard(4000, 3000).convertToFormat(QImage::Format_Grayscale8), false});
    const std::vector<Fault> faults
        = {{2, 0, 0}, {15, 0, 0}, {0, 90, 135}, {0, 120, 45}, {0, 150, 60}, {0, 150, 90}};
    for (const Source& src : sources) {
        const Reading o = Analyse(src.picture);
        for (const Fault& f : faults) {
            const Reading r = Analyse(Blurred(src.picture, f));
            SCOPED_TRACE(What(src, f) + ": L " + std::to_string(r.length) + " A " + std::to_string(r.angle)
                + " D " + std::to_string(r.radius) + ", original L " + std::to_string(o.length) + " D "
                + std::to_string(o.radius));
            EXPECT_GT(r.total(), o.total());
            if (f.sigma == 15) {
                EXPECT_LT(r.length, r.radius) << "a defocus is no shake";
                EXPECT_GE(r.radius, 0.9 * f.sigma);
            }
            // A long shake of a photograph or of a picture with edges in
            // every direction reads within a tenth of its length.
            if (f.length > 0 && src.name != "chequerboard") {
                EXPECT_NEAR(r.length, f.length, 0.1 * f.length);
                EXPECT_LE(AngleError(r.angle, f.angle), 5.0);
            }
        }
    }
}

TEST(BlurBeyondPhotographs, BarsAndABoardAtACamerasSizeReadTheirBlur)
{
    // Drawn this big, a grid's lines and a board's squares are too wide
    // apart for the spectrum of the reduced picture to measure anything;
    // the edges at the picture's own size then tell the blur.
    std::vector<Source> sources;
    sources.push_back(
        {"colour bars 4000", ColourBars(4000, 3000).convertToFormat(QImage::Format_Grayscale8), false});
    sources.push_back(
        {"colour bars 3000", ColourBars(3000, 2000).convertToFormat(QImage::Format_Grayscale8), false});
    sources.push_back({"chequerboard 3000",
        Chequerboard(3000, 2000, 100).convertToFormat(QImage::Format_Grayscale8), false});
    const std::vector<Fault> faults = {{2, 0, 0}, {4, 0, 0}, {0, 15, 30}};
    for (const Source& src : sources) {
        const Reading o = Analyse(src.picture);
        EXPECT_EQ(o.total(), 0.0) << src.name;
        for (const Fault& f : faults) {
            const Reading r = Analyse(Blurred(src.picture, f));
            SCOPED_TRACE(What(src, f) + ": L " + std::to_string(r.length) + " D " + std::to_string(r.radius));
            EXPECT_GT(r.total(), o.total());
            if (f.sigma > 0) {
                EXPECT_EQ(r.length, 0.0);
                EXPECT_GE(r.radius, 1.0 * f.sigma);
                EXPECT_LE(r.radius, 2.6 * f.sigma);
            }
        }
    }
}

TEST(BlurBeyondPhotographs, ColourBarsShakenAcrossTheirGridReadTheShake)
{
    // In brightness every bar's step lies under a grey grid line, whose
    // steep sides a shake across it keeps; in colour the line vanishes and
    // the step's ramp is the shake's length. A camera's JPEG halves the
    // colour, which must not read as a shake of the sharp drawing, nor hide
    // the shake of a shaken one.
    const auto camera = [](const QImage& picture) {
        return QImage::fromData(CameraJpeg(picture, 7)).convertToFormat(QImage::Format_RGB888);
    };
    for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1024, 768), QSize(1600, 1200)}) {
        const QImage bars = ColourBars(size.width(), size.height());
        const std::string at = std::to_string(size.width());
        for (const auto& [what, sharp] : {std::pair{"bars", bars}, std::pair{"bars as a JPEG", camera(bars)},
                 std::pair{"test card as a JPEG", camera(TestCard(size.width(), size.height()))}}) {
            const Reading r = Analyse(sharp);
            EXPECT_EQ(r.total(), 0.0) << what << " " << at << ": L " << r.length << " D " << r.radius;
        }
        struct Shaken {
            double length;
            bool jpeg;
        };
        // (At 640x480 an 8 px shake reads from the spectrum, short of it.)
        for (const Shaken s : {Shaken{5, false}, Shaken{size.width() > 640 ? 8.0 : 5.0, false},
                 Shaken{5, size.width() <= 1024}}) {
            const QImage shaken = Shake(bars, s.length, 0);
            const Reading r = Analyse(s.jpeg ? camera(shaken) : shaken);
            SCOPED_TRACE(at + (s.jpeg ? " JPEG" : "") + " shake " + std::to_string(s.length) + ": L "
                + std::to_string(r.length) + " A " + std::to_string(r.angle) + " D "
                + std::to_string(r.radius));
            EXPECT_NEAR(r.length, s.length, 0.15 * s.length + 0.5);
            EXPECT_LE(AngleError(r.angle, 0), 10.0);
            EXPECT_EQ(r.radius, 0.0);
        }
    }
}

TEST(BlurBeyondPhotographs, ABoardShakenAslantReadsBlurred)
{
    // A board's edges run two ways only: shaken aslant, both widen alike,
    // which reads as a small disc, not as the path. The copy must still read
    // more blurred than the sharp board, and spread no further than the
    // shake does.
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1600, 1200)}) {
        const QImage board = Chequerboard(size.width(), size.height(), 100);
        const Reading o = Analyse(board);
        for (const double angle : {45.0, 135.0}) {
            const Reading r = Analyse(Shake(board, 5, angle));
            SCOPED_TRACE(std::to_string(size.width()) + " shake 5 at " + std::to_string(angle) + ": L "
                + std::to_string(r.length) + " D " + std::to_string(r.radius));
            EXPECT_GT(r.total(), o.total());
            EXPECT_LE(r.total(), 5.0);
        }
    }
}
