#pragma once
// An edit whose context menu is the program's own edit menu, with each command
// enabled only when it can do something.
#include <QLineEdit>

class QMenu;

class CContextMenuEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Command ids of the menu's entries.
    enum : int {
        ID_EDIT_UNDO = 3038,
        ID_EDIT_CUT = 3041,
        ID_EDIT_COPY,
        ID_EDIT_PASTE,
        ID_EDIT_CLEAR,
        ID_EDIT_SELECT_ALL
    };

    explicit CContextMenuEdit(QWidget* parent = nullptr);

    // The menu as it would open now, for the caller to show (owned by the caller).
    QMenu* BuildMenu(QWidget* parent);
    // Runs one of the menu's commands.
    void RunCommand(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
