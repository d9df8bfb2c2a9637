#pragma once
// Handing items to other applications: a row of the launcher table, the
// built-in destinations (printing, mail, a PDF file, the word processor), mail
// with pictures reduced as the user chooses, and the HTML album maker. It works over the rows of the
// items it is given; the data pane hands it its selection.
#include "store/records/records.h"

#include <QStringList>
#include <functional>
#include <vector>

class IBrowserFrame;
class QWidget;

class CItemLauncher
{
public:
    // items: the selected entries' rows, in the selection's order; ofKind:
    // how many of them are of the kinds in a mask (the pane's count). parent
    // owns the dialogs.
    CItemLauncher(IBrowserFrame& frame, QWidget* parent, std::vector<ItemData> items,
        std::function<int(unsigned)> ofKind);

    // The launcher table's row (row 0's kind opens the table's settings).
    void SendToApplication(int row);
    // The built-in destination of a negative launch kind.
    void SendToBuiltIn(int flags);
    void SendMail();
    // The pictures to the word processor; the paths of the pictures whose files
    // are there (true when there is one).
    void TransferToWord();
    bool CollectPicturePaths(QStringList& paths);
    // The HTML album maker gets the pictures and videos with their dates,
    // creators and comments.
    void StartHtmlAlbum();

private:
    IBrowserFrame& m_frame;
    QWidget* m_parent;
    const std::vector<ItemData> m_items;
    const std::function<int(unsigned)> m_ofKind;
};
