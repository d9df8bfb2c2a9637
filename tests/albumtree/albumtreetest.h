#pragma once
// The album tree's tests: the program folder at the build's templates, a per-user
// folder, documents folder and profile section "Browser" of the test's own, the
// message boxes recorded, a fake main frame and the shared substitute volumes.
// Albums are made from the template and registered with the desktop manager.
#include "platform/settings/profile.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>

class AlbumTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        m_savedDocuments = g_MyDocumentsDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        QDir().mkpath(LocalDBFolder());
        QDir().mkpath(RemovableDBFolder());
        g_MyDocumentsDir = testsupport::MakeTempDir(QStringLiteral("docs")) + u'/';
        Profile().remove(QStringLiteral("Browser"));
        g_DesktopManager.FreeDesktopEntries();
    }
    void TearDown() override
    {
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.SelectRoot(0);
        g_DesktopManager.ClearItemArray();
        g_DesktopManager.FreeDesktopEntries();
        Profile().remove(QStringLiteral("Browser"));
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
        g_MyDocumentsDir = m_savedDocuments;
    }

    // A new album database in the folder (made when missing); its registration.
    DesktopEntry makeAlbum(const QString& folder)
    {
        QDir().mkpath(folder);
        DesktopEntry e;
        e.Path = folder + QStringLiteral("/QF_desktop.mdb");
        e.LocalDBName = MakeLocalDBName();
        e.Volume = folder;
        EXPECT_FALSE(CreateDesktopDB(e.Path, e.LocalDBName));
        return e;
    }
    // makeAlbum and register it; its number.
    int registerAlbum(int kind, const DesktopEntry& e)
    {
        return g_DesktopManager.AddDesktopEntry(kind, e) + 1;
    }
    int addLocalAlbum(const QString& folder) { return registerAlbum(NK_LOCAL_ALBUM, makeAlbum(folder)); }
    // A removable album: its database in "RemovableDB" named after the serial, its
    // files on the medium (mounted or not).
    int addRemovableAlbum(quint32 serial, const QString& label, bool readOnly = false)
    {
        DesktopEntry e;
        e.Path = RemovableDBFolder() + u'/' + MakeRemovableDBName(serial);
        e.LocalDBName = MakeLocalDBName();
        e.MediaID = serial;
        e.Volume = label;
        e.ReadOnly = readOnly ? 1 : 0;
        EXPECT_FALSE(CreateDesktopDB(e.Path, e.LocalDBName));
        return registerAlbum(NK_REMOVABLE_ALBUM, e);
    }

    static QString browserValue(const QString& name)
    {
        return GetProfileString(QStringLiteral("Browser"), name, QStringLiteral("<none>"));
    }

    testsupport::MessageRecorder m_messages;
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> m_frame;
    testsupport::Installed<VolumeProvider, testsupport::FakeVolumes> m_volumes;

private:
    QString m_savedProgramDir;
    QString m_savedUserDataDir;
    QString m_savedDocuments;
};
