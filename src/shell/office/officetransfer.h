#pragma once
// Handing pictures to the office suite: the pictures go one below another into a
// new document (a text document for the word processor, a spreadsheet
// otherwise) in the user's documents folder under a free name, which the suite
// opens for editing. While the suite starts, a wait window with Cancel says so;
// the wait is bounded (OfficeStartWaitSeconds), and when it ends without the
// document open the user is told where the document is. The user's clipboard is
// left alone.
#include <QString>
#include <QStringList>
#include <functional>

class CDlgProgressText;
class CLead;
class COdfPictureDocument;

struct OfficeTransferOptions {
    // Starts the program with the arguments; true when it started. One given
    // here stands in for the suite's whole start: nothing waits for the suite.
    std::function<bool(const QString& program, const QStringList& arguments)> start;
    // Adds the loaded picture to the document; false when it cannot be added.
    std::function<bool(CLead& picture, COdfPictureDocument& document)> addPicture;
    // The folder the document is written to and opened from, under a free
    // name; "" for the user's documents folder.
    QString folder;
    // Whether the suite can show a window; unset asks OfficeSuiteCanShowWindows.
    std::function<bool(const QString& program)> canShowWindows;
};

// Kind 1 the word processor, any other the spreadsheet. true when the suite has
// opened the document; every failure, the end of the wait included, has been
// shown.
bool TransferImagesToOffice(int kind, const QStringList& paths, const OfficeTransferOptions& options = {});

// The default way a picture is added: as PNG of its own depth and resolution.
bool AddPictureAsPng(CLead& picture, COdfPictureDocument& document);

// How long the suite is waited for, in seconds: the value "OfficeStartWaitSeconds"
// of the "Browser" section, 60 when it is unset or outside 1 to 3600.
int OfficeStartWaitSeconds();

// Gives the wait window shown while the suite starts its caption and text.
void SetUpOfficeStartWaitBox(CDlgProgressText& box, int kind);
