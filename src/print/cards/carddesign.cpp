/*
 * Turns card numbers and ranks into suits and texts by plain arithmetic, without any stored state.
 */
#include "print/cards/carddesign.h"

CardSuit CardSuitOf(int card)
{
    if (card >= kFirstJoker)
        return SuitJoker;
    // Relies on CardSuit following the card-number order: 30 / 13 is 2, a diamond.
    return static_cast<CardSuit>(card / 13);
}

int CardRankOf(int card)
{
    // Meaningful for suit cards only; joker 52 would give 1, like an ace.
    return card % 13 + 1;
}

QString CardListName(int card)
{
    static const char16_t* const kRanks[]
        = {u"Ａ", u"２", u"３", u"４", u"５", u"６", u"７", u"８", u"９", u"１０", u"Ｊ", u"Ｑ", u"Ｋ"};
    if (card == kFirstJoker)
        return QStringLiteral("ＪＯＫＥＲ１");
    if (card == kFirstJoker + 1)
        return QStringLiteral("ＪＯＫＥＲ２");
    // Both jokers have returned by now, so this rejects just numbers outside 0 to 53.
    if (card < 0 || card > kFirstJoker)
        return QString();
    return QString::fromUtf16(kRanks[card % 13]);
}

QString RankMarkText(int rank)
{
    switch (rank) {
    case 1:
        return QStringLiteral("A");
    case 11:
        return QStringLiteral("J");
    case 12:
        return QStringLiteral("Q");
    case 13:
        return QStringLiteral("K");
    default:
        return QString::number(rank);
    }
}
