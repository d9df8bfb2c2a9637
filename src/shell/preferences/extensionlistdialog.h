#pragma once
// The dialog that edits a list of file-name patterns ("*.doc, *.rtf") by picking
// kinds of file lives with the search, above the shell; the thumbnail page
// reaches it through this seam. Without it the list is typed by hand.
#include "platform/seams/seams.h"

#include <QString>

class QWidget;

class IExtensionListDialog
{
public:
    static constexpr const char* kSeamName = "IExtensionListDialog";
    static IExtensionListDialog& Substitute();
    virtual ~IExtensionListDialog() = default;
    virtual bool IsAvailable() const = 0;
    // Edits the list ("*.doc, *.rtf") with the kinds of the mode (1 to 3); true on
    // OK with the list changed in place.
    virtual bool Edit(QWidget* parent, int mode, QString& extensions) = 0;
};
