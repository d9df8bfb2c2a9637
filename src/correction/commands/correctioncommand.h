#pragma once
// "修整" (32958): the selected pictures, or the one item the preview hands in,
// each in the correction dialog in turn; the saves' changes go into the shown
// list once at the end.
#include "store/records/records.h"

class IBrowserFrame;
class IItemBrowser;
struct DesktopEntry;

// The command's enabling: a folder node that is no group root and, on a
// removable album, a registration that is writable; then an unencrypted
// picture or video selected, or an item handed in.
bool CorrectionCommandEnabled(
    int nodeKind, const DesktopEntry* removableEntry, bool pictureOrVideoSelected, bool handedIn);

void OnUpdateCorrection(IBrowserFrame& frame, IItemBrowser& browser, class CCmdUI& ui);
void OnCorrection(IBrowserFrame& frame, IItemBrowser& browser);

// "修整ナビ" (35001): the navigator over the selected pictures; a read-only
// removable album, a selection of videos only or of nothing correctable are
// told instead.
void OnNaviRetouch(IBrowserFrame& frame, IItemBrowser& browser);
