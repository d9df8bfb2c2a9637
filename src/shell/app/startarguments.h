#pragma once
// The program's own command line as the start-up reads it. A switch counts only as
// the first argument: "/" also begins every absolute path here, so
// "/home/x/RegServer.jpg" or "/Import/a.jpg" further on is a file, not a switch.
#include <QString>
#include <QStringList>

// The request a start carries, in the order the switches are tested.
enum class StartRequest {
    None, // a blank command line
    Scanning, // "/Scanning": scan at once with the current scanner
    PX2Import, // "/PX2.Import": request of the converter tool
    Import, // "/Import": an import request file
    CardImport, // "/D:" followed by the card's drive
    UrlImport, // "/Url": download a picture and import it
    FileList, // anything else: files to import
};

enum class RegistrationSwitch { None, Register, Unregister };

struct StartArguments {
    // The arguments after the program name, and the command line made of them
    // (joined by blanks), which is what is handed on.
    QStringList arguments;
    QString commandLine;
    StartRequest request = StartRequest::None;
    RegistrationSwitch registration = RegistrationSwitch::None;
    // Started to serve an embedding or automation client.
    bool embedding = false;

    // No switch and no file list: the command line is blank after trimming.
    bool IsBlank() const { return request == StartRequest::None; }
    // The requests that bring their files in through the "import" work folder,
    // whose contents must survive this start.
    bool KeepsImportFolder() const
    {
        return request == StartRequest::Import || request == StartRequest::CardImport
            || request == StartRequest::UrlImport;
    }
};

StartArguments ParseStartArguments(const QStringList& arguments);
