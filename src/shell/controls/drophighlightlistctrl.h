#pragma once
// An icon list that frames the selected item's icon with a thick dark-red
// rectangle, or a forced item during a drag; the frame is taken off the last
// framed item when nothing is selected.
#include <QListWidget>

class CDropHighlightListCtrl : public QListWidget
{
    Q_OBJECT
public:
    explicit CDropHighlightListCtrl(QWidget* parent = nullptr);

    // Frames that item now (a drop target under the mouse).
    void SetHighlightItem(int index);
    // Makes item 0 the remembered one.
    void ForgetHighlight();
    int HighlightedItem() const { return m_nFramed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nFramed = 0;
    int m_nForced = -1;
    bool m_bForced = false;
};
