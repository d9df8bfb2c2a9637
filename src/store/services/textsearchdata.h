#pragma once
// The criteria records of the searches, as far as the album store's search work
// tables read them.
#include <QDateTime>
#include <QList>
#include <QStringList>

struct TextSearchData {
    enum Scope { WithinPreviousResult = 2 };
    enum Condition : int { ConditionExtensions = 0x40, ConditionItemType = 0x80, ConditionDateRange = 0x100 };

    int scope = 0;
    int conditions = 0;
    QList<quint32> folderNos;
    QStringList extensions; // without the dot
    int itemType = 0;
    int excludeItemType = 0; // non-zero: every type but itemType
    QDateTime from;
    QDateTime to;
};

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
