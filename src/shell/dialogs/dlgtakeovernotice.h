#pragma once
// The notice shown, without caption, while the first run takes over the earlier
// version's data; the caller creates it and destroys it when the take-over ends.
#include "platform/ui/dialogbase.h"

class CDlgTakeOverNotice : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgTakeOverNotice(QWidget* owner = nullptr);

    // Shows the notice (modeless, centred on the screen) and paints it at once:
    // the take-over that follows runs without dispatching events.
    bool Create();
};
