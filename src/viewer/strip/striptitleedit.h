#pragma once
// The in-place title edit over the strip: Enter, a click elsewhere or the loss
// of the focus take the text; Esc cancels. The end is told once per opening, as a
// queued call, so that its owner may reopen or destroy it.
#include <QLineEdit>

class CStripTitleEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CStripTitleEdit(QWidget* parent = nullptr);
    // Shows the edit with the text, all selected, focused.
    void Open(const QString& text);

signals:
    void editEnded(bool cancelled);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finish(bool cancelled);
    bool m_open = false;
};
