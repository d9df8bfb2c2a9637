#pragma once
// The title of a stack and the titles of its pages changed together: each
// page's file moves to its new name first, and its row follows only once the
// file is there, so that a page never names a file that is not there.
#include "browser/operations/itemchanges.h"

namespace itemops {

struct PageTitle {
    ItemData page;
    QString wanted;
};

// The stack takes the stack's Title; each page its wanted title, or
// "<wanted>その<n>" when an item or file of the folder holds that name, and the
// plain one again once the other pages have moved on and freed it. A page
// whose file is missing, whose new name cannot be had or whose row is refused
// keeps its old name (in failed). changed: the stack's row and the renamed
// pages' rows, as stored now.
ItemChanges ChangeStackTitles(
    const AlbumAccess& album, const ItemData& stack, const std::vector<PageTitle>& pages);

} // namespace itemops
