#include "albumtree/model/desktoptreeedit.h"

#include "albumtree/model/desktoptreectrl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

CDesktopTreeEdit::CDesktopTreeEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("DesktopTreeEdit"));
    setFrame(true);
    // Tab is a key of the field, not a way out of it: this filter is installed
    // after the delegate's and so sees the key first.
    installEventFilter(this);
}

CDesktopTreeEdit::~CDesktopTreeEdit()
{
    qApp->removeEventFilter(this);
}

void CDesktopTreeEdit::Capture()
{
    if (m_bCaptured)
        return;
    m_bCaptured = true;
    // Installed again so that it runs before the delegate's, which came later.
    removeEventFilter(this);
    installEventFilter(this);
    qApp->installEventFilter(this);
}

void CDesktopTreeEdit::Release()
{
    if (!m_bCaptured)
        return;
    m_bCaptured = false;
    // The release of a press that ended the edit is still to come.
    if (!m_bSwallowRelease)
        qApp->removeEventFilter(this);
}

bool CDesktopTreeEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return true;
    }
    // A click elsewhere takes the focus before the click itself comes: the
    // edit ends on the click, which is then kept from going further.
    if (watched == this && m_bCaptured && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
        return true;
    if (m_bSwallowRelease && event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        m_bSwallowRelease = false;
        if (!m_bCaptured)
            qApp->removeEventFilter(this);
        return true;
    }
    if (m_bCaptured
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && watched->isWidgetType()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect own(mapToGlobal(QPoint(0, 0)), size());
        if (!own.contains(mouse->globalPosition().toPoint())) {
            // The click ends the edit and goes nowhere else, as with a field that
            // holds the mouse.
            m_bSwallowRelease = true;
            Release();
            emit clickedOutside();
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

// ---- delegate ----

CDesktopTreeDelegate::CDesktopTreeDelegate(CDesktopTreeCtrl* tree)
    : QStyledItemDelegate(tree)
    , m_tree(tree)
{
}

QWidget* CDesktopTreeDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    m_last = new CDesktopTreeEdit(parent);
    return m_last;
}

void CDesktopTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<CDesktopTreeEdit*>(editor);
    if (!field) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    if (field->property("nameTaken").toBool())
        return;
    field->setProperty("nameTaken", true);
    field->setText(index.data(Qt::DisplayRole).toString());
    field->selectAll();
}

void CDesktopTreeDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const { }

bool CDesktopTreeDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event || !view || !index.isValid() || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The node's own width (icon and name) from where it starts in the column.
    const QRect visible = view->viewport()->rect();
    const int right = option.rect.left() + sizeHint(option, index).width();
    if (option.rect.left() >= visible.left() && right <= visible.right() + 1) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(
        event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
    return true;
}

void CDesktopTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_tree->IsDropTarget(index))
        option->state |= QStyle::State_Selected;
}
