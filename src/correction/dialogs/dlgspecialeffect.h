#pragma once
// "特殊効果": the work list's pictures one after the other with one of the eleven
// scene effects at a strength from 0 to 10; the chosen effect and strength
// carry over from picture to picture.
#include "correction/dialogs/worklistcorrection.h"

class CEffectPanel;

class CDlgSpecialEffect : public CWorkListCorrectionDialog
{
    Q_OBJECT
public:
    enum { IDD = 10599 };
    explicit CDlgSpecialEffect(QWidget* owner = nullptr);

    CEffectPanel& Effects() const { return *m_panel; }
    int CurrentEffect() const { return m_nEffect; }
    int Strength() const { return m_nStrength; }

protected:
    void ApplyCorrection(CLead* picture, double referenceWidth) override;
    void OnFirstPicture() override;
    void OnNextPicture() override;

private:
    void OnEffect(int effect);
    void OnStrength(int strength);
    void OnDefault();

    CEffectPanel* m_panel;
    int m_nEffect = 0;
    int m_nStrength = 5;
};
