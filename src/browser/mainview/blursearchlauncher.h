#pragma once
// The shake and defocus search command: the criteria sheet, the album opened as
// search target, the run, and the hits shown under the search-results node in
// falling blur order, with the tree on that node and the calendar left.
class CMainView;
class IBrowserFrame;

void SearchBlur(CMainView& view, IBrowserFrame& frame);
