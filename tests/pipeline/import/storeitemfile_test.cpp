// Storing an item's file: the copy with progress and cancel, the save of a
// converted picture, the time stamp and the failures that leave nothing behind.
#include "pipeline/import/importkind.h"
#include "pipeline/import/storeitemfile.h"
#include "platform/imaging/leadex.h"
#include "store/services/progress.h"
#include "store/system/systeminfo.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Runs StoreItemFile on real files in temporary folders and checks what it returns, writes,
// reports and shows. A false result means the item was stored; a cancel or a failure gives true.
// The last argument picks the route: true copies the source byte for byte with progress, false
// saves the picture held in g_WorkImage, which the StoreSave fixture has to fill first.
// FakeImportProgress takes the place of the dialog, keeping the posted positions and answering a
// cancel at a chosen call, while MessageRecorder counts the messages shown.
class FakeImportProgress : public IImportProgress
{
public:
    void SetRange(int, int) override { }
    void SetFileCount(int, int) override { }
    void SetFileName(const QString& name) override { fileName = name; }
    void SetImportingText(const QString&) override { }
    void SetFileStatusText(const QString&) override { }
    void SetPos(int pos) override { positions.push_back(pos); }
    // The counter is raised before the compare, so the first call is number 1 and a cancelAt of 0
    // cannot match. The press is reported at that one call; later calls give 0 again.
    int CheckCancel() override { return ++checks == cancelAt ? 1 : 0; }

    int cancelAt = 0; // the CheckCancel call that reports a press; 0 never
    int checks = 0;
    QString fileName;
    std::vector<int> positions;
};

// Far in the past and in whole seconds: a stored file that shows this time must have been given
// it, since a file just written would show the present.
const QDateTime kOldTime = QDateTime(QDate(2005, 3, 7), QTime(10, 11, 12));

// The source gets a temporary folder of its own, so it stays out of the entries() of the
// destination. The checks are EXPECT because ASSERT cannot leave a function that returns a value.
QString sourceFile(const QByteArray& bytes, const QString& name = QStringLiteral("src.bin"))
{
    const QString path = testsupport::MakeTempDir(QStringLiteral("src")) + u'/' + name;
    EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    // Set after the bytes are written, because a write moves the modification time to now.
    EXPECT_TRUE(f.setFileTime(kOldTime, QFileDevice::FileModificationTime));
    return path;
}

// The i / 251 term keeps the 64 KiB blocks different from each other. With i * 7 alone the bytes
// repeat every 256, so swapped blocks would compare equal; with it, byte 0 is 0 and byte 65536 is
// 5 (458752 + 261, cut to 8 bits).
QByteArray pattern(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(i * 7 + i / 251);
    return b;
}

QStringList entries(const QString& dir)
{
    // Hidden and system entries are listed as well, so a leftover temporary file would break the
    // comparisons with a one-name list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(StoreItemFile, CopiesAReadOnlySourceIntoAWritableFileWithItsTime)
{
    // 196708 bytes make three full blocks and one of 100 bytes, hence four reports before the end.
    // Before the third block 131072 bytes are done: 40 x 131072 / 196708 is 26, and 44 + 26 = 70.
    const QByteArray bytes = pattern(3 * 65536 + 100);
    const QString src = sourceFile(bytes);
    ASSERT_TRUE(QFile::setPermissions(src, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QString dir = testsupport::MakeTempDir() + u'/';
    FakeImportProgress progress;
    testsupport::MessageRecorder recorder;

    EXPECT_FALSE(StoreItemFile(
        &progress, IK_VIDEO, dir, QStringLiteral("clip"), QStringLiteral("mov"), 0, 0, 0, src, true));
    const QString stored = dir + QStringLiteral("clip.mov");
    EXPECT_EQ(testsupport::ReadBytes(stored), bytes);
    // The copy must not take over the read-only state of its source.
    EXPECT_TRUE(QFileInfo(stored).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(stored).lastModified(), kOldTime);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("clip.mov")});
    EXPECT_EQ(recorder.count(), 0u);
    // 44 + 40 x copied / length before each 64 KiB block (truncated), then the end.
    EXPECT_EQ(progress.positions, (std::vector<int>{44, 57, 70, 83, 84}));
}

TEST(StoreItemFile, ACancelAtTheThirdBlockLeavesNothing)
{
    const QString src = sourceFile(pattern(5 * 65536));
    const QString dir = testsupport::MakeTempDir() + u'/';
    FakeImportProgress progress;
    progress.cancelAt = 3;
    testsupport::MessageRecorder recorder;

    EXPECT_TRUE(StoreItemFile(
        &progress, IK_VIDEO, dir, QStringLiteral("clip"), QStringLiteral("avi"), 0, 0, 0, src, true));
    EXPECT_TRUE(entries(dir).isEmpty()) << qPrintable(entries(dir).join(u','));
    EXPECT_EQ(progress.fileName, QStringLiteral("キャンセル処理中..."));
    EXPECT_EQ(recorder.count(), 0u);
    // Five equal blocks move the bar by 8 each. The third check answers with the cancel, so the 60
    // that would belong to that block is not posted.
    EXPECT_EQ(progress.positions, (std::vector<int>{44, 52}));
    // The callback holds no dialog once the store is over.
    EXPECT_EQ(ImportCopyProgress(1, 0, 10), 0);
}

TEST(StoreItemFile, EmptyFilesAndStoresWithoutADialog)
{
    const QString dir = testsupport::MakeTempDir() + u'/';
    FakeImportProgress progress;
    EXPECT_FALSE(StoreItemFile(&progress, IK_OTHER, dir, QStringLiteral("empty"), QStringLiteral("dat"), 0, 0,
        0, sourceFile(QByteArray()), true));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("empty.dat")).isFile());
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("empty.dat")).size(), 0);
    EXPECT_EQ(progress.checks, 0); // no block, no callback
    EXPECT_EQ(progress.positions, std::vector<int>{84});

    // A picture kept as it is goes the copy route too, and needs no dialog.
    const QByteArray bytes = pattern(70000);
    // 70000 bytes are one full block and 4464 more, so the copy crosses a block border with a null
    // dialog.
    EXPECT_FALSE(StoreItemFile(nullptr, IK_PICTURE, dir, QStringLiteral("pic"), QStringLiteral("jpg"), 10, 24,
        2, sourceFile(bytes), true));
    EXPECT_EQ(testsupport::ReadBytes(dir + QStringLiteral("pic.jpg")), bytes);
}

TEST(StoreItemFile, ACopyNeverReplacesAFileAlreadyThere)
{
    const QString dir = testsupport::MakeTempDir() + u'/';
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("a.txt"), "mine"));
    testsupport::MessageRecorder recorder;
    EXPECT_TRUE(StoreItemFile(nullptr, IK_TEXT, dir, QStringLiteral("a"), QStringLiteral("txt"), 0, 0, 0,
        sourceFile("theirs"), true));
    EXPECT_EQ(testsupport::ReadBytes(dir + QStringLiteral("a.txt")), QByteArray("mine"));
    EXPECT_EQ(recorder.lastText(), QStringLiteral("既に同名のファイルが存在します。\nCFE:80"));
}

// g_WorkImage is a global that outlives a test, so each test fills it anew and lets go of it
// afterwards. A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still
// runs.
class StoreSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(g_WorkImage.CreateBitmap(40.f, 30.f, 24), 0);
        ASSERT_EQ(g_WorkImage.Fill(0x005AC80A), 0);
    }
    void TearDown() override { g_WorkImage.SetPictureHandle(0); }
};

TEST_F(StoreSave, SavesTheWorkingPictureInTheStorageFormat)
{
    // The source is no picture at all, just 100 patterned bytes. That a 40 x 30 image can be read
    // back proves the pixels come from g_WorkImage; the source only lends its time stamp.
    const QString src = sourceFile(pattern(100), QStringLiteral("page.bmp"));
    const QString dir = testsupport::MakeTempDir() + u'/';
    FakeImportProgress progress;
    testsupport::MessageRecorder recorder;
    // Kept originals of pictures are copied; only a picture that must change is saved.
    EXPECT_FALSE(StoreItemFile(
        &progress, IK_DRAWING, dir, QStringLiteral("draw"), QStringLiteral("jpg"), 10, 24, 2, src, false));
    const QString stored = dir + QStringLiteral("draw.jpg");
    const QImage back(stored);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(40, 30));
    EXPECT_EQ(QFileInfo(stored).lastModified(), kOldTime);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("draw.jpg")});
    EXPECT_EQ(progress.positions, std::vector<int>{84});
    EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(StoreSave, FailuresShowTheirMessageAndLeaveNoFile)
{
    const QString src = sourceFile(pattern(100), QStringLiteral("page.tif"));
    const QString dir = testsupport::MakeTempDir() + u'/';
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("taken.tif"), "mine"));
    const QString generic = QStringLiteral("エラーが発生しました。\n処理を中止します。");
    struct Case {
        const char* what;
        QString folder, title;
        QString message;
    } cases[] = {
        {"name longer than the file system takes", dir, QString(300, u'x'),
            QStringLiteral("ファイルを取り込むことができません。\nパス名が長すぎます。")},
        {"missing folder", dir + QStringLiteral("nowhere/"), QStringLiteral("p"), generic},
        // The title was free when it was chosen; a file that appeared since stays whole.
        {"destination appeared", dir, QStringLiteral("taken"), generic},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps its count at exactly one message.
        testsupport::MessageRecorder recorder;
        EXPECT_TRUE(StoreItemFile(
            nullptr, IK_PICTURE, c.folder, c.title, QStringLiteral("tif"), 11, 24, 2, src, false))
            << c.what;
        // Fatal, because back() below must not be called on an empty list.
        ASSERT_EQ(recorder.count(), 1u) << c.what;
        EXPECT_EQ(recorder.lastText(), c.message) << c.what;
        EXPECT_EQ(recorder.messages().back().type, unsigned(MB_OK)) << c.what;
        // Checked for the other cases too: a failed save may not leave a partial file beside
        // taken.tif.
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("taken.tif")}) << c.what;
    }
    EXPECT_EQ(testsupport::ReadBytes(dir + QStringLiteral("taken.tif")), QByteArray("mine"));

    // The texts of the disk-full and write-protection answers are the system's.
    QString text;
    EXPECT_TRUE(GetWin32ErrorText(112, &text));
    EXPECT_FALSE(text.isEmpty());
}

} // namespace
