// The imaging control's operations: file information, reduced loads, picture
// handles, changes that keep the depth, palettes, correction tables, packed DIBs,
// comment fields, drawing and the window.
#include "platform/imaging/lead.h"
#include "support/imaging_fixtures.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <array>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <thread>
#include <tiffio.h>
#include <vector>

using namespace imagingtest;

namespace {

// A JPEG written by libjpeg with the given sampling of the first component, an
// optional Exif block (with a resolution of 300 dpi) and an optional JFIF density.
QByteArray libjpegFile(int w, int h, int hs, int vs, bool exif, int dpi, bool grey = false)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard error manager's fatal handler prints a message and ends the process, so no code
    // here deals with a failed libjpeg call.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and a size of 0, libjpeg allocates the output itself and enlarges it as
    // needed. The caller owns the result, hence the free() at the end.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Needs in_color_space and input_components to be set first, and overwrites sampling, density
    // and the JFIF switch. The quality, sampling, header and density settings below must therefore
    // stay after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (!grey) {
        // The two chroma components keep their default 1x1 factors, so hs and vs are the ratio of
        // luma to chroma: 2 and 1 store chroma at half width and full height. A grey file has one
        // component, and hs and vs are ignored for it.
        cinfo.comp_info[0].h_samp_factor = hs;
        cinfo.comp_info[0].v_samp_factor = vs;
    }
    // An Exif file gets no JFIF header, so its APP1 block directly follows the start marker. The
    // density set below is stored only in the JFIF header, so dpi has no effect when exif is true.
    cinfo.write_JFIF_header = exif ? FALSE : TRUE;
    if (dpi > 0) {
        cinfo.density_unit = 1;
        cinfo.X_density = cinfo.Y_density = UINT16(dpi);
    }
    // Writes the start marker and the JFIF header if there is one. Extra markers are accepted only
    // between this call and the first scan line, which is why the Exif block is built and written
    // right after it.
    jpeg_start_compress(&cinfo, TRUE);
    if (exif) {
        // "Exif\0\0", a little-endian TIFF header and one directory with the
        // resolution (300/1 dpi) and its unit.
        QByteArray app1("Exif\0\0II*\0\x08\0\0\0", 14);
        // Appends the low byte first, as the "II" in the header promises: 0x011A becomes 1A 01.
        // u32 builds on it and writes the low half first.
        auto u16 = [&](int v) { app1.append(char(v & 0xFF)).append(char(v >> 8)); };
        auto u32 = [&](quint32 v) {
            u16(int(v & 0xFFFF));
            u16(int(v >> 16));
        };
        // Three entries follow, each of 12 bytes: tag, type, count, and a value or an offset to
        // it. Adding an entry means changing this count and the 36 in both offsets.
        u16(3);
        u16(0x011A);
        u16(5);
        u32(1);
        // A rational takes 8 bytes and doesn't fit the 4-byte value field, so the entry holds an
        // offset counted from the "II", not from "Exif". Header 8, entry count 2, entries 36 and
        // the next-directory field 4 put the first rational at 50 and the second at 58.
        u32(8 + 2 + 36 + 4);
        u16(0x011B);
        u16(5);
        u32(1);
        u32(8 + 2 + 36 + 4 + 8);
        u16(0x0128);
        u16(3);
        u32(1);
        // A 16-bit value sits in the first two bytes of the 4-byte field, and writing 2 as a
        // little-endian 32-bit number puts it exactly there.
        u32(2);
        // A next-directory offset of 0 ends the chain. The two rationals, 300/1 each, must follow
        // at once, because the offsets above point here.
        u32(0);
        u32(300);
        u32(1);
        u32(300);
        u32(1);
        jpeg_write_marker(
            &cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.constData()), unsigned(app1.size()));
    }
    std::vector<uint8_t> row(size_t(w) * (grey ? 1 : 3));
    const QImage photo = MakePhoto(w, h);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own and one
    // row buffer serves the whole picture.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < w; ++x) {
            const QRgb c = photo.pixel(x, y);
            if (grey) {
                row[size_t(x)] = uint8_t(qGray(c));
            } else {
                row[size_t(x) * 3] = uint8_t(qRed(c));
                row[size_t(x) * 3 + 1] = uint8_t(qGreen(c));
                row[size_t(x) * 3 + 2] = uint8_t(qBlue(c));
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Finishing flushes the last bytes and sets buffer and size to their final values, so neither
    // may be read earlier. Destroying the compressor leaves the buffer allocated.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // This constructor copies the bytes, so the C buffer can be freed before returning.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    free(buffer);
    return out;
}

// Writes the bytes under a temporary directory and returns the full path. The check is an EXPECT
// because gtest's ASSERT macros can't be used in a function that returns a value; a failed write
// is recorded and the caller carries on.
QString writeTemp(const QByteArray& bytes, const QString& name)
{
    const QString path = testsupport::MakeTempDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
    return path;
}

// Writes one JPEG per row, reads its information without loading, then loads it and compares the
// two accounts with each other and with the source photo.
TEST(ImagingControl, JpegFileInformation)
{
    // One case: hs, vs, exif, grey and dpi are handed to libjpegFile, while format, bits and res
    // are what the control must report for the result.
    struct Row {
        const char* name;
        int hs, vs;
        bool exif, grey;
        int dpi;
        short format, bits;
        int res;
    };
    // The sampling and the kind of header together decide the format number: 2x1 is 23 with a JFIF
    // header and 98 with Exif, 2x2 is 21 or 101. Without a density the resolution is 0, and for
    // the Exif files the 300 comes from the directory, since dpi is 0 there.
    const Row rows[] = {
        {"4:4:4", 1, 1, false, false, 72, 10, 24, 72},
        {"4:2:2", 2, 1, false, false, 0, 23, 24, 0},
        {"4:1:1", 2, 2, false, false, 96, 21, 24, 96},
        {"Exif", 2, 1, true, false, 0, 98, 24, 300},
        {"Exif 4:1:1", 2, 2, true, false, 0, 101, 24, 300},
        {"grey", 1, 1, false, true, 200, 10, 8, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QByteArray jpeg = libjpegFile(64, 48, r.hs, r.vs, r.exif, r.dpi, r.grey);
        const QString path = writeTemp(jpeg, QStringLiteral("photo.jpg"));
        CLead control;
        ASSERT_EQ(control.Info().ReadFileInfo(path, 1, 0), 0);
        EXPECT_EQ(control.Info().InfoFormat(), r.format);
        EXPECT_EQ(control.Info().InfoBits(), r.bits);
        EXPECT_EQ(control.Info().InfoWidth(), 64);
        EXPECT_EQ(control.Info().InfoHeight(), 48);
        EXPECT_EQ(control.Info().InfoPageCount(), 1);
        EXPECT_EQ(control.Info().InfoPage(), 1);
        EXPECT_EQ(control.Info().InfoFileSize(), jpeg.size());
        EXPECT_EQ(control.Info().InfoXResolution(), r.res);
        // Page 2 of a one-page file describes its only page.
        ASSERT_EQ(control.Info().ReadFileInfo(path, 2, 0), 0);
        EXPECT_EQ(control.Info().InfoPage(), 1);
        ASSERT_EQ(control.LoadFile(path, 0, 1, 1), 0);
        EXPECT_EQ(control.PictureBits(), r.bits);
        EXPECT_EQ(control.XResolution(), r.res);
        EXPECT_EQ(control.IsGrayscale(), r.grey ? 1 : 0);
        // Built from the same MakePhoto picture that libjpegFile encoded. For grey files each
        // pixel goes through qGray, the conversion used when writing, so only the JPEG loss
        // remains and a mean difference below 4 covers it.
        QImage expected = MakePhoto(64, 48);
        if (r.grey)
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    expected.setPixel(x, y,
                        qRgb(qGray(expected.pixel(x, y)), qGray(expected.pixel(x, y)),
                            qGray(expected.pixel(x, y))));
        EXPECT_LT(MeanDifference(Pixels(control), expected), 4.0);
    }
}

// Uses two files of different sizes, 64x48 and 30x20, so that any mixing of the information and
// the picture shows up in the numbers.
TEST(ImagingControl, FileInformationStaysApartFromThePicture)
{
    CLead control;
    const QString described = writeTemp(libjpegFile(64, 48, 2, 2, false, 72), "described.jpg");
    const QString loaded = writeTemp(QtBmp(MakePhoto(30, 20)), "loaded.bmp");
    ASSERT_EQ(control.Info().ReadFileInfo(described, 1, 0), 0);
    ASSERT_EQ(control.LoadFile(loaded, 0, 1, 1), 0);
    // The load gives the picture and leaves what was read about the other file.
    EXPECT_EQ(control.PictureWidth(), 30);
    EXPECT_EQ(control.PictureHeight(), 20);
    EXPECT_EQ(control.Info().InfoWidth(), 64);
    EXPECT_EQ(control.Info().InfoHeight(), 48);
    EXPECT_EQ(control.Info().InfoFileSize(), QFile(described).size());
    // Sizes follow the control's unit: twips at the file's own 72 dpi.
    control.SetSizeUnit(IMG_UNIT_TWIPS);
    // A twip is 1/1440 inch, so at 72 dpi a pixel is 20 twips: 64 pixels give 1280 and 48 give
    // 960.
    EXPECT_FLOAT_EQ(control.Info().InfoWidth(), 64 * 1440 / 72.f);
    EXPECT_FLOAT_EQ(control.Info().InfoHeight(), 48 * 1440 / 72.f);
    control.SetSizeUnit(IMG_UNIT_PIXELS);
    // A failed read leaves nothing of the earlier one, and the picture as it was.
    EXPECT_NE(control.Info().ReadFileInfo(described + ".missing", 1, 0), 0);
    EXPECT_EQ(control.Info().InfoWidth(), 0);
    EXPECT_EQ(control.Info().InfoFormat(), 0);
    EXPECT_EQ(control.PictureWidth(), 30);
    // Keeps the pixels from before the next read, to show that reading information from memory
    // also leaves the picture untouched.
    const QImage held = Pixels(control);
    ASSERT_EQ(control.Info().ReadMemoryInfo(QtBmp(MakePhoto(12, 7)), 1, 0), 0);
    EXPECT_EQ(control.Info().InfoWidth(), 12);
    EXPECT_TRUE(SamePixels(Pixels(control), held));
}

// The expected sizes show the rule: a load takes a reduced scale that still covers the hint, and a
// hint beyond the full size doesn't enlarge.
TEST(ImagingControl, SizeHintDecodesAtAReducedScale)
{
    const QString path = writeTemp(libjpegFile(800, 600, 2, 1, false, 72), QStringLiteral("big.jpg"));
    CLead control;
    struct Row {
        int hintW, hintH, w, h;
    };
    // From 800x600, a hint of 100x75 is met exactly by 1/8. One pixel more, 101, is too wide for
    // that and gives 1/4, 200x150, as does 160x120. A hint of 0x0 asks for no reduction, and
    // 900x700 gets the full 800x600.
    const Row rows[] = {{100, 75, 100, 75}, {101, 75, 200, 150}, {160, 120, 200, 150}, {0, 0, 800, 600},
        {900, 700, 800, 600}};
    for (const Row& r : rows) {
        control.SetLoadSizeHint(r.hintW, r.hintH);
        ASSERT_EQ(control.LoadFile(path, 0, 1, 1), 0);
        EXPECT_EQ(control.PictureWidth(), r.w) << r.hintW;
        EXPECT_EQ(control.PictureHeight(), r.h) << r.hintW;
        // The resolution remains the one in the file and isn't scaled down with the pixels.
        EXPECT_EQ(control.XResolution(), 72);
    }
    // The hint serves one load only.
    control.SetLoadSizeHint(100, 75);
    ASSERT_EQ(control.LoadFile(path, 0, 1, 1), 0);
    // The first load used up the hint, so this one must come out at the full width of 800.
    ASSERT_EQ(control.LoadFile(path, 0, 1, 1), 0);
    EXPECT_EQ(control.PictureWidth(), 800);
}

TEST(ImagingControl, AColourJpegAskedAt32BitsHasTheSamePixelsAsAt24)
{
    // A colour gradient at full size and at a reduced scale: the 32-bit load is
    // the 24-bit one, pixel for pixel, in the 32-bit layout.
    QImage img(320, 200, QImage::Format_RGB888);
    // Red runs from 0 to 255 across the width, green down the height, and blue varies with both,
    // so swapped or shifted channels can't go unnoticed.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, QColor(x * 255 / 319, y * 255 / 199, (x * y) % 256));
    // The process id in the name keeps test processes running at the same time from writing the
    // same file.
    const QString path
        = QDir::tempPath() + QStringLiteral("/orrinda-wide-%1.jpg").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(img.save(path, "JPEG", 90));
    // Once at full size and once with a hint of a quarter, 80x50 for the 320x200 file. Both
    // controls need the hint set again in each round, since each is new.
    for (const QSize hint : {QSize(0, 0), QSize(80, 50)}) {
        CLead narrow, wide;
        narrow.SetLoadSizeHint(hint.width(), hint.height());
        wide.SetLoadSizeHint(hint.width(), hint.height());
        ASSERT_EQ(narrow.LoadFile(path, 0, 1, 1), 0);
        ASSERT_EQ(wide.LoadFile(path, 32, 1, 1), 0);
        EXPECT_EQ(narrow.PictureBits(), 24);
        EXPECT_EQ(wide.PictureBits(), 32);
        const QImage w = wide.PictureImage();
        EXPECT_EQ(w.format(), QImage::Format_RGB32);
        // The two loads are compared with each other and not with the gradient. JPEG loss is then
        // the same on both sides and exact equality can be demanded.
        EXPECT_EQ(w, narrow.PictureImage().convertToFormat(QImage::Format_RGB32)) << hint.width();
    }
    QFile::remove(path);
}

// Each unreadable input is tried in three ways: reading information, loading from a file and
// loading from memory. The 8x8 picture loaded first must survive them all.
TEST(ImagingControl, RefusesWhatItCannotRead)
{
    CLead control;
    ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(8, 8)), 0, 1, 1, 0), 0);
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    // The byte counts are given where a literal holds zero bytes, which would otherwise end it
    // early. The cut JPEG keeps its start marker and 18-byte JFIF header, 20 bytes in all, and
    // breaks off 10 bytes into the first quantisation table.
    const Row rows[] = {
        {"text", QByteArray("just some words, not a picture")},
        {"PostScript without a bounding box",
            QByteArray("%!PS-Adobe-3.0\n/Times-Roman findfont 12 scalefont\n")},
        {"a cut JPEG header", libjpegFile(16, 16, 1, 1, false, 0).left(30)},
        {"a PNG signature only", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"a TIFF header only", QByteArray("II*\0\x08\0\0\0", 8)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = writeTemp(r.bytes, QStringLiteral("file.bin"));
        EXPECT_NE(control.Info().ReadFileInfo(path, 1, 0), 0);
        EXPECT_NE(control.LoadFile(path, 0, 1, 1), 0);
        EXPECT_NE(control.LoadMemory(r.bytes, 0, 1, 1, r.bytes.size()), 0);
        // A failed load keeps the picture that was there.
        EXPECT_EQ(control.PictureWidth(), 8);
    }
    // A directory and a missing path both count as a failure to open, whereas empty memory, below,
    // is a wrong argument.
    EXPECT_EQ(control.LoadFile(testsupport::MakeTempDir(), 0, 1, 1), IMG_ERROR_FILE_OPEN);
    EXPECT_EQ(control.LoadFile(QStringLiteral("/nonexistent/x.jpg"), 0, 1, 1), IMG_ERROR_FILE_OPEN);
    EXPECT_EQ(control.LoadMemory(QByteArray(), 0, 1, 1, 0), IMG_ERROR_INVALID_PARAMETER);
}

// Follows the two kinds of handle. One taken from another control's PictureHandle is copied, while
// one returned by RegionBitmap is handed over and belongs to whoever takes or deletes it.
TEST(ImagingControl, PictureHandlesCopyAndRelease)
{
    CLead a, b, c;
    EXPECT_EQ(a.PictureHandle(), 0);
    ASSERT_EQ(a.LoadMemory(QtBmp(MakePhoto(30, 20)), 0, 1, 1, 0), 0);
    a.SetXResolution(150);
    ASSERT_NE(a.PictureHandle(), 0);
    // Makes a copy with a handle of its own, and the resolution set on the source comes along with
    // the pixels.
    b.SetPictureHandle(a.PictureHandle());
    EXPECT_NE(b.PictureHandle(), a.PictureHandle());
    EXPECT_EQ(b.XResolution(), 150);
    const QImage original = Pixels(a);
    EXPECT_TRUE(SamePixels(Pixels(b), original));
    // Changing the copy leaves the source; freeing the source leaves the copy.
    ASSERT_EQ(b.InvertColors(), 0);
    EXPECT_TRUE(SamePixels(Pixels(a), original));
    // Handle 0 releases the control's picture and leaves it empty, with a width of 0.
    a.SetPictureHandle(0);
    EXPECT_EQ(a.PictureHandle(), 0);
    EXPECT_EQ(a.PictureWidth(), 0);
    EXPECT_EQ(b.PictureWidth(), 30);

    // The region's part as a picture for another control.
    ASSERT_EQ(b.Region().SetRegionRect(5, 4, 10, 6, 1), 0);
    const qint32 part = b.RegionBitmap();
    ASSERT_NE(part, 0);
    // c takes this handle over, so it must not be deleted separately afterwards.
    c.SetPictureHandle(part);
    EXPECT_EQ(c.PictureWidth(), 10);
    EXPECT_EQ(c.PictureHeight(), 6);
    // b was inverted above, so the comparison uses its present pixels and not the original image.
    EXPECT_TRUE(SamePixels(Pixels(c), Pixels(b).copy(5, 4, 10, 6)));
    c.SetPictureHandle(part); // taken already: nothing happens
    EXPECT_EQ(c.PictureWidth(), 10);
    // Every RegionBitmap call with a region set makes a new picture. One that no control takes has
    // to be released like this.
    CLead::DeletePictureHandle(b.RegionBitmap());
    ASSERT_EQ(b.Region().FreeRegion(), 0);
    EXPECT_EQ(b.RegionBitmap(), 0);
}

// Controls are made and dropped on worker threads (thumbnail remakes, the
// import's thumbnail writer) while others run: handles stay unique and a copy
// by handle gets its source's picture.
TEST(ImagingControl, PictureHandlesFromManyThreads)
{
    const QByteArray bmp = QtBmp(MakePhoto(12, 8));
    constexpr int kThreads = 8, kRounds = 400;
    // The workers only count failures here, and the one check is made on the main thread after all
    // of them have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&bmp, &wrong] {
            // 8 threads with 400 rounds each give 3200 rounds, and every round makes and drops
            // controls while the other threads do the same.
            for (int i = 0; i < kRounds; ++i) {
                CLead source, copy;
                if (source.LoadMemory(bmp, 0, 1, 1, 0) != 0) {
                    ++wrong;
                    continue;
                }
                // The source is still alive on this thread, so its handle must stay valid however
                // many others are being made and released.
                copy.SetPictureHandle(source.PictureHandle());
                if (copy.PictureHandle() == source.PictureHandle()
                    || copy.PictureWidth() != source.PictureWidth())
                    ++wrong;
                if (source.Region().SetRegionRect(1, 1, 4, 3, 1) != 0) {
                    ++wrong;
                    continue;
                }
                CLead part;
                // part takes over the first region picture. The second call below makes another
                // that nobody takes, so it is deleted by its handle.
                part.SetPictureHandle(source.RegionBitmap());
                if (part.PictureWidth() != 4 || part.PictureHeight() != 3)
                    ++wrong;
                CLead::DeletePictureHandle(source.RegionBitmap());
            }
        });
    // The lambdas refer to bmp and wrong on this stack, so all threads must end before the
    // function does. Destroying a thread that was not joined would end the process.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Every change keeps the depth of the picture.
class KeepsDepth : public ::testing::TestWithParam<int>
{
};

// Runs one chain of changes in which each step starts from the result of the one before, so
// inserting or moving a step alters the sizes expected further down.
TEST_P(KeepsDepth, Changes)
{
    const int bits = GetParam();
    CLead control;
    LoadTestPicture(control, bits, 40, 30);
    const QImage before = Pixels(control);

    // Angles are in hundredths of a degree, clockwise when positive. With IMG_ROTATE_GROW the
    // 40x30 picture becomes 30x40 and loses nothing, so turning back must restore it exactly.
    ASSERT_EQ(control.Rotate(9000, IMG_ROTATE_GROW, 0xFFFFFF), 0);
    EXPECT_TRUE(SamePixels(Pixels(control), before.transformed(QTransform().rotate(90))));
    ASSERT_EQ(control.Rotate(-9000, IMG_ROTATE_GROW, 0xFFFFFF), 0);
    EXPECT_TRUE(SamePixels(Pixels(control), before));
    ASSERT_EQ(control.Flip(), 0);
    EXPECT_TRUE(SamePixels(Pixels(control), before.mirrored(false, true)));
    // The second flip undoes the first, which lets the trim below be compared with the untouched
    // copy in before.
    ASSERT_EQ(control.Flip(), 0);

    ASSERT_EQ(control.Trim(4, 3, 20, 10), 0);
    EXPECT_TRUE(SamePixels(Pixels(control), before.copy(4, 3, 20, 10)));
    EXPECT_EQ(control.PictureBits(), bits);
    // The picture is 20x10 by now, so a rectangle starting at 100,100 lies wholly outside it.
    EXPECT_EQ(control.Trim(100, 100, 5, 5), IMG_ERROR_INVALID_PARAMETER);

    ASSERT_EQ(control.ResizePicture(40, 20, IMG_RESIZE_FAST), 0);
    EXPECT_EQ(control.PictureWidth(), 40);
    EXPECT_EQ(control.PictureBits(), bits);
    ASSERT_EQ(control.ResizePicture(13, 7, IMG_RESIZE_RESAMPLE), 0);
    EXPECT_EQ(control.PictureWidth(), 13);
    EXPECT_EQ(control.PictureHeight(), 7);
    EXPECT_EQ(control.PictureBits(), bits);
    ASSERT_EQ(control.Rotate(4500, IMG_ROTATE_GROW, 0xFFFFFF), 0);
    // Turned by 45 degrees, 13x7 needs about (13 + 7) x 0.707 = 14 pixels of width, hence more
    // than 13.
    EXPECT_GT(control.PictureWidth(), 13);
    EXPECT_EQ(control.PictureBits(), bits);
    // These four are checked for success only, and the depth once after the last of them.
    ASSERT_EQ(control.Mosaic(4), 0);
    ASSERT_EQ(control.InvertColors(), 0);
    ASSERT_EQ(control.Sharpen(300), 0);
    ASSERT_EQ(control.Contrast(200), 0);
    EXPECT_EQ(control.PictureBits(), bits);
}

// Makes a separate test for each depth, so a failure names the depth it belongs to.
INSTANTIATE_TEST_SUITE_P(Depths, KeepsDepth, ::testing::Values(1, 4, 8, 16, 24, 32));

TEST(ImagingControl, RegionLimitsInvertAndMosaic)
{
    CLead control;
    LoadTestPicture(control, 24, 40, 30);
    const QImage before = Pixels(control);
    // The region covers columns and rows 10 to 17. Point 12,12 is therefore inside, while 0,0 and
    // 30,25 are outside and must keep their values.
    ASSERT_EQ(control.Region().SetRegionRect(10, 10, 8, 8, 1), 0);
    ASSERT_EQ(control.InvertColors(), 0);
    const QImage inverted = Pixels(control);
    EXPECT_EQ(inverted.pixel(0, 0), before.pixel(0, 0));
    // The XOR flips the three colour channels and leaves the alpha byte, which inversion must not
    // touch.
    EXPECT_EQ(inverted.pixel(12, 12), before.pixel(12, 12) ^ 0x00FFFFFFu);
    // One 8-pixel tile fills the 8x8 region, so its opposite corners, 10,10 and 17,17, must end up
    // with the same colour.
    ASSERT_EQ(control.Mosaic(8), 0);
    const QImage tiled = Pixels(control);
    EXPECT_EQ(tiled.pixel(10, 10), tiled.pixel(17, 17));
    EXPECT_EQ(tiled.pixel(30, 25), before.pixel(30, 25));
    EXPECT_EQ(control.Region().SetRegionRect(0, 0, 0, 5, 1), IMG_ERROR_INVALID_PARAMETER);
}

TEST(ImagingControl, ColourResolution)
{
    CLead control;
    // An 8-bit grey picture whose palette is grey but out of order is put on the
    // ramp through the user palette, keeping every pixel.
    QVector<QRgb> shuffled;
    // 7 and 256 have no common factor, so i * 7 modulo 256 gives each grey level exactly once:
    // entry 36 is 252 and entry 37 is 3. The user palette can therefore hold every pixel without
    // loss.
    for (int i = 0; i < 256; ++i)
        shuffled << qRgb((i * 7) % 256, (i * 7) % 256, (i * 7) % 256);
    ASSERT_EQ(control.LoadMemory(QtBmp(MakeIndexed(32, 16, shuffled)), 0, 1, 1, 0), 0);
    EXPECT_EQ(control.PictureBits(), 8);
    // 3 is reported for a grey palette out of order and 1, after the conversion, for one on the
    // ramp.
    EXPECT_EQ(control.IsGrayscale(), 3);
    const QImage before = Pixels(control);
    // Fills the user palette with the ramp, level i in all three channels. It must be complete
    // before SetColorResolution is called with IMG_PALETTE_GIVEN.
    for (int i = 0; i < 256; ++i)
        control.SetPaletteEntry(short(i), quint32(i | (i << 8) | (i << 16)));
    ASSERT_EQ(control.SetColorResolution(8, IMG_PALETTE_GIVEN, 0, 256), 0);
    EXPECT_EQ(control.IsGrayscale(), 1);
    EXPECT_TRUE(SamePixels(Pixels(control), before));

    // A photo to 256, 16 and 2 colours.
    for (int bits : {8, 4, 1}) {
        // The photo is loaded afresh for each depth. Otherwise the 16-colour result would be made
        // from the 256-colour one and the errors would add up.
        ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(40, 30)), 0, 1, 1, 0), 0);
        ASSERT_EQ(control.SetColorResolution(short(bits), IMG_PALETTE_OPTIMIZED, 0, 0), 0);
        EXPECT_EQ(control.PictureBits(), bits);
        // The fewer the colours, the larger the mean difference allowed: 6 for 256 colours, 20 for
        // 16 and 128 for 2.
        EXPECT_LT(MeanDifference(Pixels(control), MakePhoto(40, 30)),
            bits == 1       ? 128.0
                : bits == 4 ? 20.0
                            : 6.0);
    }
    // The loop ends on the 1-bit picture, so this goes from two colours back up to 24 bits.
    ASSERT_EQ(control.SetColorResolution(24, 0, 0, 0), 0);
    EXPECT_EQ(control.PictureBits(), 24);
    EXPECT_EQ(control.SetColorResolution(12, 0, 0, 0), IMG_ERROR_INVALID_PARAMETER);
    // Fewer colours than the depth holds.
    ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(40, 30)), 0, 1, 1, 0), 0);
    ASSERT_EQ(control.SetColorResolution(8, IMG_PALETTE_OPTIMIZED, 0, 5), 0);
    // The set keeps each colour once, so its size is the number of different colours in the
    // picture, here at most 5.
    QSet<QRgb> colours;
    const QImage few = Pixels(control);
    for (int y = 0; y < few.height(); ++y)
        for (int x = 0; x < few.width(); ++x)
            colours.insert(few.pixel(x, y));
    EXPECT_LE(colours.size(), 5);
}

TEST(ImagingControl, HistogramAndRemap)
{
    CLead control;
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    // The painter is a temporary and ends with this statement, so img is free to be read on the
    // next line. It paints 3 of the 10 rows: 30 pixels with red 200, leaving 70 with red 10.
    QPainter(&img).fillRect(0, 0, 10, 3, QColor(200, 100, 50));
    ASSERT_EQ(control.LoadMemory(QtBmp(img), 0, 1, 1, 0), 0);
    ASSERT_EQ(control.ComputeHistogram(IMG_CHANNEL_RED), 0);
    EXPECT_EQ(control.HistogramEntry(200), 30);
    EXPECT_EQ(control.HistogramEntry(10), 70);
    ASSERT_EQ(control.ComputeHistogram(IMG_CHANNEL_ALL), 0);
    // The combined channel counts a weighted brightness in whole numbers: (300 + 1180 + 330) / 100
    // is 18 for the background, which has 70 pixels.
    EXPECT_EQ(control.HistogramEntry((30 * 10 + 59 * 20 + 11 * 30) / 100), 70);
    EXPECT_EQ(control.ComputeHistogram(4), IMG_ERROR_INVALID_PARAMETER);

    // The table inverts: 20 becomes 235. After the green pass the pixel is 10, 235, 30, and the
    // pass over all channels gives 245, 20, 225, with green back where it began.
    for (int i = 0; i < 256; ++i)
        control.SetRemapTable(i, short(255 - i));
    ASSERT_EQ(control.ApplyRemapTable(IMG_CHANNEL_GREEN), 0);
    EXPECT_EQ(Pixels(control).pixel(5, 5), qRgb(10, 235, 30));
    ASSERT_EQ(control.ApplyRemapTable(IMG_CHANNEL_ALL), 0);
    EXPECT_EQ(Pixels(control).pixel(5, 5), qRgb(245, 20, 225));

    // On a palette picture the table changes the palette and the depth stays.
    LoadTestPicture(control, 4, 8, 8);
    ASSERT_EQ(control.ApplyRemapTable(IMG_CHANNEL_RED), 0);
    EXPECT_EQ(control.PictureBits(), 4);
}

// A picture large enough to be counted and remapped in bands of rows: every
// channel's counts are those of a plain count, counts follow every change of
// the picture, and a remap leaves a control sharing the picture alone.
TEST(ImagingControl, HistogramsOfALargePictureFollowItsChanges)
{
    const int w = 1500, h = 1000;
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = uchar((x * 7 + y) % 256);
            p[1] = uchar((x + y * 3) % 256);
            p[2] = uchar((x ^ y) % 256);
        }
    }
    // Counts one pixel at a time as the reference. It steps 3 bytes a pixel and so takes RGB888
    // images only; channels 1 to 3 pick bytes 0 to 2, and IMG_CHANNEL_ALL uses the weights 30, 59
    // and 11.
    auto plain = [](const QImage& image, short channel) {
        std::array<qint32, 256> h{};
        for (int y = 0; y < image.height(); ++y) {
            const uchar* p = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x, p += 3) {
                const int level
                    = channel == IMG_CHANNEL_ALL ? (30 * p[0] + 59 * p[1] + 11 * p[2]) / 100 : p[channel - 1];
                ++h[size_t(level)];
            }
        }
        return h;
    };
    // Computes the histogram anew and copies its 256 entries, so that a whole channel can be
    // compared in one check.
    auto counted = [](CLead& control, short channel) {
        std::array<qint32, 256> h{};
        EXPECT_EQ(control.ComputeHistogram(channel), 0);
        for (int i = 0; i < 256; ++i)
            h[size_t(i)] = control.HistogramEntry(i);
        return h;
    };
    CLead control;
    ASSERT_EQ(control.SetImage24(img, 0, 0), 0);
    for (short channel = IMG_CHANNEL_ALL; channel <= IMG_CHANNEL_BLUE; ++channel)
        EXPECT_EQ(counted(control, channel), plain(img, channel)) << channel;

    CLead shared;
    // This control gets its picture from the other one's handle before the remap, and must still
    // show the old pixels and counts afterwards.
    shared.SetPictureHandle(control.PictureHandle());
    // Halves each level, so 255 becomes 127 and no blue above 127 is left after the remap.
    for (int i = 0; i < 256; ++i)
        control.SetRemapTable(i, short(i / 2));
    ASSERT_EQ(control.ApplyRemapTable(IMG_CHANNEL_BLUE), 0);
    // QImage shares its data until one side writes; the non-const scanLine below detaches halved,
    // and img stays as the reference for the unchanged picture.
    QImage halved = img;
    for (int y = 0; y < h; ++y) {
        uchar* p = halved.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3)
            p[2] = uchar(p[2] / 2);
    }
    EXPECT_EQ(control.ToImage().convertToFormat(QImage::Format_RGB888), halved);
    EXPECT_EQ(counted(control, IMG_CHANNEL_BLUE), plain(halved, IMG_CHANNEL_BLUE));
    EXPECT_EQ(counted(control, IMG_CHANNEL_ALL), plain(halved, IMG_CHANNEL_ALL));
    EXPECT_EQ(shared.ToImage().convertToFormat(QImage::Format_RGB888), img)
        << "the sharing control keeps its picture";
    EXPECT_EQ(counted(shared, IMG_CHANNEL_BLUE), plain(img, IMG_CHANNEL_BLUE));

    // A drawing on the picture is counted too.
    QPainter* p = control.GetBitmapDC();
    ASSERT_NE(p, nullptr);
    // Paints rows 0 to 499 in full blue, 1500 x 500 = 750000 pixels.
    p->fillRect(0, 0, w, h / 2, QColor(0, 0, 255));
    // The painter is given back before counting, so that the drawing belongs to the picture when
    // the histogram is computed.
    ASSERT_EQ(control.ReleaseBitmapDC(), 0);
    // halved holds no blue above 127: the painted half is all there is at 255.
    EXPECT_EQ(counted(control, IMG_CHANNEL_BLUE)[255], qint32(w * (h / 2)));
}

// Passes a picture from one control to another as a QImage. Whatever the source depth, the image
// is RGB32 and the receiving control holds 32 bits.
TEST(ImagingControl, ImageHandOverForViews)
{
    for (int bits : {1, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        CLead control;
        LoadTestPicture(control, bits, 21, 9);
        const QImage image = control.ToImage();
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(SamePixels(image, Pixels(control)));
        CLead view;
        ASSERT_EQ(view.SetImage(image), 0);
        EXPECT_EQ(view.PictureBits(), 32);
        EXPECT_EQ(int(view.PictureWidth()), 21);
        EXPECT_TRUE(SamePixels(Pixels(view), Pixels(control)));
        // Changing the view's picture leaves the image it was given alone.
        ASSERT_EQ(view.InvertColors(), 0);
        EXPECT_TRUE(SamePixels(image, Pixels(control)));
    }
    CLead empty;
    EXPECT_TRUE(empty.ToImage().isNull());
    // A null image is refused and the control stays without a picture.
    EXPECT_NE(empty.SetImage(QImage()), 0);
    EXPECT_EQ(empty.PictureHandle(), 0);
}

// Checks the packed DIB twice: against Qt's BMP reader, and by giving it to a second control.
TEST(ImagingControl, PackedDibRoundTrip)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        CLead control;
        // A width of 21 makes padded rows for all depths but 32: at 24 bits a row has 63 bytes and
        // is stored in 64, at 1 bit 3 bytes are stored in 4.
        LoadTestPicture(control, bits, 21, 9);
        const QByteArray dib = control.GetDIB();
        ASSERT_FALSE(dib.isEmpty());
        // A file header in front makes it a BMP file that Qt reads.
        QByteArray file("BM");
        const quint32 total = quint32(14 + dib.size());
        // A DIB begins with the size of its own header, low byte first, and two bytes are enough
        // for it.
        const quint32 header = quint32(uchar(dib[0]) | (uchar(dib[1]) << 8));
        // A palette has 4 bytes for each of its 2^bits entries: 64 bytes at 4 bits, 1024 at 8.
        // Above 8 bits none is counted.
        const quint32 colors = bits <= 8 ? (1u << bits) * 4 : 0;
        // The rest of the 14-byte file header: total size, reserved zeros and the offset of the
        // pixels, each written low byte first. With a 40-byte DIB header and 8 bits, that offset
        // is 14 + 40 + 1024 = 1078.
        for (quint32 v : {total, 0u, 14 + header + colors})
            for (int i = 0; i < 4; ++i)
                file.append(char((v >> (8 * i)) & 0xFF));
        file += dib;
        // Readers widen 5-bit channels with different rounding.
        EXPECT_LE(MaxDifference(QImage::fromData(file, "BMP"), Pixels(control)), bits == 16 ? 7 : 0);
        CLead other;
        ASSERT_EQ(other.SetDIB(dib), 0);
        EXPECT_EQ(other.PictureBits(), bits);
        // Exact at 16 bits too, because both pictures are read by the control and widened in the
        // same way.
        EXPECT_TRUE(SamePixels(Pixels(other), Pixels(control)));
    }
    CLead empty;
    EXPECT_TRUE(empty.GetDIB().isEmpty());
    // Only the size field of a header, announcing 40 bytes with nothing behind it.
    EXPECT_NE(empty.SetDIB(QByteArray("\x28\0\0\0", 4)), 0);
}

// Sets fields of several value types, saves in four formats and reads them back from each file
// with a fresh control, so no value can come from the one that set it.
TEST(ImagingControl, CommentFieldsTravelWithSaves)
{
    CLead control;
    ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(32, 24)), 0, 1, 1, 0), 0);
    control.SetComment(5, QStringLiteral("Camera maker"));
    control.SetComment(2, QStringLiteral("2005:01:09 08:05:03"));
    control.SetComment(22, QStringLiteral("2004:03:05 07:08:09"));
    control.SetComment(34, QVariant::fromValue(QList<qint32>{1, 250}));
    // The negative number shows that the sign survives the way through the file.
    control.SetComment(27, QVariant::fromValue(QList<qint32>{-1, 3}));
    control.SetComment(30, QVariant::fromValue(short(5)));
    // The length is needed because of the zero bytes: 8 bytes in front and 5 for the text make 13.
    const QByteArray user = QByteArray("ASCII\0\0\0hello", 13);
    control.SetComment(37, user);
    // An unknown number must neither spoil the saves below nor come back when read.
    control.SetComment(200, QStringLiteral("not a field"));

    const QString dir = testsupport::MakeTempDir();
    for (short format : {98, 101, 3, 17}) {
        SCOPED_TRACE(format);
        const QString path = dir + QStringLiteral("/c%1").arg(format);
        ASSERT_EQ(control.SaveFile(path, format, 24, 2, 0), 0);
        CLead reader;
        EXPECT_EQ(reader.ReadComment(path, 0, 5).toString(), QStringLiteral("Camera maker"));
        EXPECT_EQ(reader.ReadComment(path, 0, 2).toString(), QStringLiteral("2005:01:09 08:05:03"));
        EXPECT_EQ(reader.ReadComment(path, 0, 22).toString(), QStringLiteral("2004:03:05 07:08:09"));
        EXPECT_EQ(reader.ReadComment(path, 0, 34).value<QList<qint32>>(), (QList<qint32>{1, 250}));
        EXPECT_EQ(reader.ReadComment(path, 0, 27).value<QList<qint32>>(), (QList<qint32>{-1, 3}));
        EXPECT_EQ(reader.ReadComment(path, 0, 30).toInt(), 5);
        EXPECT_EQ(reader.ReadComment(path, 0, 37).toByteArray(), user);
        // Field 6 was not set, so reading it must give an invalid value and not an empty one.
        EXPECT_FALSE(reader.ReadComment(path, 0, 6).isValid());
        EXPECT_FALSE(reader.ReadComment(path, 0, 200).isValid());
        // The file still reads as the format it was saved in.
        ASSERT_EQ(reader.Info().ReadFileInfo(path, 1, 0), 0);
        EXPECT_EQ(reader.Info().InfoFormat(), format);
        ASSERT_EQ(reader.LoadFile(path, 0, 1, 1), 0);
        EXPECT_LT(MeanDifference(Pixels(reader), MakePhoto(32, 24)), 6.0);
    }
    // A plain JPEG stream carries no fields; a load clears the control's fields.
    const QString plain = dir + QStringLiteral("/plain.jpg");
    ASSERT_EQ(control.SaveFile(plain, 10, 24, 2, 0), 0);
    EXPECT_FALSE(CLead().ReadComment(plain, 0, 5).isValid());
    ASSERT_EQ(control.LoadFile(plain, 0, 1, 1), 0);
    EXPECT_FALSE(control.Comment(5).isValid());
    control.SetComment(5, QStringLiteral("x"));
    // Setting an invalid QVariant removes the field, so this one is gone again.
    control.SetComment(5, QVariant());
    EXPECT_FALSE(control.Comment(5).isValid());
}

TEST(ImagingControl, DrawingIntoThePictureAndTheWindow)
{
    CLead control;
    // Set before CreateBitmap, which fills the new picture with the back colour.
    control.SetBackColor(0xFFFFFF);
    ASSERT_EQ(control.CreateBitmap(20, 10, 24), 0);
    EXPECT_EQ(control.PictureBits(), 24);
    EXPECT_EQ(Pixels(control).pixel(3, 3), qRgb(255, 255, 255));
    control.Drawing().SetPenColor(0x0000FF); // red
    control.Drawing().SetPenWidth(1);
    ASSERT_EQ(control.Drawing().DrawLine(0, 5, 19, 5), 0);
    EXPECT_EQ(Pixels(control).pixel(10, 5), qRgb(255, 0, 0));
    control.Drawing().SetFillStyle(IMG_FILL_SOLID);
    control.Drawing().SetFillColor(0x00FF00);
    // The arguments are left, top, width and height: columns 12 to 17 and rows 1 to 3, with 14,2
    // inside the outline and so showing the fill colour.
    ASSERT_EQ(control.Drawing().DrawRectangle(12, 1, 6, 3), 0);
    EXPECT_EQ(Pixels(control).pixel(14, 2), qRgb(0, 255, 0));
    // Not persistent: the picture stays.
    const QImage drawn = Pixels(control);
    control.Drawing().SetDrawPersistent(false);
    ASSERT_EQ(control.Drawing().DrawEllipse(0, 0, 10, 10), 0);
    EXPECT_TRUE(SamePixels(Pixels(control), drawn));

    // A painter on a palette picture keeps the depth.
    LoadTestPicture(control, 8, 16, 16);
    // While a painter is out, asking again returns the same one. A single release ends it, and a
    // second release is refused.
    QPainter* painter = control.GetBitmapDC();
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(control.GetBitmapDC(), painter);
    painter->fillRect(0, 0, 4, 4, Qt::black);
    ASSERT_EQ(control.ReleaseBitmapDC(), 0);
    EXPECT_EQ(control.PictureBits(), 8);
    EXPECT_EQ(control.ReleaseBitmapDC(), IMG_ERROR_INVALID_PARAMETER);
    ASSERT_EQ(control.Fill(0x0000FF), 0);
    EXPECT_EQ(Pixels(control).pixel(9, 9), qRgb(255, 0, 0));
    EXPECT_EQ(control.PictureBits(), 8);
    // Without a picture there is nothing to paint on, and the result is null.
    EXPECT_EQ(CLead().GetBitmapDC(), nullptr);
}

TEST(ImagingControl, WindowShowsThePictureAndReportsTheMouse)
{
    QWidget parent;
    parent.resize(100, 100);
    CLead control;
    ASSERT_TRUE(control.View().CreateControlWindow(&parent, 7, QRect(0, 0, 80, 60), true));
    control.SetBackColor(0x000000);
    control.CreateBitmap(10, 10, 24);
    // Pen and fill have the same green, so the picture is one colour up to its edges and the exact
    // width of the outline doesn't matter.
    control.Drawing().SetPenColor(0x00FF00);
    control.Drawing().SetFillStyle(IMG_FILL_SOLID);
    control.Drawing().SetFillColor(0x00FF00);
    control.Drawing().DrawRectangle(0, 0, 10, 10);
    // Stretches the 10x10 picture over columns 10 to 49 and rows 10 to 29 of the window. Point
    // 30,20 falls inside it, while 70,50 is outside and shows the black back colour.
    control.View().SetDisplayRect(10, 10, 40, 20);
    parent.show();
    const QImage shot = control.View().GetWindow()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 20), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(70, 50), QColor(0, 0, 0));

    std::vector<std::tuple<short, short, float, float>> downs;
    control.View().OnMouseDown
        = [&](short button, short shift, float x, float y) { downs.emplace_back(button, shift, x, y); };
    // Sends a press and a release, of which only the press may be recorded. The handler gets
    // window positions: 12,7 arrives unchanged although the picture is displayed from 10,10 and
    // stretched.
    QTest::mouseClick(control.View().GetWindow(), Qt::LeftButton, Qt::ShiftModifier, QPoint(12, 7));
    // Stops the test when nothing was recorded, since downs[0] would then read past the end.
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], std::make_tuple(short(1), short(1), 12.f, 7.f));
    control.View().DestroyWindow();
    EXPECT_EQ(control.View().GetWindow(), nullptr);
}

TEST(ImagingControl, ProgressEventsWhenAsked)
{
    CLead control;
    std::vector<short> seen;
    // Having a handler isn't enough: the first load must stay silent, and the second, after events
    // are switched on, reports exactly 0 and 100.
    control.OnProgress = [&](short percent) { seen.push_back(percent); };
    const QByteArray bmp = QtBmp(MakePhoto(8, 8));
    ASSERT_EQ(control.LoadMemory(bmp, 0, 1, 1, 0), 0);
    EXPECT_TRUE(seen.empty());
    control.SetProgressEventsEnabled(true);
    ASSERT_EQ(control.LoadMemory(bmp, 0, 1, 1, 0), 0);
    EXPECT_EQ(seen, (std::vector<short>{0, 100}));
}

// Inputs like those the fuzz target found: each once crashed, leaked or asked for
// gigabytes.
TEST(ImagingControl, BrokenInputsFoundByFuzzing)
{
    CLead control;

    // A JPEG whose every row is there but whose end is broken (a second frame
    // header instead of the end marker) loads; it used to leak its picture.
    QByteArray jpeg = libjpegFile(32, 24, 2, 1, false, 0);
    // Makes sure the last two bytes are the end marker, since the next line cuts them off unseen.
    ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
    jpeg.chop(2);
    // The frame header repeats the file's own size, 24 rows (0x18) by 32 columns (0x20). Its
    // length is given because of the zero bytes.
    jpeg.append("\xFF\xC0\x00\x11\x08\x00\x18\x00\x20\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
    EXPECT_EQ(control.LoadMemory(jpeg, 0, 1, 1, jpeg.size()), 0);
    EXPECT_EQ(control.PictureWidth(), 32);

    // A picture taller than ImageMagick takes, reduced to 256 colours: ImageMagick
    // used to stop the process.
    const QString tall = testsupport::MakeTempDir() + QStringLiteral("/tall.tif");
    TIFF* tif = TIFFOpen(QFile::encodeName(tall).constData(), "w");
    ASSERT_NE(tif, nullptr);
    // Only 3 pixels wide, so the file stays small: 9 bytes a row, 148500 bytes of pixels for 16500
    // rows.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16500u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    for (uint32_t y = 0; y < 16500; ++y) {
        const uint8_t row[9]
            = {uint8_t(y), uint8_t(y >> 8), 7, uint8_t(y * 3), 0, 200, 9, uint8_t(y >> 4), 1};
        // libtiff takes the row as a non-const pointer, hence the cast.
        TIFFWriteScanline(tif, const_cast<uint8_t*>(row), y, 0);
    }
    // Closing writes the directory, without which the file can't be loaded.
    TIFFClose(tif);
    ASSERT_EQ(control.LoadFile(tall, 8, 1, 1), 0);
    EXPECT_EQ(control.PictureBits(), 8);
    EXPECT_EQ(control.PictureHeight(), 16500);

    // A PCX whose lines are 60000 bytes long with a few bytes of data, and a Sun
    // raster whose runs could never fill its rows: refused before allocating.
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = 0x10; // 17 pixels wide
    pcx[10] = char(0xFF); // 256 rows
    // Three planes of 60000 bytes over 256 rows claim 46080000 bytes.
    pcx[65] = 3;
    pcx[66] = char(0x60); // 60000 bytes a line
    pcx[67] = char(0xEA);
    // Two runs of 63 bytes each, so the data unpacks to 126 bytes, far less than a single line.
    pcx.append("\xFF\x10\xFF\x10", 4);
    EXPECT_EQ(control.LoadMemory(pcx, 0, 1, 1, pcx.size()), IMG_ERROR_FILE_READ);
    QByteArray ras;
    // Eight header numbers, written high byte first as the format requires. 4000 x 4000 pixels at
    // 24 bits claim 48000000 bytes.
    for (quint32 v : {0x59A66A95u, 4000u, 4000u, 24u, 0u, 2u, 0u, 0u})
        for (int i = 3; i >= 0; --i)
            ras.append(char((v >> (8 * i)) & 0xFF));
    // A single run: 0x80 starts it, 0xFF stands for 256 copies and 0x01 is the byte repeated.
    ras.append("\x80\xFF\x01", 3);
    EXPECT_EQ(control.LoadMemory(ras, 0, 1, 1, ras.size()), IMG_ERROR_FILE_READ);
    EXPECT_EQ(control.PictureHeight(), 16500); // the last good picture stays
}

} // namespace
