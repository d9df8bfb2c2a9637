/*
 * Checks the file helpers for existence, deletion, moving, copying, the trash and path texts by
 * comparing the return value and then looking at the disk. The meaning of a result differs between
 * them: some return 0 or -1, MoveFileNoReplace returns EEXIST for a taken target, the shell
 * functions return Windows error codes, and the folder functions return true on success. A theme
 * shared by many tests is that links are handled as links and their targets stay untouched. Checks
 * that need an undeletable file or a second file system skip the rest of their test where the
 * machine offers none.
 */
#include "platform/fs/win32errors.h"
#include "store/files/filefunctions.h"
#include "store/files/folderentrykinds.h"
#include "store/records/records.h"
#include "support/fsfixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Uses lstat, so a link reports its own type and not that of its target; the check that a copied
// link is still a link depends on this. A missing path gives 0.
mode_t modeOf(const QString& p)
{
    struct stat st {
    };
    ::lstat(enc(p).constData(), &st);
    return st.st_mode;
}

// Takes write permission from the file itself. On POSIX systems deleting or renaming a file
// depends on its folder, not on this mode.
void makeReadOnly(const QString& p)
{
    ASSERT_EQ(::chmod(enc(p).constData(), 0444), 0);
}

// The location follows XDG_DATA_HOME, so a test that changes the variable also changes the folder
// read here.
QStringList trashedNames()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash/files"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Holds Shift down (as the window system reports it) while it lives.
class ShiftHeld
{
public:
    // The key press needs a window to go to, so the window is shown first. The code under test
    // does not see this object; it learns about the key from the application's modifier state.
    ShiftHeld()
    {
        m_window.show();
        QTest::keyPress(&m_window, Qt::Key_Shift, Qt::ShiftModifier);
    }
    // The key state belongs to the whole process, so Shift has to be released or later deletions
    // would see it as held.
    ~ShiftHeld() { QTest::keyRelease(&m_window, Qt::Key_Shift, Qt::NoModifier); }

private:
    QWindow m_window;
};

} // namespace

// The three functions answer in different ways. CheckPathExists and CheckFolderExists return 0 for
// yes, and the second gives -1 for something that is no folder. CheckIsDirectory returns -1 for a
// folder and 0 for a file. A missing path gives a Windows code in all three.
TEST(FileFunctions, ExistenceTestsReportKindAndWindowsCode)
{
    const QString d = MakeTempDir(QStringLiteral("exist"));
    QDir().mkpath(d + QStringLiteral("/Photos"));
    WriteBytes(d + QStringLiteral("/a.jpg"), "x");
    ::symlink("nowhere", enc(d + QStringLiteral("/dangling")).constData());
    ::symlink("Photos", enc(d + QStringLiteral("/linkdir")).constData());

    struct Case {
        const char* rel;
        int pathExists;
        int folderExists;
        int isDirectory;
    };
    // A missing parent gives "file not found", while a file used as a parent, /a.jpg/x, gives
    // "path not found". The dangling link exists as a path, because the link itself is there, but
    // it leads to no folder.
    const Case cases[] = {
        {"/Photos", 0, 0, -1},
        {"/Photos/", 0, 0, -1},
        {"/a.jpg", 0, -1, 0},
        {"/a.jpg/", 0, -1, ERROR_PATH_NOT_FOUND}, // tested as given: not a folder
        {"/missing", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"/missing/x", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"/a.jpg/x", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {"/dangling", 0, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"/linkdir/", 0, 0, -1},
    };
    for (const Case& c : cases) {
        const QString p = d + QString::fromLatin1(c.rel);
        EXPECT_EQ(CheckPathExists(p), c.pathExists) << c.rel;
        EXPECT_EQ(CheckFolderExists(p), c.folderExists) << c.rel;
        EXPECT_EQ(CheckIsDirectory(p), c.isDirectory) << c.rel;
    }
}

// A file that is already gone counts as deleted and gives 0; a folder is refused with -1 and
// stays.
TEST(FileFunctions, DeleteFileForce)
{
    const QString d = MakeTempDir(QStringLiteral("del"));
    EXPECT_EQ(DeleteFileForce(d + QStringLiteral("/missing.jpg")), 0);

    EXPECT_EQ(DeleteFileForce(d), -1);
    EXPECT_TRUE(QFileInfo(d).isDir());

    const QString ro = d + QStringLiteral("/ro.jpg");
    WriteBytes(ro, "x");
    makeReadOnly(ro);
    EXPECT_EQ(DeleteFileForce(ro), 0);
    EXPECT_FALSE(exists(ro));

    // A link goes; what it points at stays, with its permissions untouched.
    const QString target = d + QStringLiteral("/target.jpg");
    const QString link = d + QStringLiteral("/link.jpg");
    WriteBytes(target, "keep");
    makeReadOnly(target);
    ASSERT_EQ(::symlink("target.jpg", enc(link).constData()), 0);
    EXPECT_EQ(DeleteFileForce(link), 0);
    EXPECT_FALSE(exists(link));
    EXPECT_EQ(ReadBytes(target), "keep");
    // Making a link's file writable before deletion would change the target's mode, because chmod
    // follows links. The unchanged 0444 shows that this did not happen.
    EXPECT_EQ(modeOf(target) & 0777, 0444u);

    const QString stuck = d + QStringLiteral("/stuck.jpg");
    WriteBytes(stuck, "x");
    // The guard stays alive until the end of the test, so both checks below run while the file
    // cannot be deleted.
    Undeletable guard(stuck);
    if (!guard.ok()) {
        GTEST_SKIP() << "cannot make a file undeletable here";
    }
    EXPECT_EQ(DeleteFileForce(stuck), -1);
    EXPECT_TRUE(exists(stuck));
}

// A move never overwrites and takes files only. Within one file system and across two, the result
// must look the same: source gone, bytes at the target, time kept and no temporary file.
TEST(FileFunctions, MoveFileForce)
{
    const QString d = MakeTempDir(QStringLiteral("move"));
    const QString src = d + QStringLiteral("/a.jpg");
    const QString dst = d + QStringLiteral("/b.jpg");
    WriteBytes(src, "aaa");
    makeReadOnly(src);
    EXPECT_EQ(MoveFileForce(src, dst), 0);
    EXPECT_FALSE(exists(src));
    EXPECT_EQ(ReadBytes(dst), "aaa");
    EXPECT_TRUE(modeOf(dst) & S_IWUSR) << "the read-only state is not set again";

    // An existing target, a folder or a missing source: nothing moves.
    WriteBytes(src, "new");
    EXPECT_EQ(MoveFileForce(src, dst), -1);
    // MoveFileForce gives -1 for each failure, while this function names the taken target, so a
    // caller can choose another name in that case.
    EXPECT_EQ(MoveFileNoReplace(src, dst), EEXIST) << "a taken target is told apart";
    EXPECT_EQ(ReadBytes(src), "new");
    EXPECT_EQ(ReadBytes(dst), "aaa");
    QDir().mkpath(d + QStringLiteral("/sub"));
    EXPECT_EQ(MoveFileForce(d + QStringLiteral("/sub"), d + QStringLiteral("/sub2")), -1);
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("/sub")).isDir());
    EXPECT_EQ(MoveFileForce(d + QStringLiteral("/none.jpg"), d + QStringLiteral("/c.jpg")), -1);
    EXPECT_EQ(MoveFileForce(src, d + QStringLiteral("/nofolder/c.jpg")), -1);
    EXPECT_EQ(ReadBytes(src), "new");

    // Across file systems: a copy with the same bytes and time, then the source goes.
    RemoveLater other{otherFileSystemDir(d)};
    if (other.dir.isEmpty()) {
        GTEST_SKIP() << "no second file system to move across";
    }
    // A fixed time far in the past, so that a copy which simply gets the current time cannot pass.
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, enc(src).constData(), times, 0), 0);
    const QString far = other.dir + QStringLiteral("/c.jpg");
    EXPECT_EQ(MoveFileForce(src, far), 0);
    EXPECT_FALSE(exists(src));
    EXPECT_EQ(ReadBytes(far), "new");
    EXPECT_EQ(QFileInfo(far).lastModified().toSecsSinceEpoch(), 1100000000);
    // Hidden entries are included, so the single expected name also proves that no temporary file
    // remains.
    EXPECT_EQ(QDir(other.dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("c.jpg")});
}

// The number goes before the last dot and starts at 2. With photo.jpg and photo2.jpg present the
// first free name is photo3.jpg. The dot in the folder a.b is not taken for an extension, so
// readme becomes readme2. x.tar.gz does not exist and is numbered all the same.
TEST(FileFunctions, MakeUniqueFileName)
{
    const QString d = MakeTempDir(QStringLiteral("uniq"));
    WriteBytes(d + QStringLiteral("/photo.jpg"), "x");
    WriteBytes(d + QStringLiteral("/photo2.jpg"), "x");
    QDir().mkpath(d + QStringLiteral("/a.b"));
    WriteBytes(d + QStringLiteral("/a.b/readme"), "x");
    EXPECT_EQ(MakeUniqueFileName(d + QStringLiteral("/photo.jpg")), d + QStringLiteral("/photo3.jpg"));
    EXPECT_EQ(MakeUniqueFileName(d + QStringLiteral("/a.b/readme")), d + QStringLiteral("/a.b/readme2"));
    EXPECT_EQ(MakeUniqueFileName(d + QStringLiteral("/x.tar.gz")), d + QStringLiteral("/x.tar2.gz"));
}

// The path is both input and output. Success returns 0 and leaves an exact, existing path as it
// was, with its final slash; failure returns 1 and must not touch it.
TEST(FileFunctions, ExpandToLongPathName)
{
    const QString d = MakeTempDir(QStringLiteral("long"));
    QDir().mkpath(d + QStringLiteral("/Photos/2005"));
    WriteBytes(d + QStringLiteral("/Photos/2005/a.jpg"), "x");
    // A path that exists but is longer than the program's paths may be.
    QString deep = d;
    // Each round adds 41 bytes, so the loop ends at 280 bytes or a little more. Names of 40
    // letters stay well below the file system's limit for one name, which leaves the total length
    // as the reason for the refusal.
    while (enc(deep).size() < 280)
        deep += QStringLiteral("/") + QString(40, u'd');
    ASSERT_TRUE(QDir().mkpath(deep));

    struct Case {
        QString in;
        int result;
        QString out;
    };
    const Case cases[] = {
        {d + QStringLiteral("/Photos/2005/"), 0, d + QStringLiteral("/Photos/2005/")},
        {d + QStringLiteral("/Photos/2005/a.jpg"), 0, d + QStringLiteral("/Photos/2005/a.jpg")},
        {QStringLiteral("/"), 0, QStringLiteral("/")},
        {d + QStringLiteral("/photos/2005/"), 1, {}}, // names are exact
        {d + QStringLiteral("/Photos//2005/"), 1, {}},
        {d + QStringLiteral("/Photos/2006/"), 1, {}},
        {QStringLiteral("//server/share/x"), 1, {}},
        {QStringLiteral("Photos/2005"), 1, {}},
        {QString(), 1, {}},
        {deep, 1, {}},
    };
    for (const Case& c : cases) {
        // A copy, because the function may write to its argument and the original is needed for
        // the comparison.
        QString path = c.in;
        EXPECT_EQ(ExpandToLongPathName(path), c.result) << qPrintable(c.in);
        EXPECT_EQ(path, c.result == 0 ? c.out : c.in) << qPrintable(c.in);
    }
}

TEST(FileFunctions, MakeNetworkPathDisplayName)
{
    // Without a final slash the last part is taken for a file name and left out: //srv/photos/2005
    // shows only photos. The share itself is kept even without the slash. The row with %1 and %2
    // makes sure that names which look like placeholders are not filled in a second time.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"//srv/photos/", u"'srv' の photos"},
        {u"//srv/photos/2005/summer/", u"'srv' の photos の 2005/summer"},
        {u"//srv/photos/2005/summer/a.jpg", u"'srv' の photos の 2005/summer"},
        {u"//srv/photos/2005", u"'srv' の photos"},
        {u"//srv/photos", u"'srv' の photos"},
        {u"//srv", u"'srv' の "},
        {u"//%1/%2/", u"'%1' の %2"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(MakeNetworkPathDisplayName(QString::fromUtf16(in)), QString::fromUtf16(out));
}

// The result is 1 for the renamed folder itself, 2 for a folder below it and 0 for the others,
// whose path stays as it is.
TEST(FileFunctions, RebaseFolderPath)
{
    struct Case {
        const char* node;
        const char* old;
        int result;
        const char* after;
    };
    // The part up to the old path is replaced and the rest is kept: 2005/Summer/Beach with the old
    // path 2005/Summer becomes 2006/new/Beach. 20051 begins with the same letters as 2005 but has
    // no slash after them, so it is a different folder.
    const Case cases[] = {
        {"2005", "2005", 1, "2006/new"},
        {"2005/Summer", "2005", 2, "2006/new/Summer"},
        {"2005/Summer/Beach", "2005/Summer", 2, "2006/new/Beach"},
        {"20051", "2005", 0, "20051"},
        {"2005/summer", "2005/Summer", 0, "2005/summer"}, // another folder on this system
        {"Trip/2005", "2005", 0, "Trip/2005"},
    };
    for (const Case& c : cases) {
        FolderData node;
        node.Path = QString::fromLatin1(c.node);
        // A marker value that shows that nothing besides the path is changed.
        node.FolderNo = 7;
        FolderData old;
        old.Path = QString::fromLatin1(c.old);
        EXPECT_EQ(RebaseFolderPath(&node, old, QStringLiteral("2006/new")), c.result) << c.node;
        EXPECT_EQ(node.Path, QString::fromLatin1(c.after)) << c.node;
        EXPECT_EQ(node.FolderNo, 7);
    }
}

// The folder itself stays and what is inside goes, with hidden files, read-only files and names
// that are not valid UTF-8. Of a link only the link goes.
TEST(FileFunctions, DeleteFolderContentsEmptiesEverythingButNeverFollowsLinks)
{
    const QString d = MakeTempDir(QStringLiteral("empty"));
    const RemoveLater cleanup{d};
    EXPECT_FALSE(DeleteFolderContents(d + QStringLiteral("/missing")));

    const QString outside = MakeTempDir(QStringLiteral("outside"));
    WriteBytes(outside + QStringLiteral("/precious.jpg"), "keep");

    const QString f = d + QStringLiteral("/album");
    QDir().mkpath(f + QStringLiteral("/sub/deeper"));
    WriteBytes(f + QStringLiteral("/a.jpg"), "a");
    WriteBytes(f + QStringLiteral("/.hidden"), "h");
    WriteBytes(f + QStringLiteral("/sub/ro.jpg"), "r");
    makeReadOnly(f + QStringLiteral("/sub/ro.jpg"));
    WriteBytes(f + QStringLiteral("/sub/deeper/b.jpg"), "b");
    ::symlink(enc(outside).constData(), enc(f + QStringLiteral("/sub/toOutside")).constData());
    // A name that is not valid UTF-8 cannot pass through a QString and back.
    const QByteArray odd = enc(f) + "/\xff\xfe.jpg";
    // The file gets a plain name first and is then renamed with raw bytes, because the helper
    // takes a QString, which cannot carry this name.
    WriteBytes(f + QStringLiteral("/tmp"), "");
    ASSERT_EQ(::rename(enc(f + QStringLiteral("/tmp")).constData(), odd.constData()), 0);
    // The current directory lies in a folder that goes.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(f + QStringLiteral("/sub/deeper")));

    EXPECT_TRUE(DeleteFolderContents(f));
    // Read before the old directory is restored, since the line after it changes the value under
    // test. Restoring comes before the checks because the current directory is shared by the whole
    // process.
    const QString now = QDir::currentPath();
    QDir::setCurrent(before);
    EXPECT_TRUE(QFileInfo(f).isDir());
    EXPECT_TRUE(QDir(f).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/precious.jpg")), "keep");
    // The process must end up in the emptied folder and not in one that no longer exists. The
    // canonical form is compared because the current path is reported with links resolved.
    EXPECT_EQ(now, QFileInfo(f).canonicalFilePath());

    // One file that cannot go: false, and everything else is still deleted.
    QDir().mkpath(f + QStringLiteral("/keep"));
    QDir().mkpath(f + QStringLiteral("/other"));
    WriteBytes(f + QStringLiteral("/keep/stuck.jpg"), "s");
    WriteBytes(f + QStringLiteral("/keep/loose.jpg"), "l");
    WriteBytes(f + QStringLiteral("/other/c.jpg"), "c");
    WriteBytes(f + QStringLiteral("/d.jpg"), "d");
    {
        // Limited to this block, so the guard ends before the folder is cleaned up at the end of
        // the test.
        Undeletable guard(f + QStringLiteral("/keep/stuck.jpg"));
        if (!guard.ok()) {
            GTEST_SKIP() << "cannot make a file undeletable here";
        }
        EXPECT_FALSE(DeleteFolderContents(f));
    }
    EXPECT_TRUE(exists(f + QStringLiteral("/keep/stuck.jpg")));
    EXPECT_FALSE(exists(f + QStringLiteral("/other")));
    EXPECT_FALSE(exists(f + QStringLiteral("/d.jpg")));
    // For an ordinary user the right to delete belongs to the folder and not to the single file,
    // so what happens to the neighbour of the stuck file is checked for root alone.
    if (::geteuid() == 0) {
        EXPECT_FALSE(exists(f + QStringLiteral("/keep/loose.jpg")));
    }
}

// Expects files, subfolders, odd names and times to arrive, read-only files to become writable
// copies, and links to be made again as links instead of copying what they point at.
TEST(FileFunctions, CopyFolderTree)
{
    const QString d = MakeTempDir(QStringLiteral("tree"));
    const RemoveLater cleanup{d};
    const QString x = d + QStringLiteral("/x");
    QDir().mkpath(x + QStringLiteral("/y/z"));
    WriteBytes(x + QStringLiteral("/a.jpg"), "a");
    WriteBytes(x + QStringLiteral("/y/ro.jpg"), "r");
    makeReadOnly(x + QStringLiteral("/y/ro.jpg"));
    // The modified time 1100000000 is looked for at the copy, so it must differ from the time of
    // the test run.
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, enc(x + QStringLiteral("/y/ro.jpg")).constData(), times, 0);
    WriteBytes(x + QStringLiteral("/y/z/b.jpg"), "b");
    const QString outside = MakeTempDir(QStringLiteral("outside"));
    WriteBytes(outside + QStringLiteral("/big.jpg"), "not copied");
    ::symlink(enc(outside).constData(), enc(x + QStringLiteral("/link")).constData());
    WriteBytes(x + QStringLiteral("/tmp"), "odd");
    // A name that is no valid UTF-8, kept as raw bytes so that it can be added to both the source
    // and the target path.
    const QByteArray odd = "/\xff.jpg";
    ::rename(enc(x + QStringLiteral("/tmp")).constData(), (enc(x) + odd).constData());

    // Into itself, directly or through "..": refused before anything is copied.
    EXPECT_FALSE(CopyFolderTree(x, x));
    EXPECT_FALSE(CopyFolderTree(x, x + QStringLiteral("/y")));
    // As text this path differs from x/y, so the refusal needs the ".." to be resolved before the
    // comparison.
    EXPECT_FALSE(CopyFolderTree(x, d + QStringLiteral("/x/y/../y")));
    EXPECT_FALSE(exists(x + QStringLiteral("/y/a.jpg")));

    // A sibling whose name begins with the name of the source. A plain comparison of the
    // beginnings would take xy for a folder inside x and refuse the copy.
    const QString xy = d + QStringLiteral("/xy");
    QDir().mkpath(xy);
    EXPECT_TRUE(CopyFolderTree(x, xy));
    EXPECT_EQ(ReadBytes(xy + QStringLiteral("/a.jpg")), "a");
    EXPECT_EQ(ReadBytes(xy + QStringLiteral("/y/ro.jpg")), "r");
    EXPECT_TRUE(modeOf(xy + QStringLiteral("/y/ro.jpg")) & S_IWUSR) << "the copy is writable";
    EXPECT_EQ(QFileInfo(xy + QStringLiteral("/y/ro.jpg")).lastModified().toSecsSinceEpoch(), 1100000000);
    EXPECT_EQ(ReadBytes(xy + QStringLiteral("/y/z/b.jpg")), "b");
    EXPECT_TRUE(S_ISLNK(modeOf(xy + QStringLiteral("/link"))));
    EXPECT_EQ(QFileInfo(xy + QStringLiteral("/link")).symLinkTarget(), outside);
    struct stat st {
    };
    // Asks with the raw bytes, as the name would not survive the way through a QString.
    EXPECT_EQ(::lstat((enc(xy) + odd).constData(), &st), 0);
    EXPECT_TRUE(
        QDir(xy).entryList(QStringList{QStringLiteral(".orrinda*")}, QDir::Hidden | QDir::Files).isEmpty());

    // Nothing at the target is overwritten: a taken file or folder is a failure.
    const QString t1 = d + QStringLiteral("/taken1");
    QDir().mkpath(t1);
    WriteBytes(t1 + QStringLiteral("/a.jpg"), "mine");
    EXPECT_FALSE(CopyFolderTree(x, t1));
    EXPECT_EQ(ReadBytes(t1 + QStringLiteral("/a.jpg")), "mine");
    const QString t2 = d + QStringLiteral("/taken2");
    // The existing folder y already makes the copy fail, though nothing in it is in the way. The
    // file a.jpg on the top level is copied nevertheless, and the failure does not take it back.
    QDir().mkpath(t2 + QStringLiteral("/y"));
    EXPECT_FALSE(CopyFolderTree(x, t2));
    EXPECT_EQ(ReadBytes(t2 + QStringLiteral("/a.jpg")), "a") << "what was copied stays";
    EXPECT_FALSE(CopyFolderTree(d + QStringLiteral("/missing"), t2));
}

// The last argument of the shell functions decides whether to ask first. DeleteExistingFiles asks
// on its own, leaves out paths that do not exist, and returns true when the user declines.
TEST(FileFunctions, ShellDeleteAsksAndMovesToTheBin)
{
    const QString d = MakeTempDir(QStringLiteral("shell"));
    testsupport::MessageRecorder rec;

    // Nothing to delete is a success and raises no question, even with the confirm flag set.
    EXPECT_EQ(ShellDeleteFiles({}, nullptr, 1), 0);
    EXPECT_FALSE(DeleteExistingFiles({d + QStringLiteral("/none1"), d + QStringLiteral("/none2")}));
    EXPECT_EQ(rec.count(), 0u);

    const QString a = d + QStringLiteral("/orrinda-a.jpg");
    WriteBytes(a, "a");
    // The answer has to be queued before the call, which shows its question and waits for the
    // reply.
    rec.queueAnswer(IDNO);
    EXPECT_EQ(ShellDeleteFile(a, nullptr, 1), ERROR_CANCELLED);
    EXPECT_EQ(rec.lastText(), QStringLiteral("'orrinda-a.jpg' をごみ箱に移動しますか?"));
    // The mask removes the icon and default button bits, so only the set of buttons is compared.
    EXPECT_EQ(rec.messages().back().type & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_TRUE(exists(a));

    EXPECT_EQ(ShellDeleteFile(a, nullptr, 0), 0);
    EXPECT_FALSE(exists(a));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("orrinda-a.jpg")));
    EXPECT_EQ(rec.count(), 1u) << "no question without the confirm flag";

    EXPECT_NE(ShellDeleteFile(d + QStringLiteral("/none"), nullptr, 0), 0);

    const QString b = d + QStringLiteral("/orrinda-b.jpg");
    const QString c = d + QStringLiteral("/orrinda-c");
    WriteBytes(b, "b");
    QDir().mkpath(c + QStringLiteral("/inner"));
    rec.clear();
    // Three paths are given but one does not exist, so the question speaks of 2 items. The folder
    // c goes to the bin as a whole, with its subfolder.
    EXPECT_FALSE(DeleteExistingFiles({b, d + QStringLiteral("/none"), c}));
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.lastText(), QStringLiteral("これらの 2 個の項目をごみ箱に移動しますか?"));
    EXPECT_FALSE(exists(b));
    EXPECT_FALSE(exists(c));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("orrinda-c")));

    rec.clear();
    WriteBytes(b, "b");
    rec.queueAnswer(IDNO);
    EXPECT_TRUE(DeleteExistingFiles({b}));
    EXPECT_TRUE(exists(b));
}

// The bin lives in the user's data folder. A data folder that does not exist yet is
// made; one whose "Trash" cannot be a folder means no bin, and then nothing is
// deleted. Nothing ever lands below the current directory.
// A path that cannot go keeps none of the others: each is tried, and the code
// is that of the first failure.
TEST(FileFunctions, ShellDeleteTriesEveryPathPastOneThatFails)
{
    // The file names are not used by other tests here, so an entry that another test put in the
    // bin cannot satisfy the checks.
    const QString d = MakeTempDir(QStringLiteral("shellmany"));
    const QString a = d + QStringLiteral("/orrinda-many-a.jpg");
    const QString c = d + QStringLiteral("/orrinda-many-c.jpg");
    WriteBytes(a, "a");
    WriteBytes(c, "c");
    // The missing path stands in the middle: a goes before it, and c can go only if the loop
    // continues after the failure. The code returned is still that of gone.jpg.
    EXPECT_EQ(ShellDeleteFiles({a, d + QStringLiteral("/gone.jpg"), c}, nullptr, 0), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(c));
    const QStringList binned = trashedNames();
    EXPECT_TRUE(binned.contains(QStringLiteral("orrinda-many-a.jpg")));
    EXPECT_TRUE(binned.contains(QStringLiteral("orrinda-many-c.jpg")));
}

TEST(FileFunctions, ShellDeleteUsesOnlyTheUsersBin)
{
    const QString d = MakeTempDir(QStringLiteral("bin"));
    // An empty folder made the current one, so that a bin created under a relative path would show
    // up as an entry in it.
    const QString cwd = MakeTempDir(QStringLiteral("cwd"));
    const QString before = QDir::currentPath();
    // The variable and the current directory belong to the process, so both are kept and put back
    // for the tests that follow.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    QDir::setCurrent(cwd);

    const QString freshData = MakeTempDir(QStringLiteral("data")) + QStringLiteral("/not/yet");
    qputenv("XDG_DATA_HOME", enc(freshData));
    WriteBytes(d + QStringLiteral("/a.jpg"), "a");
    // The result is stored and checked after the environment is restored, so no check runs while
    // the data folder is redirected.
    const int first = ShellDeleteFile(d + QStringLiteral("/a.jpg"), nullptr, 0);

    const QString noBin = MakeTempDir(QStringLiteral("data"));
    // A plain file takes the name that the bin's folder needs, so the bin cannot be made there.
    WriteBytes(noBin + QStringLiteral("/Trash"), "");
    qputenv("XDG_DATA_HOME", enc(noBin));
    WriteBytes(d + QStringLiteral("/b.jpg"), "b");
    const int second = ShellDeleteFile(d + QStringLiteral("/b.jpg"), nullptr, 0);

    qputenv("XDG_DATA_HOME", previous);
    QDir::setCurrent(before);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(exists(freshData + QStringLiteral("/Trash/files/a.jpg")));
    EXPECT_NE(second, 0);
    EXPECT_EQ(ReadBytes(d + QStringLiteral("/b.jpg")), "b");
    EXPECT_TRUE(QDir(cwd).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// With Shift held the folder is deleted without the bin and the question has a different text.
// Read-only files inside must go as well, and the link's target must stay.
TEST(FileFunctions, ShellDeleteWithShiftDeletesForGood)
{
    const QString d = MakeTempDir(QStringLiteral("shift"));
    const QString outside = MakeTempDir(QStringLiteral("outside"));
    WriteBytes(outside + QStringLiteral("/precious.jpg"), "keep");
    const QString f = d + QStringLiteral("/orrinda-gone");
    QDir().mkpath(f + QStringLiteral("/sub"));
    WriteBytes(f + QStringLiteral("/sub/ro.jpg"), "r");
    makeReadOnly(f + QStringLiteral("/sub/ro.jpg"));
    ::symlink(enc(outside).constData(), enc(f + QStringLiteral("/link")).constData());

    testsupport::MessageRecorder rec;
    ShiftHeld shift;
    // Makes sure that the simulated key is really seen. Otherwise the folder would go to the bin
    // and the checks below would fail for a misleading reason.
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    // The path ends in a slash, yet the question must still show the folder's name and not an
    // empty one.
    EXPECT_EQ(ShellDeleteFile(f + QStringLiteral("/"), nullptr, 1), 0);
    EXPECT_EQ(rec.lastText(), QStringLiteral("'orrinda-gone' を完全に削除しますか?"));
    EXPECT_FALSE(exists(f));
    EXPECT_FALSE(trashedNames().contains(QStringLiteral("orrinda-gone")));
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/precious.jpg")), "keep");
}

// FolderEntryKinds reads a folder once and then answers by name. Other is its answer for a link
// and also whenever no listing is held, so it does not mean that the name is missing; Missing is
// given only after a successful read.
TEST(FileFunctions, AListingTellsTheKindsOfAFoldersEntriesAndAFileMovesWithoutReplacing)
{
    const QString d = MakeTempDir(QStringLiteral("listed"));
    WriteBytes(d + QStringLiteral("/a.jpg"), "a");
    WriteBytes(d + QStringLiteral("/taken.jpg"), "taken");
    QDir().mkpath(d + QStringLiteral("/sub"));
    ASSERT_EQ(::symlink("a.jpg", enc(d + QStringLiteral("/link.jpg")).constData()), 0);
    WriteBytes(d + QStringLiteral("/写真.jpg"), "jp");

    FolderEntryKinds kinds;
    EXPECT_EQ(kinds.KindOf(QStringLiteral("a.jpg")), FolderEntryKinds::Other) << "nothing is known unread";
    ASSERT_TRUE(kinds.Read(d));
    struct Case {
        const char* name;
        FolderEntryKinds::Kind kind;
    };
    // A.jpg is Missing although a.jpg is there: names are compared exactly.
    for (const Case& c : {Case{"a.jpg", FolderEntryKinds::File}, Case{"写真.jpg", FolderEntryKinds::File},
             Case{"sub", FolderEntryKinds::Folder}, Case{"link.jpg", FolderEntryKinds::Other},
             Case{"none.jpg", FolderEntryKinds::Missing}, Case{"A.jpg", FolderEntryKinds::Missing}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kinds.KindOf(QString::fromUtf8(c.name)), c.kind);
    }
    // A folder with more entries than allowed is not listed at all.
    EXPECT_FALSE(kinds.Read(d, 3));
    // The folder has five entries and three were allowed. The earlier listing is dropped as well,
    // so a.jpg goes from File back to Other instead of being answered from old data.
    EXPECT_FALSE(kinds.IsRead());
    EXPECT_EQ(kinds.KindOf(QStringLiteral("a.jpg")), FolderEntryKinds::Other);
    EXPECT_FALSE(kinds.Read(d + QStringLiteral("/missing")));

    // The move never replaces, and tells a taken target apart.
    EXPECT_EQ(MoveFileNoReplace(d + QStringLiteral("/a.jpg"), d + QStringLiteral("/taken.jpg")), EEXIST);
    EXPECT_EQ(ReadBytes(d + QStringLiteral("/taken.jpg")), "taken");
    // Also prepares the next check, since a.jpg is now gone from the folder it was listed in.
    EXPECT_EQ(MoveFileNoReplace(d + QStringLiteral("/a.jpg"), d + QStringLiteral("/sub/a.jpg")), 0);
    EXPECT_EQ(ReadBytes(d + QStringLiteral("/sub/a.jpg")), "a");
    // A source that is gone since it was listed is a failure.
    EXPECT_EQ(MoveFileNoReplace(d + QStringLiteral("/a.jpg"), d + QStringLiteral("/b.jpg")), -1);
    EXPECT_FALSE(exists(d + QStringLiteral("/b.jpg")));
    // A read-only file moves.
    WriteBytes(d + QStringLiteral("/ro.jpg"), "ro");
    makeReadOnly(d + QStringLiteral("/ro.jpg"));
    EXPECT_EQ(MoveFileNoReplace(d + QStringLiteral("/ro.jpg"), d + QStringLiteral("/sub/ro.jpg")), 0);
    EXPECT_EQ(ReadBytes(d + QStringLiteral("/sub/ro.jpg")), "ro");
    EXPECT_TRUE(modeOf(d + QStringLiteral("/sub/ro.jpg")) & S_IWUSR) << "a moved file ends writable";
}
