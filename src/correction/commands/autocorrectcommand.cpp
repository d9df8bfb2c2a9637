/*
 * Runs the automatic correction over the selected pictures and reports the outcome. The selected
 * items are copied out of the browser's context, corrected under a progress dialog, and the
 * resulting changes are handed back to the context, also when nothing was written.
 */
#include "correction/commands/autocorrectcommand.h"

#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/context/itembrowser.h"
#include "browser/context/showchanges.h"
#include "correction/runs/autocorrectrun.h"
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/records/itemptrarray.h"

#include <QThread>

void RunAutoCorrection(QWidget* owner, IItemBrowser& browser, AutoCorrectMode mode)
{
    if (browser.SelectedCountOfKind(FK_ONE_PICTURE) == 0) {
        ShowMessage(QStringLiteral("自動修整をするファイル対象がありません。"), QStringLiteral("自動修整"));
        return;
    }
    CBrowserContext& context = browser.Context();
    std::vector<ItemData> items;
    // The run gets copies of the items, not references into the context's list; an index without
    // an entry is left out.
    for (const int index : context.SelectedIndices())
        if (const ItemEntry* e = context.Items().GetAt(index))
            items.push_back(e->Item);
    AutoCorrectOutcome out;
    {
        // The inner block ends the dialog's life before any message box appears.
        CDlgProgressStatus progress(QStringLiteral("自動修整"));
        progress.SetRange(0, 100);
        progress.SetPos(0);
        progress.SetText(QString());
        (void)progress.Create(owner);
        out = AutoCorrectItems(items, int(mode), &progress);
        if (!out.cancelled) {
            // The short wait lets the full bar be seen; a cancelled run skips it.
            progress.SetPos(100);
            QThread::msleep(100);
        }
        progress.DestroyWindow();
    }
    if (!out.written) {
        ShowMessage(
            QStringLiteral("自動修整をするファイル対象がありませんでした。"), QStringLiteral("自動修整"));
        ShowRunChanges(context, out.changes);
        return;
    }
    if (out.failed)
        ShowMessage(QStringLiteral("自動修整をすることができないファイルがありました。"));
    // The preview shows its item again as saved.
    ShowRunChanges(context, out.changes, CurrentAfter::ShownAgainOrFirst);
}
