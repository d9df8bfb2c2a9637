#pragma once
// A one-line field laid over a caption to change an item's title in place. It
// ends itself on Enter, Esc, a click outside it or the loss of the focus, says so
// once to its owner (EditEnded, delivered from the event loop so that the owner
// may delete the field there), and grows with its text within its parent.
#include <QFont>
#include <QLineEdit>

class CTitleEdit : public QLineEdit
{
    Q_OBJECT
public:
    // The parent is the window that lays out the captions; the field is placed and
    // shown by its owner.
    explicit CTitleEdit(QWidget* parent, int controlId = 2024);
    ~CTitleEdit() override;

    int ControlId() const { return m_nControlId; }
    // The text at the start; the owner compares the final text with it.
    QString m_strOriginal;

    void SetMinWidth(int width) { m_nMinWidth = width; }
    int MinWidth() const { return m_nMinWidth; }
    // The font the text is measured in: the parent's bold caption font.
    void SetMeasureFont(const QFont& font) { m_measureFont = font; }
    // Width = max(text width + 4, minimum width), the right edge kept within the
    // parent's client area.
    void FitToText();
    // Starts the edit: focus, all text selected, the mouse held.
    void Begin();
    // Reports the end once (cancelled: Esc) and hides the field.
    void EndEdit(bool cancelled);
    bool IsEnded() const { return m_bEnded; }

signals:
    void EditEnded(int controlId, bool cancelled);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_nControlId;
    bool m_bEnded = false;
    int m_nMinWidth = 0;
    QFont m_measureFont;
};
