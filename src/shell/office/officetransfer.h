#pragma once
// Handing pictures to the office suite: the pictures go one below another into a
// new document in the per-user work folder "tmp" (a text document for the word
// processor, a spreadsheet otherwise), which the suite opens as an untitled copy,
// so that a save never lands in "tmp". The user's clipboard is left alone.
#include <QString>
#include <QStringList>
#include <functional>

class CLead;
class COdfPictureDocument;

struct OfficeTransferOptions {
    // Starts the program with the arguments; true when it started.
    std::function<bool(const QString& program, const QStringList& arguments)> start;
    // Adds the loaded picture to the document; false when it cannot be added.
    std::function<bool(CLead& picture, COdfPictureDocument& document)> addPicture;
    // The folder the document is written to; "" for the per-user "tmp".
    QString folder;
    // Where a document the suite could not open is kept for the user, under a
    // free name; "" for the user's documents folder.
    QString keepFolder;
    // Whether the suite can show a window; unset asks OfficeSuiteCanShowWindows.
    std::function<bool(const QString& program)> canShowWindows;
};

// Kind 1 the word processor, any other the spreadsheet. true when the suite was
// started with the document; every failure has been shown.
bool TransferImagesToOffice(int kind, const QStringList& paths, const OfficeTransferOptions& options = {});

// The default way a picture is added: as PNG of its own depth and resolution.
bool AddPictureAsPng(CLead& picture, COdfPictureDocument& document);
