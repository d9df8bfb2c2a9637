#pragma once
// Edits of what the album records about items without touching their files:
// the favourite marks and numbered titles (which rename the files too).
#include "browser/operations/itemchanges.h"

#include <array>

namespace itemops {

// The six favourite marks as bits of an item's extended flags.
inline constexpr std::array<quint32, 6> kFavoriteBits{0x10, 0x20, 0x40, 0x80, 0x100, 0x200};

// What the items carry of each mark: 0 none of them, 1 all of them, 2 some.
std::array<int, 6> FavoriteMarksOf(const std::vector<ItemData>& items);

// Each mark whose state is 0 is taken off every item, 1 put on every item, 2
// left as each item has it. changed: the rows written; failed: the items whose
// row could not be written (their entries keep what the album holds).
ItemChanges SetFavoriteMarks(
    CdbDatabase& db, const std::vector<ItemData>& items, const std::array<int, 6>& states);

inline const QString kTitlesBatchCaption = QStringLiteral("タイトルの一括変更");

// How the numbered titles are made: the base text, where its digits go and the
// first number (the n-th item takes start + n).
struct NumberedTitles {
    QString base;
    int place = 0;
    int start = 1;
};

// The title of number v: the base, zeros up to digitsIndex + 1 digits (a number
// counts at most 4 digits), then v.
QString NumberedTitle(const QString& base, int digitsIndex, int number);

// Each item's file is renamed to its numbered title in its own folder and its
// row follows; a title whose name is taken becomes "...のコピー" or
// "...のコピーその<n>". A name another of the items still holds is parked for a
// moment until that item has moved on. Stacks and items whose file cannot be
// found are passed over, and so are rows whose name would leave their folder,
// each named in a message. When the first other item cannot be renamed at all
// nothing is done: stopped, with the message "異常な処理が行われました。…". A row that
// cannot be written keeps its file under the old name. changed: the rows as
// they are now.
ItemChanges ChangeTitlesBatch(
    const AlbumAccess& album, const std::vector<ItemData>& items, const NumberedTitles& titles);

} // namespace itemops
