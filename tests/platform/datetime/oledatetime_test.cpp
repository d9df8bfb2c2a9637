/*
 * Checks COleDateTime by turning calendar parts into a day count and back, and by testing which
 * parts it accepts.
 */
#include "platform/datetime/oledatetime.h"

#include <gtest/gtest.h>

TEST(OleDateTime, StoresDaysSinceTheEpochWithTheTimeAsFraction)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double ole;
    };
    // Before the epoch the fraction still counts forward from midnight: 29 December 1899 at 06:00
    // is day -1 with .25 appended, so -1.25, not the sum -0.75.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 1, 1, 12, 0, 0, 2.5},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {2005, 8, 15, 18, 0, 0, 38579.75},
    };
    for (const Case& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(t.IsValid());
        EXPECT_DOUBLE_EQ(t.m_dt, c.ole);
        COleDateTime back(c.ole);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
    }
}

TEST(OleDateTime, ImpossiblePartsAreInvalid)
{
    EXPECT_FALSE(COleDateTime(0, 0, 0, 0, 0, 0).IsValid());
    EXPECT_FALSE(COleDateTime(2005, 2, 30, 0, 0, 0).IsValid());
    EXPECT_FALSE(COleDateTime(2005, 1, 1, 24, 0, 0).IsValid());
    // Default construction gives a valid value, unlike six explicit zeros.
    EXPECT_TRUE(COleDateTime().IsValid());
    EXPECT_EQ(COleDateTime(2024, 12, 15, 0, 0, 0).GetDayOfWeek(), 1); // a Sunday
}
