// The import kind of files: name endings first, then the program's own headers,
// then what the imaging control reads; and the record of a new item.
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/importkind.h"
#include "platform/imaging/leadex.h"
#include "store/records/records.h"
#include "store/system/systeminfo.h"
#include "support/testenv.h"

#include <Magick++.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Checks how a file is sorted into an import kind and how that kind fills a new item record. The
// two generators here build real JPEG and GIF bytes in memory, and the tests write them to
// temporary folders under chosen names, so name and content can be made to disagree.
// DetectImportKind answers false on success and hands the kind back through its pointer;
// GetImageFileKind returns the kind directly, with 0 for none. A message recorder stands by to
// prove whether a box was shown.
QByteArray jpegBytes()
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(qRgb(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A GIF of that many frames, written by ImageMagick.
QByteArray gifBytes(int frames)
{
    // The comma expression runs InitializeMagick and then yields true; being a static local, it is
    // evaluated on the first call only, before any Magick object is made.
    static const bool once = (Magick::InitializeMagick(nullptr), true);
    (void)once;
    std::vector<Magick::Image> images;
    for (int i = 0; i < frames; ++i) {
        // Frame 0 is blue and later ones red, so gifBytes(2) holds two frames that really differ.
        Magick::Image frame(Magick::Geometry(8, 8), Magick::Color(i ? "red" : "blue"));
        frame.animationDelay(10);
        images.push_back(frame);
    }
    // A blob has no file name from which a format could be taken, so it is set on the images
    // before writing.
    for (auto& image : images)
        image.magick("GIF");
    Magick::Blob blob;
    // The last argument joins the frames into one GIF instead of separate images.
    Magick::writeImages(images.begin(), images.end(), &blob, true);
    // Pointer and length make QByteArray copy the data, so the result outlives the blob.
    return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
}

// One row of the table: the label printed on failure, the file name, its content and the kind
// expected from the two together.
struct KindCase {
    const char* what;
    QString name;
    QByteArray bytes;
    int kind;
};

TEST(DetectImportKind, EndingsHeadersAndTheControlDecideInThatOrder)
{
    const QString dir = testsupport::MakeTempDir() + u'/';
    const QByteArray jpeg = jpegBytes();
    // The tag is what marks the content as encrypted; the 64 bytes behind it are filler. The same
    // bytes are used under .JPG, .mov and .bin to show that the ending still decides.
    const QByteArray encrypted = QByteArray(kEncryptTag) + QByteArray(64, '\x5a');
    // Zero bytes are added by count, since a literal would be cut at the first of them. The result
    // is 4 + 4 + 8 + 32 = 48 bytes, with WAVEfmt starting at offset 8.
    const QByteArray wave
        = QByteArray("RIFF") + QByteArray(4, '\0') + QByteArray("WAVEfmt ") + QByteArray(32, '\0');
    const KindCase cases[] = {
        {"a JPEG named .TXT is text", QStringLiteral("photo.TXT"), jpeg, IK_TEXT},
        {"long ending", QStringLiteral("notes.text"), "hello", IK_TEXT},
        {"document", QStringLiteral("letter.Doc"), "x", IK_DOCUMENT},
        {"web page", QStringLiteral("page.html"), "<html>", IK_WEB},
        {"mail", QStringLiteral("message.eml"), "From: a", IK_WEB},
        {"PDF without asking the control", QStringLiteral("scan.pdf"), jpeg, IK_PDF},
        {"WAV with its header", QStringLiteral("sound.wav"), wave, IK_SOUND},
        {"WAV without it", QStringLiteral("fake.WAV"), jpeg, IK_OTHER},
        {"short WAV", QStringLiteral("tiny.wav"), "RIFF", IK_OTHER},
        {"sound", QStringLiteral("song.mp3"), "ID3", IK_SOUND},
        {"video", QStringLiteral("clip.MPEG2"), "x", IK_VIDEO},
        {"encrypted picture", QStringLiteral("secret.JPG"), encrypted, IK_ENCRYPTED},
        {"encrypted with a video ending", QStringLiteral("secret.mov"), encrypted, IK_VIDEO},
        {"encrypted, other ending", QStringLiteral("secret.bin"), encrypted, IK_OTHER},
        {"an unencrypted .jpg goes to the control", QStringLiteral("plain.jpg"), jpeg, IK_PICTURE},
        {"JPEG under an unknown ending", QStringLiteral("photo.bin"), jpeg, IK_PICTURE},
        {"JPEG without ending", QStringLiteral("photo"), jpeg, IK_PICTURE},
        {"spool file", QStringLiteral("print.spl"), QByteArray("$$TVC Uni") + QByteArray(20, '\1'), IK_SPOOL},
        {"drawing file", QStringLiteral("draw.kez"), QByteArray("Kez Draw") + QByteArray(1, '\0') + "rest",
            IK_DRAWING},
        {"ninth byte not 0", QStringLiteral("draw2.kez"), QByteArray("Kez Draw!rest"), IK_OTHER},
        {"shorter than a header", QStringLiteral("short.bin"), "Kez", IK_OTHER},
        {"empty file", QStringLiteral("empty.bin"), QByteArray(), IK_OTHER},
        {"one-frame GIF", QStringLiteral("still.gif"), gifBytes(1), IK_PICTURE},
        {"animated GIF", QStringLiteral("moving.gif"), gifBytes(2), IK_OTHER},
    };
    for (const KindCase& c : cases) {
        const QString path = dir + c.name;
        ASSERT_TRUE(testsupport::WriteBytes(path, c.bytes)) << c.what;
        testsupport::MessageRecorder recorder;
        // A call that leaves its output untouched shows up as -5 in the comparison below.
        int kind = -5;
        EXPECT_FALSE(DetectImportKind(&kind, path, true)) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        // Even IK_OTHER is an ordinary answer: no box appears although reporting is switched on.
        EXPECT_EQ(recorder.count(), 0u) << c.what;
    }
}

TEST(DetectImportKind, AFileThatCannotBeOpenedIsReportedOnlyWhenAsked)
{
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/gone.jpg");
    testsupport::MessageRecorder recorder;
    // Starts at 4 so that the 0 checked below proves the failing call resets the output.
    int kind = 4;
    EXPECT_TRUE(DetectImportKind(&kind, path, false));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(recorder.count(), 0u);

    EXPECT_TRUE(DetectImportKind(&kind, path, true));
    // Must be an ASSERT, because the lines below read the last recorded message.
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(),
        QStringLiteral("ファイルを開けませんでした。\nこのファイルは現在使用中です。\n") + path);
    EXPECT_EQ(recorder.messages().back().type, unsigned(MB_OK | MB_ICONEXCLAMATION));

    // A folder is no file to import either, and a pipe is not waited on.
    EXPECT_TRUE(DetectImportKind(&kind, testsupport::MakeTempDir(), false));
    // Nothing opens the writing end of this pipe, so a plain blocking open for reading would hang
    // the test here.
    const QString fifo = testsupport::MakeTempDir() + QStringLiteral("/pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(DetectImportKind(&kind, fifo, false));
}

TEST(GetImageFileKind, ReadsTheControlsFormatAndRefusesPdfByName)
{
    const QString dir = testsupport::MakeTempDir() + u'/';
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("a.jpg"), jpegBytes()));
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("a.PDF"), jpegBytes()));
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("noise.dat"), QByteArray(300, '\x13')));
    // One control serves the four calls, so the picture it reads first must not colour the later
    // answers.
    CLead control;
    EXPECT_EQ(GetImageFileKind(&control, dir + QStringLiteral("a.jpg")), IK_PICTURE);
    // The bytes are the same JPEG that gave IK_PICTURE above, so the 0 comes from the name alone.
    EXPECT_EQ(GetImageFileKind(&control, dir + QStringLiteral("a.PDF")), 0);
    EXPECT_EQ(GetImageFileKind(&control, dir + QStringLiteral("noise.dat")), 0);
    EXPECT_EQ(GetImageFileKind(&control, dir + QStringLiteral("missing.jpg")), 0);
}

TEST(InitImportItemData, FillsANewItemAndMapsKindsToItemTypes)
{
    const std::pair<int, int> table[] = {
        {IK_TEXT, IT_TEXT}, {IK_WEB, IT_WEB}, {IK_DOCUMENT, IT_DOCUMENT}, {IK_PICTURE, IT_PICTURE},
        {IK_SPOOL, IT_PICTURE}, {IK_DRAWING, IT_PICTURE}, {IK_VIDEO, IT_VIDEO}, {IK_SOUND, IT_SOUND},
        {IK_PDF, IT_PDF}, {IK_ENCRYPTED, IT_ENCRYPTED_PICTURE}, {IK_OTHER, IT_OTHER},
        {10, 99}, // no such kind: the type stays
    };
    for (const auto& [kind, type] : table) {
        // The fields start with values other than the expected ones, so a field that
        // InitImportItemData skips is noticed. Title is the exception: it has to survive.
        ItemData item;
        item.ItemNo = 5;
        item.Title = QStringLiteral("kept");
        // 99 doubles as the expected type of the last row, where kind 10 matches nothing and
        // ItemType must stay as it was.
        item.ItemType = 99;
        item.FolderNo = 3;
        item.MotherItemNo = 4;
        item.PageNo = 2;
        item.Comment = QStringLiteral("old");
        item.PageCount = 7;
        item.ExtFlag = 1;
        item.TebureLen = 2.f;
        item.TebureAngle = 3.f;
        item.PinbokeRadius = 4.f;
        InitImportItemData(&item, kind, QStringLiteral("JPG"));
        EXPECT_EQ(item.ItemType, type) << kind;
        EXPECT_EQ(item.ItemNo, 0);
        EXPECT_EQ(item.Title, QStringLiteral("kept"));
        EXPECT_EQ(item.Ext, QStringLiteral("JPG"));
        EXPECT_EQ(item.FolderNo, 0);
        EXPECT_EQ(item.MotherItemNo, 0);
        EXPECT_EQ(item.PageNo, 0);
        EXPECT_EQ(item.PageCount, 0);
        EXPECT_EQ(item.ExtFlag, 0u);
        EXPECT_TRUE(item.Comment.isEmpty());
        EXPECT_EQ(item.Creator, GetLogonUserName());
        // These three are reset to -1 and not to 0 like the numbers above.
        EXPECT_EQ(item.TebureLen, -1.f);
        EXPECT_EQ(item.TebureAngle, -1.f);
        EXPECT_EQ(item.PinbokeRadius, -1.f);
        // The time is cut to whole seconds, so it lies at or slightly before now: the age is never
        // negative, and five seconds leave room for a slow run.
        const qint64 age = item.ItemDateTime.ToQDateTime().secsTo(QDateTime::currentDateTime());
        EXPECT_GE(age, 0);
        EXPECT_LE(age, 5);
        EXPECT_EQ(item.ItemDateTime.ToQDateTime().time().msec(), 0);
    }
}

} // namespace
