#pragma once
// "入力ナビ": the four ways of bringing files in as large picture buttons: from a
// camera card, from the scanner, from files, and by registering an album. The
// card button looks for camera cards among the removable volumes, lets the user
// choose among several and runs the automatic import on the chosen one; with
// no card it starts the camera-watch tool and tells the user to connect the
// camera. The other buttons check the import destination and leave their
// command for the main frame. Every button closes the navigator.
#include "output/navigators/navidialog.h"

#include <QStringList>

class IBrowserFrame;
class IItemBrowser;

class CDlgNaviInput : public CNaviDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 286,
        IDC_CARD = 1260,
        IDC_SCANNER = 1261,
        IDC_FILES = 1262,
        IDC_ALBUM = 1263,
    };
    CDlgNaviInput(IBrowserFrame& frame, IItemBrowser& view, QWidget* owner = nullptr);

    void OnImportFromCard();
    void OnScanner();
    void OnImportFiles();
    void OnAddAlbum();
    // The card search and import the card button left for after the closing,
    // then the posted commands.
    void AfterClose() override;
    // Selects, among the children of the tree's selected node, the node of the
    // current folder (after the import may have made it).
    void SelectCurrentFolderNode();
    // Whether the current node can take a card's pictures; says why not.
    bool CardDestinationAccepted();
    // The question, the choice among the cards and the automatic import of
    // the chosen one (cards the search or the camera watch found).
    void ImportFromCards(const QStringList& cards);

    // The drive chosen last, and the cards found (emptied again within one card
    // import).
    QString m_strDrive;
    QStringList m_saCardDrives;

protected:
    void OnButton(int id) override;

private:
    // The card button's work once the navigator is closed.
    void ImportFromCard();
    // No card was found: the camera-watch tool is started (when it does not
    // run; the program's own watch when the tool is not installed) and the
    // user told to connect the camera.
    void NoCardFound();
    // The scanner's and the file button's check of the destination.
    void ImportToFolder(const QString& caption, int command);
    IBrowserFrame& m_frame;
    IItemBrowser& m_view;
    bool m_bCardImport = false;
};
