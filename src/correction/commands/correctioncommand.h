#pragma once
// "修整" (32958): the selected pictures, or the one item the preview's menu was
// opened for (its own id, an alias of the row), each in the correction dialog
// in turn; the saves' changes go into the shown list once at the end.
#include "store/records/records.h"

class IBrowserFrame;
class IItemBrowser;
struct DesktopEntry;

// The command's enabling: a folder node that is no group root and, on a
// removable album, a registration that is writable; then an unencrypted
// picture or video selected, or an item handed in.
bool CorrectionCommandEnabled(
    int nodeKind, const DesktopEntry* removableEntry, bool pictureOrVideoSelected, bool handedIn);

// What a run of the correction takes: the selection, or the item the
// preview's menu was opened for (the context's menu item).
enum class CorrectionItems { Selection, MenuItem };

void OnUpdateCorrection(IBrowserFrame& frame, IItemBrowser& browser, class CCmdUI& ui);
// The preview menu's entry: as the main menu's, with the menu's item in place
// of a selection.
void OnUpdatePreviewCorrection(IItemBrowser& browser, class CCmdUI& ui);
void OnCorrection(
    IBrowserFrame& frame, IItemBrowser& browser, CorrectionItems from = CorrectionItems::Selection);

// "修整ナビ" (35001): the navigator over the selected pictures; a read-only
// removable album, a selection of videos only or of nothing correctable are
// told instead.
void OnNaviRetouch(IBrowserFrame& frame, IItemBrowser& browser);
