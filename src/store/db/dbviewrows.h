#pragma once
// The rows of an open item list view, read whole at its First member (the rows
// as they were then, whatever the caller changes while walking them) and handed
// out by NextViewItem. The rows are read straight into these records, each
// column once: a big folder's list is read at every display of it.
#include "store/records/records.h"

#include <deque>
#include <vector>

class CdbViewRows
{
public:
    // One item with the header of its thumbnail row and its first position row.
    struct Entry {
        ItemData item; // in display form
        bool hasThumb = false;
        COleDateTime thumbDate;
        qint32 thumbSizeX = 0;
        qint32 thumbSizeY = 0;
        QByteArray thumbData; // only when the view reads the bytes
        qint64 thumbRow = 0; // the thumbnail row's place in its table
        bool hasPos = false;
        qint32 posX = 0;
        qint32 posY = 0;
    };
    // A stack's number of pages and the largest of their thumbnail sizes.
    struct StackSize {
        qint32 stackNo = 0;
        qint32 count = 0;
        qint32 x = 0; // 0 when no page has a thumbnail
        qint32 y = 0;
    };

    [[nodiscard]] bool IsOpen() const { return m_open; }
    void Close() { *this = CdbViewRows(); }

    bool m_open = false;
    bool m_withThumbData = false;
    // Lists of tens of thousands of rows grow in blocks, never moved.
    std::deque<Entry> m_entries;
    // The pages their stacks show and the stack sizes, both by stack number.
    std::deque<Entry> m_pages;
    std::vector<StackSize> m_sizes;
    size_t m_nextEntry = 0;
    size_t m_nextPage = 0;
    size_t m_nextSize = 0;
};
