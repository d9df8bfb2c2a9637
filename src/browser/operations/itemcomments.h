#pragma once
// Comments written to many items at once (the print layout's comment boxes
// confirmed as the items' comments).
#include "browser/operations/itemchanges.h"

#include <QString>
#include <utility>
#include <vector>

// Writes each text as the comment of its item. Items that no longer exist and
// items whose comment is already that text are passed over; an item whose row
// cannot be written is listed as failed. The rows written come back as changed.
ItemChanges SetItemComments(CdbDatabase& db, const std::vector<std::pair<qint32, QString>>& comments);
