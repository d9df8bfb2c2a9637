/*
 * Corrects one picture by hand or with an effect, in a dialog that works on its own before and
 * after pair. Each change is written into the caller's settings first; ApplyPreview then rebuilds
 * the after picture from the before picture, and Redisplay renders it at the current zoom. The
 * caller's after pane is touched in OnOK alone, while OnCancel undoes the settings.
 */
#include "correction/dialogs/dlgretouchmanual.h"

#include "correction/dialogs/beforeafterpair.h"
#include "correction/engine/effecttable.h"
#include "correction/panels/effectpanel.h"
#include "platform/imaging/leadex.h"

#include <QAbstractButton>
#include <QPushButton>
#include <algorithm>
#include <iterator>

// settings, before and after are kept as references, so they must outlive the dialog. Both panels
// sit at the same spot and the dialog is sized for the larger one; OnInitDialog then shows the one
// the mode asks for.
CDlgRetouchManual::CDlgRetouchManual(
    RetouchSettings& settings, const CLeadEx& before, CLeadEx& after, QWidget* owner)
    : CDialogBase(owner)
    , m_settings(settings)
    , m_parentBefore(before)
    , m_parentAfter(after)
    , m_pair(new CBeforeAfterPair(this))
    , m_effects(new CEffectPanel(this))
    , m_manual(new CManualPanel(this))
{
    setWindowTitle(QStringLiteral("手動修整"));
    m_pair->move(12, 12);
    const int right = 12 + m_pair->width() + 16;
    m_effects->move(right, 44);
    m_manual->move(right, 44);
    const int width = right + std::max(m_effects->width(), m_manual->width()) + 12;
    const int height = 12 + m_pair->height() + 12 + 30 + 12;
    QPushButton* done = MakeButton(QStringLiteral("修整完了"), IDOK);
    QPushButton* cancel = MakeButton(QStringLiteral("ｷｬﾝｾﾙ"), IDCANCEL);
    cancel->setGeometry(width - 12 - 96, height - 12 - 30, 96, 30);
    done->setGeometry(width - 12 - 96 - 8 - 96, height - 12 - 30, 96, 30);
    setFixedSize(width, height);
    m_pair->focusOverwrite = [done] { done->setFocus(); };
    connect(m_effects, &CEffectPanel::effectClicked, this, &CDlgRetouchManual::OnEffect);
    connect(m_effects, &CEffectPanel::strengthChanged, this, &CDlgRetouchManual::OnStrength);
    connect(m_effects, &CEffectPanel::defaultClicked, this, &CDlgRetouchManual::OnDefault);
    connect(m_manual, &CManualPanel::valuesChanged, this, &CDlgRetouchManual::OnManual);
    connect(m_manual, &CManualPanel::resetClicked, this, &CDlgRetouchManual::OnReset);
}

CDlgRetouchManual::~CDlgRetouchManual() = default;

bool CDlgRetouchManual::OnInitDialog()
{
    const bool effects = m_settings.mode == 1;
    setWindowTitle(effects ? QStringLiteral("特殊効果") : QStringLiteral("手動修整"));
    // A remembered effect that the table does not know, such as -1, falls back to 0 before
    // anything looks it up.
    if (m_settings.effect < 0 || !FindCorrectionEffect(m_settings.effect))
        m_settings.effect = 0;
    // Taken after the fallback above, so a cancel puts back a valid effect.
    m_saved = m_settings;
    // The pair needs its before picture first, because ApplyPreview starts from it.
    m_pair->ShowPicture(m_parentBefore.PictureHandle());
    m_manual->SetValues(m_settings.manual);
    m_effects->SetStrength(m_settings.strength);
    ApplyPreview();
    if (effects) {
        m_effects->EnableStrengthControls(EffectTakesStrength(m_settings.effect));
        m_effects->SetHighlighted(m_settings.effect);
    }
    m_effects->setVisible(effects);
    m_manual->setVisible(!effects);
    Redisplay();
    return true;
}

// Starting from the before picture keeps corrections from adding up: going from strength 5 to 6
// gives 6 on the before picture, not 6 on top of 5. Auto repaint is off meanwhile, so the
// uncorrected picture is not painted in between.
void CDlgRetouchManual::ApplyPreview()
{
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    after.SetPictureHandle(m_pair->Before().PictureHandle());
    if (m_settings.mode == 1)
        ApplyEffect(&after, m_settings.effect, {m_settings.strength, m_pair->m_fReferenceWidth});
    else
        ApplyManualAdjustments(&after, m_settings.manual, m_pair->m_fReferenceWidth);
    after.View().SetAutoRepaint(true);
}

void CDlgRetouchManual::Redisplay()
{
    m_pair->After().View().SetAutoRepaint(false);
    m_pair->RenderZoom(m_pair->m_fZoom);
    m_pair->After().View().SetAutoRepaint(true);
}

void CDlgRetouchManual::OnEffect(int effect)
{
    // Clicking the current effect again skips the rendering and only sets the highlight.
    if (effect != m_settings.effect) {
        m_settings.effect = effect;
        ApplyPreview();
        Redisplay();
        m_effects->EnableStrengthControls(EffectTakesStrength(effect));
    }
    m_effects->SetHighlighted(effect);
}

void CDlgRetouchManual::OnStrength(int strength)
{
    if (strength == m_settings.strength)
        return;
    m_settings.strength = strength;
    // The strength is remembered even when the current effect ignores it, and counts once an
    // effect that takes it is chosen.
    if (EffectTakesStrength(m_settings.effect))
        ApplyPreview();
    Redisplay();
}

void CDlgRetouchManual::OnDefault()
{
    if (m_settings.strength == 5)
        return;
    // The panel is set and the value applied separately; if the panel also reports the change, the
    // equality test in OnStrength makes the second call harmless.
    m_effects->SetStrength(5);
    OnStrength(5);
}

void CDlgRetouchManual::OnManual(const ManualValues& values)
{
    m_settings.manual = values;
    ApplyPreview();
    Redisplay();
}

void CDlgRetouchManual::OnReset()
{
    m_manual->SetValues(ManualValues());
    m_settings.manual = ManualValues();
    ApplyPreview();
    Redisplay();
}

void CDlgRetouchManual::OnOK()
{
    m_parentAfter.SetPictureHandle(m_pair->After().PictureHandle());
    EndDialog(IDOK);
}

void CDlgRetouchManual::OnCancel()
{
    // Puts back the whole struct, since the handlers changed the caller's settings in place.
    m_settings = m_saved;
    EndDialog(IDCANCEL);
}
