#pragma once
// A label that draws its text itself, centred line by line on the button-face
// colour (see labellayout.h for the breaks).
#include <QStringList>
#include <QWidget>

class CColorStatic : public QWidget
{
    Q_OBJECT
public:
    explicit CColorStatic(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    // The lines as the label draws them now.
    QStringList Lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
