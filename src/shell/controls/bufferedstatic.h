#pragma once
// The label of the long-running dialogs: laid out as CColorStatic but with "\r\n"
// line ends, and drawn into an off-screen picture first so that a text that changes
// many times a second does not flicker.
#include <QStringList>
#include <QWidget>

class CBufferedStatic : public QWidget
{
    Q_OBJECT
public:
    explicit CBufferedStatic(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QStringList Lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
