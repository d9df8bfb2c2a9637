#include "shell/mainframe/modeaccelerators.h"

#include "shell/commands/commandregistry.h"
#include "shell/mainframe/accelerators.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/frameview.h"
#include "shell/mainframe/mainframe.h"

#include <QShortcut>
#include <algorithm>

CModeAccelerators::CModeAccelerators(CMainFrame& frame)
    : m_frame(frame)
{
}

void CModeAccelerators::Load(int editingState)
{
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    const bool viewer = m_frame.View() && m_frame.View()->IsViewerMode();
    m_nEditingState = editingState;
    m_activeAccelerators = AcceleratorTableFor(viewer, m_frame.ViewerMode(), editingState);
    std::vector<AcceleratorDef> table = AcceleratorTable(m_activeAccelerators);
    // Full screen is left by Escape as users expect, unless the mode gives
    // Escape a meaning of its own (returning from the viewer ends full screen
    // with a running slideshow).
    const bool escapeTaken = std::any_of(table.begin(), table.end(),
        [](const AcceleratorDef& a) { return a.key == QKeyCombination(Qt::Key_Escape); });
    if (m_frame.IsFullScreen() && !escapeTaken && editingState == 0)
        table.push_back(AcceleratorDef{QKeyCombination(Qt::Key_Escape), cmd::FullScreenRestore});
    CMainFrame* frame = &m_frame;
    for (const AcceleratorDef& acc : table) {
        auto* sc = new QShortcut(QKeySequence(acc.key), frame);
        sc->setContext(Qt::WindowShortcut);
        const int id = acc.command;
        QObject::connect(sc, &QShortcut::activated, frame, [frame, id] { frame->OnCommand(id); });
        m_shortcuts << sc;
    }
    // Commands that brought a key of their own take it in the browser, where no
    // table entry holds it already.
    if (m_activeAccelerators == 128) {
        for (const auto& [key, id] : Commands().Keys()) {
            bool taken = false;
            for (const AcceleratorDef& acc : AcceleratorTable(128))
                taken |= QKeySequence(acc.key) == key;
            if (taken)
                continue;
            auto* sc = new QShortcut(key, frame);
            sc->setContext(Qt::WindowShortcut);
            QObject::connect(sc, &QShortcut::activated, frame, [frame, id = id] { frame->OnCommand(id); });
            m_shortcuts << sc;
        }
    }
    Commands().RequestRefresh();
}
