// Moves by name between folders opened once: each case's files end where
// MoveFileNoReplace would leave them, with their bytes, and nothing is ever
// replaced.
#include "store/files/filefunctions.h"
#include "store/files/folderfilemover.h"
#include "support/fsfixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::enc;
using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

mode_t modeOf(const QString& p)
{
    struct stat st {
    };
    return ::lstat(enc(p).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

TEST(FolderFileMover, MovesAsTheSingleMoveDoesAndNeverReplaces)
{
    const QString d = MakeTempDir(QStringLiteral("mover"));
    const QString from = d + QStringLiteral("/Trip");
    const QString a = from + QStringLiteral("/a"), b = from + QStringLiteral("/b");
    for (const QString& dir : {a, b, from + QStringLiteral("/sub")})
        ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(WriteBytes(from + QStringLiteral("/plain.jpg"), "plain"));
    ASSERT_TRUE(WriteBytes(from + QStringLiteral("/ro.jpg"), "ro"));
    ASSERT_EQ(::chmod(enc(from + QStringLiteral("/ro.jpg")).constData(), 0444), 0);
    ASSERT_TRUE(WriteBytes(from + QStringLiteral("/taken.jpg"), "mine"));
    ASSERT_TRUE(WriteBytes(a + QStringLiteral("/taken.jpg"), "theirs"));
    ASSERT_TRUE(WriteBytes(from + QStringLiteral("/second.jpg"), "second"));
    ASSERT_TRUE(WriteBytes(from + QStringLiteral("/plain2.jpg"), "plain2"));
    ASSERT_EQ(::symlink("plain2.jpg", enc(from + QStringLiteral("/link.jpg")).constData()), 0);
    ASSERT_EQ(::symlink("sub", enc(from + QStringLiteral("/dirlink")).constData()), 0);

    CFolderFileMover mover(from + u'/');
    struct Case {
        const char* name;
        QString targetDir;
        const char* targetName;
        int result;
        bool moved;
    };
    const Case cases[] = {
        {"plain.jpg", a, "plain.jpg", 0, true},
        {"ro.jpg", b, "ro.jpg", 0, true},
        {"taken.jpg", a, "taken.jpg", EEXIST, false},
        {"taken.jpg", a, "takenその1.jpg", 0, true},
        {"second.jpg", b, "renamed.jpg", 0, true},
        {"sub", a, "sub", -1, false},
        {"dirlink", a, "dirlink", -1, false},
        {"link.jpg", b, "link.jpg", 0, true},
        {"none.jpg", a, "none.jpg", -1, false},
        {"../x.jpg", a, "x.jpg", -1, false},
        {"plain2.jpg", d + QStringLiteral("/nofolder"), "plain2.jpg", -1, false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name), target = QString::fromUtf8(c.targetName);
        SCOPED_TRACE(qPrintable(name + QStringLiteral(" -> ") + target));
        const mode_t before = modeOf(from + u'/' + name);
        EXPECT_EQ(mover.Move(name, c.targetDir, target), c.result);
        if (before != 0) { // a source that was there is gone exactly when it moved
            EXPECT_EQ(modeOf(from + u'/' + name) == 0, c.moved);
        }
        if (c.moved) {
            EXPECT_EQ(modeOf(c.targetDir + u'/' + target) & S_IFMT, before & S_IFMT) << "arrived as it was";
        }
    }
    // Bytes where they went; the file in the way is untouched.
    EXPECT_EQ(ReadBytes(a + QStringLiteral("/plain.jpg")), "plain");
    EXPECT_EQ(ReadBytes(a + QStringLiteral("/taken.jpg")), "theirs");
    EXPECT_EQ(ReadBytes(a + QStringLiteral("/takenその1.jpg")), "mine");
    EXPECT_EQ(ReadBytes(b + QStringLiteral("/renamed.jpg")), "second");
    // A read-only file arrives writable, its other bits kept.
    EXPECT_EQ(ReadBytes(b + QStringLiteral("/ro.jpg")), "ro");
    EXPECT_EQ(modeOf(b + QStringLiteral("/ro.jpg")) & 07777, mode_t(0644));
    // The link moved as a link, still naming what it named.
    EXPECT_EQ(QFileInfo(b + QStringLiteral("/link.jpg")).symLinkTarget(),
        QFileInfo(b + QStringLiteral("/plain2.jpg")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(from + QStringLiteral("/sub")).isDir());
    EXPECT_TRUE(QFileInfo(from + QStringLiteral("/dirlink")).isSymLink());
    EXPECT_EQ(ReadBytes(from + QStringLiteral("/plain2.jpg")), "plain2");
    EXPECT_EQ(QDir(from).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("plain2.jpg")});

    // A name holding a NUL would reach the system cut at the NUL and move, or
    // land as, another file: it is refused by name and by path alike.
    ASSERT_TRUE(WriteBytes(from + QStringLiteral("/n"), "n"));
    const QString withNul = QStringLiteral("n") + QChar(0) + QStringLiteral("x.jpg");
    EXPECT_EQ(mover.Move(withNul, a, QStringLiteral("n.jpg")), -1);
    EXPECT_EQ(mover.Move(QStringLiteral("n"), a, withNul), -1);
    EXPECT_EQ(MoveFileNoReplace(from + QStringLiteral("/") + withNul, a + QStringLiteral("/n.jpg")), -1);
    EXPECT_EQ(MoveFileNoReplace(from + QStringLiteral("/n"), a + QStringLiteral("/") + withNul), -1);
    EXPECT_EQ(ReadBytes(from + QStringLiteral("/n")), "n");
    EXPECT_FALSE(QFileInfo::exists(a + QStringLiteral("/n.jpg")));
    EXPECT_FALSE(QFileInfo::exists(a + QStringLiteral("/n")));
}
