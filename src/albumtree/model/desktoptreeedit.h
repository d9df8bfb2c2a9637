#pragma once
// The field in which a folder node's name is edited in place, and the item
// delegate of the album tree that makes it and draws the drop-target highlight.
//
// The field ends the edit on Enter (with its text), on Escape (without), and on
// a click anywhere outside it (with its text): while it is open it sees every
// mouse press of the program first, as a field holding the mouse would. Tab
// stays in the field.
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

class CDesktopTreeCtrl;

class CDesktopTreeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CDesktopTreeEdit(QWidget* parent = nullptr);
    ~CDesktopTreeEdit() override;

    // Starts and stops watching the mouse presses outside the field.
    void Capture();
    void Release();
    bool IsCaptured() const { return m_bCaptured; }

signals:
    // A press outside the field: the edit ends with the text typed.
    void clickedOutside();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_bCaptured = false;
    bool m_bSwallowRelease = false;
};

class CDesktopTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CDesktopTreeDelegate(CDesktopTreeCtrl* tree);

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The field takes the node's name once, when it opens, wholly selected so
    // that typing replaces it; a later change of the node's other data (its
    // picture, its children flag) leaves what the user typed alone.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The node never takes the edited text itself: the rename decides.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The field made last, while it exists.
    CDesktopTreeEdit* LastEditor() const { return m_last; }
    // A node whose name the pane's edge cuts (an album's long path) shows its
    // whole name in a tip while the pointer rests on it.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    CDesktopTreeCtrl* m_tree;
    mutable QPointer<CDesktopTreeEdit> m_last;
};
