#pragma once
// The commands over kept first versions: "オリジナルに戻す" (32895) restores the
// selected pictures' and videos' kept versions through the restore dialog;
// "オリジナル削除" (32959) deletes every kept version of the selected album after
// a question. Their enabling rules are pure functions of what they look at.
#include "store/records/records.h"

#include <QString>
#include <vector>

class CCmdUI;
class IItemBrowser;
class QWidget;

// 32895 is enabled while a selected picture or video has a kept version.
bool RestoreOriginalsEnabled(const std::vector<ItemData>& selected);
// 32959 is enabled for an album (not a group root, not none) while no search
// result is shown, with the album's own node selected (not a sub-folder, a
// group or the search results) and its kept-version folder holding anything.
bool DeleteOriginalsEnabled(int currentKind, bool searchShown, int selectedKind, const QString& dbPath);

void OnUpdateRestoreOriginals(IItemBrowser& browser, CCmdUI& ui);
// owner: the parent of the dialog.
void OnRestoreOriginals(IItemBrowser& browser, QWidget* owner);
void OnUpdateDeleteOriginals(CCmdUI& ui);
void OnDeleteOriginals();
