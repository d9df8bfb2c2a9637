#pragma once
// The automatic correction of the selected pictures, as 修整ナビ starts it (its
// choice of colour or shake and defocus, and its おまかせ of one picture): the
// items come from the browser's context, the run writes them, and the context
// takes what the run changed, the preview showing its item again as saved.
class IItemBrowser;
class QWidget;

enum class AutoCorrectMode {
    // The colour levels.
    Colour = 0,
    // The shake and defocus; the engine tells its own failures.
    ShakeDefocus = 1,
    // Both, a failed shake and defocus step dropped silently (おまかせ).
    Both = 2,
};

// Runs over the selected items with a progress dialog owned by the owner, then
// tells what was not done; a selection without an unencrypted picture is told
// instead.
void RunAutoCorrection(QWidget* owner, IItemBrowser& browser, AutoCorrectMode mode);
