#pragma once
// The in-place editor of a memo's or a URL's text: several lines, a border,
// Enter makes a new line. The canvas's Edit commands reach it as operations it
// is asked about (enabling) or told to do.
#include <QPlainTextEdit>

class CAnnEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    enum Operation : int { Cut = 1, Copy = 2, Clear = 3, Paste = 4, SelectAll = 5, Undo = 6 };

    explicit CAnnEdit(QWidget* parent = nullptr);

    // ask: 1 when the operation is possible now, else 0; do: runs it (1 done).
    int EditOperation(int operation, bool ask);

    // A URL edit ends at a line break: the breaks are removed.
    bool m_bSingleLine = false;
    static constexpr int kUrlMaxLength = 1023;
    // A URL's text on one line, at most kUrlMaxLength characters.
    static QString OneLine(const QString& text);

signals:
    // The edit lost the focus or a URL got its line break: the edit is over.
    void editingEnded();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnTextChanged();
    bool m_bAdjusting = false;
};
