#pragma once
// One playing-card design: a picture for each of the 54 cards, the font of the
// rank marks, the way a picture is laid on the face and the back picture. The
// design dialog owns it while it is open; the card file keeps it; the card face
// drawing and the card printing read it.
//
// Card numbers: 0-12 spades, 13-25 clubs, 26-38 diamonds, 39-51 hearts, each suit
// from the ace (rank 1) to the king (13); 52 and 53 are the jokers.
#include <QString>
#include <array>

inline constexpr int kCardCount = 54;
inline constexpr int kFirstJoker = 52;

// Suits in card-number order; the joker counts as a fifth.
enum CardSuit : int { SuitSpade = 0, SuitClub = 1, SuitDiamond = 2, SuitHeart = 3, SuitJoker = 4 };

// The font size the rank marks start with and fall back to, in tenths of a point,
// and the range the font dialog can give.
inline constexpr int kDefaultFontSize = 200;
inline constexpr int kMinFontSize = 80;
inline constexpr int kMaxFontSize = 280;

struct CardDesign {
    // Full path of each card's picture; empty for a card without one.
    std::array<QString, kCardCount> pictures;
    // 1 when the rank marks use the font below, 0 for the built-in font.
    qint32 FontFlg = 0;
    QString FontName = QStringLiteral("ＭＳ ゴシック");
    qint32 FontItalic = 0;
    // The weight (400 regular, 700 bold); 1 stands for bold until a font is chosen.
    qint32 FontBold = 1;
    // Tenths of a point.
    qint32 FontSize = kDefaultFontSize;
    quint8 FontCharSet = 128;
    QString FontStyle = QStringLiteral("太字");
    // A font was chosen or loaded at least once (kept in memory only).
    bool fontChosenOnce = false;
    // 0 centred once, 1 twice (the lower copy turned), 2 turned by 90 degrees,
    // 3 narrower side margins for landscape pictures.
    qint32 SetImaStyle = 1;
    // Position of the chosen back picture in the back picture list.
    qint32 BkImage = 0;

    bool operator==(const CardDesign&) const = default;
};

// The suit of a card number (SuitJoker for 52 and 53).
CardSuit CardSuitOf(int card);
// The rank 1..13 of a card number of a suit.
int CardRankOf(int card);
// The card's name as the card list of the view "全表示" shows it ("Ａ" .. "Ｋ",
// "ＪＯＫＥＲ１", "ＪＯＫＥＲ２").
QString CardListName(int card);
// The rank text of the marks: "A", "2" .. "10", "J", "Q", "K".
QString RankMarkText(int rank);
