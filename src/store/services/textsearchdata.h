#pragma once
// The criteria records of the searches, as far as the album store's search work
// tables read them.
#include <QDateTime>
#include <QList>
#include <QStringList>

// The text search's condition: what the work tables select (folders, type,
// dates, extensions) and what the keyword engine matches (words and options).
struct TextSearchData {
    enum Scope { NewSearch = 1, WithinPreviousResult = 2 };
    enum Condition : int {
        ConditionFolders = 0x1,
        ConditionTitle = 0x2,
        ConditionCreator = 0x4,
        ConditionComment = 0x8,
        ConditionExtensions = 0x40,
        ConditionItemType = 0x80,
        ConditionDateRange = 0x100
    };
    enum Pattern { PatternExact = 0, PatternBegins = 1, PatternEnds = 2, PatternContains = 3 };

    int scope = 0;
    int conditions = 0;
    QList<quint32> folderNos;
    QStringList extensions; // without the dot
    int itemType = 0;
    int excludeItemType = 0; // non-zero: every type but itemType
    QDateTime from;
    QDateTime to;
    QStringList words;
    int pattern = PatternContains;
    int exclude = 0; // non-zero: the hits are the items that do not match
    int widthVariants = 1;
    int caseVariants = 1;
    int similarity = 100;
};
using SearchConditionData = TextSearchData;

// The candidates of a similar-image or blur search.
struct SearchTargetData {
    enum Scope { WithinPreviousResult = 2 };
    enum Flag : int { FlagFolders = 0x1, FlagDateRange = 0x100 };

    int scope = 0;
    int flags = 0;
    QList<quint32> folderNos;
    QDateTime from;
    QDateTime to;
};
