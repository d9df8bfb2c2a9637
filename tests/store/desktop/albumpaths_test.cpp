// Joining folder paths from album rows onto the album root: every row path that
// could reach outside the root is refused, every ordinary one is joined as it is.
#include "store/desktop/albumpaths.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct JoinCase {
    const char* name;
    QString root;
    QString relative;
    QString expected; // "" = refused
};

class AlbumPathsJoin : public ::testing::TestWithParam<JoinCase>
{
};

TEST_P(AlbumPathsJoin, JoinsOrRefuses)
{
    const JoinCase& c = GetParam();
    EXPECT_EQ(JoinAlbumPath(c.root, c.relative), c.expected);
    if (!c.root.isEmpty()) {
        EXPECT_EQ(IsSafeRelativePath(c.relative), !c.expected.isEmpty());
    }
    // Whatever is joined lies inside the root once the path is normalised.
    if (!c.expected.isEmpty()) {
        const QString clean = QDir::cleanPath(c.expected);
        const QString root = QDir::cleanPath(c.root);
        EXPECT_TRUE(clean == root || clean.startsWith(root == u"/" ? root : root + u'/'))
            << clean.toStdString();
    }
}

const QString kRoot = QStringLiteral("/home/u/アルバム");

INSTANTIATE_TEST_SUITE_P(Cases, AlbumPathsJoin,
    ::testing::Values(JoinCase{"RootRow", kRoot, QString(), kRoot},
        JoinCase{"RootWithSlash", kRoot + u'/', QString(), kRoot},
        JoinCase{"Subfolder", kRoot, QStringLiteral("Photos"), kRoot + QStringLiteral("/Photos")},
        JoinCase{
            "Deep", kRoot + u'/', QStringLiteral("2024/旅行 'a'"), kRoot + QStringLiteral("/2024/旅行 'a'")},
        JoinCase{"DotsInsideNames", kRoot, QStringLiteral("..a/b../...."),
            kRoot + QStringLiteral("/..a/b../....")},
        JoinCase{"BackslashIsAName", kRoot, QStringLiteral("..\\x"), kRoot + QStringLiteral("/..\\x")},
        JoinCase{"MountRoot", QStringLiteral("/"), QStringLiteral("DCIM"), QStringLiteral("/DCIM")},
        JoinCase{"Parent", kRoot, QStringLiteral(".."), QString()},
        JoinCase{"ParentFirst", kRoot, QStringLiteral("../other"), QString()},
        JoinCase{"ParentInside", kRoot, QStringLiteral("a/../../etc"), QString()},
        JoinCase{"ParentLast", kRoot, QStringLiteral("a/.."), QString()},
        JoinCase{"Absolute", kRoot, QStringLiteral("/etc/passwd"), QString()},
        JoinCase{"NulInside", kRoot, QStringLiteral("a") + QChar(u'\0') + QStringLiteral("/../x"), QString()},
        JoinCase{"NoRoot", QString(), QStringLiteral("a"), QString()}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A folder named through links and ".." is the folder the kernel reaches: a
// link is followed before the ".." after it is taken.
TEST(AlbumPathsResolve, FollowsLinksBeforeClimbing)
{
    // Compared with the folders' own names, so links above the test's folder
    // are resolved first.
    const QString root = QFileInfo(testsupport::MakeTempDir(QStringLiteral("resolve"))).canonicalFilePath();
    const QString album = root + QStringLiteral("/アルバム");
    const QString elsewhere = root + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(album + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/deep")));
    ASSERT_TRUE(QFile::link(album + QStringLiteral("/sub"), root + QStringLiteral("/toSub")));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/deep"), album + QStringLiteral("/out")));

    struct Case {
        QString path;
        QString expected;
    };
    const Case cases[] = {
        {album, album},
        {album + QStringLiteral("/"), album},
        {root + QStringLiteral("/toSub"), album + QStringLiteral("/sub")},
        // Through the link to the album's subfolder and up: the album itself,
        // not the folder that holds the link.
        {root + QStringLiteral("/toSub/.."), album},
        // Up from a link inside the album leaves the album for the link's side.
        {album + QStringLiteral("/out/.."), elsewhere},
        {album + QStringLiteral("/out/../deep/./"), elsewhere + QStringLiteral("/deep")},
        // Parts that do not exist yet are taken as written.
        {album + QStringLiteral("/new/child"), album + QStringLiteral("/new/child")},
        {album + QStringLiteral("/new/../sub"), album + QStringLiteral("/sub")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ResolvedFolderPath(c.path), c.expected);
    }
    EXPECT_TRUE(IsSameFolder(root + QStringLiteral("/toSub/.."), album));
    EXPECT_FALSE(IsSameFolder(album + QStringLiteral("/out/.."), album));
}

} // namespace
