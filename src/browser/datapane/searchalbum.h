#pragma once
// Opening the album a search runs in. The searches leave the browser on their
// results only once they have their album: one that cannot open or read it
// leaves the browser as it was, with the album, node, items and selection shown
// before, and the user is told why.
#include "browser/launch/featureservices.h"

class CDataShowPane;

// Opens the sheet's album as the search target and lists the folders the sheet
// asks for into target. False when the album cannot be opened or its folders
// read: the store's message has been shown (the database's own error text when
// the store showed none, under caption) and the pane shows what it showed before.
bool OpenSearchAlbum(
    CDataShowPane& pane, const SimilarSearchSheet& sheet, SearchTargetData& target, const QString& caption);
