#pragma once
// The text search command: the criteria sheet, the album opened as search
// target, the run, and the hits shown under the search-results node with the
// tree on that node and the calendar left.
class CMainView;
class IBrowserFrame;

void SearchText(CMainView& view, IBrowserFrame& frame);
