// The companion shipped beside the program that shows an encrypted item: the
// password from its standard input, the decrypted copy in a folder of its own in
// the work folder, readable by the user alone, handed to the desktop's opener
// and removed once the opener has closed it; copies of companions that are gone
// are removed at the next start.
#include "pipeline/crypto/encryptfile.h"
#include "platform/crypto/kdfcost.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

TEST(LockpeekTest, ShowsADecryptedCopyAndRemovesIt)
{
    const QString program = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src"))
                                .absoluteFilePath(QStringLiteral("lockpeek"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << qPrintable(program);
    const QString dir = testsupport::MakeTempDir(QStringLiteral("peek"));
    const QString work = dir + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(work));

    // Larger than one block of the cipher.
    QByteArray plain(300000, Qt::Uninitialized);
    for (char& c : plain)
        c = char(QRandomGenerator::global()->generate());
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("/写真.jpg"), plain));
    QDir().mkpath(dir + QStringLiteral("/album"));
    const QString encrypted = dir + QStringLiteral("/album/写真.jpg");
    // The companion derives its key at the program's own cost.
    const KdfCost testCost = EncryptKdfCost();
    SetEncryptKdfCostForTests(kEncryptKdfCost);
    ASSERT_EQ(EncryptImageFile(
                  dir + QStringLiteral("/写真.jpg"), encrypted, QStringLiteral("秘密PW"), false, false),
        0);
    SetEncryptKdfCostForTests(testCost);

    // The desktop's opener: it reads the copy as a viewer would and says where
    // it was and how it could be read.
    const QString bin = dir + QStringLiteral("/bin");
    const QString seen = dir + QStringLiteral("/seen");
    QDir().mkpath(bin);
    ASSERT_TRUE(testsupport::WriteBytes(bin + QStringLiteral("/xdg-open"),
        QStringLiteral("#!/bin/sh\nstat -c %a \"$1\" > \"%1.mode\"\nprintf '%s' \"$1\" > \"%1.path\"\n"
                       "cat \"$1\" > \"%1\"\n")
            .arg(seen)
            .toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(
        bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));

    // A copy left by a companion that is gone, and one of a companion still
    // running (this process stands for it).
    const QString gone = work + QStringLiteral("/lockpeek-999999999-aaaaaa");
    const QString live = work + QStringLiteral("/lockpeek-%1-bbbbbb").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(gone) && QDir().mkpath(live));
    ASSERT_TRUE(testsupport::WriteBytes(gone + QStringLiteral("/old.jpg"), "old"));
    ASSERT_TRUE(testsupport::WriteBytes(live + QStringLiteral("/shown.jpg"), "shown"));

    auto run = [&](const QByteArray& password) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {encrypted, work + u'/'});
        EXPECT_TRUE(p.waitForStarted(10000));
        p.write(password);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    EXPECT_EQ(run("違う\n"), 1);
    EXPECT_FALSE(QFileInfo::exists(seen));
    EXPECT_FALSE(QFileInfo::exists(gone)) << "removed at the start";
    EXPECT_TRUE(QFileInfo::exists(live + QStringLiteral("/shown.jpg"))) << "its companion still runs";
    EXPECT_EQ(QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    EXPECT_EQ(run("秘密PW\n"), 0);
    ASSERT_TRUE(QFileInfo::exists(seen));
    EXPECT_EQ(testsupport::ReadBytes(seen), plain);
    EXPECT_EQ(testsupport::ReadBytes(seen + QStringLiteral(".mode")).trimmed(), QByteArray("600"));
    const QString shown = QString::fromUtf8(testsupport::ReadBytes(seen + QStringLiteral(".path")));
    EXPECT_TRUE(shown.startsWith(work + QStringLiteral("/lockpeek-"))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/写真.jpg"))) << qPrintable(shown);
    EXPECT_FALSE(QFileInfo::exists(shown)) << "removed once the opener closed it";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(shown).path()));
    EXPECT_EQ(testsupport::ReadBytes(encrypted).left(kEncryptTagSize), QByteArray(kEncryptTag));
}

} // namespace
