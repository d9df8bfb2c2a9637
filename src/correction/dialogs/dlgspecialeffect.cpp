/*
 * Applies one chosen effect at one strength to the pictures of a work list. The panel's signals
 * update m_nEffect and m_nStrength, and ApplyCorrection reads both, so a handler stores the new
 * value before it calls RenderCorrection.
 */
#include "correction/dialogs/dlgspecialeffect.h"

#include "correction/dialogs/beforeafterpair.h"
#include "correction/engine/effecttable.h"
#include "correction/panels/effectpanel.h"

#include <QSlider>

CDlgSpecialEffect::CDlgSpecialEffect(QWidget* owner)
    : CWorkListCorrectionDialog(owner, new CEffectPanel(), CorrectionWording::Effects(),
        QStringLiteral("”特殊効果”処理をできない画像がありました。"))
    , m_panel(static_cast<CEffectPanel*>(Panel()))
{
    connect(m_panel, &CEffectPanel::effectClicked, this, &CDlgSpecialEffect::OnEffect);
    connect(m_panel, &CEffectPanel::strengthChanged, this, &CDlgSpecialEffect::OnStrength);
    connect(m_panel, &CEffectPanel::defaultClicked, this, &CDlgSpecialEffect::OnDefault);
}

void CDlgSpecialEffect::ApplyCorrection(CLead* picture, double referenceWidth)
{
    ApplyEffect(picture, m_nEffect, {m_nStrength, referenceWidth});
}

// Starts the run from fixed values, whatever an earlier run left behind.
void CDlgSpecialEffect::OnFirstPicture()
{
    m_nStrength = 5;
    m_nEffect = 0;
    m_panel->SetStrength(5);
    m_panel->SetHighlighted(0);
    m_panel->EnableStrengthControls(true);
    RenderCorrection();
}

// The fields are not reset here, which carries the user's choice on to the next picture.
void CDlgSpecialEffect::OnNextPicture()
{
    m_panel->SetStrength(m_nStrength);
    m_panel->EnableStrengthControls(EffectTakesStrength(m_nEffect));
    RenderCorrection();
}

void CDlgSpecialEffect::OnEffect(int effect)
{
    if (effect != m_nEffect) {
        m_nEffect = effect;
        RenderCorrection();
        m_panel->EnableStrengthControls(EffectTakesStrength(effect));
    }
    m_panel->SetHighlighted(effect);
}

void CDlgSpecialEffect::OnStrength(int strength)
{
    if (strength == m_nStrength)
        return;
    m_nStrength = strength;
    // An effect without strength needs no new correction, so only the zoomed view is drawn again.
    if (EffectTakesStrength(m_nEffect))
        RenderCorrection();
    else
        Pair().RenderZoom(Pair().m_fZoom);
}

void CDlgSpecialEffect::OnDefault()
{
    if (m_nStrength == 5)
        return;
    m_panel->SetStrength(5);
    OnStrength(5);
}
