#pragma once
// A fresh album made from the template in a temporary folder and opened, for the
// tests of the database members. For the length of one test the program folder
// points at the build's templates and the per-user folder at a folder of its own.
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

class AlbumDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_albumPath = testsupport::MakeTempDir(QStringLiteral("album")) + QStringLiteral("/QF_desktop.mdb");
        ASSERT_FALSE(CreateDesktopDB(m_albumPath, QStringLiteral("Local001.mdb")));
        ASSERT_TRUE(m_db.OpenDatabase(
            QStringLiteral("host:user"), LocalDBPath(QStringLiteral("Local001.mdb")), m_albumPath, false))
            << qPrintable(m_db.m_strError);
    }
    void TearDown() override
    {
        (void)m_db.CloseDatabase(); // tearing down
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }

    CdbDatabase m_db;
    QString m_albumPath;

private:
    QString m_savedProgramDir;
    QString m_savedUserDataDir;
};
