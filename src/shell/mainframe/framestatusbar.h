#pragma once
// The frame's status bar: the message pane and the indicator panes with their
// texts, the item the bar describes (its size, file size, zoom, format and
// colour depth) and the count of the items shown. The frame owns it and
// answers the panes' status calls from it.
#include <QString>
#include <map>

class CMainFrame;
class QLabel;

// The status-bar text of a file size: the first of GB, MB, KB whose quotient is
// above 1.0, else bytes ("%.2f " + unit).
QString FileSizeText(qint64 bytes);

class CFrameStatusBar
{
public:
    explicit CFrameStatusBar(CMainFrame& frame);

    // Makes the bar with its panes and puts it on the frame.
    void Create();
    // One pane's text (0 the message pane); a text that would be cut widens
    // its pane for good. An unknown pane changes nothing and reads empty.
    void SetPaneText(int indicator, const QString& text);
    QString PaneText(int indicator) const;
    // The item at the index (-1 none, -2 remembered without showing) or the
    // count of the items shown (-1 empty).
    void ShowItemStatus(int index);
    void ShowItemCount(int count);
    // The item shown last (-1 none), forgotten so that the next one is shown anew.
    int StatusItem() const { return m_nStatusItem; }
    void ForgetStatusItem() { m_nStatusItem = -1; }

private:
    CMainFrame& m_frame;
    std::map<int, QLabel*> m_statusPanes;
    QLabel* m_messagePane = nullptr;
    int m_nStatusItem = -1;
};
