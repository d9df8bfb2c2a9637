// The percent beside the bars, as a table.
#include "shell/progress/progresspercent.h"

#include <climits>
#include <gtest/gtest.h>

TEST(ProgressPercent, Table)
{
    const struct {
        int low, high, pos;
        std::optional<int> percent;
    } cases[] = {
        {0, 100, 0, 0},
        {0, 100, 42, 42},
        {0, 100, 100, 100}, // exactly the end shows 100
        {0, 100, 101, 1}, // one step past the end wraps
        {0, 100, 250, 50},
        {0, 100, 200, 0},
        {0, 200, 50, 25},
        {0, 3, 1, 33}, // truncated
        {0, 3, 2, 66},
        {10, 20, 15, 50},
        {0, 100, -5, -5}, // below the low end: truncation toward zero
        {0, 65535, 65535, 100},
        {0, 65535, 32767, 49},
        {0, 65535, INT_MAX, 49}, // the product needs more than 32 bits
        {20, 10, 15, 50}, // ends given the other way round
        {0, 0, 0, std::nullopt}, // equal ends: nothing to divide by
        {7, 7, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " at " << c.pos);
        EXPECT_EQ(ProgressPercent(c.low, c.high, c.pos), c.percent);
    }
    EXPECT_EQ(ProgressPercentText(42), QStringLiteral("42%"));
    EXPECT_EQ(ProgressPercentText(100), QStringLiteral("100%"));
}
