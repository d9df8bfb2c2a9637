#pragma once
// What the import destination dialog reads and writes of the dialog that runs it
// (the camera-card dialog): the destination folder and the text of its
// destination field.
#include <QString>

class IImportDestOwner
{
public:
    virtual ~IImportDestOwner() = default;
    // Full disk path of the destination folder; empty while none is chosen.
    virtual QString DestinationPath() const = 0;
    virtual void SetDestinationPath(const QString& path) = 0;
    // The destination field's text (the display form of the path, or a prompt).
    virtual QString DestinationText() const = 0;
    virtual void SetDestinationText(const QString& text) = 0;
};
