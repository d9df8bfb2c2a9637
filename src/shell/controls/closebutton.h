#pragma once
// A button that closes its dialog as soon as it is pressed, as Esc would.
#include <QPushButton>

class CCloseButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CCloseButton(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
