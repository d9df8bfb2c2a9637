#pragma once
// The owner drawing of the list view's rows and its label edit: the row's image
// at its left, each column's text fitted to the cell with "...", the selection in
// the highlight colours; the edit of a title keeps Enter and Esc to itself.
#include <QStyledItemDelegate>

class CDataListCtrl;

class CDataListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CDataListDelegate(CDataListCtrl& list);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    CDataListCtrl& m_list;
};
