#pragma once
// The item property command: gathers what the property dialog shows about one
// item of the displayed folder, shows it, and writes the creator, comment and
// shooting date the user confirmed back to the album database and the item's
// EXIF side file.
#include "platform/seams/seams.h"

#include <QString>

class CLead;
struct ItemData;

// Change bits of ShowItemProperties.
enum ItemPropertyChange : int {
    IPC_CREATOR = 1,
    IPC_COMMENT = 2,
    IPC_DATE_OR_COMMENT = 4,
};

// Shows the properties of the item at that index of g_ItemArray (a stack shows
// its current page). The change bits: 1 the creator changed, 2 the comment
// changed, 4 the date or the comment changed; 0 when the dialog was cancelled,
// nothing changed, or nothing was shown (a folder that is no album folder, or
// a path that cannot be resolved, which is told).
int ShowItemProperties(int index);

// The format and colour-depth descriptions of the picture the control holds, as
// the program would store it. That choice belongs to the item pipeline, which
// registers it at start-up; the substitute describes the format and depth the
// picture was loaded with.
class IImageFileDescriber
{
public:
    static constexpr const char* kSeamName = "IImageFileDescriber";
    static IImageFileDescriber& Substitute();
    virtual ~IImageFileDescriber() = default;
    virtual void Describe(CLead* control, const QString& fileName, QString* format, QString* depth) = 0;
};
