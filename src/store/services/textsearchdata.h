#pragma once
// The criteria record of the text search, as far as the album store's search
// work tables read it.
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
