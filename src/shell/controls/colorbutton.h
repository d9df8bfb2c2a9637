#pragma once
// A swatch button: filled with its colour, framed by its state. The owner sets
// m_nIndex and m_color and repaints it.
#include <QColor>
#include <QPushButton>

class CColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);

    int m_nIndex = -1;
    QColor m_color = QColor(0, 0, 0);

protected:
    void paintEvent(QPaintEvent* event) override;
};
