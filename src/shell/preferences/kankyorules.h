#pragma once
// The checks and conversions of the preference pages that need no window: the
// name rules of the scan title and the date-sorted folder names, the font size
// with one decimal, the thumbnail document patterns and the order of the Exif
// fields.
#include <QString>
#include <array>
#include <vector>

// The nine characters no file or folder name may hold.
QString ForbiddenNameChars();
bool HoldsForbiddenNameChar(const QString& text);
// Without the blanks (space, tab, line ends) at both ends; other white space,
// the full-width blank included, is part of the text.
QString TrimBlanks(const QString& text);

// The scan title's check on leaving its page: "" when it may stay, else the
// message. An empty title is fine while the date or the time part is chosen.
QString CheckScanTitle(const QString& title, int datePart, int timePart);
// The four date-sorted folder texts, trimmed: "" when they may stay, else the
// message. Together they stay below 193 bytes of code page 932.
QString CheckImportFolderTexts(const std::array<QString, 4>& texts);
// The favourite's name fits in 40 bytes of code page 932.
bool FavoriteNameFits(const QString& name);

enum class FontSizeCheck { Ok, NotNumber, OutOfRange, TooManyDecimals };
// The caption font size as typed: a decimal from 2.0 to 11.0 with at most one
// digit after the point. *tenths gets the size in tenths of a point.
FontSizeCheck CheckFontSize(const QString& text, int* tenths);
// The stored tenths as the page shows them ("10", "9.1").
QString FontSizeText(int tenths);

// The stored document patterns ("*.doc|*.rtf|") as the edit shows them, joined by
// ", " (a pattern holding a comma in double quotes).
QString ThumbExtToEditText(const QString& stored);
// The edit's text back into stored patterns; false for a text that cannot be
// split or a field that is no extension pattern.
bool ThumbExtFromEditText(const QString& text, QString* stored);

// The shown Exif fields in display order, from the stored positions (for each
// position 0 to 34, the first field that holds it).
std::vector<int> ExifOrderFromPositions(const std::array<int, 35>& positions);
// Every field not in the order is hidden (-1); the others get their place.
std::array<int, 35> ExifPositionsFromOrder(const std::vector<int>& order);
// The 35 fields' labels in the list views, by number.
const std::array<QString, 35>& ExifFieldLabels();
