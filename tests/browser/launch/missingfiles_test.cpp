// The one message of the output commands for the files they could not find.
#include "browser/launch/missingfiles.h"

#include <gtest/gtest.h>

namespace {

TEST(MissingFilesTest, NamesEachFileOnItsLineAndCountsThoseBeyondTen)
{
    EXPECT_EQ(MissingFilesMessage({QStringLiteral("/a/x.jpg")}),
        QStringLiteral("ファイルが見つかりません。\n/a/x.jpg"));
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("/a/%1.jpg").arg(i);
    const QStringList lines = MissingFilesMessage(twelve).split(u'\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.front(), QStringLiteral("ファイルが見つかりません。"));
    EXPECT_EQ(lines.mid(1, 10), twelve.mid(0, 10));
    EXPECT_EQ(lines.back(), QStringLiteral("ほか 2 件"));
}

} // namespace
