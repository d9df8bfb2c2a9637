/*
 * Builds a zoom menu whose rows are commands registered under the menu itself. Each row keeps a
 * QPointer to the printing control, so a menu that outlives the control disables its rows instead
 * of reaching a dead object. A row's rule reads the view's zoom to set the tick, and its action
 * changes that zoom and then calls the optional callback.
 */
#include "print/control/prezoommenu.h"

#include "print/control/vsprinter.h"
#include "shell/commands/commandregistry.h"

#include <QMenu>
#include <QPointer>
#include <vector>

int PreZoomPercent(int id)
{
    if (id < ID_PREZOOM_200 || id > ID_PREZOOM_25)
        return 0;
    // Each id past 32898 takes off 25: 32900 gives 200 - 2 * 25 = 150.
    return 200 - (id - ID_PREZOOM_200) * 25;
}

QMenu* MakePreZoomMenu(QWidget* parent, CVSPrinter& control, std::function<void()> chosen)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PreZoom"));
    QPointer<CVSPrinter> target(&control);
    std::vector<CommandDef> rows;
    for (int id = ID_PREZOOM_WHOLEPAGE; id <= ID_PREZOOM_25; ++id) {
        const int percent = PreZoomPercent(id);
        CommandDef row;
        row.id = id;
        row.rule = [target, id, percent](CCmdUI& ui) {
            ui.Enable(!target.isNull());
            if (!target)
                return;
            const int mode = target->View().ZoomMode();
            // The view keeps its last percentage while mode 3 or 4 is on, so a percentage row must
            // rule out both modes or two rows would be ticked.
            const bool on = id == ID_PREZOOM_WHOLEPAGE ? mode == 3
                : id == ID_PREZOOM_PAGEWIDTH           ? mode == 4
                                             : mode != 3 && mode != 4 && target->View().Zoom() == percent;
            ui.SetCheck(on ? 1 : 0);
        };
        row.run = [target, id, percent, chosen] {
            if (!target)
                return;
            if (id == ID_PREZOOM_WHOLEPAGE) {
                target->View().SetZoomMode(3);
            } else if (id == ID_PREZOOM_PAGEWIDTH) {
                target->View().SetZoomMode(4);
            } else {
                // SetZoom returns without a repaint when the percentage is unchanged, so going
                // from whole page back to the same 100 % needs the repaint of SetZoomMode.
                target->View().SetZoomMode(0);
                target->View().SetZoom(percent);
            }
            if (chosen)
                chosen();
        };
        row.text = id == ID_PREZOOM_WHOLEPAGE ? QStringLiteral("ページ全体")
            : id == ID_PREZOOM_PAGEWIDTH      ? QStringLiteral("ページ幅")
                                              : QStringLiteral("%1%").arg(percent);
        rows.push_back(std::move(row));
    }
    Commands().Register(menu, rows);
    for (const CommandDef& row : rows)
        Commands().AddMenuItem(menu, row.id, row.text);
    Commands().RefreshMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { Commands().RefreshMenu(menu); });
    return menu;
}
