#pragma once
// A fresh local album registered with the desktop manager, made current and
// opened, with its root folder row, for the tests of the pipeline's operations on
// the current album. The program folder points at the build's templates, the
// per-user folder at a folder of the test's own, and a fake main frame holds the
// settings the test sets.
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

class CurrentAlbumTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("album"));
        m_dbPath = m_albumDir + QStringLiteral("/QF_desktop.mdb");
        ASSERT_FALSE(CreateDesktopDB(m_dbPath, QStringLiteral("Local001.mdb")));
        DesktopEntry e;
        e.Path = m_dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        m_albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
        ASSERT_TRUE(db().OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local001.mdb")), m_dbPath, false))
            << qPrintable(db().m_strError);
        m_root.Desktop = true;
        m_root.Kind = NK_LOCAL_ALBUM;
        m_root.DesktopNo = m_albumNo;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), m_root, false));
    }
    void TearDown() override
    {
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }

    static CdbDatabase& db() { return g_DesktopManager.m_db; }

    // Whether the item has a thumbnail row with picture bytes in the album.
    static bool hasThumbnail(qint32 itemNo)
    {
        ThumbData t;
        t.ItemNo = itemNo;
        bool found = false;
        EXPECT_TRUE(db().GetThumbnail(t, found));
        return found && !t.ThumbData.isEmpty();
    }

    QString m_albumDir;
    QString m_dbPath;
    int m_albumNo = 0;
    FolderData m_root;

private:
    QString m_savedProgramDir;
    QString m_savedUserDataDir;
    // The frame the tests set preferences on; without a view, as when no shell
    // is there.
    struct NoViewFrame : testsupport::FakeMainFrame {
        NoViewFrame() { withView = false; }
    };
    testsupport::Installed<IMainFrame, NoViewFrame> m_frame;
};
