#pragma once
// The text search's run: the words turned into the keyword engine's query, the
// candidates of the chosen folders (or of the previous hits) matched on their
// title, creator and comment, the hits recorded in the album's hit table.
#include "store/services/textsearchdata.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

class IProgress;
class QWidget;

// The engine's code for a character that code page 932 cannot hold. It stands
// in item texts and words alike, so a "?" typed by the user finds only "?".
inline constexpr char kOutsideCp932[] = "\xFC\xFC";

// The codes of the characters outside code page 932 that the search words hold:
// each distinct one gets a double-byte code of its own that code page 932 leaves
// unassigned, so that a word of such characters (an emoji) finds only itself and
// not every other such character. Any other character outside code page 932
// keeps kOutsideCp932, which then no word holds.
using OutsideCp932Codes = QHash<char32_t, QByteArray>;
OutsideCp932Codes OutsideCp932CodesOf(const QStringList& words);

// The text in code page 932 as the engine reads it; the characters that code
// page 932 cannot hold become their code in `codes`, else kOutsideCp932.
QByteArray EncodeForSearch(const QString& text, const OutsideCp932Codes* codes = nullptr);
// The same into *out, whose buffer is reused.
void EncodeForSearch(const QString& text, const OutsideCp932Codes* codes, QByteArray* out);

// The query of the words: each written by the pattern ("word" exactly, word*
// begins, *word ends, *word* contains) and joined by " #or# ". A word that the
// query syntax would split or drop (parentheses, quotes, a leading "$$") is left
// out of it and given in `literals` as it is, to be added as a term of its own.
QByteArray BuildSearchWordExpr(const SearchConditionData& condition, QList<QByteArray>* literals = nullptr);

// Resets the engine and compiles the words; false when there are words and
// nothing can match them (the engine refused them).
bool PrepareSearchEngine(const SearchConditionData& condition);

enum class CollectResult { Done, Cancelled, Failed };
// Matches every candidate and records the hits: the items of folderNo that
// the condition selects, or with folderNo 0 those of the work table.
CollectResult CollectSearchHits(
    const SearchConditionData& condition, IProgress& progress, int& hits, bool perItem, qint32 folderNo);

// Runs the search in the current album database with its own progress dialog
// (or the one given). Messages: the words that cannot be compiled, nothing found,
// a database failure (the hits so far are kept). True when it searched.
bool RunTextSearch(
    const SearchConditionData& condition, IProgress* progress = nullptr, QWidget* owner = nullptr);
