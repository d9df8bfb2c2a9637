#pragma once
// A multi-line edit limited to a number of code page 932 bytes: typing or
// pasting past the limit keeps only what fits, cut between whole characters.
#include <QPlainTextEdit>

class CByteLimitedTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    CByteLimitedTextEdit(qsizetype maxBytes, QWidget* parent);
    qsizetype MaxBytes() const { return m_nMaxBytes; }

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Inserts as much of the text as fits at the cursor (over the selection).
    void InsertLimited(const QString& text);
    qsizetype RoomFor() const;

    qsizetype m_nMaxBytes;
};
