#pragma once
// Operation codes of the item commands (the data pane's posted message).
enum ItemCommandCode : int {
    DC_RELEASE_PAGE = 4,
    DC_RELEASE_ALL_PAGES = 5,
    DC_PROPERTIES = 8,
    DC_DUPLICATE_ALL_PAGES = 9,
    DC_DUPLICATE_PAGE = 10,
    DC_DUPLICATE = 11,
    DC_REORDER_PAGES = 12,
    DC_COPY = 16,
    DC_PASTE = 17,
    DC_CHANGE_TITLES = 18,
    DC_EDIT_COMMENT = 19,
    DC_GO_TO_FOLDER = 25,
    DC_MAKE_STACK = 33,
    DC_REPAINT_ITEM = 37,
    DC_REREAD_ITEM = 38,
    DC_SHOOTING_DATES = 44,
};
