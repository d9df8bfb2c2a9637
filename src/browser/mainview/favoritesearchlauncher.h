#pragma once
// The favourites search: the items of the current album that carry the chosen
// favourite marks, shown under the search-results node with the tree on that
// node and the calendar left.
class CDataShowPane;

void SearchFavorites(CDataShowPane& pane);
