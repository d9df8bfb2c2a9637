#pragma once
// The menu bar in the skin: the gradient behind the items, a hot item filled
// with the top colour, an opened one with the bottom colour, greyed texts in
// grey. Alt with an item's mnemonic opens it as on any menu bar.
#include <QMenuBar>

class CMainFrame;

class CSkinMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    CSkinMenuBar(CMainFrame& frame, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CMainFrame& m_frame;
};
