#include "correction/commands/correctioncommands.h"

#include "browser/mainview/mainview.h"
#include "correction/originals/originalcommands.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"

void RegisterCorrectionCommands(CMainFrame& frame, CMainView& view)
{
    (void)frame;
    Commands().Register(&view,
        {
            {.id = cmd::RestoreOriginals,
                .rule = [](CCmdUI& ui) { OnUpdateRestoreOriginals(ui); },
                .run = [] { OnRestoreOriginals(); },
                .icon = "document-revert"},
            {.id = cmd::DeleteOriginals,
                .rule = [](CCmdUI& ui) { OnUpdateDeleteOriginals(ui); },
                .run = [] { OnDeleteOriginals(); }},
        });
}
