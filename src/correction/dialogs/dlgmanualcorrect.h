#pragma once
// "手動修整": the work list's pictures one after the other with the nine manual
// adjustments; every picture starts with the sliders at their start.
#include "correction/dialogs/worklistcorrection.h"
#include "correction/panels/manualpanel.h"

class CDlgManualCorrect : public CWorkListCorrectionDialog
{
    Q_OBJECT
public:
    enum { IDD = 10598 };
    explicit CDlgManualCorrect(QWidget* owner = nullptr);

    CManualPanel& Manual() const { return *m_panel; }
    // Every slider at its start and every value at its start.
    void SetDefaultAdjustments();

protected:
    void ApplyCorrection(CLead* picture, double referenceWidth) override;
    void OnFirstPicture() override { SetDefaultAdjustments(); }
    void OnNextPicture() override { SetDefaultAdjustments(); }

private:
    CManualPanel* m_panel;
};
