/*
 * Runs the block-wise file copy, and the move-or-copy built on it, on real files in temporary
 * folders. The direct copies log their callback calls as tuples. The move-or-copy tests pass a
 * fake dialog, which the progress callback reaches through the global g_pMoveProgressDlg, and they
 * check that this pointer is null again afterwards. A MessageRecorder is set up before the calls
 * whose messages are counted. Free space comes from the real file system except while a
 * FakeFreeSpace is alive. After a failed or cancelled copy the tests look for an untouched target
 * and for hidden temporary files left in its folder.
 */
#include "platform/fs/volumes.h"
#include "store/files/copyfileprogress.h"
#include "store/services/progress.h"
#include "support/fsfixtures.h"
#include "support/platformfakes.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace testsupport;
using testsupport::MakeTempDir;
using testsupport::MessageRecorder;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// The distance between two progress calls that the expected call lists assume. It has to match the
// block size of the copy: a file of 3 * 65536 + 100 = 196708 bytes is reported at 0, 65536, 131072
// and 196608. The truncation point and the file size limit further down are also built on it.
constexpr qint64 kBlock = 65536;
using Call = std::tuple<int, qint64, qint64>;

// The fixed seed makes the content repeatable: two calls with the same size give the same bytes,
// and a shorter result is the beginning of a longer one.
QByteArray randomBytes(qsizetype size)
{
    // Uninitialized spares a fill, since the loop below writes each byte before it is read.
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

// Left-over temporary files of a copy in a folder.
QStringList leftovers(const QString& folder)
{
    // The names begin with a dot, so without QDir::Hidden the list would be empty even when a
    // temporary file was left behind, and the checks built on it could not fail.
    return QDir(folder).entryList(QStringList{QStringLiteral(".orrinda-copy*")}, QDir::Files | QDir::Hidden);
}

// Follows links. The struct starts zeroed, so a path that cannot be examined shows mode 0 and time
// 0, and the comparisons with real values then fail.
struct stat statOf(const QString& p)
{
    struct stat st {
    };
    ::stat(enc(p).constData(), &st);
    return st;
}

// Sets both times to the nanosecond. ASSERT_EQ needs a void function and leaves only this helper
// on failure, so the calling test goes on.
void setTimes(const QString& p, timespec access, timespec modified)
{
    const timespec times[2] = {access, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, enc(p).constData(), times, 0), 0);
}

// Volumes that report a chosen number of free bytes, installed while it lives.
struct FakeFreeSpace {
    // An empty optional makes the volumes report that the free space is not known, which is a
    // different case from 0 bytes. The value is set after the seam is installed, but before any
    // copy can ask for it.
    explicit FakeFreeSpace(std::optional<quint64> free) { volumes.free = free; }
    // Must stay declared before seams, which is given its address: members are built in this order
    // and destroyed in reverse, so the provider outlives its installation.
    testsupport::FakeVolumes volumes;
    ScopedSeams seams{SeamSet().set<VolumeProvider>(&volumes)};
};

// The copy dialog as the callback sees it: answers cancel on a chosen call.
class FakeCopyDialog : public ICopyProgress
{
public:
    void SetOperation(int) override { }
    // Each call adds one pair, so the size of the list is the number of times the dialog lines
    // were set.
    void SetTexts(const QString& first, const QString& second) override { texts.append({first, second}); }
    int CheckCancel() override
    {
        // With &= a single check made under another dialog pointer keeps the flag false for good.
        sawItself &= g_pMoveProgressDlg == this;
        // The counter is raised before it is compared. With cancelAt = 2 the first check answers
        // 0, the second 1 and the third 0 again; a cancelAt of 0 cannot match, because checks is
        // at least 1 here. To use the same dialog for another cancel, checks has to be set back to
        // 0.
        return ++checks == cancelAt ? 1 : 0;
    }
    int cancelAt = 0; // 0 = never
    int checks = 0;
    bool sawItself = true;
    QList<QStringList> texts;
};

} // namespace

// The callback runs before each block and gets the number of bytes already copied, so four blocks
// give four calls and none of them reports the full length.
TEST(CopyFileProgress, CopiesBytesTimesAndPermissionsBlockByBlock)
{
    const QString d = MakeTempDir(QStringLiteral("copy"));
    const QString src = d + QStringLiteral("/video.mov");
    const QString dst = d + QStringLiteral("/out/video.mov");
    QDir().mkpath(d + QStringLiteral("/out"));
    const qint64 length = 3 * kBlock + 100;
    const QByteArray data = randomBytes(length);
    WriteBytes(src, data);
    ::chmod(enc(src).constData(), 0440);
    // Has to follow the write, which would move the modified time. The file is already read-only
    // at this point, but setting times needs ownership, not write permission.
    setTimes(src, {1000000000, 123456789}, {1100000000, 987654321});

    MessageRecorder rec;
    std::vector<Call> calls;
    EXPECT_EQ(CopyFileProgress(src, dst, 1,
                  [&](int s, qint64 c, qint64 l) {
                      calls.emplace_back(s, c, l);
                      return 0;
                  }),
        0);
    EXPECT_EQ(calls,
        (std::vector<Call>{
            {1, 0, length}, {1, kBlock, length}, {1, 2 * kBlock, length}, {1, 3 * kBlock, length}}));
    const struct stat out = statOf(dst); // before reading it moves the access time
    EXPECT_EQ(ReadBytes(dst), data);
    // The mask 07777 drops the file type bits, so just the permission and special bits are
    // compared.
    EXPECT_EQ(out.st_mode & 07777, 0440u);
    EXPECT_EQ(out.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(out.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(out.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(rec.count(), 0u);
    EXPECT_TRUE(leftovers(d + QStringLiteral("/out")).isEmpty());

    // An empty file: no callback at all, but the file and its times arrive.
    const QString empty = d + QStringLiteral("/empty.jpg");
    WriteBytes(empty, QByteArray());
    setTimes(empty, {1200000000, 0}, {1300000000, 0});
    // The list still holds the four calls of the first copy, and the check below expects none.
    calls.clear();
    EXPECT_EQ(CopyFileProgress(empty, d + QStringLiteral("/out/empty.jpg"), 0,
                  [&](int s, qint64 c, qint64 l) {
                      calls.emplace_back(s, c, l);
                      return 0;
                  }),
        0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(exists(d + QStringLiteral("/out/empty.jpg")));
    EXPECT_EQ(statOf(d + QStringLiteral("/out/empty.jpg")).st_mtim.tv_sec, 1300000000);

    // No callback at all is allowed.
    EXPECT_EQ(CopyFileProgress(src, d + QStringLiteral("/out/again.mov"), 0, nullptr), 0);
    // The source is read-only and has been copied once already; its bytes must still arrive whole.
    EXPECT_EQ(ReadBytes(d + QStringLiteral("/out/again.mov")), data);
}

TEST(CopyFileProgress, LengthsBeyondFourGigabytesReachTheCallbackWhole)
{
    const QString d = MakeTempDir(QStringLiteral("big"));
    const QString src = d + QStringLiteral("/huge.mov");
    // 5 GiB + 7 is 5368709127. Cut to 32 bits it would be 1073741831, so a narrow type anywhere on
    // the way to the callback shows up in the comparison of the calls.
    const qint64 length = (qint64(5) << 30) + 7; // sparse: no disk space is used
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(length));
    }
    // Reports 2^50 free bytes, so the check for room passes even on a disk with less than 5 GiB
    // left.
    FakeFreeSpace room(quint64(1) << 50);
    MessageRecorder rec;
    std::vector<Call> calls;
    EXPECT_EQ(CopyFileProgress(src, d + QStringLiteral("/copy.mov"), 0,
                  [&](int s, qint64 c, qint64 l) {
                      calls.emplace_back(s, c, l);
                      // The call has already been added when the size is tested, so 9 is returned
                      // on the second call. The copy must hand back exactly this value, which
                      // shows that the callback's answer is passed through unchanged.
                      return calls.size() == 2 ? 9 : 0; // stop at the second block
                  }),
        9);
    EXPECT_EQ(calls, (std::vector<Call>{{1, 0, length}, {1, kBlock, length}}));
    EXPECT_FALSE(exists(d + QStringLiteral("/copy.mov")));
    EXPECT_TRUE(leftovers(d).isEmpty());
    EXPECT_EQ(rec.count(), 0u) << "a stop by the callback shows nothing";
}

// Each refusal must come before the first block: one message with an OK button, the matching
// result, no callback and no new file. The last part checks the opposite side of the free space
// and existing target rules.
TEST(CopyFileProgress, RefusalsShowTheirMessageAndWriteNothing)
{
    const QString d = MakeTempDir(QStringLiteral("refuse"));
    const QString src = d + QStringLiteral("/a.jpg");
    const QByteArray data = randomBytes(1000);
    WriteBytes(src, data);
    const QString taken = d + QStringLiteral("/taken.jpg");
    WriteBytes(taken, "old");
    QDir().mkpath(d + QStringLiteral("/folder"));
    const QString fifo = d + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(enc(fifo).constData(), 0600), 0);

    struct Case {
        const char* name;
        QString source;
        QString target;
        int failIfExists;
        std::optional<quint64> free; // nothing = the real file system
        // Needed next to free, because an empty optional alone is ambiguous: with true it means
        // that the volume cannot tell its free space, with false that no fake is installed at all.
        bool fakeFree;
        int result;
        const char16_t* message;
    };
    // The source has 1000 bytes, so 999 free bytes are one too few and give 112. Result 3 appears
    // twice, for unknown free space and for a missing target folder; the message is what tells
    // these two apart. The folder and the pipe as sources show that something other than a regular
    // file is refused with 5.
    const Case cases[] = {
        {"missing source", d + QStringLiteral("/none.jpg"), d + QStringLiteral("/t1.jpg"), 0, {}, false, 2,
            u"ファイルが見つかりません。\nCFE:02"},
        {"free space unknown", src, d + QStringLiteral("/t2.jpg"), 0, std::nullopt, true, 3,
            u"ドライブ情報が取得できませんでした。"},
        {"one byte short", src, d + QStringLiteral("/t3.jpg"), 0, 999, true, 112,
            u"空き容量が不足しています。"},
        {"target taken", src, taken, 1, {}, false, 80, u"既に同名のファイルが存在します。\nCFE:80"},
        {"no target folder", src, d + QStringLiteral("/nofolder/t4.jpg"), 0, {}, false, 3,
            u"パスが見つかりません。 (3)"},
        {"target is a folder", src, d + QStringLiteral("/folder"), 0, {}, false, 5,
            u"ここには書き込みすることができません。"},
        {"source is a folder", d + QStringLiteral("/folder"), d + QStringLiteral("/t5.jpg"), 0, {}, false, 5,
            u"ここには書き込みすることができません。"},
        {"source is a pipe", fifo, d + QStringLiteral("/t6.jpg"), 0, {}, false, 5,
            u"ここには書き込みすることができません。"},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so the fake volumes are gone again before the next
        // case, which may want the real ones.
        std::optional<FakeFreeSpace> fake;
        if (c.fakeFree)
            fake.emplace(c.free);
        MessageRecorder rec;
        int calls = 0;
        EXPECT_EQ(CopyFileProgress(c.source, c.target, c.failIfExists,
                      [&](int, qint64, qint64) {
                          ++calls;
                          return 0;
                      }),
            c.result)
            << c.name;
        // An ASSERT, because the lines below look at the last message and there has to be one.
        ASSERT_EQ(rec.count(), 1u) << c.name;
        EXPECT_EQ(rec.lastText(), QString::fromUtf16(c.message)) << c.name;
        EXPECT_EQ(rec.lastCaption(), AppTitle());
        EXPECT_EQ(rec.messages().back().type, unsigned(MB_OK));
        EXPECT_EQ(calls, 0) << c.name;
    }
    EXPECT_EQ(ReadBytes(taken), "old");
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("/folder")).isDir());
    // Lists the whole folder, so a target t1 to t6 or a hidden temporary file would show up as an
    // extra name. QDir::System is needed for the pipe to be listed, and the default order by name
    // makes the comparison stable.
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("a.jpg"), QStringLiteral("folder"), QStringLiteral("pipe"),
            QStringLiteral("taken.jpg")}));

    // Exactly as much room as the file needs is enough; without the flag a
    // target is replaced.
    FakeFreeSpace exact(quint64(data.size()));
    MessageRecorder rec;
    EXPECT_EQ(CopyFileProgress(src, taken, 0, nullptr), 0);
    EXPECT_EQ(ReadBytes(taken), data);
    EXPECT_EQ(rec.count(), 0u);
}

// A source that ends early and a target that cannot take more: one message, the
// callback's step 2, and no partial target; a target being replaced stays whole.
TEST(CopyFileProgress, ReadAndWriteFailuresLeaveNoPartialTarget)
{
    // Source and target share one folder, so a single look for left-over files covers both parts
    // of this test.
    const QString d = MakeTempDir(QStringLiteral("fail"));
    const QString src = d + QStringLiteral("/a.mov");
    const QString dst = d + QStringLiteral("/b.mov");
    WriteBytes(src, randomBytes(4 * kBlock));
    WriteBytes(dst, "the old target");

    {
        MessageRecorder rec;
        std::vector<Call> calls;
        EXPECT_EQ(CopyFileProgress(src, dst, 0,
                      [&](int s, qint64 c, qint64 l) {
                          calls.emplace_back(s, c, l);
                          // The callback runs before the second block is read. The source then
                          // ends at 65546 bytes, so only 10 bytes of that block are left although
                          // 262144 were announced, and the copy has to report 38 instead of
                          // accepting a short file.
                          if (s == 1 && c == kBlock) { // the source shrinks under the copy
                              EXPECT_EQ(::truncate(enc(src).constData(), kBlock + 10), 0);
                          }
                          return 0;
                      }),
            38);
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.lastText(), QStringLiteral("ファイルの終わりを越えて読み込もうとしました。 (38)"));
        // The three calls are step 1 at 0, step 1 at 65536 and then step 2 with both numbers 0.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls.back(), (Call{2, 0, 0}));
        EXPECT_EQ(ReadBytes(dst), "the old target");
        EXPECT_TRUE(leftovers(d).isEmpty());
    }

    // The first part left the source at 65546 bytes, which would fit under the limit set below.
    // Four full blocks are needed to run into it.
    WriteBytes(src, randomBytes(4 * kBlock));
    {
        // The process may write no file beyond two blocks.
        struct rlimit old {
        };
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Starts from the old limits so that only the soft one changes. The hard limit stays,
        // which lets the process raise the soft limit again without privileges.
        struct rlimit small = old;
        small.rlim_cur = 2 * kBlock;
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write fails with an error instead, and the copy can react to it.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        MessageRecorder rec;
        std::vector<Call> calls;
        // The result is stored and checked later, because the limit applies to the whole process
        // and has to be lifted before other output is written.
        const int result = CopyFileProgress(src, dst, 0, [&](int s, qint64 c, qint64 l) {
            calls.emplace_back(s, c, l);
            return 0;
        });
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(result, 112);
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.lastText(), QStringLiteral("空き容量が不足しています。"));
        // Step 2 is reported exactly once. How many step 1 calls came before it is left open.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Call{2, 0, 0}), 1);
        EXPECT_EQ(calls.back(), (Call{2, 0, 0}));
        EXPECT_EQ(ReadBytes(dst), "the old target");
        EXPECT_TRUE(leftovers(d).isEmpty());
    }
}

// Calls the callback directly. Without a dialog it returns 0; with one, a cancel gives -1 and sets
// the lines once, step 2 sets them once more, and step 3 leaves them alone.
TEST(MoveCopyProgressCallback, CancelAndFailureSetTheDialogLines)
{
    FakeCopyDialog dlg;
    EXPECT_EQ(MoveCopyProgressCallback(1, 0, 10), 0) << "no dialog: go on";
    g_pMoveProgressDlg = &dlg;
    // The first step 1 call below gets the answer 0 and must leave the lines untouched; the second
    // gets 1.
    dlg.cancelAt = 2;
    EXPECT_EQ(MoveCopyProgressCallback(1, 0, 10), 0);
    EXPECT_TRUE(dlg.texts.isEmpty());
    EXPECT_EQ(MoveCopyProgressCallback(1, 5, 10), -1);
    EXPECT_EQ(dlg.texts, (QList<QStringList>{{QStringLiteral("キャンセル処理中..."), QString()}}));
    EXPECT_EQ(MoveCopyProgressCallback(2, 0, 0), 0);
    EXPECT_EQ(dlg.texts.size(), 2);
    EXPECT_EQ(MoveCopyProgressCallback(3, 0, 0), 0);
    EXPECT_EQ(dlg.texts.size(), 2);
    // dlg is a local object and the pointer is global, so it has to be cleared before the test
    // ends; a later callback would otherwise use a destroyed dialog.
    g_pMoveProgressDlg = nullptr;
}

// The return value is false when the work was done and true when it was not. The last argument 1
// asks for a copy, so the source stays.
TEST(MoveOrCopyFileWithProgress, CopyAndCancel)
{
    const QString a = MakeTempDir(QStringLiteral("from"));
    const QString b = MakeTempDir(QStringLiteral("to"));
    const QByteArray data = randomBytes(3 * kBlock);
    WriteBytes(a + QStringLiteral("/v.mov"), data);

    FakeCopyDialog dlg;
    MessageRecorder rec;
    // Here the source folder ends in a slash and the target folder does not. The call after it has
    // them the other way round, so both forms are accepted on both sides.
    EXPECT_FALSE(MoveOrCopyFileWithProgress(&dlg, a + QStringLiteral("/"), b, QStringLiteral("v.mov"), 1));
    EXPECT_EQ(ReadBytes(b + QStringLiteral("/v.mov")), data);
    EXPECT_EQ(ReadBytes(a + QStringLiteral("/v.mov")), data);
    // One cancel check per block: three blocks, three checks.
    EXPECT_EQ(dlg.checks, 3);
    EXPECT_TRUE(dlg.sawItself);
    EXPECT_EQ(g_pMoveProgressDlg, nullptr);

    // Cancelled at the second block, over an existing copy: it stays as it was.
    WriteBytes(b + QStringLiteral("/v.mov"), "older copy");
    // Counting starts again so that cancelAt = 2 means the second block of this copy.
    dlg.checks = 0;
    dlg.cancelAt = 2;
    EXPECT_TRUE(MoveOrCopyFileWithProgress(&dlg, a, b + QStringLiteral("/"), QStringLiteral("v.mov"), 1));
    EXPECT_EQ(ReadBytes(b + QStringLiteral("/v.mov")), "older copy");
    EXPECT_TRUE(leftovers(b).isEmpty());
    // Just the cancel has set the lines; the completed copy before it added none.
    EXPECT_EQ(dlg.texts, (QList<QStringList>{{QStringLiteral("キャンセル処理中..."), QString()}}));
    EXPECT_EQ(rec.count(), 0u);
    EXPECT_EQ(g_pMoveProgressDlg, nullptr);

    // A move that is cancelled keeps its source.
    dlg.checks = 0;
    EXPECT_TRUE(
        MoveOrCopyFileWithProgress(&dlg, a, MakeTempDir(QStringLiteral("to")), QStringLiteral("v.mov"), 1));
    EXPECT_EQ(ReadBytes(a + QStringLiteral("/v.mov")), data);
}

// The last argument 0 asks for a move. The companion p.jpg.txt must be gone from the source folder
// together with the picture.
TEST(MoveOrCopyFileWithProgress, MoveWithinOneFileSystem)
{
    const QString a = MakeTempDir(QStringLiteral("from"));
    const QString b = MakeTempDir(QStringLiteral("to"));
    WriteBytes(a + QStringLiteral("/p.jpg"), "photo");
    WriteBytes(a + QStringLiteral("/p.jpg.txt"), "note");
    FakeCopyDialog dlg;
    MessageRecorder rec;
    EXPECT_FALSE(MoveOrCopyFileWithProgress(&dlg, a, b, QStringLiteral("p.jpg"), 0));
    EXPECT_FALSE(exists(a + QStringLiteral("/p.jpg")));
    EXPECT_FALSE(exists(a + QStringLiteral("/p.jpg.txt")));
    EXPECT_EQ(ReadBytes(b + QStringLiteral("/p.jpg")), "photo");
    EXPECT_EQ(rec.count(), 0u);

    // A taken target: nothing moves, and the failure is told.
    WriteBytes(a + QStringLiteral("/p.jpg"), "second");
    EXPECT_TRUE(MoveOrCopyFileWithProgress(&dlg, a, b, QStringLiteral("p.jpg"), 0));
    EXPECT_EQ(ReadBytes(a + QStringLiteral("/p.jpg")), "second");
    EXPECT_EQ(ReadBytes(b + QStringLiteral("/p.jpg")), "photo");
    EXPECT_EQ(rec.lastText(), QStringLiteral("ファイルを移動できませんでした。"));

    // Drops the message about the taken target, so the count below covers the missing source
    // alone.
    rec.clear();
    EXPECT_TRUE(MoveOrCopyFileWithProgress(&dlg, a, b, QStringLiteral("none.jpg"), 0));
    EXPECT_EQ(rec.lastText(), QStringLiteral("ファイルが見つかりません。\nCFE:02"));
    EXPECT_EQ(rec.count(), 1u);
    EXPECT_EQ(g_pMoveProgressDlg, nullptr);
}

TEST(MoveOrCopyFileWithProgress, MoveAcrossFileSystems)
{
    const QString a = MakeTempDir(QStringLiteral("from"));
    // An empty path means that there is no second file system here, and the test is skipped.
    RemoveLater other{otherFileSystemDir(a)};
    if (other.dir.isEmpty()) {
        GTEST_SKIP() << "no second file system to move across";
    }
    // 2 * 65536 + 1 bytes need three blocks, the last holding a single byte. The three cancel
    // checks expected below prove that the data was copied, since a rename has no blocks to ask
    // about.
    const QByteArray data = randomBytes(2 * kBlock + 1);
    WriteBytes(a + QStringLiteral("/v.mov"), data);
    WriteBytes(a + QStringLiteral("/v.mov.txt"), "note");
    FakeCopyDialog dlg;
    MessageRecorder rec;
    EXPECT_FALSE(MoveOrCopyFileWithProgress(&dlg, a, other.dir, QStringLiteral("v.mov"), 0));
    EXPECT_EQ(ReadBytes(other.dir + QStringLiteral("/v.mov")), data);
    EXPECT_FALSE(exists(a + QStringLiteral("/v.mov")));
    EXPECT_FALSE(exists(a + QStringLiteral("/v.mov.txt")));
    EXPECT_EQ(dlg.checks, 3) << "moved block by block";
    EXPECT_EQ(rec.count(), 0u);

    // The source cannot be deleted after the copy: the copy goes, the source stays.
    WriteBytes(a + QStringLiteral("/w.mov"), data);
    // Has to be in force while the move runs: the copy succeeds, deleting the source fails, and
    // the finished copy must then be removed so that the file does not exist twice.
    Undeletable stuck(a + QStringLiteral("/w.mov"));
    if (!stuck.ok()) {
        GTEST_SKIP() << "cannot make a file undeletable here";
    }
    EXPECT_TRUE(MoveOrCopyFileWithProgress(&dlg, a, other.dir, QStringLiteral("w.mov"), 0));
    EXPECT_EQ(rec.lastText(), QStringLiteral("ファイルを移動できませんでした。"));
    EXPECT_EQ(rec.count(), 1u);
    EXPECT_EQ(ReadBytes(a + QStringLiteral("/w.mov")), data);
    EXPECT_FALSE(exists(other.dir + QStringLiteral("/w.mov")));
    EXPECT_EQ(g_pMoveProgressDlg, nullptr);
}
