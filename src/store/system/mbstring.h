#pragma once
// Small text helpers that every subsystem uses: the last character of a text,
// ASCII-only case changes, single-character search, splitting delimited lists and
// command lines with double quotes, the numeric edit-box check, a guard for
// word-wrapped drawing and the decimal reader of the layout files and EXIF dates.
//
// Texts are QString inside the program, so a double-byte character of code page
// 932 is one QChar here and can never be split or mistaken for the ASCII
// character its second byte happens to equal.
#include <QChar>
#include <QString>
#include <QStringList>

class QLineEdit;
class QRect;

// Text-drawing format flags, with the values the drawing code stores.
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_EDITCONTROL = 0x2000;

// Results of the list splitters.
enum : int {
    SPLIT_OK = 0,
    SPLIT_BAD_QUOTES = 3,
    SPLIT_BLANK_IN_FIELD = 5,
};

// Flag of SplitDelimitedList: a blank inside a field is an error.
constexpr int SPLIT_NO_BLANKS = 0x1;

// The last character of the text (a surrogate pair whole), "" for an empty text.
QString GetLastChar(const QString& text);

// A copy with "a"-"z" turned into "A"-"Z" (resp. the reverse); every other
// character, full-width letters included, stays as it is.
QString MakeUpperAscii(const QString& text);
QString MakeLowerAscii(const QString& text);

// Index of the first occurrence of the character, or -1 (also for an empty text).
int FindMbcsChar(const QString& text, QChar c);

// Splits a list such as `a, "b c" ,,d` at the delimiter (QChar() means ","),
// appending the non-empty fields to `out` (which may be null). A field in double
// quotes is taken as it stands, blanks included; other fields lose the white
// space at their end. Returns SPLIT_OK, SPLIT_BAD_QUOTES for an unclosed quote,
// text after a closing quote or a quote inside an unquoted field, or
// SPLIT_BLANK_IN_FIELD when `flags` has SPLIT_NO_BLANKS and a field holds a blank.
// Fields found before a failure stay in `out`.
int SplitDelimitedList(const QString& text, QChar delimiter, QStringList* out, int flags);

// Splits a command line at blanks; a token in double quotes may hold blanks and
// may be followed at once by the next token. Returns SPLIT_OK or
// SPLIT_BAD_QUOTES; tokens found before a failure stay in `out`.
int SplitCommandLine(const QString& text, QStringList* out);

// Ascending order of two ints for qsort: 1, -1 or 0.
int CompareInt(const void* a, const void* b);

// Checks what the user typed into a numeric edit box against [min, max] and
// repairs the box: returns 1 when `*value` changed, else 0.
int ValidateNumberEdit(QLineEdit* edit, int max, int min, int* value);

// False only for a word-wrapped edit-control text in a rectangle narrower than
// 30 pixels; callers then skip drawing. The rectangle holds the corners as the
// drawing code gives them, QRect(QPoint(left, top), QPoint(right, bottom)), and
// its width is right - left.
bool CanDrawTextInRect(const QRect& rect, unsigned format);

// Reads "[-]digits[.digits]" into `*value`: 1 on success, else 0 with
// `*value` = 0. An empty text and "." read as 0.
int ParseDecimalFloat(const QString& text, float* value);
