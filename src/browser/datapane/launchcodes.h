#pragma once
// The data pane's operation codes of the commands that open items, hand them on
// and start the features of other subsystems.
enum LaunchCommandCode : int {
    DC_SIMILAR_SEARCH = 41,
    DC_SLIDESHOW = 42,
    DC_WALLPAPER = 43,
    DC_WORD_TRANSFER = 45,
    DC_HTML_ALBUM = 46,
    DC_STANDBY_IMAGE = 47,
    DC_ICON = 48,
};
