// The standby-image maker's list files: the field rules, the line limit and
// the last line without a line break.
#include "platform/text/cp932.h"
#include "support/testenv.h"
#include "viewer/makers/makerlists.h"

#include <gtest/gtest.h>

namespace {

TEST(MakerListsTest, FieldsFollowTheQuotingRules)
{
    const struct {
        const char* line;
        QStringList fields;
    } cases[]{
        {"1,A社", {QStringLiteral("1"), QStringLiteral("A社")}},
        {"  2,\t\"N9,00i\",240,320", {"2", "N9,00i", "240", "320"}},
        {"3,\"say \"\"hi\"\"\" ,7", {"3", "say \"hi\"", "7"}},
        // After a closing quote any character but a comma ends the line.
        {"4,\"cut\"x,9,9", {"4", "cut"}},
        {"5,trailing  ,6", {"5", "trailing  ", "6"}},
        {"6,,", {"6", "", ""}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitMakerListLine(QString::fromUtf8(c.line)), c.fields) << c.line;
    EXPECT_EQ(MakerListNumber(QStringLiteral("240px")), 240);
    EXPECT_EQ(MakerListNumber(QStringLiteral("x240")), 0);
    EXPECT_EQ(MakerListNumber(QString()), 0);
}

TEST(MakerListsTest, LinesAreLimitedAndTheLastNeedsNoBreak)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("lists"));
    const QString path = dir + QStringLiteral("/oqf_carrier.csv");
    // 98 characters and a CR LF break fit; the last line has no break.
    const QByteArray fits = "1," + QByteArray(96, 'a');
    ASSERT_TRUE(testsupport::WriteBytes(path, fits + "\r\n" + cp932::encode(QStringLiteral("7,最後の会社"))));
    std::vector<CarrierEntry> carriers;
    ASSERT_EQ(ReadCarrierList(path, &carriers), MakerListStatus::Loaded);
    ASSERT_EQ(carriers.size(), 2u);
    EXPECT_EQ(carriers[0].name, QString(96, u'a'));
    EXPECT_EQ(carriers[1].number, 7);
    EXPECT_EQ(carriers[1].name, QStringLiteral("最後の会社"));

    // One character more is refused, and the lines after it are not read.
    ASSERT_TRUE(testsupport::WriteBytes(path, "1,A\n2," + QByteArray(97, 'b') + "\n3,C\n"));
    EXPECT_EQ(ReadCarrierList(path, &carriers), MakerListStatus::BadLine);
    EXPECT_EQ(carriers.size(), 1u);
    EXPECT_EQ(ReadCarrierList(dir + QStringLiteral("/missing.csv"), &carriers), MakerListStatus::CannotOpen);

    const QString models = dir + QStringLiteral("/oqf_model.csv");
    ASSERT_TRUE(testsupport::WriteBytes(
        models, cp932::encode(QStringLiteral("1,甲,100,200\n2,\"N9,00i\",240,320\n2,乙,480\n"))));
    std::vector<ModelEntry> list;
    ASSERT_EQ(ReadModelList(models, 2, &list), MakerListStatus::Loaded);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, QStringLiteral("N9,00i"));
    EXPECT_EQ(list[0].width, 240);
    EXPECT_EQ(list[0].height, 320);
    EXPECT_EQ(list[1].width, 480);
    EXPECT_EQ(list[1].height, 0);
}

} // namespace
