/*
 * Builds a fresh menu for each opening, with entries enabled from the edit's and clipboard's state
 * at that moment. Each entry's action leads back to RunCommand with its id, which callers can also
 * use directly.
 */
#include "shell/controls/contextmenuedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

CContextMenuEdit::CContextMenuEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

QMenu* CContextMenuEdit::BuildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // The clipboard may offer no data at all, or text that is empty; neither can be pasted.
    const bool clipText = clip && clip->hasText() && !clip->text().isEmpty();
    const struct {
        int id;
        const char16_t* text;
        bool enabled;
        bool separatorAfter;
    } entries[] = {
        {ID_EDIT_UNDO, u"元に戻す(&U)", isUndoAvailable(), true},
        {ID_EDIT_CUT, u"切り取り(&T)", hasSelectedText(), false},
        {ID_EDIT_COPY, u"コピー(&C)", hasSelectedText(), false},
        {ID_EDIT_PASTE, u"貼り付け(&P)", clipText && !isReadOnly(), false},
        {ID_EDIT_CLEAR, u"削除(&D)", hasSelectedText(), true},
        {ID_EDIT_SELECT_ALL, u"すべてを選択(&A)", !text().isEmpty(), false},
    };
    for (const auto& e : entries) {
        QAction* action = menu->addAction(QString::fromUtf16(e.text));
        action->setData(e.id);
        action->setEnabled(e.enabled);
        const int id = e.id;
        // The edit is the connection's context, so a menu that outlives it no longer calls into
        // it. The id is captured by value because the table is gone once this method returns.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        if (e.separatorAfter)
            menu->addSeparator();
    }
    return menu;
}

void CContextMenuEdit::RunCommand(int id)
{
    switch (id) {
    case ID_EDIT_UNDO:
        undo();
        break;
    case ID_EDIT_CUT:
        cut();
        break;
    case ID_EDIT_COPY:
        copy();
        break;
    case ID_EDIT_PASTE:
        paste();
        break;
    case ID_EDIT_CLEAR:
        // Removes the selection, or the character after the cursor when nothing is selected, which
        // a direct call can reach.
        del();
        break;
    case ID_EDIT_SELECT_ALL:
        selectAll();
        break;
    default:
        break;
    }
}

void CContextMenuEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = BuildMenu(this);
    // Blocks until the menu closes; a chosen command has run by then, so the menu can be deleted.
    // Without the delete, menus would pile up as children of the edit.
    menu->exec(event->globalPos());
    delete menu;
}
