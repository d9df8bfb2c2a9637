// The automatic level and colour correction on real photographs given the
// faults of a camera, judged against the untouched photograph by channel
// means: a cast shrinks without any channel crossing to the other side, an
// untouched photograph stays as it is, an under-exposed one brightens without
// being cut to white and an over-exposed one gets no worse.
#include "correction/engine/correctionengine.h"
#include "platform/imaging/lead.h"
#include "support/camerafaults.h"
#include "support/drawngraphics.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace camerafaults;

namespace {

const char* const kColourPhotos[] = {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"};

QImage Corrected(const QImage& picture)
{
    CLead lead;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(lead.SetImage24(rgb, 0, 0), 0);
    AutoCorrectLevels(&lead);
    return lead.ToImage().convertToFormat(QImage::Format_RGB888);
}

// A channel that the fault put above the untouched mean must not end more
// than 5 levels below it, and the other way round.
std::string Crossing(const Means& untouched, const Means& fault, const Means& result)
{
    std::string crossed;
    for (int c = 0; c < 3; ++c) {
        const bool up = fault[c] > untouched[c] + 0.5, down = fault[c] < untouched[c] - 0.5;
        if ((up && result[c] < untouched[c] - 5) || (down && result[c] > untouched[c] + 5))
            crossed += "RGB"[c];
    }
    return crossed;
}

std::string Figures(const Means& m)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", m[0], m[1], m[2]);
    return text;
}

struct Size {
    const char* name;
    int w, h; // 0: the photograph's own size
};

const Size kSizes[] = {{"own size", 0, 0}, {"4000x3000", 4000, 3000}};

QImage AtSize(const char* photo, const Size& size)
{
    const QImage p = Photo(photo);
    return size.w == 0 ? p : Scaled(p, size.w, size.h);
}

} // namespace

TEST(LevelsOnPhotographs, AWhiteBalanceCastShrinksAndNoChannelCrosses)
{
    for (const Size& size : kSizes) {
        double castError = 0, resultError = 0;
        int cases = 0;
        for (const char* name : kColourPhotos) {
            const QImage photo = AtSize(name, size);
            ASSERT_FALSE(photo.isNull()) << name;
            const Means untouched = MeansOf(photo);
            {
                // The untouched photograph, well exposed, changes little.
                const Means result = MeansOf(Corrected(photo));
                EXPECT_LE(MeanError(result, untouched), 15.0)
                    << size.name << " " << name << ": " << Figures(untouched) << " -> " << Figures(result);
                RecordProperty(std::string(size.name) + " " + name + " untouched",
                    Figures(untouched) + " -> " + Figures(result));
            }
            for (const Cast& cast : Casts()) {
                SCOPED_TRACE(testing::Message() << size.name << " " << name << " " << cast.name);
                const QImage faulty = LightGain(photo, cast.gain[0], cast.gain[1], cast.gain[2]);
                const Means before = MeansOf(faulty);
                const Means after = MeansOf(Corrected(faulty));
                const double errBefore = MeanError(before, untouched), errAfter = MeanError(after, untouched);
                ASSERT_GT(errBefore, 5.0) << "the cast is there";
                EXPECT_EQ(Crossing(untouched, before, after), "")
                    << Figures(untouched) << " cast " << Figures(before) << " -> " << Figures(after);
                EXPECT_LE(errAfter, errBefore + 3.0)
                    << Figures(untouched) << " cast " << Figures(before) << " -> " << Figures(after);
                castError += errBefore;
                resultError += errAfter;
                ++cases;
                RecordProperty(std::string(size.name) + " " + name + " " + cast.name,
                    "untouched " + Figures(untouched) + " cast " + Figures(before) + " corrected "
                        + Figures(after));
            }
        }
        // Over the set, the largest channel error shrinks to at most 70 %.
        EXPECT_LE(resultError, 0.7 * castError)
            << size.name << ": mean error " << castError / cases << " -> " << resultError / cases;
        RecordProperty(std::string(size.name) + " mean error",
            std::to_string(castError / cases) + " -> " + std::to_string(resultError / cases));
    }
}

TEST(LevelsOnPhotographs, ExposureFaultsBrightenTheDarkAndHarmNone)
{
    struct Exposure {
        const char* name;
        double gain;
    };
    const char* const photos[] = {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg", "camera.png",
        "brick.png", "grass.png", "gravel.png"};
    for (const Size& size : kSizes)
        for (const char* name : photos)
            for (const Exposure e : {Exposure{"two stops under", 0.25}, Exposure{"one stop under", 0.5},
                     Exposure{"one stop over", 2.0}}) {
                SCOPED_TRACE(testing::Message() << size.name << " " << name << " " << e.name);
                const QImage photo = AtSize(name, size);
                ASSERT_FALSE(photo.isNull());
                const Means untouched = MeansOf(photo);
                const QImage faulty = LightGain(photo, e.gain, e.gain, e.gain);
                const Means before = MeansOf(faulty);
                const QImage result = Corrected(faulty);
                const Means after = MeansOf(result);
                const std::string figures
                    = Figures(untouched) + " fault " + Figures(before) + " -> " + Figures(after);
                // The colour estimators see an over-exposed photograph's
                // clipped light; its error may grow a little, never much.
                EXPECT_LE(
                    MeanError(after, untouched), MeanError(before, untouched) + (e.gain > 1 ? 6.0 : 3.0))
                    << figures;
                EXPECT_LE(WhiteShare(result), std::max(0.03, WhiteShare(faulty))) << figures;
                if (e.gain <= 0.25) {
                    // Two stops under: at least a third of the lost brightness
                    // comes back.
                    EXPECT_GE(after.Luma(), before.Luma() + (untouched.Luma() - before.Luma()) / 3)
                        << figures;
                }
                RecordProperty(std::string(size.name) + " " + name + " " + e.name, figures);
            }
}

namespace {

// The plain shades-of-grey correction a user could otherwise run: the light
// taken as the 6-norm of each channel's linear light and divided out in full,
// with the mean luminance kept as the engine keeps it.
QImage ShadesOfGreyCorrected(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::array<double, 3> norm{}, mean{};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            for (size_t c = 0; c < 3; ++c) {
                const double v = ToLinear(p[c]);
                norm[c] += std::pow(v, 6.0);
                mean[c] += v;
            }
    }
    std::array<double, 3> gain{};
    for (size_t c = 0; c < 3; ++c)
        gain[c] = 1.0 / std::pow(norm[c], 1.0 / 6.0);
    const double before = 0.2126 * mean[0] + 0.7152 * mean[1] + 0.0722 * mean[2];
    const double after = 0.2126 * mean[0] * gain[0] + 0.7152 * mean[1] * gain[1] + 0.0722 * mean[2] * gain[2];
    return LightGain(rgb, gain[0] * before / after, gain[1] * before / after, gain[2] * before / after);
}

// White balances set for the wrong light, around the colour circle.
const Cast kHues[]
    = {{"blue", {0.7, 1.0, 1.35}}, {"light blue", {0.85, 1.0, 1.25}}, {"orange", {1.35, 1.0, 0.65}},
        {"magenta", {1.2, 0.85, 1.15}}, {"green", {0.85, 1.15, 0.85}}, {"cyan", {0.75, 1.1, 1.1}}};

} // namespace

// Casts of every hue on photographs of warm, cool, colourful and grey scenes:
// none ends further from the untouched photograph, none past it; each hue loses
// a like share of its error; over the table no more error is left than the
// plain shades-of-grey correction leaves; the untouched photographs barely
// move.
TEST(LevelsOnPhotographs, CastsOfEveryHueComeBackAtLeastAsFarAsShadesOfGrey)
{
    struct Picture {
        std::string name;
        QImage image;
        bool photo;
    };
    std::vector<Picture> pictures;
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg", "camera.png",
             "brick.png", "grass.png", "gravel.png"})
        pictures.push_back({name, Photo(name), true});
    // Drawn graphics are held to the same care (none made worse or pushed
    // past, none moved untouched) and each loses at least half of its casts'
    // error, but they are kept out of the photographs' shares: their pure
    // colours, cut at white in one channel or another, are no scene a camera
    // meets.
    pictures.push_back({"test card", drawngraphics::TestCard(640, 480), false});
    pictures.push_back({"colour bars", drawngraphics::ColourBars(640, 480), false});
    double castError = 0, ourError = 0, shadesError = 0;
    std::map<std::string, std::pair<double, double>> byHue, byGraphic;
    for (const auto& [name, photo, isPhoto] : pictures) {
        ASSERT_FALSE(photo.isNull()) << name;
        const Means untouched = MeansOf(photo);
        const Means still = MeansOf(Corrected(photo));
        EXPECT_LE(MeanError(still, untouched), 3.0)
            << name << " untouched: " << Figures(untouched) << " -> " << Figures(still);
        RecordProperty(std::string(name) + " untouched moves", std::to_string(MeanError(still, untouched)));
        for (const Cast& cast : kHues) {
            SCOPED_TRACE(testing::Message() << name << " " << cast.name);
            const QImage faulty = LightGain(photo, cast.gain[0], cast.gain[1], cast.gain[2]);
            const Means before = MeansOf(faulty), after = MeansOf(Corrected(faulty));
            const double errBefore = MeanError(before, untouched), errAfter = MeanError(after, untouched);
            const double shades = MeanError(MeansOf(ShadesOfGreyCorrected(faulty)), untouched);
            ASSERT_GT(errBefore, 5.0) << "the cast is there";
            EXPECT_LE(errAfter, errBefore)
                << Figures(untouched) << " cast " << Figures(before) << " -> " << Figures(after);
            EXPECT_EQ(Crossing(untouched, before, after), "")
                << Figures(untouched) << " cast " << Figures(before) << " -> " << Figures(after);
            if (isPhoto) {
                castError += errBefore;
                ourError += errAfter;
                shadesError += shades;
                byHue[cast.name].first += errBefore;
                byHue[cast.name].second += errAfter;
            } else {
                byGraphic[name].first += errBefore;
                byGraphic[name].second += errAfter;
            }
            char text[96];
            std::snprintf(
                text, sizeof text, "%.1f -> %.1f (shades of grey %.1f)", errBefore, errAfter, shades);
            RecordProperty(std::string(name) + " " + cast.name, text);
        }
    }
    EXPECT_LE(ourError, shadesError) << "left " << ourError / castError
                                     << " of the casts' error, shades of grey " << shadesError / castError;
    RecordProperty("left of the casts' error", std::to_string(ourError / castError));
    RecordProperty("left by shades of grey", std::to_string(shadesError / castError));
    // No hue is left behind, blue no more than the others: each loses at
    // least a third of its error.
    for (const auto& [hue, errors] : byHue) {
        EXPECT_LE(errors.second, 0.67 * errors.first) << hue;
        RecordProperty(hue + " left", std::to_string(errors.second / errors.first));
    }
    for (const auto& [graphic, errors] : byGraphic) {
        EXPECT_LE(errors.second, 0.5 * errors.first) << graphic;
        RecordProperty(graphic + " left", std::to_string(errors.second / errors.first));
    }
}
