#pragma once
// Private to the imaging layer: the window of an imaging control. It paints the
// control's picture into the display rectangle and hands the mouse to the
// control's event handlers.
#include <QWidget>

class CLead;

namespace orrinda::imaging {

class LeadWindow : public QWidget
{
public:
    LeadWindow(CLead* control, QWidget* parent);
    void detach() { m_control = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CLead* m_control;
};

} // namespace orrinda::imaging
