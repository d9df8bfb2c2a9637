#pragma once
// "手動修整" and "特殊効果" of the correction dialog: one dialog in two modes over
// a copy of the correction dialog's before picture. Manual mode shows the nine
// sliders, effects mode the eleven effects with their strength; every change
// starts again from the before picture. The settings are the correction
// dialog's, changed in place while the dialog is open and put back on
// "ｷｬﾝｾﾙ"; "修整完了" hands the after picture to the correction dialog.
#include "correction/panels/manualpanel.h"
#include "platform/ui/dialogbase.h"

class CBeforeAfterPair;
class CEffectPanel;
class CLeadEx;

// What the correction dialog remembers for this dialog between its openings
// on one picture.
struct RetouchSettings {
    int mode = 0; // 0 manual correction, 1 special effects
    ManualValues manual;
    int effect = 0; // 0..10
    int strength = 5; // 0..10
};

class CDlgRetouchManual : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 237 };

    // settings and both panes are the correction dialog's; the after pane
    // takes the result on "修整完了".
    CDlgRetouchManual(RetouchSettings& settings, const CLeadEx& before, CLeadEx& after, QWidget* owner);
    ~CDlgRetouchManual() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CBeforeAfterPair& Pair() const { return *m_pair; }
    CEffectPanel& Effects() const { return *m_effects; }
    CManualPanel& Manual() const { return *m_manual; }

private:
    void OnEffect(int effect);
    void OnStrength(int strength);
    void OnManual(const ManualValues& values);
    void OnReset();
    void OnDefault();
    // The after pane from the before picture with the mode's correction.
    void ApplyPreview();
    void Redisplay();

    RetouchSettings& m_settings;
    RetouchSettings m_saved;
    const CLeadEx& m_parentBefore;
    CLeadEx& m_parentAfter;
    CBeforeAfterPair* m_pair;
    CEffectPanel* m_effects;
    CManualPanel* m_manual;
};
