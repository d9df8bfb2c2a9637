#pragma once
// The list view of the data pane (display mode 7): one row per entry of
// g_ItemArray with four columns, sorted by any of them, with the titles renamed
// in place. Rows carry their entry's index and are found by it. Item commands
// leave the list as the data pane's operation codes.
#include <QPixmap>
#include <QTreeView>
#include <memory>
#include <vector>

class CDataListDelegate;
class CDataListModel;
class IDataListOwner;
class QMenu;

class CDataListCtrl : public QTreeView
{
    Q_OBJECT
public:
    enum { IDC = 2005 };

    CDataListCtrl(IDataListOwner& owner, QWidget* parent = nullptr);
    // Writes the column widths back.
    ~CDataListCtrl() override;

    CDataListModel& Model() const { return *m_model; }

    void DeleteAllRows();
    // The row of the index, made when missing, with the entry's texts; the row.
    int AddRow(int index);
    int UpdateRow(int index);
    int FindRow(int index) const;
    void EnsureVisible(int index);
    // Only the row of the index selected, and focused.
    void SelectOnly(int index);
    // One selected row at most (the search results), or several. Turned on with
    // several selected, only the current row stays selected.
    void SetSingleSelection(bool single);
    bool SingleSelection() const { return selectionMode() == QAbstractItemView::SingleSelection; }
    void SelectAll();
    // Shows the rows of the item indices selected and no other, without telling
    // the owner (the selection came from it).
    void ShowSelection(const std::vector<int>& itemIndices);
    // The index of the first selected row in list order, -1 when none.
    int GetFirstSelected() const;
    // Fills out with -1, then with the selected rows' indices in list order; the
    // count, or -1 when they do not fit.
    int GetSelectedIndices(int* out, int capacity) const;
    std::vector<int> SelectedIndices() const;
    // Starts the title edit on the row of the index; false when it is refused
    // (with the extension shown, a text without a dot).
    bool EditLabel(int index);
    bool IsEditing() const { return m_bEditing; }
    // Removes the entries of g_ItemArray; the rows follow, the greater indices
    // moving down.
    int RemoveItems(std::vector<int> indices);
    // While the list is the data pane's active view its rows follow the item
    // list: entries removed, inserted, changed or reordered, and reloads.
    void SetFollowsItems(bool on) { m_bFollowItems = on; }
    bool FollowsItems() const { return m_bFollowItems; }
    // By the column, turning the direction round when it is the sorted one; -1
    // sorts by the stored kind again and stores nothing.
    void SortByColumn(int column);
    // The menu's sorts: that kind, whatever was before.
    void SortByKind(int lastSort);
    // The list's own commands; false for an id it does not handle.
    bool OnCommand(int id);

    // For the delegate: the icon of an image number, the text a title edit
    // starts with, and the end of the edit with its text.
    QIcon ImageIcon(int image) const;
    QString EditableText(int row) const;
    void EndLabelEdit(int row, const QString& text);
    // What follows the pointer in a drag of the selected rows: one row's icon and
    // title, or the outlines of several rows' icons and titles, transparent
    // elsewhere; null when no row is selected. Its top-left corner in viewport
    // coordinates out.
    QPixmap MakeDragImage(QPoint* topLeft) const;
    // The menu of a row (row >= 0) or of the list's background (-1).
    std::unique_ptr<QMenu> BuildContextMenu(int row);
    // What the menus' enabling reads.
    struct MenuState {
        bool readOnly = false, albumFolder = false, noModes = false;
        int rows = 0, selected = 0, lastSort = 0;
    };
    MenuState MenuNow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void showEvent(QShowEvent* event) override;

private:
    // The columns take their stored widths, or those of their headings, when
    // the list is first shown (or goes unshown): measuring the headings is
    // no part of a start that shows the thumbnails.
    void SizeColumnsOnce();
    // The list's commands as rows of the command registry.
    void RegisterCommands();
    void SortRows(int lastSort);
    void ShowContextMenu(const QPoint& globalPos, int row);
    int RowOfIndex(const QModelIndex& index) const;

    IDataListOwner& m_owner;
    CDataListModel* m_model;
    CDataListDelegate* m_delegate;
    // The kinds' pictures, drawn at the first row that shows one.
    mutable std::vector<QIcon> m_images;
    bool m_bColumnsSized = false;
    bool m_bEditing = false;
    bool m_bFollowItems = true;
    bool m_bShowingSelection = false;
};
