// A library loaded on first use that is missing on the user's machine: the
// feature that needs it fails as for a file it cannot read, the user is told
// once in a box what cannot be done and which file is missing, and the program
// goes on; with the library back, the same feature works again.
#include "platform/deshak/deshak.h"
#include "platform/imaging/lead.h"
#include "platform/loader/sharedlibrary.h"
#include "support/imaging_fixtures.h"
#include "support/shownmessages.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>

namespace {

using imagingtest::MakePhoto;
using imagingtest::QtBmp;

struct MissingCase {
    const char* file;
    // Makes what the feature works on while the library is there.
    std::function<void(const QString& dir)> prepare;
    // Runs the feature; true when it did its work.
    std::function<bool(const QString& dir)> feature;
    const char* message;
};

// Saves the test photo in the format; true when it worked.
void SavePhoto(const QString& path, short format, short bits)
{
    CLead control;
    ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(32, 24)), 0, 1, 1, 0), 0);
    ASSERT_EQ(control.SaveFile(path, format, bits, 2, 0), 0);
}

// Loads a picture; true when the test photo came back (a GIF's palette
// costs it a few levels per channel).
bool LoadsPhoto(const QString& path)
{
    CLead reader;
    return reader.LoadFile(path, 0, 1, 1) == 0
        && imagingtest::MeanDifference(imagingtest::Pixels(reader), MakePhoto(32, 24)) < 12.0;
}

TEST(MissingLibrary, FeatureFailsWithAMessageAndWorksOnceTheLibraryIsBack)
{
    const MissingCase cases[] = {
        {"liborrinda_exif.so",
            [](const QString& dir) {
                CLead control;
                ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(32, 24)), 0, 1, 1, 0), 0);
                control.SetComment(5, QStringLiteral("Camera maker"));
                ASSERT_EQ(control.SaveFile(dir + QStringLiteral("/c.jpg"), 98, 24, 2, 0), 0);
            },
            [](const QString& dir) {
                CLead reader;
                return reader.ReadComment(dir + QStringLiteral("/c.jpg"), 0, 5).toString()
                    == QStringLiteral("Camera maker");
            },
            "「liborrinda_exif.so」を読み込めないため、画像の Exif 情報を読むことも書くこともできません。"},
        {"libtiff.so.6", [](const QString& dir) { SavePhoto(dir + QStringLiteral("/p.tif"), 17, 24); },
            [](const QString& dir) { return LoadsPhoto(dir + QStringLiteral("/p.tif")); },
            "「libtiff.so.6」を読み込めないため、TIFF 形式の画像を読むことも書くこともできません。"},
        {"libgif.so.7", [](const QString& dir) { SavePhoto(dir + QStringLiteral("/p.gif"), 2, 8); },
            [](const QString& dir) { return LoadsPhoto(dir + QStringLiteral("/p.gif")); },
            "「libgif.so.7」を読み込めないため、GIF 形式の画像を読むことも書くこともできません。"},
        {"libfftw3f.so.3", [](const QString&) {},
            [](const QString&) {
                // A blurred stripe pattern: the measure needs FFTW's transforms.
                const int side = 64;
                std::vector<unsigned char> pixels(size_t(side) * side * 3);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        for (int c = 0; c < 3; ++c)
                            pixels[size_t(y * side + x) * 3 + size_t(c)] = (x / 4 + y / 8) % 2 ? 200 : 40;
                double length = 0, angle = 0, radius = 0;
                return DeshakGetPSF(pixels.data(), side, side, &length, &angle, &radius, nullptr, nullptr)
                    == DESHAK_OK;
            },
            "「libfftw3f.so.3」を読み込めないため、手ぶれとピンぼけを調べることも補正することもできません。"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString dir = testsupport::MakeTempDir();
        c.prepare(dir);
        testsupport::MessageRecorder recorder;
        ReplaceLazyLibraryFileForTest(c.file, "liborrinda-no-such-library-for-test.so");
        ForgetLazyLibrariesForTest();
        EXPECT_FALSE(c.feature(dir));
        EXPECT_FALSE(c.feature(dir)); // told once, not at every use
        EXPECT_EQ(testsupport::ShownTexts(recorder), std::vector<std::string>{c.message});
        EXPECT_EQ(recorder.messages().front().type, unsigned(MB_OK | MB_ICONEXCLAMATION));

        ReplaceLazyLibraryFileForTest(c.file, nullptr);
        ForgetLazyLibrariesForTest();
        EXPECT_TRUE(c.feature(dir));
        EXPECT_EQ(testsupport::ShownTexts(recorder).size(), 1u);
    }
}

} // namespace
