/*
 * Writes albums into backup archives and restores them, and checks after each failure that the
 * disk holds what it held before. Most tests follow one path: write() fills the album folder,
 * backup() packs it, restore() unpacks it into a target, and Listing() compares trees taken before
 * and after. Archives that the writer would not produce are made member by member with the helpers
 * in archivetestutil.h, or by changing bytes of a real backup. Later tests make the final move
 * into the target fail, with a locked folder or a full file system, and need root or loop devices
 * for some of that, so they skip where the machine cannot provide it. The manifest's own encoding
 * is tested last, without files.
 */
#include "platform/archive/archivecommands.h"
#include "platform/archive/archivetestutil.h"
#include "platform/archive/odbarchive.h"
#include "support/platformfakes.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

using archivetest::Listing;
using archivetest::Member;

namespace {

// Has to equal the default title of archivetest::Manifest(); otherwise the hand-made archives
// would be refused for their title and not for the defect under test.
const QString kTitle = QStringLiteral("Orrindav.2.0");

// The album lies in a folder of its own below m_root, so archives written to m_root never become
// part of the album they are made from.
class OdbArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testsupport::MakeTempDir(QStringLiteral("odb"));
        m_album = m_root + QStringLiteral("/アルバム");
        QDir().mkpath(m_album);
    }

    // An album with Japanese names, sub-folders, side folders beside the
    // database, an empty folder, a link and a pipe.
    void MakeAlbum()
    {
        write(QStringLiteral("QF_desktop.mdb"), QByteArray(5000, 'd'));
        write(QStringLiteral("QF_desktop.mdb.xml/1.xml"), "<exif/>");
        write(QStringLiteral("QF_desktop.mdb.Original/2.jpg"), QByteArray(70000, 'o'));
        // Random content makes a lost, repeated or swapped block visible, which a run of equal
        // bytes would hide.
        write(QStringLiteral("旅行/京都/写真１.jpg"), randomBytes(300000, 1));
        write(QStringLiteral("旅行/メモ.txt"), "メモ");
        write(QStringLiteral(".hidden"), "h");
        // An empty file has no data to follow its header and must still come back as a file.
        write(QStringLiteral("空のファイル"), QByteArray());
        QDir().mkpath(m_album + QStringLiteral("/空のフォルダ"));
        m_outside = testsupport::MakeTempDir(QStringLiteral("outside"));
        write(m_outside + QStringLiteral("/secret.txt"), "secret", true);
        ASSERT_TRUE(QFile::link(m_outside, m_album + QStringLiteral("/link-to-outside")));
        ASSERT_TRUE(QFile::link(
            m_outside + QStringLiteral("/secret.txt"), m_album + QStringLiteral("/旅行/link.txt")));
        // Opening a pipe to read waits for a writer, and there is none here, so a backup that
        // opened it would hang instead of failing.
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_album + QStringLiteral("/pipe")).constData(), 0600), 0);
    }

    // The same seed gives the same bytes on every run. The state wraps at 32 bits, and the top
    // byte is taken because the low bits of such a generator repeat after short periods. Seed 0
    // starts with x = 1, the first step makes it 1015568748, and the first byte is 60.
    static QByteArray randomBytes(int size, uint seed)
    {
        QByteArray bytes(size, '\0');
        quint32 x = seed * 2654435761u + 1;
        for (char& c : bytes) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        return bytes;
    }

    // A path is taken as relative to the album unless absolute is set, which the tests use for
    // files outside it. Missing parent folders are made first. A failed write marks the test as
    // failed but returns only from this helper.
    void write(const QString& path, const QByteArray& bytes, bool absolute = false)
    {
        const QString full = absolute ? path : m_album + u'/' + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        ASSERT_TRUE(testsupport::WriteBytes(full, bytes));
    }

    // The album as a restore should give it back: no link, no pipe.
    QMap<QString, QByteArray> expectedTree() const
    {
        // Read from the album at the time of the call, so the album must not change between the
        // backup and the comparison.
        QMap<QString, QByteArray> tree = Listing(m_album);
        tree.remove(QStringLiteral("link-to-outside"));
        tree.remove(QStringLiteral("旅行/link.txt"));
        tree.remove(QStringLiteral("pipe"));
        return tree;
    }

    // The manifest is the one restore() accepts: the same title, and a version equal to the
    // highest it allows.
    OdbOutcome backup(
        const QString& target, IArchiveProgress* progress = nullptr, QList<OdbExtraMember> extras = {})
    {
        return WriteOdbArchive(OdbBackupSource{m_album, extras},
            OdbManifest{kTitle, QStringLiteral("200"), QString()}, target, progress);
    }

    // The 200 is the newest version this restore takes. An archive that says 201 is refused as
    // NewerVersion.
    OdbOutcome restore(const QString& archive, const QString& target, IArchiveProgress* progress = nullptr)
    {
        return ExtractOdbArchive(archive, target, kTitle, 200, progress);
    }

    QString m_root;
    QString m_album;
    // Set by MakeAlbum() alone; it is empty in tests that do not call it.
    QString m_outside;
};

TEST_F(OdbArchiveTest, ABackupRestoresByteForByteWithTheManifestFirstAndNoLinks)
{
    MakeAlbum();
    const QString file = m_root + QStringLiteral("/2005年03月07日バックアップ.odb");
    archivetest::RecordingProgress progress(0);
    ASSERT_TRUE(backup(file, &progress).ok());

    const QStringList names = archivetest::ArchiveNames(file);
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral(".odb-manifest"));
    EXPECT_TRUE(names.contains(QStringLiteral("旅行/京都/写真１.jpg")));
    // Folders are stored as members with a closing slash. Without one of its own, an empty folder
    // would be lost.
    EXPECT_TRUE(names.contains(QStringLiteral("空のフォルダ/")));
    for (const QString& n : names)
        EXPECT_FALSE(n.contains(QStringLiteral("link")) || n == QStringLiteral("pipe")) << qPrintable(n);
    // The range counts the album's members but not the manifest, hence one less than the names
    // listed.
    EXPECT_EQ(progress.high, names.size() - 1);
    EXPECT_EQ(progress.lastPos, progress.high);

    OdbManifest manifest;
    ASSERT_TRUE(ReadOdbManifest(file, &manifest).ok());
    EXPECT_EQ(manifest.title, kTitle);
    EXPECT_EQ(manifest.VersionNumber(), 200);
    // The older-style call has to report the same values through its output parameters as the
    // manifest read above.
    QString title, text;
    int version = 0;
    ASSERT_TRUE(GetBackupDefFile(file, &title, &version, &text));
    EXPECT_EQ(title, kTitle);
    EXPECT_EQ(version, 200);
    EXPECT_TRUE(text.isEmpty());

    // Neither this folder nor its parent exists yet, so the restore has to make both.
    const QString target = m_root + QStringLiteral("/復元先/新しいアルバム");
    ASSERT_TRUE(restore(file, target).ok());
    EXPECT_EQ(Listing(target), expectedTree());
    // Modification times come back, so the folder check sees nothing changed.
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/旅行/メモ.txt")).lastModified().toSecsSinceEpoch(),
        QFileInfo(m_album + QStringLiteral("/旅行/メモ.txt")).lastModified().toSecsSinceEpoch());
    EXPECT_EQ(testsupport::ReadBytes(m_outside + QStringLiteral("/secret.txt")), QByteArray("secret"));
}

TEST_F(OdbArchiveTest, ExtraMembersGoInUnderTheirAlbumNamesInPlaceOfTheMediumsOwn)
{
    // Differs from the album's database name only in the case of one letter. The expected tree
    // below has a single database, so the extra member must displace this file although the
    // spelling is not the same.
    write(QStringLiteral("QF_Desktop.mdb"), "the medium's old copy");
    write(QStringLiteral("DCIM/a.jpg"), "a");
    const QString data = testsupport::MakeTempDir(QStringLiteral("removabledb"));
    write(data + QStringLiteral("/1A2B3C4D.mdb"), "the album's database", true);
    write(data + QStringLiteral("/1A2B3C4D.mdb.xml/7.xml"), "<exif7/>", true);
    const QString file = m_root + QStringLiteral("/r.odb");
    // The third source was never created. A side folder that does not exist is left out and does
    // not make the backup fail.
    const QList<OdbExtraMember> extras{
        {data + QStringLiteral("/1A2B3C4D.mdb"), QStringLiteral("QF_desktop.mdb")},
        {data + QStringLiteral("/1A2B3C4D.mdb.xml"), QStringLiteral("QF_desktop.mdb.xml")},
        {data + QStringLiteral("/1A2B3C4D.mdb.feat"), QStringLiteral("QF_desktop.mdb.feat")},
    };
    ASSERT_TRUE(backup(file, nullptr, extras).ok());
    const QString target = m_root + QStringLiteral("/restored");
    ASSERT_TRUE(restore(file, target).ok());
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("DCIM"), "d"},
        {QStringLiteral("DCIM/a.jpg"), "f:a"},
        {QStringLiteral("QF_desktop.mdb"), "f:the album's database"},
        {QStringLiteral("QF_desktop.mdb.xml"), "d"},
        {QStringLiteral("QF_desktop.mdb.xml/7.xml"), "f:<exif7/>"},
    };
    EXPECT_EQ(Listing(target), expected);
}

TEST_F(OdbArchiveTest, ARestoreReplacesFilesAndMergesFoldersOfTheTarget)
{
    write(QStringLiteral("QF_desktop.mdb"), "new database");
    write(QStringLiteral("旅行/b.jpg"), "b");
    const QString file = m_root + QStringLiteral("/m.odb");
    ASSERT_TRUE(backup(file).ok());
    const QString target = testsupport::MakeTempDir(QStringLiteral("target"));
    // Present on both sides, so the archive's copy must win, while a.jpg below exists only in the
    // target and must survive.
    ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/QF_desktop.mdb"), "old database"));
    QDir().mkpath(target + QStringLiteral("/旅行"));
    ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/旅行/a.jpg"), "a"));
    ASSERT_TRUE(restore(file, target).ok());
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("QF_desktop.mdb"), "f:new database"},
        {QStringLiteral("旅行"), "d"},
        {QStringLiteral("旅行/a.jpg"), "f:a"},
        {QStringLiteral("旅行/b.jpg"), "f:b"},
    };
    EXPECT_EQ(Listing(target), expected);
}

// Every hostile or broken archive is refused whole: the target keeps exactly
// what it held, nothing appears beside it or outside, and the message says why.
TEST_F(OdbArchiveTest, HostileAndBrokenArchivesAreRefusedWithTheTargetUntouched)
{
    const QByteArray manifest = archivetest::Manifest();
    // Lies inside m_root, so the listing of m_root taken before each restore also covers a write
    // to this folder.
    const QString outsideDir = m_root + QStringLiteral("/outside");
    QDir().mkpath(outsideDir);
    const QByteArray absoluteName = QFile::encodeName(outsideDir + QStringLiteral("/abs"));
    // Comes before the bad member in most cases, so a restore that unpacked while it was still
    // checking would leave this file behind.
    const Member good{"good/file.jpg", AE_IFREG, "good data"};
    struct Case {
        const char* label;
        QList<Member> members;
        OdbResult result;
        qint64 cutTo = -1; // cut the written file to this many bytes
        quint64 claimedSize = 0; // the size the header of "big.jpg" claims afterwards
    };
    // Most cases start with a valid manifest and a good member, so that only the last member can
    // be the reason for the refusal. A file below another file counts as Damaged and not as
    // UnsafeMember, since its name alone breaks no rule. The manifest has to be the first member:
    // found second, it makes the archive Foreign.
    const QList<Case> cases{
        {"parent", {{".odb-manifest", AE_IFREG, manifest}, good, {"../x", AE_IFREG, "x"}},
            OdbResult::UnsafeMember},
        {"absolute", {{".odb-manifest", AE_IFREG, manifest}, good, {absoluteName, AE_IFREG, "x"}},
            OdbResult::UnsafeMember},
        {"up and out", {{".odb-manifest", AE_IFREG, manifest}, good, {"a/../../x", AE_IFREG, "x"}},
            OdbResult::UnsafeMember},
        {"symbolic link",
            {{".odb-manifest", AE_IFREG, manifest}, good,
                {"link", AE_IFLNK, {}, 0, QFile::encodeName(outsideDir)}},
            OdbResult::UnsafeMember},
        {"hard link",
            {{".odb-manifest", AE_IFREG, manifest}, good, {"hard", AE_IFREG, {}, 0, {}, "good/file.jpg"}},
            OdbResult::UnsafeMember},
        {"device", {{".odb-manifest", AE_IFREG, manifest}, good, {"null", AE_IFCHR, {}, 0}},
            OdbResult::UnsafeMember},
        {"fifo", {{".odb-manifest", AE_IFREG, manifest}, good, {"fifo", AE_IFIFO, {}, 0}},
            OdbResult::UnsafeMember},
        {"name over 255 bytes",
            {{".odb-manifest", AE_IFREG, manifest}, good, {QByteArray(256, 'n'), AE_IFREG, "x"}},
            OdbResult::UnsafeMember},
        {"second manifest",
            {{".odb-manifest", AE_IFREG, manifest}, good, {".odb-manifest", AE_IFREG, manifest}},
            OdbResult::UnsafeMember},
        {"file below a file",
            {{".odb-manifest", AE_IFREG, manifest}, good, {"good/file.jpg/x", AE_IFREG, "x"}},
            OdbResult::Damaged},
        {"size larger than the data",
            {{".odb-manifest", AE_IFREG, manifest}, good, {"big.jpg", AE_IFREG, "only this"}},
            OdbResult::Damaged, -1, 1ULL << 32},
        {"cut off",
            {{".odb-manifest", AE_IFREG, manifest}, good, {"long.jpg", AE_IFREG, QByteArray(100000, 'l')}},
            OdbResult::Damaged, 30000},
        {"wrong title", {{".odb-manifest", AE_IFREG, archivetest::Manifest("Velmora")}, good},
            OdbResult::Foreign},
        {"version 201", {{".odb-manifest", AE_IFREG, archivetest::Manifest("Orrindav.2.0", "201")}, good},
            OdbResult::NewerVersion},
        {"version no number",
            {{".odb-manifest", AE_IFREG, archivetest::Manifest("Orrindav.2.0", "2x")}, good},
            OdbResult::Foreign},
        {"no manifest", {good, {".odb-manifest", AE_IFREG, manifest}}, OdbResult::Foreign},
        {"manifest over 4 KiB", {{".odb-manifest", AE_IFREG, manifest + QByteArray(5000, '#')}, good},
            OdbResult::Foreign},
    };
    testsupport::MessageRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = m_root + QStringLiteral("/hostile.odb");
        // The name is used again in each round, so the archive of the round before is removed
        // first.
        QFile::remove(file);
        ASSERT_TRUE(archivetest::WriteArchive(file, c.members));
        // Cut only after writing, because libarchive completes a member with padding. The 30000
        // bytes end inside the 100000 bytes of long.jpg.
        if (c.cutTo >= 0) {
            ASSERT_TRUE(QFile::resize(file, c.cutTo));
        }
        // Zero means the header stays as written. The one other value, 1ULL << 32, claims 4 GiB
        // for nine bytes of data and in octal has 11 digits, just what the size field holds.
        if (c.claimedSize) {
            ASSERT_TRUE(archivetest::SetMemberSize(file, "big.jpg", c.claimedSize));
        }
        const QString target = testsupport::MakeTempDir(QStringLiteral("target"));
        ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/keep.txt"), "keep"));
        const auto targetBefore = Listing(target);
        // Taken after the archive is finished, so the archive itself is part of both listings and
        // only the restore can make them differ.
        const auto rootBefore = Listing(m_root);

        const OdbOutcome outcome = restore(file, target);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(Listing(target), targetBefore);
        EXPECT_EQ(Listing(m_root), rootBefore);
        EXPECT_FALSE(QFileInfo::exists(outsideDir + QStringLiteral("/abs")));
        // This is where "../x" and "a/../../x" would land: beside the target, outside both
        // listings.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(target).absolutePath() + QStringLiteral("/x")));

        // Through the command, the same refusal with its message.
        boxes.clear();
        // The target is still as it was, so the command meets the same conditions as the direct
        // call and must show the message of that outcome.
        EXPECT_NE(RestoreProc(nullptr, file, target), 0);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.lastText(), RestoreMessage(outcome));
        EXPECT_EQ(boxes.lastCaption(), QStringLiteral("復元"));
        EXPECT_EQ(Listing(target), targetBefore);
    }
    // The loop compares the box only with RestoreMessage() itself; these checks fix the wording
    // for two of the results.
    const OdbOutcome foreign{OdbResult::Foreign, {}};
    EXPECT_EQ(RestoreMessage(foreign),
        QStringLiteral("Orrindav.2.0のバックアップファイルではありません。\n処理を中止します。"));
    EXPECT_EQ(RestoreMessage(OdbOutcome{OdbResult::NewerVersion, {}}),
        QStringLiteral("このバージョンより上のバックアップファイルは復元できません。\n処理を中止します。"));
}

TEST_F(OdbArchiveTest, FilesThatAreNoBackupAreForeign)
{
    const QString random = m_root + QStringLiteral("/random.odb");
    ASSERT_TRUE(testsupport::WriteBytes(random, QByteArray(3000, '\x7f')));
    const QString empty = m_root + QStringLiteral("/empty.odb");
    ASSERT_TRUE(testsupport::WriteBytes(empty, QByteArray()));
    // The last entry is a folder, which exists but cannot be read as an archive.
    for (const QString& file : {random, empty, m_root + QStringLiteral("/missing.odb"), m_root}) {
        SCOPED_TRACE(qPrintable(file));
        QString title = QStringLiteral("unchanged");
        // A value no manifest here would give, so a failed call that writes to its outputs is
        // noticed. The null pointer shows that a caller may leave out the text.
        int version = -7;
        EXPECT_FALSE(GetBackupDefFile(file, &title, &version, nullptr));
        EXPECT_EQ(title, QStringLiteral("unchanged"));
        EXPECT_EQ(version, -7);
        const OdbOutcome o = restore(file, m_root + QStringLiteral("/never"));
        // Either answer will do, since these inputs fail at different stages; what counts is that
        // none is accepted and no target folder is made.
        EXPECT_TRUE(o.result == OdbResult::Unreadable || o.result == OdbResult::Foreign);
        EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/never")));
    }
}

TEST_F(OdbArchiveTest, ARestoreNeverWritesThroughALinkInTheTarget)
{
    write(QStringLiteral("sub/file.txt"), "inside");
    const QString file = m_root + QStringLiteral("/l.odb");
    ASSERT_TRUE(backup(file).ok());
    const QString outside = testsupport::MakeTempDir(QStringLiteral("elsewhere"));
    const QString target = testsupport::MakeTempDir(QStringLiteral("target"));
    // The archive has a real folder named sub where the target has a link. Following it would put
    // file.txt into the other folder, so the restore must stop with Conflict.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub")));
    const auto before = Listing(target);
    const OdbOutcome o = restore(file, target);
    EXPECT_EQ(o.result, OdbResult::Conflict);
    EXPECT_TRUE(Listing(outside).isEmpty());
    // Listing records a link by its target, so a link replaced by a folder would show here.
    EXPECT_EQ(Listing(target), before);

    // The folder the user chose may itself be a link: the restore goes where it
    // leads.
    const QString real = testsupport::MakeTempDir(QStringLiteral("real"));
    // The rule above is for links inside the target. The target path itself comes from the user,
    // and a link there is followed.
    const QString chosen = m_root + QStringLiteral("/chosen");
    ASSERT_TRUE(QFile::link(real, chosen));
    EXPECT_TRUE(restore(file, chosen).ok());
    EXPECT_EQ(testsupport::ReadBytes(real + QStringLiteral("/sub/file.txt")), QByteArray("inside"));
    // And so may the album folder of a backup.
    const QString albumLink = m_root + QStringLiteral("/album-link");
    // The album's files must be found through the link, although links met inside an album are
    // left out of the backup.
    ASSERT_TRUE(QFile::link(m_album, albumLink));
    EXPECT_TRUE(WriteOdbArchive(OdbBackupSource{albumLink, {}},
        OdbManifest{kTitle, QStringLiteral("200"), {}}, m_root + QStringLiteral("/via-link.odb"), nullptr)
                    .ok());
    EXPECT_TRUE(archivetest::ArchiveNames(m_root + QStringLiteral("/via-link.odb"))
                    .contains(QStringLiteral("sub/file.txt")));
}

TEST_F(OdbArchiveTest, SpaceIsCheckedBeforeAnythingIsWritten)
{
    write(QStringLiteral("big.jpg"), QByteArray(200000, 'b'));
    const QString file = m_root + QStringLiteral("/s.odb");
    ASSERT_TRUE(backup(file).ok());
    const QString target = testsupport::MakeTempDir(QStringLiteral("target"));
    // Put in place only after the first backup, which therefore still sees the real free space.
    testsupport::Installed<VolumeProvider, testsupport::FakeVolumes> volumes;
    // Half of the 200000 bytes that big.jpg needs, so both directions must refuse.
    volumes.free = 100000;
    EXPECT_EQ(restore(file, target).result, OdbResult::NoSpace);
    EXPECT_TRUE(Listing(target).isEmpty());
    const QString second = m_root + QStringLiteral("/s2.odb");
    EXPECT_EQ(backup(second).result, OdbResult::NoSpace);
    // The refusal comes before the file is created, so there is not even an empty archive to clean
    // up.
    EXPECT_FALSE(QFileInfo::exists(second));
    // The same archive and target now succeed, which shows that the free space was the only
    // obstacle.
    volumes.free = 10'000'000;
    EXPECT_TRUE(restore(file, target).ok());
}

TEST_F(OdbArchiveTest, ACancelledBackupKeepsTheOlderFileAndACancelledRestoreLeavesNothing)
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("f%1.jpg").arg(i), randomBytes(1000, uint(i)));
    const QString file = m_root + QStringLiteral("/c.odb");
    ASSERT_TRUE(testsupport::WriteBytes(file, "the older backup"));
    // The third look at the button cancels, after two that let the backup go on.
    archivetest::RecordingProgress cancelSoon(3);
    EXPECT_EQ(backup(file, &cancelSoon).result, OdbResult::Cancelled);
    EXPECT_EQ(testsupport::ReadBytes(file), QByteArray("the older backup"));
    // The album is a folder and does not appear in this list. A partly written archive under
    // another name would.
    EXPECT_EQ(QDir(m_root).entryList(QDir::Files), QStringList{QStringLiteral("c.odb")});

    ASSERT_TRUE(backup(file).ok());
    const QString target = testsupport::MakeTempDir(QStringLiteral("target"));
    // One of the names in the archive, so a restore that had already replaced files would change
    // these bytes.
    ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/f1.jpg"), "mine"));
    const auto before = Listing(target);
    archivetest::RecordingProgress cancelLate(5);
    EXPECT_EQ(restore(file, target, &cancelLate).result, OdbResult::Cancelled);
    EXPECT_EQ(Listing(target), before);
    // Two levels are missing. The check below is on the upper one, so folders made on the way to
    // the target must go too, or never be made.
    const QString fresh = m_root + QStringLiteral("/fresh/album");
    archivetest::RecordingProgress cancelFirst(1);
    EXPECT_EQ(restore(file, fresh, &cancelFirst).result, OdbResult::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/fresh")));
}

// Damaged copies of a real backup: whatever a byte becomes, a restore writes
// nothing outside its target, and a refused one leaves the target as it was and
// no staging folder behind.
TEST_F(OdbArchiveTest, DamagedBytesNeverWriteOutsideOrLeaveHalfARestore)
{
    write(QStringLiteral("旅行/a.jpg"), randomBytes(3000, 3));
    write(QStringLiteral("b.txt"), "b");
    const QString good = m_root + QStringLiteral("/good.odb");
    ASSERT_TRUE(backup(good).ok());
    // Every round starts from this copy, so damage does not add up from one round to the next.
    const QByteArray bytes = testsupport::ReadBytes(good);
    const QString sandbox = testsupport::MakeTempDir(QStringLiteral("sandbox"));
    const QString file = sandbox + QStringLiteral("/damaged.odb");
    const QString target = sandbox + QStringLiteral("/target");
    // A fixed start makes the damage the same on every run, so the round number in a failure
    // message is enough to repeat it.
    quint32 x = 12345;
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        QByteArray damaged = bytes;
        // Between one and four bytes are changed per round, as round % 4 runs from 0 to 3.
        for (int n = 0; n < 1 + round % 4; ++n) {
            x = x * 1664525u + 1013904223u;
            // Most hits in the headers, where the names and sizes are.
            const qsizetype at = (round % 2 ? x % quint32(damaged.size()) : (x >> 8) % 2048);
            // Odd rounds hit anywhere in the file, even rounds the first 2048 bytes. In round 0
            // the state becomes 87628868, so the byte at offset 284 is set to 5.
            damaged[at] = char(x >> 24);
        }
        ASSERT_TRUE(testsupport::WriteBytes(file, damaged));
        // A round whose damage did no harm leaves a complete restore in the target, so the folder
        // is built anew each time.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/keep"), "keep"));
        const OdbOutcome o = restore(file, target);
        // The sandbox holds the archive and the target side by side, so anything written one level
        // above the target turns up as a third name.
        const auto after = Listing(sandbox);
        for (auto it = after.begin(); it != after.end(); ++it)
            ASSERT_TRUE(it.key() == QStringLiteral("damaged.odb") || it.key() == QStringLiteral("target")
                || it.key().startsWith(QStringLiteral("target/")))
                << "round " << round << ": " << qPrintable(it.key());
        for (auto it = after.begin(); it != after.end(); ++it)
            ASSERT_FALSE(it.key().contains(QStringLiteral(".odb-restore-"))) << "round " << round;
        // Some changes may leave an archive that still restores, for example in a file's content.
        // The untouched target is demanded only of refusals.
        if (!o.ok()) {
            ++refused;
            ASSERT_EQ(Listing(target).keys(), QStringList{QStringLiteral("keep")}) << "round " << round;
        }
    }
    // Had every round been accepted, the check on refused restores would never have run and the
    // test would prove nothing.
    EXPECT_GT(refused, 0);
}

// A folder of the target that refuses new entries: for root (who may write
// anywhere) an immutable folder, for anyone else one without write permission.
class LockedFolder
{
public:
    explicit LockedFolder(const QString& dir)
        : m_dir(dir)
    {
        // Mode 0555 still allows reading and entering the folder but no new, renamed or deleted
        // entries. Root is not held by those bits, hence the immutable flag there. A file system
        // without that flag makes ok() false, and the test must then skip.
        m_ok = ::geteuid() == 0 ? setImmutable(true) : ::chmod(QFile::encodeName(dir).constData(), 0555) == 0;
    }
    // Runs even when locking failed, which does no harm. Without it the temporary folder could not
    // be cleared, and the listing and second restore after the block would meet a locked folder.
    ~LockedFolder()
    {
        if (::geteuid() == 0)
            setImmutable(false);
        else
            ::chmod(QFile::encodeName(m_dir).constData(), 0755);
    }
    bool ok() const { return m_ok; }

private:
    // Reads the flags first and changes one bit, because the set call replaces them all. Any
    // failed step gives false, and the descriptor is closed in each case.
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool done = false;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    QString m_dir;
    bool m_ok = false;
};

// A small ext4 file system of its own, mounted for the test (root only, and
// only where loop devices are there).
class SmallFileSystem
{
public:
    // Each failure simply leaves m_mounted false. Without root the paths stay empty too, so
    // mounted() has to be asked before path() or fill() is used.
    SmallFileSystem()
    {
        if (::geteuid() != 0)
            return;
        const QString dir = testsupport::MakeTempDir(QStringLiteral("smallfs"));
        m_image = dir + QStringLiteral("/fs.img");
        m_mount = dir + QStringLiteral("/mnt");
        QDir().mkpath(m_mount);
        QFile image(m_image);
        // 4 << 20 is 4194304 bytes, 4 MiB: small enough to fill quickly.
        if (!image.open(QIODevice::WriteOnly) || !image.resize(4 << 20))
            return;
        image.close();
        // True only if the program started, ended within 30 seconds, did not crash and returned 0.
        // A missing mkfs.ext4 is therefore an ordinary false.
        auto run = [](const QString& program, const QStringList& args) {
            QProcess p;
            p.start(program, args);
            return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        // The -F option lets mkfs work on a plain file, and -m 0 sets no blocks aside for root.
        // The mount is tried only if the file system was made.
        m_mounted = run(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-m", "0", m_image})
            && run(QStringLiteral("mount"), {"-o", "loop", m_image, m_mount});
    }
    // The mount goes before the image file that carries it. MNT_DETACH takes it out of the tree
    // even if something still has a file open there.
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
        if (!m_image.isEmpty())
            QFile::remove(m_image);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_mount; }

    // Writes one file until the file system has no room left.
    void fill() const
    {
        // Must not be called unless the mount succeeded: the folder would then be an ordinary one
        // and the loop would fill the disk it lies on. The file lies at the top of the mount,
        // outside the target, and so does not appear in the target's listing.
        QFile filler(m_mount + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        // The flush passes each block on to the kernel. Without it a write would only reach Qt's
        // buffer and the lack of room would be noticed late.
        while (filler.write(block) == block.size() && filler.flush()) { }
        ::fsync(filler.handle());
    }

private:
    QString m_image;
    QString m_mount;
    bool m_mounted = false;
};

// A progress that runs an action once every member has been staged, just
// before they are moved into the target.
class BeforeTheMove : public archivetest::RecordingProgress
{
public:
    // The 0 given to the base class means that this progress never cancels.
    explicit BeforeTheMove(std::function<void()> action)
        : RecordingProgress(0)
        , m_action(std::move(action))
    {
    }
    // The position reaches the upper bound when the last member is staged, and the restore moves
    // the files only after this call returns, so the action falls exactly between the two.
    void SetPos(int pos) override
    {
        RecordingProgress::SetPos(pos);
        // The exchange empties m_action before the call, so a second report of the last position
        // does not run it again.
        if (pos == high && m_action)
            std::exchange(m_action, nullptr)();
    }

private:
    std::function<void()> m_action;
};

// The move into place is the last step of a restore; when one of its renames
// fails, the renames before it are put back and the target keeps what it held.
TEST_F(OdbArchiveTest, AMoveIntoPlaceThatFailsPutsBackWhatItMoved)
{
    // Three kinds of change for the move: a file replaced at the top, one replaced in a folder,
    // and a new one in a folder that will be locked.
    write(QStringLiteral("keep.txt"), "the backup's");
    write(QStringLiteral("a/b.txt"), "new b");
    write(QStringLiteral("z/new.txt"), "new");
    const QString file = m_root + QStringLiteral("/ro.odb");
    ASSERT_TRUE(backup(file).ok());
    const QString target = testsupport::MakeTempDir(QStringLiteral("target"));
    ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/keep.txt"), "mine"));
    QDir().mkpath(target + QStringLiteral("/a"));
    ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/a/b.txt"), "my b"));
    // Exists in the target beforehand, so the restore has to add an entry to this folder and
    // cannot move the whole of z into place.
    QDir().mkpath(target + QStringLiteral("/z"));
    const auto before = Listing(target);
    {
        // The block ends the lock before the target is listed and restored again.
        LockedFolder locked(target + QStringLiteral("/z"));
        if (!locked.ok())
            GTEST_SKIP() << "no folder can be made read-only here";
        const OdbOutcome o = restore(file, target);
        // WriteFailed, not UnsafeMember or Damaged: the archive is sound and only the move into
        // the target went wrong.
        EXPECT_EQ(o.result, OdbResult::WriteFailed);
    }
    EXPECT_EQ(Listing(target), before);
    // The same archive goes in once the lock is gone, so the failure came from the folder and left
    // nothing that stands in the way.
    EXPECT_TRUE(restore(file, target).ok());
    EXPECT_EQ(testsupport::ReadBytes(target + QStringLiteral("/keep.txt")), QByteArray("the backup's"));
}

TEST_F(OdbArchiveTest, AFileSystemThatFillsUpDuringTheMoveLeavesTheTargetAsItWas)
{
    // Declared first and so destroyed last, after everything below that refers to it.
    SmallFileSystem fs;
    if (!fs.mounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    // Enough replaced files that the folder taking the target's own copies
    // needs more room than a full file system has.
    for (int i = 0; i < 300; ++i)
        write(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "new");
    const QString file = m_root + QStringLiteral("/full.odb");
    ASSERT_TRUE(backup(file).ok());
    // On the small file system, while the album and the archive stay on the ordinary one, so only
    // the restore runs out of room.
    const QString target = fs.path() + QStringLiteral("/album");
    QDir().mkpath(target);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(testsupport::WriteBytes(
            target + QStringLiteral("/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "old"));
    const auto before = Listing(target);
    // Filling up earlier would stop the restore while it still unpacks; at this point the unpacked
    // files are complete and only the move is left.
    BeforeTheMove fillUp([&] { fs.fill(); });
    const OdbOutcome o = restore(file, target, &fillUp);
    EXPECT_EQ(o.result, OdbResult::WriteFailed);
    // Putting the old files back has to work although the file system is still full.
    EXPECT_EQ(Listing(target), before);
}

// An archive nested deeper than an album can be is refused in the first
// reading, before anything is written; one as deep as an album can be restores.
TEST_F(OdbArchiveTest, NestingDeeperThanAnAlbumsPathsIsRefusedAtOnce)
{
    const QString target = testsupport::MakeTempDir(QStringLiteral("target"));
    ASSERT_TRUE(testsupport::WriteBytes(target + QStringLiteral("/keep"), "keep"));
    const auto before = Listing(target);
    struct Case {
        int depth; // parts of the deepest name, its file's included
        OdbResult expected;
    };
    // The pair 130 and 131 marks the limit from both sides, and 400 lies far beyond it.
    for (const Case c :
        {Case{130, OdbResult::Ok}, Case{131, OdbResult::UnsafeMember}, Case{400, OdbResult::UnsafeMember}}) {
        QList<Member> members{{".odb-manifest", AE_IFREG, archivetest::Manifest()}};
        QByteArray name;
        // Adds depth - 1 folders, and the file is the last part. A depth of 3 gives "d", "d/d" and
        // "d/d/leaf.txt".
        for (int level = 1; level < c.depth; ++level) {
            name += level == 1 ? "d" : "/d";
            members.append(Member{name, AE_IFDIR});
        }
        members.append(Member{name + "/leaf.txt", AE_IFREG, "leaf"});
        const QString file = m_root + QStringLiteral("/deep%1.odb").arg(c.depth);
        ASSERT_TRUE(archivetest::WriteArchive(file, members));
        archivetest::RecordingProgress progress(0);
        const OdbOutcome o = restore(file, target, &progress);
        EXPECT_EQ(o.result, c.expected) << c.depth;
        if (c.expected == OdbResult::Ok) {
            EXPECT_EQ(
                testsupport::ReadBytes(target + u'/' + QString::fromLatin1(name) + "/leaf.txt"), "leaf");
            // The accepted case really fills the target, so its tree is removed to make the
            // listing below, shared by all cases, match again.
            QDir(target + QStringLiteral("/d")).removeRecursively();
        } else {
            // Refused while the headers were first read: nothing was staged.
            EXPECT_TRUE(progress.texts.isEmpty()) << c.depth;
        }
        EXPECT_EQ(Listing(target), before) << c.depth;
    }
}

// A large archive can be cancelled while its headers are first read.
TEST_F(OdbArchiveTest, ARestoreCanBeCancelledWhileTheArchiveIsFirstRead)
{
    QList<Member> members{{".odb-manifest", AE_IFREG, archivetest::Manifest()}};
    // The members have no fault, so the cancel is the only thing that can end this restore early.
    for (int i = 0; i < 2000; ++i)
        members.append(Member{"f" + QByteArray::number(i), AE_IFREG, "x"});
    const QString file = m_root + QStringLiteral("/many.odb");
    ASSERT_TRUE(archivetest::WriteArchive(file, members));
    const QString target = m_root + QStringLiteral("/fresh");
    archivetest::RecordingProgress cancel(1);
    EXPECT_EQ(restore(file, target, &cancel).result, OdbResult::Cancelled);
    // No text was ever shown, so the stop came before staging began, and the target folder was not
    // made.
    EXPECT_TRUE(cancel.texts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(OdbManifest, ValuesRoundTripAndTheLimitHolds)
{
    // The text holds the characters the line format itself uses: a line break, a backslash and an
    // equals sign. Written as they are, the break would end the value early, so they must be
    // encoded and come back unchanged.
    const OdbManifest m{
        QStringLiteral("Orrindav.2.0"), QStringLiteral("200"), QStringLiteral("行1\n行2 \\ end=")};
    const auto bytes = EncodeOdbManifest(m);
    // Fatal, because the value is dereferenced on the next line.
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("title=Orrindav.2.0\nversion=200\n"));
    const auto back = ParseOdbManifest(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, m.title);
    EXPECT_EQ(back->text, m.text);
    EXPECT_EQ(back->VersionNumber(), 200);
    // Too long a text gives no manifest at all instead of a shortened one, so the writer cannot
    // make an archive that the reader would refuse.
    EXPECT_FALSE(EncodeOdbManifest(OdbManifest{m.title, m.version, QString(5000, u'x')}));
    // A title is required, and its bytes must be valid UTF-8, which ff fe is not.
    EXPECT_FALSE(ParseOdbManifest("version=200\n"));
    EXPECT_FALSE(ParseOdbManifest("title=\xff\xfe\n"));
    // The first line is valid, so it is the total of 5008 bytes that is refused.
    EXPECT_FALSE(ParseOdbManifest(QByteArray("title=a\n") + QByteArray(5000, 'x')));
    // A version that is no number does not spoil the parsing; it only leaves VersionNumber()
    // empty. The restore refuses it later, as the "2x" case above shows with Foreign.
    EXPECT_EQ(ParseOdbManifest("title=a\nversion=abc\n")->VersionNumber(), std::nullopt);
}

} // namespace
