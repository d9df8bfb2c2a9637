#pragma once
// What an item operation did to the rows of the current album, for the views
// that show them: items whose file or row changed, items that are new, and
// items whose rows are gone.
#include <QtGlobal>
#include <vector>

struct ItemNoChanges {
    std::vector<qint32> changed;
    std::vector<qint32> inserted;
    std::vector<qint32> removed;

    bool empty() const { return changed.empty() && inserted.empty() && removed.empty(); }
    void append(const ItemNoChanges& other)
    {
        changed.insert(changed.end(), other.changed.begin(), other.changed.end());
        inserted.insert(inserted.end(), other.inserted.begin(), other.inserted.end());
        removed.insert(removed.end(), other.removed.begin(), other.removed.end());
    }
};
