// The start-up album and the save at shut-down, over the profile's album
// registrations.
#include "platform/settings/profile.h"
#include "requestsfixture.h"
#include "support/testenv.h"

#include <QCloseEvent>
#include <QStandardPaths>

using testsupport::MessageRecorder;

namespace {

const QString kBrowser = QStringLiteral("Browser");

// Registers one album before each test and leaves it only in the profile, so that
// SelectStartupDesktop has to find it there as a real start would.
class StartupAlbumTest : public RequestsTest
{
protected:
    void SetUp() override
    {
        RequestsTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the album would be made on a half-built fixture.
        if (HasFatalFailure())
            return;
        // One registered album, as the profile holds it.
        makeAlbum();
        // The registrations are written first and dropped from memory afterwards; in the other
        // order there would be none left to write.
        WriteDesktopEntries();
        g_DesktopManager.FreeDesktopEntries();
        (void)WriteProfileInt(kBrowser, QStringLiteral("FirstRun"), 0);
    }
    void TearDown() override
    {
        // Index 1 belongs to the second album, which only the test with the pictures folder
        // registers.
        for (const char* v : {"LocalDesktopPath0", "LocalDesktopLocalDBName0", "LocalDesktopPath1"})
            (void)DeleteProfileEntry(kBrowser, QLatin1String(v));
        RequestsTest::TearDown();
    }

    FolderData current() const
    {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        return node;
    }
};

} // namespace

TEST_F(StartupAlbumTest, TheFolderShownAtCloseIsShownAfterTheNextStart)
{
    // "A" and "a" are two folders.
    const QString root = m_albumDirs.first();
    // The two names differ only in case, so a path comparison that ignores case could come back to
    // the wrong folder.
    QDir().mkpath(root + QStringLiteral("/a"));
    QDir().mkpath(root + QStringLiteral("/A/下"));
    frame().SelectStartupDesktop();
    EXPECT_TRUE(frame().m_bStartupDone);
    EXPECT_EQ(g_bRequestBusy, 0);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);
    ASSERT_EQ(view().tree.SelectFolderByPath(root + QStringLiteral("/A/下")), 0);
    EXPECT_TRUE(frame().close());
    // The album was closed after it had been noted.
    int kind = -1;
    // The variable starts at -1, so the 0 expected next can only come from the call.
    g_DesktopManager.GetCurrentDesktop(&kind, nullptr);
    EXPECT_EQ(kind, 0);
    // The type noted is the album's, although a folder inside it was selected; the folder shows
    // only in the path.
    EXPECT_EQ(GetProfileString(kBrowser, QStringLiteral("CurrentDesktopType")), QStringLiteral("274"));
    EXPECT_EQ(
        GetProfileString(kBrowser, QStringLiteral("CurrentDesktopPath")), root + QStringLiteral("/A/下"));
    EXPECT_EQ(GetProfileString(kBrowser, QStringLiteral("LocalDesktopPath0")),
        root + QStringLiteral("/QF_desktop.mdb"));
    EXPECT_EQ(GetProfileString(kBrowser, QStringLiteral("LocalDesktopPath1")), QString());

    // Dropping the registrations and building a new frame stands for a restart: album and folder
    // must now come from the profile.
    g_DesktopManager.FreeDesktopEntries();
    makeFrame();
    frame().SelectStartupDesktop();
    EXPECT_EQ(current().Kind, int(NK_LOCAL_FOLDER));
    // The node's path is relative to the album, while the profile holds the full path.
    EXPECT_EQ(current().Path, QStringLiteral("A/下"));
    // The backup copy of the album was renewed at the start.
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/QF_desktop.mdb.bk")));
}

TEST_F(StartupAlbumTest, WithoutExpandingOrOnAFirstStartWithoutPicturesNothingIsSelected)
{
    const QString root = m_albumDirs.first();
    const struct {
        const char* name;
        int expand;
        int firstRun;
    } cases[] = {{"not expanded", 0, 0}, {"first start", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has one reason not to select: the first has expanding off, the second has it
        // on but is a first start.
        makeFrame();
        frame().Settings().KankyoShowExpand = c.expand;
        frame().Settings().CurrentDesktopType = QStringLiteral("274");
        frame().Settings().CurrentDesktopPath = root;
        (void)WriteProfileInt(kBrowser, QStringLiteral("FirstRun"), c.firstRun);
        g_DesktopManager.CloseDesktop(0);
        frame().SelectStartupDesktop();
        EXPECT_EQ(current().Kind, 0);
        // The default passed is 1, so a missing FirstRun fails here as well as one left at 1.
        EXPECT_EQ(GetProfileInt(kBrowser, QStringLiteral("FirstRun"), 1), 0);
    }
    // A first start with the pictures album in the documents selects it.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/oqf_pictures");
    makeAlbum(NK_LOCAL_ALBUM, false, pictures);
    WriteDesktopEntries();
    makeFrame();
    // Type 0 names no album to come back to, so the selection below comes from the first start
    // alone.
    frame().Settings().CurrentDesktopType = QStringLiteral("0");
    (void)WriteProfileInt(kBrowser, QStringLiteral("FirstRun"), 1);
    frame().SelectStartupDesktop();
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(kind, int(NK_LOCAL_ALBUM));
    // The album of SetUp is number 1, so 2 is the pictures album.
    EXPECT_EQ(number, 2);
    QDir(pictures).removeRecursively();
}

TEST_F(StartupAlbumTest, ACloseInViewerModeOnlyLeavesTheViewer)
{
    frame().SelectStartupDesktop();
    ASSERT_EQ(view().tree.SelectFolderByPath(m_albumDirs.first()), 0);
    (void)WriteProfileString(kBrowser, QStringLiteral("CurrentDesktopType"), QStringLiteral("0"));
    frame().show();
    view().viewer = true;
    // The stored type was set to 0 above, so a save during this refused close would show as 274.
    EXPECT_FALSE(frame().close());
    EXPECT_EQ(view().viewerExits, 1);
    EXPECT_TRUE(frame().isVisible());
    int kind = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, nullptr);
    EXPECT_EQ(kind, int(NK_LOCAL_ALBUM));
    EXPECT_EQ(GetProfileString(kBrowser, QStringLiteral("CurrentDesktopType")), QStringLiteral("0"));
    EXPECT_TRUE(frame().close());
    EXPECT_EQ(GetProfileString(kBrowser, QStringLiteral("CurrentDesktopType")), QStringLiteral("274"));
}
