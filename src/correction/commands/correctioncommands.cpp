/*
 * Enters four correction commands in the command registry, each tying an id to its handler and,
 * where it has one, to an enabling rule. The handlers run long after the registration returns and
 * reach the frame and the browser through captured pointers, so both must outlive the rows.
 */
#include "correction/commands/correctioncommands.h"

#include "browser/context/itembrowser.h"
#include "correction/commands/correctioncommand.h"
#include "correction/originals/originalcommands.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"

#include <QObject>

void RegisterCorrectionCommands(IBrowserFrame& frame, IItemBrowser& browser)
{
    // The rows go with the browser (the main view).
    QObject* owner = dynamic_cast<QObject*>(&browser);
    IBrowserFrame* f = &frame;
    IItemBrowser* v = &browser;
    // The owner is null if the browser is not a QObject, as the cast to it then fails.
    Commands().Register(owner,
        {
            // The preview's menu runs the same row on the item it was opened for.
            {.id = cmd::Correction,
                .rule = [f, v](CCmdUI& ui) { OnUpdateCorrection(*f, *v, ui); },
                .runAs =
                    [f, v](int askedId) {
                        // One row serves two ids, and the id asked for decides whether the menu's
                        // item or the selection is corrected. The navigator's row needs no rule,
                        // since its handler tells the user when nothing can be corrected.
                        OnCorrection(*f, *v,
                            askedId == cmd::PreviewCorrection ? CorrectionItems::MenuItem
                                                              : CorrectionItems::Selection);
                    },
                .icon = "image-x-generic",
                .aliases = {cmd::PreviewCorrection},
                .aliasRules
                = {{cmd::PreviewCorrection, [v](CCmdUI& ui) { OnUpdatePreviewCorrection(*v, ui); }}}},
            {.id = cmd::NaviRetouch, .run = [f, v] { OnNaviRetouch(*f, *v); }},
            {.id = cmd::RestoreOriginals,
                .rule = [v](CCmdUI& ui) { OnUpdateRestoreOriginals(*v, ui); },
                .run = [f, v] { OnRestoreOriginals(*v, f->Window()); },
                .icon = "document-revert"},
            {.id = cmd::DeleteOriginals,
                .rule = [](CCmdUI& ui) { OnUpdateDeleteOriginals(ui); },
                .run = [] { OnDeleteOriginals(); }},
        });
}
