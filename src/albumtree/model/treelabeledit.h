#pragma once
// The in-place edit of a folder node's name. A click on the node that is
// selected already opens it unless a double click follows; the folder edits
// open it too. While it is open the frame's keys are those of a text edit;
// Enter or a click outside ends it with its text, which goes to the rename,
// Escape without. The tree owns it and hands it the item view's own edit,
// commit and close of an editor, which only the view may run.
#include "store/services/mainframe.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QString>
#include <functional>

class CDesktopTreeCtrl;
class CDesktopTreeEdit;
class QMouseEvent;
class QTreeWidgetItem;

class CTreeLabelEdit
{
public:
    // The view's steps the edit needs: open asks the view to edit the node
    // (through Edit below); endWithText ends the open edit with the field's
    // text, as the view's commit and close would.
    struct ViewSteps {
        std::function<bool(QTreeWidgetItem*)> open;
        std::function<void(QWidget*)> endWithText;
    };
    CTreeLabelEdit(CDesktopTreeCtrl& tree, ViewSteps steps);

    // Starts the edit of a node's label; false when it is refused.
    bool EditLabel(QTreeWidgetItem* item);
    // The field of the label being edited; null when none is.
    CDesktopTreeEdit* EditControl() const { return m_pEdit; }

    // The view's own steps. Edit decides whether a request to edit opens the
    // name's edit (only a folder's, only while the main window takes input);
    // open runs the view's own edit. Close ends the edit and hands the text
    // on; close runs the view's own close with the hint it should see.
    bool Edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, bool viewEditing,
        const std::function<bool()>& open);
    void CommitData(QWidget* editor);
    void CloseEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint,
        const std::function<void(QAbstractItemDelegate::EndEditHint)>& close);

    // The clicks that may open the edit: a left press on the selected node
    // (seen before the view moves the selection), its release on the same
    // node (after), and a double click, which cancels it.
    void OnPress(QMouseEvent* event);
    void OnRelease(QMouseEvent* event);
    void OnDoubleClick();

private:
    // The edit's ends: the frame's keys, the field's hold of the mouse, and
    // the rename with the text the edit ended with (null: none).
    void begin(QTreeWidgetItem* item);
    void end(QTreeWidgetItem* item, const QString* text);

    CDesktopTreeCtrl& m_tree;
    ViewSteps m_steps;
    // The field, its node, and the text it ended with.
    CDesktopTreeEdit* m_pEdit = nullptr;
    TreeNode m_hEditNode = 0;
    bool m_bEditCommitted = false;
    QString m_strEditText;
    // A click on the selected node: its node, and the click's number.
    TreeNode m_hClickEditNode = 0;
    int m_nClickEdit = 0;
};
