/*
 * Paints the cells of the list and carries a title edit between a line edit and the list control.
 * Painting takes text and image number from the model's roles and the icon from the control.
 * Editing asks the control for the starting text and hands the final text back to it, so the model
 * is not written here.
 */
#include "browser/listpane/datalistdelegate.h"

#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/listpane/listsort.h"

#include <QLineEdit>
#include <QPainter>

CDataListDelegate::CDataListDelegate(CDataListCtrl& list)
    : QStyledItemDelegate(&list)
    , m_list(list)
{
}

QSize CDataListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // At least 17, one pixel more than the 16-pixel icon; a font 20 pixels high gives 22.
    return QSize(0, std::max(17, option.fontMetrics.height() + 2));
}

void CDataListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    QRect cell = option.rect;
    p->save();
    p->fillRect(cell, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    if (index.column() == 0) {
        const QVariant image = index.data(CDataListModel::ImageRole);
        if (image.isValid()) {
            const QIcon icon = m_list.ImageIcon(image.toInt());
            icon.paint(p, QRect(cell.left(), cell.top(), 16, 16), Qt::AlignCenter,
                selected ? QIcon::Selected : QIcon::Normal);
        }
        // Column 0 gives up 16 pixels for the icon and 3 of gap even without an image, so titles
        // line up.
        cell.setLeft(cell.left() + 19);
    }
    // The text stands 2 pixels in and 1 down, and never runs past its cell.
    const QFontMetrics& fm = option.fontMetrics;
    // In a first column 100 pixels wide, 81 remain after the icon and the text is fitted to 77.
    const QString text = FitCellText(index.data(Qt::DisplayRole).toString(), cell.width() - 4,
        [&](const QString& t) { return fm.horizontalAdvance(t); });
    p->setClipRect(cell);
    p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    p->drawText(cell.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p->restore();
}

QWidget* CDataListDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("DataListEdit"));
    edit->setFrame(true);
    return edit;
}

void CDataListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast relies on createEditor making nothing but a QLineEdit.
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(m_list.EditableText(index.row()));
    edit->selectAll();
}

void CDataListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    m_list.EndLabelEdit(index.row(), static_cast<QLineEdit*>(editor)->text());
}
