#pragma once
// The text search's run: the words turned into the keyword engine's query, the
// candidates of the chosen folders (or of the previous hits) matched on their
// title, creator and comment, the hits recorded in the album's hit table.
#include "store/services/textsearchdata.h"

#include <QByteArray>
#include <QList>

class IProgress;
class QWidget;

// The engine's code for a character that code page 932 cannot hold. It stands
// in item texts and words alike, so a "?" typed by the user finds only "?".
inline constexpr char kOutsideCp932[] = "\xFC\xFC";
QByteArray EncodeForSearch(const QString& text);

// The query of the words: each written by the pattern ("word" exactly, word*
// begins, *word ends, *word* contains) and joined by " #or# ". A word that the
// query syntax would split or drop (parentheses, quotes, a leading "$$") is left
// out of it and given in `literals` as it is, to be added as a term of its own.
QByteArray BuildSearchWordExpr(const SearchConditionData& condition, QList<QByteArray>* literals = nullptr);

// Resets the engine and compiles the words; false when there are words and
// nothing can match them (the engine refused them).
bool PrepareSearchEngine(const SearchConditionData& condition);

enum class CollectResult { Done, Cancelled, Failed };
// Matches every candidate of the work table and records the hits.
CollectResult CollectSearchHits(
    const SearchConditionData& condition, IProgress& progress, int& hits, bool perItem);

// Runs the search in the current album database with its own progress dialog
// (or the one given). Messages: the words that cannot be compiled, nothing found,
// a database failure (the hits so far are kept). True when it searched.
bool RunTextSearch(
    const SearchConditionData& condition, IProgress* progress = nullptr, QWidget* owner = nullptr);
