// Readers of outside files meet a named pipe where a file should be: each passes
// it over at once instead of waiting for a writer that never comes.
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/importkind.h"
#include "pipeline/sources/kezdraw.h"
#include "pipeline/sources/mhtwriter.h"
#include "pipeline/sources/spoolfile.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/exifthumb.h"
#include "platform/imaging/leadex.h"
#include "platform/video/videoframegrabber.h"
#include "store/records/records.h"
#include "support/fifotrap.h"
#include "support/testenv.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Plants one named pipe under a picture name and hands its path to a table of readers. Each table
// entry wraps one reader in a lambda that turns the reader's own way of reporting failure into a
// single bool, true when the path was refused. The loop checks that bool and also the pipe's catch
// count, so a reader that refuses only after waiting on the pipe still fails.
TEST(NonRegularFiles, ReadersPassOverAPipe)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("pipes"));
    const QString trap = dir + QStringLiteral("/trap.jpg");
    testsupport::FifoTrap fifo(trap);
    // Without this stop the cases would prove nothing, because a path that does not exist is
    // refused as well.
    ASSERT_TRUE(fifo.made());

    // The number 5 serves the thumbnail case, which demands -1 in the result, so an item number
    // copied over before the refusal would show.
    ItemData picture;
    picture.ItemNo = 5;
    picture.Title = QStringLiteral("trap");
    picture.Ext = QStringLiteral("jpg");
    picture.ItemType = IT_PICTURE;
    ItemData video = picture;
    video.Ext = QStringLiteral("avi");
    video.ItemType = IT_VIDEO;

    const struct {
        const char* reader;
        std::function<bool()> refuses;
    } cases[] = {
        {"EXIF thumbnail",
            [&] {
                QByteArray block;
                qsizetype size = 0;
                QString date;
                return ExtractExifThumbToDib(trap, block, size, date, EXIF_MODE_DATE_AND_THUMB) != EXIF_OK;
            }},
        {"file information", [&] { return CLead().Info().ReadFileInfo(trap, 0, 0) != 0; }},
        {"picture load", [&] { return g_WorkImage.LoadImageGuarded(trap, 0, 1, 1, 1) != 0; }},
        {"picture thumbnail",
            [&] {
                ThumbData t;
                return !MakeItemThumbnail(1, &t, picture, trap, 0, false) && t.ItemNo == -1;
            }},
        {"video thumbnail",
            [&] {
                ThumbData t;
                return !MakeItemThumbnail(1, &t, video, trap, 0, false);
            }},
        {"video frames", [&] { return !CVideoFrameGrabber().Open(trap); }},
        {"drawing",
            [&] {
                QByteArray block;
                qsizetype size = 0;
                return ReadKezDraw(block, size, trap) == KEZDRAW_CANNOT_OPEN;
            }},
        {"spool file", [&] { return ConvertUniToTiff(trap, dir + QStringLiteral("/NTFORMAT")) == 0; }},
        {"import kind",
            [&] {
                int kind = 0;
                return DetectImportKind(&kind, trap, false);
            }},
        {"encryption tag", [&] { return GetEncryptState(trap) != 1; }},
        {"web page",
            [&] {
                QStringList taken;
                return !CHtml2Mht().Html2Mht(trap, dir + QStringLiteral("/page.mht"), dir, taken);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        // The count is read afresh for each reader, so one that waited does not fail the cases
        // after it.
        const int before = fifo.caught();
        EXPECT_TRUE(c.refuses());
        EXPECT_EQ(fifo.caught(), before) << "waited on the pipe";
    }
    // The pipe must still be at its path, so a reader that deletes its input on failure is
    // noticed.
    EXPECT_TRUE(QFileInfo(trap).exists());
}

} // namespace
