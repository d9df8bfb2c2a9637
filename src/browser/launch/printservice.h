#pragma once
// The print dialog, which the printing layer lends the browser: the print command
// fills the frame's work list and runs it. Until the printing layer registers
// it, the command says it is not there.
#include "browser/operations/itemchanges.h"
#include "platform/seams/seams.h"

#include <QtGlobal>
#include <vector>

class QWidget;

class IPrintDialog
{
public:
    static constexpr const char* kSeamName = "IPrintDialog";
    static IPrintDialog& Substitute();
    virtual ~IPrintDialog() = default;
    virtual bool IsAvailable() const = 0;
    // Runs the print dialog modally over the work list (item numbers, which the
    // dialog may rearrange). Sets reload when the shown folder must be read again
    // (another album was opened); the item rows the dialog wrote (comments) come
    // back in changes for the shown list to take.
    virtual void Run(QWidget* parent, std::vector<quint32>& workItems, bool& reload, ItemChanges& changes)
        = 0;
};
