/*
 * Runs a folder name's edit from the click or command that asks for it to the rename that takes
 * its text. EditLabel goes through the view's open step, which comes back into Edit; Edit lets the
 * view open its field and begin records that field and its node. At the end CommitData must store
 * the text before CloseEditor runs, since CloseEditor reads it, clears the record and passes it
 * through end to the folder edits. A non-null m_pEdit marks an edit as open.
 */
#include "albumtree/model/treelabeledit.h"

#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/desktoptreeedit.h"
#include "albumtree/model/treefolderedits.h"
#include "shell/mainframe/browserframe.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

namespace {

bool isFolderKind(int kind)
{
    return kind == NK_LOCAL_FOLDER || kind == NK_NETWORK_FOLDER || kind == NK_REMOVABLE_FOLDER;
}

IBrowserFrame* frameOf(QWidget* w)
{
    return dynamic_cast<IBrowserFrame*>(w->window());
}

} // namespace

CTreeLabelEdit::CTreeLabelEdit(CDesktopTreeCtrl& tree, ViewSteps steps)
    : m_tree(tree)
    , m_steps(std::move(steps))
{
}

bool CTreeLabelEdit::EditLabel(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    m_tree.scrollToItem(item);
    return m_steps.open(item);
}

bool CTreeLabelEdit::Edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, bool viewEditing,
    const std::function<bool()>& open)
{
    // AllEditTriggers is what Qt passes for an edit asked for by code, so it starts one whatever
    // triggers the tree has set.
    const bool starts
        = trigger == QAbstractItemView::AllEditTriggers || (trigger & m_tree.editTriggers()) != 0;
    if (!starts || viewEditing || m_pEdit)
        return open();
    QTreeWidgetItem* item = m_tree.itemFromIndex(index);
    // Only a folder's name is edited, and only while the main window takes input.
    if (!item || !isFolderKind(int(m_tree.GetNodeData(item) & 0xFFFF)) || !m_tree.window()->isEnabled()
        || QApplication::activeModalWidget())
        return false;
    // Qt opens no editor on an item without this flag; end takes it off again.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_bEditCommitted = false;
    m_strEditText.clear();
    if (!open())
        return false;
    begin(item);
    return true;
}

void CTreeLabelEdit::begin(QTreeWidgetItem* item)
{
    auto* delegate = qobject_cast<CDesktopTreeDelegate*>(m_tree.itemDelegate());
    m_pEdit = delegate ? delegate->LastEditor() : nullptr;
    // The handle is kept, not the item, because the node may go while the field is open;
    // CloseEditor looks it up again.
    m_hEditNode = m_tree.HandleOf(item);
    if (IBrowserFrame* frame = frameOf(&m_tree))
        frame->LoadModeAccelerators(1);
    if (m_pEdit) {
        // The captured field is compared so that a late signal from an earlier field cannot end a
        // newer edit.
        QObject::connect(m_pEdit, &CDesktopTreeEdit::clickedOutside, &m_tree, [this, edit = m_pEdit] {
            if (edit == m_pEdit)
                m_steps.endWithText(edit);
        });
        m_pEdit->Capture();
    }
}

void CTreeLabelEdit::CommitData(QWidget* editor)
{
    // The text is kept for the end of the edit; the node keeps its own.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        m_strEditText = line->text();
        m_bEditCommitted = true;
    }
}

void CTreeLabelEdit::CloseEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint,
    const std::function<void(QAbstractItemDelegate::EndEditHint)>& close)
{
    // The second test matters when both are null, which would compare equal.
    if (editor != m_pEdit || !m_pEdit) {
        close(hint);
        return;
    }
    // Escape ends without a text; no edit moves on to another node.
    const bool withText = m_bEditCommitted && hint != QAbstractItemDelegate::RevertModelCache;
    // The text is copied and the state cleared before close and end run: a refused rename opens
    // the edit again from within end, and with m_pEdit still set Edit would skip begin.
    const QString text = m_strEditText;
    QTreeWidgetItem* item = m_tree.ItemOf(m_hEditNode);
    m_pEdit->Release();
    m_pEdit = nullptr;
    m_hEditNode = 0;
    m_bEditCommitted = false;
    close(hint == QAbstractItemDelegate::RevertModelCache ? hint : QAbstractItemDelegate::NoHint);
    end(item, withText ? &text : nullptr);
}

void CTreeLabelEdit::end(QTreeWidgetItem* item, const QString* text)
{
    if (IBrowserFrame* frame = frameOf(&m_tree))
        frame->LoadModeAccelerators(0);
    if (item)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (text && item && isFolderKind(int(m_tree.GetNodeData(item) & 0xFFFF)))
        m_tree.FolderEdits().FinishFolderRename(item, *text);
}

void CTreeLabelEdit::OnPress(QMouseEvent* event)
{
    // A click on the node that is selected already may open its name's edit.
    ++m_nClickEdit;
    QTreeWidgetItem* at = m_tree.itemAt(event->pos());
    m_hClickEditNode = event->button() == Qt::LeftButton && at && at == m_tree.currentItem()
            && at->isSelected() && !m_pEdit
        ? m_tree.HandleOf(at)
        : 0;
}

void CTreeLabelEdit::OnRelease(QMouseEvent* event)
{
    const TreeNode clicked = m_hClickEditNode;
    // Cleared at once, so the second release of a double click finds no node and starts no timer.
    m_hClickEditNode = 0;
    if (event->button() != Qt::LeftButton || !clicked
        || m_tree.HandleOf(m_tree.itemAt(event->pos())) != clicked)
        return;
    // The edit opens unless a double click follows.
    const int click = m_nClickEdit;
    // If the press made the count 5, the timer holds 5; a further press or double click makes it 6
    // and the timer does nothing.
    QTimer::singleShot(QApplication::doubleClickInterval(), &m_tree, [this, click, clicked] {
        if (click == m_nClickEdit && !m_pEdit && m_tree.currentItem() == m_tree.ItemOf(clicked))
            EditLabel(m_tree.ItemOf(clicked));
    });
}

void CTreeLabelEdit::OnDoubleClick()
{
    ++m_nClickEdit;
}
