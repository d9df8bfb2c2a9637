/*
 * Connects the panel of manual sliders to the work list dialog: a changed value renders the
 * preview again, and rendering reads the values back through ApplyCorrection.
 */
#include "correction/dialogs/dlgmanualcorrect.h"

#include "correction/dialogs/beforeafterpair.h"
#include "correction/engine/correctionengine.h"
#include "platform/imaging/leadex.h"

CDlgManualCorrect::CDlgManualCorrect(QWidget* owner)
    : CWorkListCorrectionDialog(owner, new CManualPanel(), CorrectionWording::Manual(),
        QStringLiteral("”手動修整”処理をできない画像がありました。"))
    , m_panel(static_cast<CManualPanel*>(Panel()))
{
    connect(m_panel, &CManualPanel::valuesChanged, this, [this] { RenderCorrection(); });
    // Putting the values back is followed by an explicit render, so the preview does not depend on
    // SetValues reporting a change.
    connect(m_panel, &CManualPanel::resetClicked, this, [this] {
        SetDefaultAdjustments();
        RenderCorrection();
    });
}

void CDlgManualCorrect::ApplyCorrection(CLead* picture, double referenceWidth)
{
    ApplyManualAdjustments(picture, m_panel->Values(), referenceWidth);
}

void CDlgManualCorrect::SetDefaultAdjustments()
{
    m_panel->SetValues(ManualValues());
}
