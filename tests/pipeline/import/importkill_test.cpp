// An import killed at each of its steps, in a process of its own stopped there
// with SIGKILL, and what the next import or folder check finds and leaves: no
// visible file without its row, no row without its file, no side file that is
// not its item's own, no hidden work file of a writer that is gone. Also: a new
// item never takes a side file it did not write, and the sweeps leave every
// work file whose writer still holds it.
#include "pipeline/import/importfile.h"
#include "pipeline/import/importjournal.h"
#include "pipeline/import/importrun.h"
#include "pipeline/sync/foldersync.h"
#include "platform/dao/daoworkspace.h"
#include "platform/fs/workfilename.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/records/records.h"
#include "store/sidefiles/sidefiles.h"
#include "store/sidefiles/workfiles.h"
#include "store/system/userfolders.h"
#include "support/currentalbumtest.h"
#include "support/exif_fixture.h"
#include "support/testenv.h"
#include "support/videofixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// ---- the child: an import stopped at one step as a kill would stop it ----

int g_killStep = -1;
int g_killAt = 0;
int g_passed = 0;

void killAtStep(ImportStep step)
{
    if (int(step) == g_killStep && ++g_passed == g_killAt)
        ::raise(SIGKILL);
}

struct ChildFrame : testsupport::FakeMainFrame {
    ChildFrame() { withView = false; }
};

// Opens the album its parent named and imports the sources into its top
// folder, in a run of groups of three or file by file, as the parent asked.
// 3 when no kill came.
int importAndDie()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    g_ProgramDir = env.value(QStringLiteral("KILL_PROGRAM_DIR"));
    g_UserDataDir = env.value(QStringLiteral("KILL_USER_DIR"));
    const QString dbPath = env.value(QStringLiteral("KILL_DB"));
    DesktopEntry e;
    e.Path = dbPath;
    e.LocalDBName = QStringLiteral("Local001.mdb");
    const int albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, albumNo, false);
    testsupport::Installed<IMainFrame, ChildFrame> frame;
    CdbDatabase& db = g_DesktopManager.m_db;
    if (!db.OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false))
        return 10;
    FolderData root;
    root.Desktop = true;
    root.Kind = NK_LOCAL_ALBUM;
    root.DesktopNo = albumNo;
    if (g_DesktopManager.LookupFolder(&db, root, false))
        return 11;
    g_killStep = env.value(QStringLiteral("KILL_STEP")).toInt();
    g_killAt = env.value(QStringLiteral("KILL_AT")).toInt();
    SetImportStepHook(killAtStep);
    std::optional<CImportRun> run;
    if (env.value(QStringLiteral("KILL_RUN")) == QLatin1String("1"))
        run.emplace(db, 3);
    const QString albumDir = QFileInfo(dbPath).absolutePath() + u'/';
    for (const QString& source : env.value(QStringLiteral("KILL_SOURCES")).split(u'\n')) {
        QString path = source;
        QString folderPath = albumDir;
        FolderData folder = root;
        bool created = false;
        if (ImportFile(&db, nullptr, nullptr, nullptr, path, folderPath, nullptr, nullptr, false, nullptr,
                &folder, &created, &root, true, false)
            == IMPORT_FAILED)
            return 12;
    }
    if (run && !run->Finish())
        return 13;
    return 3;
}
const testsupport::ChildEntry g_importAndDie("import-and-die", &importAndDie);

// ---- the parent ----

// What the album holds that it should not.
struct Census {
    int visibleWithoutRow = 0;
    int rowsWithoutFile = 0;
    int foreignSideFiles = 0; // a side file with no row, or another picture's
    int workFiles = 0; // hidden files left in the folders and the side folder
    int rows = 0;
    bool clean() const
    {
        return visibleWithoutRow == 0 && rowsWithoutFile == 0 && foreignSideFiles == 0 && workFiles == 0;
    }
};

std::ostream& operator<<(std::ostream& out, const Census& c)
{
    return out << "visible without row " << c.visibleWithoutRow << ", rows without file " << c.rowsWithoutFile
               << ", foreign side files " << c.foreignSideFiles << ", work files " << c.workFiles << ", rows "
               << c.rows;
}

class ImportKillTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        m_sources = testsupport::MakeTempDir(QStringLiteral("src"));
    }

    // A JPEG with EXIF whose shooting date tells it apart (day `day` of 2005).
    QString exifJpeg(const QString& name, int day)
    {
        exiftest::ExifFields fields;
        fields.thumbnail = QImage(160, 120, QImage::Format_RGB32);
        fields.thumbnail.fill(qRgb(day * 9, 80, 200));
        fields.extra.push_back({"Exif.Photo.DateTimeOriginal",
            QStringLiteral("2005:03:%1 10:11:12").arg(day, 2, 10, QLatin1Char('0')).toStdString()});
        const QString path = m_sources + u'/' + name;
        EXPECT_TRUE(exiftest::MakeJpeg(path, 320 + day, 240, fields));
        return path;
    }
    QString plainJpeg(const QString& name, int shade)
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(qRgb(shade, 255 - shade, 90));
        const QString path = m_sources + u'/' + name;
        EXPECT_TRUE(image.save(path, "JPEG", 85));
        return path;
    }
    QString png(const QString& name)
    {
        QImage image(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixel(x, y, qRgb(x, y, (x * y) & 255));
        const QString path = m_sources + u'/' + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Whether no lock is held on the hidden work files of the album's folder
    // and its side folder.
    bool workFilesReleased() const
    {
        for (const QString& folder : {m_albumDir, ExifFolderOf(m_dbPath)}) {
            const QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (!IsWorkFileName(name) && !IsSideWorkFileName(name))
                    continue;
                const int fd
                    = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                ::close(fd);
                if (!free)
                    return false;
            }
        }
        return true;
    }

    // Runs the child to the kill; the album is closed meanwhile (it is opened
    // for one process at a time) and opened again after. The child's result:
    // -1 when it was killed.
    int killedImport(ImportStep step, int at, bool run, const QStringList& sources)
    {
        EXPECT_TRUE(db().CloseDatabase());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KILL_PROGRAM_DIR"), g_ProgramDir);
        env.insert(QStringLiteral("KILL_USER_DIR"), g_UserDataDir);
        env.insert(QStringLiteral("KILL_DB"), m_dbPath);
        env.insert(QStringLiteral("KILL_STEP"), QString::number(int(step)));
        env.insert(QStringLiteral("KILL_AT"), QString::number(at));
        env.insert(QStringLiteral("KILL_RUN"), run ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("KILL_SOURCES"), sources.join(u'\n'));
        const int result = testsupport::RunChildEntry("import-and-die", env, nullptr);
        // The kernel lets go of the files of a killed process with several
        // threads a moment after its end is reported: what the next run
        // sweeps is the work files no writer holds any more.
        EXPECT_TRUE(QTest::qWaitFor([&] { return workFilesReleased(); }, 30000));
        EXPECT_TRUE(db().OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local001.mdb")), m_dbPath, false))
            << qPrintable(db().m_strError);
        return result;
    }

    ItemData rowOf(const QString& name)
    {
        ItemData item;
        const qsizetype dot = name.lastIndexOf(u'.');
        bool found = false;
        int number = 0;
        EXPECT_TRUE(db().FindItemByName(m_root.FolderNo, name.left(dot), name.mid(dot + 1), found, number));
        if (found) {
            item.ItemNo = number;
            EXPECT_TRUE(db().GetItem(item));
        }
        return item;
    }

    Census census()
    {
        Census c;
        const QDir album(m_albumDir);
        for (const QString& name : album.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.startsWith(QLatin1String("QF_")))
                continue;
            if (name.startsWith(u'.')) {
                ++c.workFiles;
                continue;
            }
            if (rowOf(name).ItemNo <= 0)
                ++c.visibleWithoutRow;
        }
        for (qint32 n = 1; n <= 400; ++n) {
            ItemData item;
            item.ItemNo = n;
            if (!db().ItemExists(n) || !db().GetItem(item))
                continue;
            ++c.rows;
            if (!QFileInfo::exists(m_albumDir + u'/' + item.Title + u'.' + item.Ext))
                ++c.rowsWithoutFile;
        }
        const QDir side(ExifFolderOf(m_dbPath));
        for (const QString& name : side.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            bool numbered = false;
            const qint32 n = name.endsWith(QLatin1String(".xml")) ? name.chopped(4).toInt(&numbered) : 0;
            if (!numbered) {
                ++c.workFiles;
                continue;
            }
            ItemData item;
            item.ItemNo = n;
            ExifXmlDocument doc;
            const bool own = db().ItemExists(n) && db().GetItem(item)
                && doc.ReadExifXML(side.filePath(name)) == 0 && doc.Tags().count(kExifTagFileName)
                && doc.Tags().at(kExifTagFileName) == item.Title + u'.' + item.Ext;
            if (!own)
                ++c.foreignSideFiles;
        }
        return c;
    }

    // Imports the file into the album's top folder as the import command does.
    int importOne(const QString& source, ItemData* item = nullptr)
    {
        QString path = source;
        QString folderPath = m_albumDir + u'/';
        FolderData folder = m_root;
        bool created = false;
        return ImportFile(&db(), nullptr, item, nullptr, path, folderPath, nullptr, nullptr, false, nullptr,
            &folder, &created, &m_root, true, false);
    }

    // The next run of the import command: one picture without EXIF, which
    // must come without a side file.
    void nextRun(const QString& source)
    {
        CImportRun run(db());
        ItemData item;
        ASSERT_EQ(importOne(source, &item), IMPORT_DONE);
        ASSERT_TRUE(run.Finish());
        EXPECT_FALSE(QFileInfo::exists(ExifSideFilePath(m_dbPath, item.ItemNo))) << item.ItemNo;
    }

    QString m_sources;
};

} // namespace

// Each kill point of a run (groups of three pages) and of pages imported on
// their own, one after another into the same folder; after each, the next run
// of the import command or the folder check (in turn) leaves the album clean,
// and nothing piles up from kill to kill. The same sources are imported again
// and again: their later copies take numbered names beside the earlier ones.
TEST_F(ImportKillTest, EveryKillPointLeavesNothingAfterTheNextRunOrFolderCheck)
{
    testsupport::MessageRecorder recorder;
    QStringList sources;
    for (int i = 0; i < 5; ++i)
        sources << exifJpeg(QStringLiteral("exif%1.jpg").arg(i), i + 1);
    sources.insert(2, plainJpeg(QStringLiteral("plain.jpg"), 40));
    sources.insert(4, png(QStringLiteral("drawn.png")));
    // A video is copied as it is, by the route of files stored directly.
    const QString video = m_sources + QStringLiteral("/clip.mpg");
    ASSERT_TRUE(testsupport::WriteTestVideo(video));
    sources << video;

    struct Kill {
        const char* what;
        ImportStep step;
        int at;
        bool run;
    };
    const Kill kills[] = {
        {"a page stored, its group open", ImportStep::PageStored, 5, true},
        {"a group noted", ImportStep::GroupNoted, 2, true},
        {"two files of a group named", ImportStep::FileNamed, 8, true},
        {"a group named, before its commit", ImportStep::GroupNamed, 2, true},
        {"a group committed, its note not cleared", ImportStep::GroupCommitted, 2, true},
        {"a lone page stored", ImportStep::PageStored, 3, false},
        {"a lone page named, before its commit", ImportStep::PageNamed, 4, false},
        {"a lone page committed, its note not cleared", ImportStep::PageCommitted, 2, false},
    };
    int turn = 0;
    int leftBefore = 0;
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.what);
        const Census before = census();
        EXPECT_TRUE(before.clean()) << before;
        ASSERT_EQ(killedImport(kill.step, kill.at, kill.run, sources), -1);
        const Census killed = census();
        leftBefore += killed.visibleWithoutRow + killed.foreignSideFiles + killed.workFiles;
        std::cout << "[ kill ] " << kill.what << ": " << killed << std::endl;
        if (turn++ % 2 == 0) {
            nextRun(plainJpeg(QStringLiteral("next%1.jpg").arg(turn), 10 * turn));
        } else {
            FolderData root = m_root;
            EXPECT_FALSE(CheckFolderChanges(nullptr, root));
        }
        const Census after = census();
        EXPECT_TRUE(after.clean()) << after;
        // What was committed stays: the rows only grow.
        EXPECT_GE(after.rows, before.rows);
    }
    // A kill between the names and the commit is the one that leaves visible
    // files and side files behind; the kills left something each time.
    EXPECT_GT(leftBefore, 0);
    // A last complete run and a folder check find nothing more to do.
    {
        CImportRun run(db(), 3);
        for (const QString& source : sources)
            ASSERT_EQ(importOne(source), IMPORT_DONE);
        ASSERT_TRUE(run.Finish());
    }
    const Census end = census();
    FolderData root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    const Census checked = census();
    EXPECT_TRUE(checked.clean()) << checked;
    // The folder check found no file to take in.
    EXPECT_EQ(checked.rows, end.rows);
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
}

// Side files under numbers no committed row has (as a killed import of an
// earlier version left them) are never taken by the new items given those
// numbers: a picture without EXIF gets none, one with EXIF its own; in a run
// and file by file alike.
TEST_F(ImportKillTest, ANewItemNeverTakesAnotherItemsSideFile)
{
    testsupport::MessageRecorder recorder;
    ASSERT_TRUE(QDir().mkpath(ExifFolderOf(m_dbPath)));
    ExifXmlDocument foreign;
    foreign.CreateExifXML();
    foreign.AddExifData(kExifTagFileName, QStringLiteral("another.jpg"));
    foreign.AddExifData(kExifTagDateTimeOriginal, QStringLiteral("1999:01:01 00:00:00"));
    for (qint32 n = 1; n <= 12; ++n)
        ASSERT_TRUE(foreign.WriteExifXML(ExifSideFilePath(m_dbPath, n)));
    for (const bool inRun : {true, false}) {
        SCOPED_TRACE(inRun ? "in a run" : "file by file");
        std::optional<CImportRun> run;
        if (inRun)
            run.emplace(db(), 2);
        QList<ItemData> items;
        QList<bool> withExif;
        for (int i = 0; i < 5; ++i) {
            const bool exif = i == 2;
            const QString source = exif
                ? exifJpeg(QStringLiteral("e%1%2.jpg").arg(int(inRun)).arg(i), 20 + i)
                : plainJpeg(QStringLiteral("p%1%2.jpg").arg(int(inRun)).arg(i), 30 * i);
            ItemData item;
            ASSERT_EQ(importOne(source, &item), IMPORT_DONE);
            items << item;
            withExif << exif;
        }
        if (run) {
            ASSERT_TRUE(run->Finish());
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString side = ExifSideFilePath(m_dbPath, items[i].ItemNo);
            ASSERT_LE(items[i].ItemNo, 12); // a number that had a foreign side file
            if (!withExif[i]) {
                EXPECT_FALSE(QFileInfo::exists(side)) << items[i].ItemNo;
                continue;
            }
            ExifXmlDocument own;
            ASSERT_EQ(own.ReadExifXML(side), 0);
            EXPECT_EQ(own.Tags().at(kExifTagFileName), items[i].Title + u'.' + items[i].Ext);
        }
    }
    EXPECT_EQ(recorder.count(), 0u);
}

// The sweeps remove a work file only when no writer holds it and its name
// carries the program's mark: the folder check and the next run remove what a
// killed writer left, in the folder, the side folder and beside the database
// (a template copy of an album's making, a compaction's or repair's copy and
// its journal), and leave a work file another writer still holds, a link, a
// folder and the user's own files, also those named like work files.
TEST_F(ImportKillTest, OnlyWorkFilesWhoseWriterIsGoneAreRemoved)
{
    const QString dir = m_albumDir + u'/';
    const QString side = ExifFolderOf(m_dbPath) + u'/';
    ASSERT_TRUE(QDir().mkpath(side));
    const auto marked = [](const QString& prefix, const QString& suffix = QString()) {
        return QFile::decodeName(MarkedWorkName(QFile::encodeName(prefix))) + suffix;
    };
    const QString engineCopy = marked(dir + QStringLiteral(".QF_desktop.mdb."));
    const QStringList abandoned{marked(dir + QStringLiteral(".orrinda-copy-")),
        marked(dir + QStringLiteral(".orrinda-store-")),
        marked(dir + QStringLiteral(".orrinda-store-"), QStringLiteral(".mp4")),
        marked(dir + QStringLiteral(".orrinda-save-")), marked(side + QStringLiteral("5.xml.")),
        marked(side + QStringLiteral("12.xml.")), engineCopy, engineCopy + QStringLiteral("-journal"),
        marked(dir + QStringLiteral(".QF_desktop.mdb.repair."))};
    for (const QString& path : abandoned)
        ASSERT_TRUE(testsupport::WriteBytes(path, "left by a kill"));
    // A kill inside an album's making leaves the template's copy beside it.
    const QString templateCopy = CopyToTempBeside(AlbumTemplatePath(), m_dbPath);
    ASSERT_FALSE(templateCopy.isEmpty());
    // Held by writers still at work.
    const QStringList held{
        marked(dir + QStringLiteral(".orrinda-copy-")), marked(side + QStringLiteral("7.xml."))};
    std::vector<int> writers;
    for (const QString& path : held) {
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        HoldWorkFile(fd);
        writers.push_back(fd);
    }
    // Never work files of ours, whatever their names look like.
    const QStringList others{dir + QStringLiteral(".notes"), dir + QStringLiteral(".orrinda-copy"),
        m_dbPath + QStringLiteral(".bk.1234"), side + QStringLiteral("8.xml.12345"),
        side + QStringLiteral("9.xml"), dir + QStringLiteral(".orrinda-copy-a1B2c3"),
        dir + QStringLiteral(".orrinda-copy-holiday"), dir + QStringLiteral(".orrinda-store-5f"),
        dir + QStringLiteral(".orrinda-save-77"), side + QStringLiteral("5.xml.a1B2c3"),
        side + QStringLiteral("6.xml.backup"), dir + QStringLiteral(".QF_desktop.mdb.a1b2c3"),
        dir + QStringLiteral(".QF_desktop.mdb.1a2b3c4d"),
        // A mark whose check does not hold: one digit of a real one changed.
        [&] {
            QString forged = marked(dir + QStringLiteral(".orrinda-copy-"));
            forged[forged.size() - 1] = forged.back() == u'0' ? u'1' : u'0';
            return forged;
        }()};
    for (const QString& path : others)
        ASSERT_TRUE(testsupport::WriteBytes(path, "mine"));
    // The engine's copies beside the database go at the album's first open
    // in this process, which the folder check asks for.
    const QString backupCopy = dir + QStringLiteral(".QF_desktop.mdb.bk.1a2b");
    ASSERT_TRUE(testsupport::WriteBytes(backupCopy, "a backup being made"));
    ASSERT_TRUE(QDir().mkdir(dir + QStringLiteral(".orrinda-copy-folder")));
    ASSERT_TRUE(QFile::link(dir + QStringLiteral(".notes"), dir + QStringLiteral(".orrinda-copy-link")));

    FolderData root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    for (const QString& path : abandoned)
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_FALSE(QFileInfo::exists(templateCopy));
    for (const QString& path : held + QStringList{backupCopy})
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    for (const QString& path : others)
        EXPECT_EQ(testsupport::ReadBytes(path), "mine") << qPrintable(path);
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral(".orrinda-copy-folder")).isDir());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral(".orrinda-copy-link")).isSymLink());

    // The writer of the folder's copy is gone now: the next import into the
    // folder removes it.
    ::close(writers[0]);
    const QString source = m_sources + QStringLiteral("/next.jpg");
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        ASSERT_TRUE(image.save(source, "JPEG"));
    }
    ASSERT_EQ(importOne(source), IMPORT_DONE);
    EXPECT_FALSE(QFileInfo::exists(held[0]));
    EXPECT_TRUE(QFileInfo::exists(held[1]));
    ::close(writers[1]);
}

// A kill inside an album's making leaves a copy of the template beside the
// album's place; every later try left one more. The next try removes those its
// writer left and makes the album.
TEST(AlbumMaking, ATriedAgainAlbumLeavesNoTemplateCopies)
{
    const QString saved = g_ProgramDir;
    const QString savedUser = g_UserDataDir;
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
    const QString dir = testsupport::MakeTempDir(QStringLiteral("newalbum"));
    const QString dbPath = dir + QStringLiteral("/QF_desktop.mdb");
    for (int kill = 0; kill < 3; ++kill) {
        ASSERT_FALSE(CopyToTempBeside(AlbumTemplatePath(), dbPath).isEmpty());
        QDir().mkpath(LocalDBFolder());
        ASSERT_FALSE(
            CopyToTempBeside(LocalTemplatePath(), LocalDBPath(QStringLiteral("Local007.mdb"))).isEmpty());
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
    EXPECT_FALSE(CreateDesktopDB(dbPath, QStringLiteral("Local007.mdb")));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("QF_desktop.mdb")});
    EXPECT_EQ(QDir(LocalDBFolder()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("Local007.mdb")});
    g_ProgramDir = saved;
    g_UserDataDir = savedUser;
}

// Files stored directly (a video copied as it is, a picture saved again) wait
// under hidden names like the staged pictures and take their names with their
// group, whose folders are flushed before its rows are committed; outside a
// run they are named just before their page's commit. Either way each arrives
// whole under its name with its row.
TEST_F(ImportKillTest, FilesStoredDirectlyTakeTheirNamesWithTheirGroup)
{
    testsupport::MessageRecorder recorder;
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        testsupport::TestVideoSpec spec;
        spec.seconds = 1.0;
        spec.first = QColor(40 * i, 200, 90);
        sources << m_sources + QStringLiteral("/clip%1.mpg").arg(i);
        ASSERT_TRUE(testsupport::WriteTestVideo(sources.last(), spec));
    }
    QList<ItemData> items;
    {
        CImportRun run(db(), 2);
        for (int i = 0; i < 3; ++i) {
            ItemData item;
            ASSERT_EQ(importOne(sources[i], &item), IMPORT_DONE);
            items << item;
            // Its group is open: no name yet, and the files of the group before
            // are whole under theirs.
            EXPECT_FALSE(QFileInfo::exists(m_albumDir + u'/' + item.Title + u'.' + item.Ext)) << i;
            for (int j = 0; j < i - i % 2; ++j)
                EXPECT_EQ(testsupport::ReadBytes(m_albumDir + u'/' + items[j].Title + u'.' + items[j].Ext),
                    testsupport::ReadBytes(sources[j]));
        }
        ASSERT_TRUE(run.Finish());
    }
    ItemData lone;
    ASSERT_EQ(importOne(sources[0], &lone), IMPORT_DONE);
    items << lone;
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        ItemData row;
        row.ItemNo = items[i].ItemNo;
        ASSERT_TRUE(db().GetItem(row));
        EXPECT_EQ(row.ItemType, IT_VIDEO);
        EXPECT_EQ(testsupport::ReadBytes(m_albumDir + u'/' + row.Title + u'.' + row.Ext),
            testsupport::ReadBytes(sources[i % 3]));
        EXPECT_TRUE(hasThumbnail(row.ItemNo));
    }
    EXPECT_TRUE(census().clean()) << census();
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
}

namespace {

// Writes bytes over the file at path in place: the same inode, as a file the
// file system gave a freed inode number again would have.
bool rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// Waits until the file system's clock has moved on from the change time of the
// file at path, so that a change made now gives it another one (the clock of
// file times may move in steps of some milliseconds).
bool waitForFileClock(const QString& path)
{
    struct stat noted {
    };
    if (::stat(QFile::encodeName(path).constData(), &noted) != 0)
        return false;
    const QString probe = path + QStringLiteral(".clock");
    const bool moved = QTest::qWaitFor(
        [&] {
            struct stat now {
            };
            return testsupport::WriteBytes(probe, "tick")
                && ::stat(QFile::encodeName(probe).constData(), &now) == 0
                && (now.st_ctim.tv_sec != noted.st_ctim.tv_sec
                    || now.st_ctim.tv_nsec != noted.st_ctim.tv_nsec);
        },
        60000);
    QFile::remove(probe);
    return moved;
}

// Notes the file at path as the import notes a page's file before and after
// its name (the note stays on the disk, as a kill leaves it).
void noteAsImported(const QString& dbPath, qint32 itemNo, const QString& path)
{
    CImportJournal journal(dbPath, CImportJournal::Page);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << qPrintable(path);
    EXPECT_EQ(journal.Note(itemNo, fd, QFile::encodeName(path)), 0);
    EXPECT_EQ(journal.Named(itemNo, fd, QFile::encodeName(path)), 0);
    ::close(fd);
}

} // namespace

// A killed import's note proves a file its own only by device, inode, size and
// both times: the file it named is removed, but one the user wrote under the
// same name since on the same inode (a freed inode number handed out again) or
// touched since is left, and named in what the recovery reports.
TEST_F(ImportKillTest, ARecoveryRemovesOnlyTheFileItNamedInTheStateItNamedIt)
{
    struct Case {
        const char* what;
        std::function<bool(const QString&)> change; // what happened to the file after the kill
        bool removed;
    };
    const Case cases[] = {
        {"left as named", [](const QString&) { return true; }, true},
        {"written over in place with the user's bytes",
            [](const QString& p) { return rewriteInPlace(p, "the user's own photograph, longer"); }, false},
        {"the same bytes written again in place",
            [](const QString& p) { return rewriteInPlace(p, testsupport::ReadBytes(p)); }, false},
        {"its mode changed",
            [](const QString& p) { return ::chmod(QFile::encodeName(p).constData(), 0640) == 0; }, false},
    };
    qint32 itemNo = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_albumDir + QStringLiteral("/noted%1.jpg").arg(itemNo);
        ASSERT_TRUE(testsupport::WriteBytes(file, "the import's copy"));
        noteAsImported(m_dbPath, ++itemNo, file);
        ASSERT_TRUE(waitForFileClock(file));
        ASSERT_TRUE(c.change(file));
        const QByteArray before = testsupport::ReadBytes(file);
        const ImportRecovery done = RecoverInterruptedImports(&db());
        EXPECT_EQ(QFileInfo::exists(file), !c.removed);
        EXPECT_EQ(done.removed, c.removed ? 1 : 0);
        if (!c.removed) {
            EXPECT_EQ(testsupport::ReadBytes(file), before);
            EXPECT_EQ(done.left, QStringList{file});
        }
        // The note is done with either way.
        EXPECT_FALSE(QFileInfo::exists(CImportJournal::PathFor(m_dbPath, CImportJournal::Page)));
    }
}

// The user copies photographs back under the names a killed import had given
// its files just before its commit (the import's copies deleted first, so the
// file system may hand their inode numbers out again): the next run keeps
// every one of them, byte for byte.
TEST_F(ImportKillTest, FilesCopiedBackUnderTheNamesOfAKilledImportSurvive)
{
    testsupport::MessageRecorder recorder;
    QStringList sources;
    for (int i = 0; i < 6; ++i)
        sources << exifJpeg(QStringLiteral("back%1.jpg").arg(i), i + 3);
    // A run of groups of three, killed after the second group's names.
    ASSERT_EQ(killedImport(ImportStep::GroupNamed, 2, true, sources), -1);
    const QDir album(m_albumDir);
    QStringList named;
    for (const QString& name : album.entryList(QDir::Files))
        if (!name.startsWith(QLatin1String("QF_")) && rowOf(name).ItemNo <= 0)
            named << name;
    ASSERT_EQ(named.size(), 3) << census();
    // Deleted, and the user's own files put there instead, one of them written
    // over the import's copy in place (the same inode for certain).
    QHash<QString, QByteArray> users;
    for (qsizetype i = 0; i < named.size(); ++i) {
        const QString path = m_albumDir + u'/' + named[i];
        const QByteArray bytes = testsupport::ReadBytes(sources[i]) + QByteArray::number(i);
        users[path] = bytes;
        if (i == 0) {
            ASSERT_TRUE(rewriteInPlace(path, bytes));
        } else {
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
        }
    }
    nextRun(plainJpeg(QStringLiteral("after.jpg"), 70));
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        EXPECT_EQ(testsupport::ReadBytes(it.key()), it.value()) << qPrintable(it.key());
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
}

// A note beside the album that names files outside the album's folder — by a
// full path elsewhere, by ".." out of it, or through a link inside it to a
// folder elsewhere — removes none of them, even when every noted detail of
// the file matches; each is named in what the recovery reports.
TEST_F(ImportKillTest, ANoteNamingFilesOutsideTheAlbumRemovesNone)
{
    const QString outside = testsupport::MakeTempDir(QStringLiteral("elsewhere"));
    const QString byPath = outside + QStringLiteral("/victim.jpg");
    const QString byDots = outside + QStringLiteral("/dots.jpg");
    const QString byLink = outside + QStringLiteral("/linked.jpg");
    for (const QString& path : {byPath, byDots, byLink})
        ASSERT_TRUE(testsupport::WriteBytes(path, "someone else's"));
    ASSERT_TRUE(QFile::link(outside, m_albumDir + QStringLiteral("/link")));
    const QString dots
        = m_albumDir + QStringLiteral("/../") + QFileInfo(outside).fileName() + QStringLiteral("/dots.jpg");
    const QString throughLink = m_albumDir + QStringLiteral("/link/linked.jpg");
    {
        CImportJournal journal(m_dbPath, CImportJournal::Page);
        qint32 itemNo = 700;
        for (const auto& [noted, real] :
            {std::pair{byPath, byPath}, std::pair{dots, byDots}, std::pair{throughLink, byLink}}) {
            const int fd = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(journal.Note(++itemNo, fd, QFile::encodeName(noted)), 0);
            EXPECT_EQ(journal.Named(itemNo, fd, QFile::encodeName(noted)), 0);
            ::close(fd);
        }
    }
    const ImportRecovery done = RecoverInterruptedImports(&db());
    for (const QString& path : {byPath, byDots, byLink})
        EXPECT_EQ(testsupport::ReadBytes(path), "someone else's") << qPrintable(path);
    EXPECT_EQ(done.removed, 0);
    // The path with ".." is refused as it is read; the other two are named.
    EXPECT_TRUE(done.left.contains(byPath)) << qPrintable(done.left.join(u' '));
    EXPECT_TRUE(done.left.contains(throughLink)) << qPrintable(done.left.join(u' '));
}
