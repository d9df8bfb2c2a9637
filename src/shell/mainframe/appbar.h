#pragma once
// The application bar: one large button per launcher entry. Items dragged from
// the program's panes can be dropped on a button, which hands them to that
// entry; anything else dragged over the bar is refused.
#include "shell/mainframe/skintoolbar.h"

#include <QIcon>
#include <array>

class CAppBar : public CSkinToolBar
{
    Q_OBJECT
public:
    CAppBar(ISkinPainter& painter, QWidget* parent = nullptr);

    // The launcher entries' icons, filled by the launcher list.
    std::array<QIcon, 14> m_icons;

    // Rebuilds the buttons for `count` entries (ids 10701 + i); 0 leaves one
    // separator.
    void SetButtonCount(int count);
    int ButtonCount() const { return m_nButtons; }
    // Index of the button under a point of the bar, -1 when none (or hidden).
    int HitTest(const QPoint& point) const;
    // Frames one button as the drop target (-1 none).
    void SetHotButton(int index);
    int HotButton() const { return m_nHotButton; }

signals:
    // A drop on a button: the command 34003 + index goes to the main window.
    void commandPosted(int id);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect ButtonRect(int index) const;
    int m_nButtons = 0;
    int m_nHotButton = -1;
};
