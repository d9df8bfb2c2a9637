/*
 * Checks that pictures which look alike get similar features, that different ones don't, and that
 * the JPEG decoder feeding the extraction copes with odd and damaged streams. Painted scenes
 * become features either straight from their RGB pixels or by way of a JPEG and the decoder;
 * Similarity then compares two features under three weights. The decoder's own tests look at its
 * pixels, sizes and return codes without extracting anything. The tests share only constant
 * tables, so they can run in any order.
 */
#include "platform/simrel/simrel.h"
#include "platform/simrel/simreldecode.h"
#include "platform/simrel/simrelfeature.h"
#include "platform/simrel/simrelfeaturefile.h"
#include "platform/simrel/simrelscenes.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <jpeglib.h>

using namespace simreltest;

namespace {

constexpr float kStandard[3] = {1, 1, 1};

struct SceneCase {
    const char* name;
    Scene scene;
    QColor a, b;
};

// The scenes differ in both layout and colours, as the test for different scenes needs. That test
// also uses the index here to name a failing pair, so its features must be built in this order.
const SceneCase kScenes[] = {
    {"disc on sky", Disc, QColor(70, 130, 210), QColor(250, 200, 40)},
    {"stripes", Stripes, QColor(200, 30, 30), QColor(240, 240, 240)},
    {"checkerboard", Checker, QColor(20, 20, 20), QColor(230, 230, 230)},
    {"text page", TextPage, QColor(10, 10, 10), QColor(250, 248, 240)},
    {"gradient", Gradient, QColor(20, 30, 120), QColor(250, 150, 40)},
};

simrel::Feature FeatureOf(const QImage& img)
{
    // Extract gets a bare pointer into this buffer, so it has to stay alive until the call
    // returns.
    const Rgb24 p = ToRgb24(img);
    return simrel::Extract(p.pixels.data(), p.width, p.height);
}

// Decodes through the search's own JPEG path.
simrel::Feature FeatureOfJpeg(const QByteArray& jpeg)
{
    // The stream reads the array's own bytes without a copy, so the array must outlive it. Mode
    // "rb" never writes, which makes the const_cast harmless.
    FILE* f = fmemopen(const_cast<char*>(jpeg.constData()), size_t(jpeg.size()), "rb");
    SimrelDecoded d;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a feature.
    EXPECT_EQ(DecodeJpegForFeatures(f, &d), 0);
    fclose(f);
    return simrel::Extract(d.pixels.data(), d.width, d.height);
}

// A CMYK JPEG as print programs write it (inverted values), through libjpeg.
QByteArray CmykJpeg(const QImage& src)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and replaces it as the output grows;
    // the caller has to free it.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(img.width());
    c.image_height = JDIMENSION(img.height());
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    // Has to follow the input colour space, from which libjpeg picks the file's colour space and
    // its component settings.
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(img.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const unsigned char* s = img.constScanLine(int(c.next_scanline));
        for (int x = 0; x < img.width(); ++x) {
            // In inverted values 255 means no ink, so red, green and blue serve directly as cyan,
            // magenta and yellow, with 255 for no black. White becomes 255, 255, 255, 255.
            row[size_t(4 * x)] = s[3 * x];
            row[size_t(4 * x + 1)] = s[3 * x + 1];
            row[size_t(4 * x + 2)] = s[3 * x + 2];
            row[size_t(4 * x + 3)] = 255;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Flushes the last data and sets the final buffer and size, so the copy below must come after
    // it.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    free(buffer);
    return out;
}

} // namespace

TEST(SimrelFeature, ChangesAUserMakesKeepAPictureAlike)
{
    for (const SceneCase& c : kScenes) {
        SCOPED_TRACE(c.name);
        const QImage original = MakeScene(c.scene, 800, 600, c.a, c.b);
        const simrel::Feature f = FeatureOf(original);
        // The crop takes 20 pixels off left and right and 15 off top and bottom: 40 of 800 and 30
        // of 600, 5% of each side.
        const struct {
            const char* change;
            simrel::Feature feature;
        } changed[] = {
            {"half size",
                FeatureOf(original.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))},
            {"JPEG quality 60", FeatureOfJpeg(Jpeg(original, 60))},
            {"brightness +10%", FeatureOf(Brighter(original, 1.1))},
            {"5% crop", FeatureOf(original.copy(20, 15, 760, 570))},
        };
        for (const auto& ch : changed) {
            const double s = simrel::Similarity(f, ch.feature, kStandard);
            EXPECT_GE(s, 0.90) << ch.change;
        }
    }
}

TEST(SimrelFeature, DifferentScenesStayBelowTheThreshold)
{
    std::vector<simrel::Feature> features;
    for (const SceneCase& c : kScenes)
        features.push_back(FeatureOf(MakeScene(c.scene, 800, 600, c.a, c.b)));
    // Each unordered pair once, ten for five scenes. The limit of 0.85 lies below the 0.90 asked
    // of altered copies, leaving a gap for a threshold between them.
    for (size_t i = 0; i < features.size(); ++i)
        for (size_t j = i + 1; j < features.size(); ++j)
            EXPECT_LT(simrel::Similarity(features[i], features[j], kStandard), 0.85)
                << kScenes[i].name << " / " << kScenes[j].name;
}

TEST(SimrelFeature, WeightsRankColourOrLayoutFirst)
{
    const QColor red(200, 30, 30), white(240, 240, 240), blue(40, 60, 200), yellow(240, 220, 40);
    const simrel::Feature query = FeatureOf(MakeScene(Stripes, 800, 600, red, white));
    // Same colours in another layout, and the same layout in other colours.
    const simrel::Feature sameColours = FeatureOf(MakeScene(Checker, 800, 600, red, white));
    const simrel::Feature sameLayout = FeatureOf(MakeScene(Stripes, 800, 600, blue, yellow));
    // All the weight is on the third part, which therefore has to be the one that tells colours
    // apart. The test checks only that the ranking turns round with the weights, not the scores
    // themselves.
    const float colourFirst[3] = {0, 0, 1};
    const float shapeFirst[3] = {2, 1, 1};
    EXPECT_GT(simrel::Similarity(query, sameColours, colourFirst),
        simrel::Similarity(query, sameLayout, colourFirst));
    EXPECT_GT(simrel::Similarity(query, sameLayout, shapeFirst),
        simrel::Similarity(query, sameColours, shapeFirst));
}

TEST(SimrelFeature, IdenticalPicturesGiveExactlyOneAndTheSameFile)
{
    const QImage img = MakeScene(Disc, 640, 480, QColor(70, 130, 210), QColor(250, 200, 40));
    const simrel::Feature a = FeatureOf(img);
    const simrel::Feature b = FeatureOf(img);
    // Compared without a tolerance and under weights with different sums (3, 4 and 1), so the
    // score must not grow with the sum of the weights.
    for (const float* w :
        {kStandard, (const float[]){2, 1, 1}, (const float[]){1, 2, 1}, (const float[]){0, 0, 1}})
        EXPECT_EQ(simrel::Similarity(a, b, w), 1.0);
    EXPECT_EQ(simrel::EncodeFeatureFile(a, {10, 20}), simrel::EncodeFeatureFile(b, {10, 20}));
}

TEST(SimrelFeature, PicturesOfAnySizeAndFlatOnesGiveValidFeatures)
{
    for (const QSize size : {QSize(1, 1), QSize(3, 200), QSize(127, 129), QSize(2000, 7)}) {
        const simrel::Feature f
            = FeatureOf(MakeScene(Gradient, size.width(), size.height(), Qt::black, Qt::red));
        // ASSERT, because the loops below index into the values by the part sizes.
        ASSERT_EQ(int(f.values.size()), simrel::kFeatureValues);
        for (int p = 0; p < simrel::kPartCount; ++p) {
            double sum = 0;
            for (int i = 0; i < simrel::kPartSizes[size_t(p)]; ++i)
                sum += f.part(p)[i];
            // Each part has to sum to one even for a single pixel; the tolerance covers float
            // rounding.
            EXPECT_NEAR(sum, 1.0, 1e-4) << size.width() << "x" << size.height() << " part " << p;
        }
    }
    QImage flat(300, 200, QImage::Format_RGB32);
    // One colour has no edges or contrast. A division by zero there would give NaN, which equals
    // nothing and would fail the check.
    flat.fill(QColor(128, 128, 128));
    EXPECT_EQ(simrel::Similarity(FeatureOf(flat), FeatureOf(flat), kStandard), 1.0);
}

TEST(SimrelDecode, KeepsRowsBottomUpInRgbAndScalesLargePictures)
{
    QImage img(512, 384, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is encoded.
    QPainter(&img).fillRect(0, 0, 512, 192, QColor(255, 0, 0)); // top half red
    SimrelDecoded d;
    const QByteArray jpeg = Jpeg(img, 95);
    FILE* f = fmemopen(const_cast<char*>(jpeg.constData()), size_t(jpeg.size()), "rb");
    ASSERT_EQ(DecodeJpegForFeatures(f, &d), 0);
    fclose(f);
    // 384 / 2 = 192 keeps the shorter side at 128 or more; / 4 would not.
    EXPECT_EQ(d.width, 256);
    EXPECT_EQ(d.height, 192);
    EXPECT_EQ(d.size, 256 * 192 * 3);
    const unsigned char* first = d.pixels.data(); // bottom row: blue
    // Rows are packed without padding at 256 * 3 = 768 bytes, so the last one starts at 191 * 768
    // = 146688.
    const unsigned char* last = d.pixels.data() + size_t(191) * 256 * 3; // top row: red
    // Offset 0 is red and offset 2 blue. The limits of 30 and 220 leave room for JPEG loss around
    // 0 and 255.
    EXPECT_LT(first[0], 30);
    EXPECT_GT(first[2], 220);
    EXPECT_GT(last[0], 220);
    EXPECT_LT(last[2], 30);
}

// libjpeg's default error handler calls exit, which would take the whole test program down; a
// returned -1 shows that the decoder handles the error itself.
TEST(SimrelDecode, DamagedGreyAndCmykStreamsNeverEndTheProcess)
{
    const QImage img = MakeScene(Checker, 400, 300, Qt::black, Qt::white);
    const QByteArray good = Jpeg(img, 90);
    const QByteArray grey = Jpeg(img.convertToFormat(QImage::Format_Grayscale8), 90);
    const QByteArray cmyk = CmykJpeg(img);
    struct {
        const char* name;
        QByteArray bytes;
        int result;
    } cases[] = {
        {"truncated", good.left(good.size() / 2), -1},
        {"header only", good.left(200), -1},
        {"not a JPEG", QByteArray("GIF89a........"), -1},
        {"empty", QByteArray(), -1},
        {"grey", grey, 0},
        {"CMYK", cmyk, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        // fmemopen may refuse a size of zero, so the empty case reads /dev/null, which ends at
        // once.
        FILE* f
            = bytes.isEmpty() ? fopen("/dev/null", "rb") : fmemopen(bytes.data(), size_t(bytes.size()), "rb");
        ASSERT_NE(f, nullptr);
        SimrelDecoded d;
        EXPECT_EQ(DecodeJpegForFeatures(f, &d), c.result);
        fclose(f);
        if (c.result == 0) {
            // Three bytes per pixel also for grey and CMYK input; the cast widens the product
            // before it is multiplied.
            ASSERT_EQ(d.size, int64_t(d.width) * d.height * 3);
            ASSERT_EQ(int64_t(d.pixels.size()), d.size);
            // Checkerboard: dark and light pixels both present, in any colour space.
            const auto [mn, mx] = std::minmax_element(d.pixels.begin(), d.pixels.end());
            EXPECT_LT(*mn, 40);
            EXPECT_GT(*mx, 200);
        } else {
            // A failed decode hands over nothing, even when the stream broke off halfway through
            // the picture.
            EXPECT_EQ(d.size, 0);
            EXPECT_TRUE(d.pixels.empty());
        }
    }
}
