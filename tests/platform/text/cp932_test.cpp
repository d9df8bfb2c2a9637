#include "platform/text/cp932.h"

#include <gtest/gtest.h>

TEST(Cp932, RoundTripsJapaneseAndTheTroublesomeCharacters)
{
    // ソ, 表 and ポ carry "\" (0x5C) or "|" (0x7C) as their second byte.
    const QString text = QStringLiteral("ソ表ポ 写真ｱｲｳ abc 〜−");
    const QByteArray bytes = cp932::encode(text);
    EXPECT_EQ(bytes.left(6), QByteArray("\x83\x5C\x95\x5C\x83\x7C"));
    // Whatever form the decoder picks for the wave dash and the minus, encoding
    // it again gives the same bytes.
    EXPECT_EQ(cp932::encode(cp932::decode(bytes)), bytes);
    EXPECT_EQ(cp932::decode(bytes).left(13), text.left(13));
}

TEST(Cp932, CountsBytesAndReplacesWhatItCannotHold)
{
    struct Case {
        QString text;
        qsizetype bytes;
        bool representable;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 3, true},
        {QStringLiteral("写真"), 4, true},
        {QStringLiteral("ｶﾒﾗ"), 3, true},
        {QString(), 0, true},
        // A character without a CP932 form counts as a double-byte one.
        {QStringLiteral("a\U0001F600b"), 4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::byteLength(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(cp932::isRepresentable(c.text), c.representable) << c.text.toStdString();
    }
    EXPECT_EQ(cp932::encode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
}

TEST(Cp932, DecodesBrokenBytesWithoutLosingTheRest)
{
    // A lead byte at the very end and an undefined byte in the middle.
    const QString s = cp932::decode(QByteArray("ab\xA0"
                                               "cd\x81"));
    EXPECT_TRUE(s.startsWith(u"ab"));
    EXPECT_TRUE(s.contains(u"cd"));
    EXPECT_TRUE(s.contains(QChar(0xFFFD)));
}
