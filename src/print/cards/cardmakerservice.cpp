#include "print/cards/cardmakerservice.h"

#include "print/cards/dlgmaketrump.h"

bool CCardMakerService::Run(QWidget* parent)
{
    Q_UNUSED(parent); // the dialog belongs to the main window, as the command opens it
    CDlgMakeTrump dialog;
    return dialog.DoModal() == IDOK;
}
