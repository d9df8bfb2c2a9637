#include "correction/commands/correctioncommands.h"

#include "browser/mainview/mainview.h"
#include "correction/commands/correctioncommand.h"
#include "correction/originals/originalcommands.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"

void RegisterCorrectionCommands(CMainFrame& frame, CMainView& view)
{
    CMainFrame* f = &frame;
    CMainView* v = &view;
    Commands().Register(v,
        {
            {.id = cmd::Correction,
                .rule = [f, v](CCmdUI& ui) { OnUpdateCorrection(*f, *v, ui); },
                .run = [f, v] { OnCorrection(*f, *v); },
                .icon = "image-x-generic"},
            // Over the frame's own row, which only tells that the navigator is
            // missing.
            {.id = cmd::NaviRetouch, .run = [f, v] { OnNaviRetouch(*f, *v); }},
            {.id = cmd::RestoreOriginals,
                .rule = [](CCmdUI& ui) { OnUpdateRestoreOriginals(ui); },
                .run = [] { OnRestoreOriginals(); },
                .icon = "document-revert"},
            {.id = cmd::DeleteOriginals,
                .rule = [](CCmdUI& ui) { OnUpdateDeleteOriginals(ui); },
                .run = [] { OnDeleteOriginals(); }},
        });
}
