// The shake and defocus analysis on the free photographs of tests/data/photos
// given the blurs cameras make: thirty pictures (ten sharp, ten defocused as a
// Gaussian of sigma 2 to 5 pixels, ten shaken along a straight path of 9 to 25
// pixels at several angles), each with sensor grain and written as a camera
// JPEG, at 640x480 and at 4000x3000. Each picture's class is read from its
// measures and checked, and the sharp/blurred answer is held against the
// variance of the Laplacian, computed here over the same pictures with the
// threshold that serves it best.
#include "correction/blur/analyzeblur.h"
#include "platform/imaging/lead.h"
#include "support/camerafaults.h"
#include "support/testenv.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

using namespace camerafaults;

namespace {

enum class Kind { Sharp, Defocused, Shaken, Other };

const char* Name(Kind k)
{
    switch (k) {
    case Kind::Sharp:
        return "sharp";
    case Kind::Defocused:
        return "defocused";
    case Kind::Shaken:
        return "shaken";
    default:
        return "shaken and defocused";
    }
}

struct Row {
    const char* photo; // none: a page of text
    int part;
    Kind kind;
    double size; // sigma of the defocus or length of the shake, pixels
    double angle;
};

// Ten sharp pictures (two of the eight photographs are softer than a camera's
// own pixels at 640x480, the cat scaled up 1.6 times and the brick wall in its
// own focus, and serve only blurred), ten defocused, ten shaken.
std::vector<Row> Table()
{
    std::vector<Row> rows;
    const char* sharp[]
        = {"astronaut.png", "camera.png", "coffee.png", "grass.png", "gravel.png", "rocket.jpg"};
    for (int i = 0; i < 10; ++i)
        rows.push_back({sharp[i % 6], i < 6 ? 1 : 0, Kind::Sharp, 0, 0});
    const char* all[] = {"astronaut.png", "brick.png", "camera.png", "chelsea.png", "coffee.png", "grass.png",
        "gravel.png", "rocket.jpg"};
    for (int i = 0; i < 10; ++i)
        rows.push_back({all[(i + 3) % 8], 1, Kind::Defocused, 2.0 + 3.0 * i / 9, 0});
    const double angles[] = {0, 30, 45, 60, 90, 120, 135, 150, 15, 105};
    for (int i = 0; i < 10; ++i)
        rows.push_back({all[(i + 5) % 8], 1, Kind::Shaken, 9.0 + 16.0 * i / 9, angles[i]});
    // Lettering, whose strokes are far sharper than a photograph's detail and
    // whose lines repeat down the page, defocused well past legibility.
    rows.push_back({nullptr, 0, Kind::Defocused, 6.0, 0});
    return rows;
}

// A printed page photographed square on: eighteen lines of words, dark on
// light paper, at 640x480.
QImage TextPage()
{
    QImage img(640, 480, QImage::Format_RGB888);
    img.fill(QColor(245, 245, 240));
    QPainter p(&img);
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(19);
    p.setFont(f);
    p.setPen(QColor(20, 20, 20));
    const QStringList words = QStringLiteral(
        "Orrinda keeps every photograph of the family album in one place with its date title "
        "and comment so that a picture taken years ago is found again in a moment 2024 ABC")
                                  .split(u' ');
    constexpr int kLines = 18;
    for (int i = 0; i < kLines; ++i) {
        QString line;
        for (int k = 0; k < 9 + (i * 7) % 5; ++k)
            line += words[(i * 5 + k * 3) % words.size()] + u' ';
        p.drawText(QPointF(32, 480 * (0.1 + 0.85 * i / kLines)), line);
    }
    return img;
}

struct Measured {
    int status = -1;
    double length = -1, angle = -1, radius = -1;
    double laplacian = 0;
};

// The class by the measures in pixels: no shake above a pixel and a defocus
// disc below one and a half pixels (a Gaussian of sigma 0.9) is sharp; a
// defocus without shake is defocused; a shake of 4 pixels or more whose disc is
// under half its length is shaken; anything else mixes them up.
Kind Classify(const Measured& m)
{
    if (m.length <= 1.0 && m.radius < 1.5)
        return Kind::Sharp;
    if (m.length <= 1.0)
        return Kind::Defocused;
    if (m.length >= 4.0 && m.radius < 0.5 * m.length)
        return Kind::Shaken;
    return Kind::Other;
}

double AngleError(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// The most pictures one threshold on the variance of the Laplacian puts on the
// right side of sharp and blurred.
int LaplacianBest(const std::vector<std::pair<double, bool>>& values)
{
    int best = 0;
    for (const auto& [threshold, unused] : values) {
        (void)unused;
        int right = 0;
        for (const auto& [v, sharp] : values)
            right += (v >= threshold) == sharp;
        best = std::max(best, right);
    }
    return best;
}

} // namespace

TEST(BlurClassification, ThirtyCameraPicturesFallInTheirClassesAtBothSizes)
{
    const std::vector<Row> table = Table();
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "4000x3000" : "640x480");
        int rightClass = 0, rightBlurred = 0;
        std::vector<std::pair<double, bool>> laplacian;
        quint32 seed = 1;
        for (const Row& row : table) {
            QImage picture = row.photo ? Picture640(QString::fromLatin1(row.photo), row.part) : TextPage();
            ASSERT_FALSE(picture.isNull()) << (row.photo ? row.photo : "text");
            // The camera-sized copies in grey levels, which the analysis
            // measures as it measures colour and which are quicker to blur.
            if (large)
                picture = Picture4000(picture, true);
            if (row.kind == Kind::Defocused)
                picture = Defocus(picture, row.size);
            else if (row.kind == Kind::Shaken)
                picture = Shake(picture, row.size, row.angle);
            const QByteArray jpeg = CameraJpeg(picture, seed++);
            CLead lead;
            ASSERT_EQ(lead.LoadMemory(jpeg, 0, 1, 1, int(jpeg.size())), 0);
            ASSERT_EQ(lead.PictureWidth(), large ? 4000 : 640);
            Measured m;
            m.status = AnalyzeBlur(lead, nullptr, &m.length, &m.angle, &m.radius, false);
            ASSERT_EQ(m.status, 0);
            m.laplacian = LaplacianVariance(lead.ToImage());
            laplacian.push_back({m.laplacian, row.kind == Kind::Sharp});
            const Kind got = Classify(m);
            const char* what = row.photo ? row.photo : "text page";
            SCOPED_TRACE(testing::Message()
                << what << " " << Name(row.kind) << " " << row.size << " at " << row.angle << ": L "
                << m.length << " A " << m.angle << " D " << m.radius << " Laplacian " << m.laplacian);
            EXPECT_EQ(std::string(Name(got)), Name(row.kind));
            rightClass += got == row.kind;
            rightBlurred += (got == Kind::Sharp) == (row.kind == Kind::Sharp);
            if (row.kind == Kind::Sharp) {
                EXPECT_LE(m.length, 1.0) << "a sharp photograph shows no shake";
            } else if (row.kind == Kind::Defocused) {
                // A Gaussian of sigma s falls off as a disc of about 1.6 s;
                // lettering's sharp strokes read it nearer s.
                EXPECT_GE(m.radius, (row.photo ? 1.0 : 0.8) * row.size);
                EXPECT_LE(m.radius, 2.5 * row.size);
            } else {
                // A long shake of a 640x480 picture may read short (its path
                // reaches the low frequencies its length is read against).
                EXPECT_GE(m.length, 0.35 * row.size);
                EXPECT_LE(m.length, 1.5 * row.size);
                EXPECT_LE(AngleError(m.angle, row.angle), 20.0);
            }
            RecordProperty(std::string(large ? "4000 " : "640 ") + what + " " + Name(row.kind) + " "
                    + std::to_string(row.size),
                std::to_string(m.length) + " " + std::to_string(m.angle) + " " + std::to_string(m.radius)
                    + " / " + std::to_string(m.laplacian));
        }
        const int yardstick = LaplacianBest(laplacian);
        RecordProperty(large ? "4000 right" : "640 right",
            std::to_string(rightClass) + " classes, " + std::to_string(rightBlurred)
                + " sharp or blurred; the variance of the Laplacian at its best "
                + std::to_string(yardstick));
        EXPECT_GE(rightBlurred, yardstick) << "the variance of the Laplacian tells sharp from blurred better";
        EXPECT_EQ(rightClass, int(table.size()));
    }
}

TEST(BlurClassification, SmoothPicturesHaveNoBlurToFind)
{
    // A smooth gradient (a clear sky, a studio backdrop) has no detail a blur
    // could have taken: it is no blurred picture, at either size.
    for (const QSize size : {QSize(640, 480), QSize(4000, 3000)}) {
        QImage picture(size, QImage::Format_RGB888);
        QPainter p(&picture);
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, QColor(20, 60, 160));
        g.setColorAt(1, QColor(240, 200, 120));
        p.fillRect(picture.rect(), g);
        p.end();
        const QByteArray jpeg = CameraJpeg(picture, 7);
        CLead lead;
        ASSERT_EQ(lead.LoadMemory(jpeg, 0, 1, 1, int(jpeg.size())), 0);
        double l = -1, a = -1, d = -1;
        ASSERT_EQ(AnalyzeBlur(lead, nullptr, &l, &a, &d, false), 0);
        EXPECT_EQ(l, 0.0) << size.width();
        EXPECT_EQ(d, 0.0) << size.width();
    }
}

TEST(BlurClassification, EverySharpPhotographShowsNoShake)
{
    // Each photograph, its top, middle and bottom (or left, middle and right)
    // taken sharp: a brick wall's courses and joints, a mast or a cat's
    // whiskers are the picture's own lines, not a path of the camera. The
    // softer ones (the brick wall in its own focus, scaled up a little) may read
    // as a slight defocus, never as shake.
    const char* all[] = {"astronaut.png", "brick.png", "camera.png", "chelsea.png", "coffee.png", "grass.png",
        "gravel.png", "rocket.jpg"};
    quint32 seed = 100;
    for (const bool large : {false, true})
        for (const char* photo : all)
            for (int part = 0; part < 3; ++part) {
                QImage picture = Picture640(QString::fromLatin1(photo), part);
                ASSERT_FALSE(picture.isNull()) << photo;
                if (large)
                    picture = Picture4000(picture, true);
                const QByteArray jpeg = CameraJpeg(picture, seed++);
                CLead lead;
                ASSERT_EQ(lead.LoadMemory(jpeg, 0, 1, 1, int(jpeg.size())), 0);
                double l = -1, a = -1, d = -1;
                ASSERT_EQ(AnalyzeBlur(lead, nullptr, &l, &a, &d, false), 0);
                EXPECT_LE(l, 1.0) << photo << " part " << part << (large ? " at 4000x3000" : " at 640x480")
                                  << ": L " << l << " A " << a << " D " << d;
                EXPECT_LT(d, 4.0) << photo << " part " << part << (large ? " at 4000x3000" : " at 640x480");
            }
}
