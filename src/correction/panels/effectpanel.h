#pragma once
// The scene effects of the effect table as the correction dialogs offer them:
// one picture button per effect (three to a row, each under its label), the
// chosen one
// drawn raised with its label red and bold, and the strength controls under
// them ("修整度合", the marks "弱", "中", "強", the slider and "デフォルト").
// The panel shows and tells; the dialog that holds it decides what a choice
// or a strength does to its pictures.
#include "correction/engine/effecttable.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;

class CEffectPanel : public QWidget
{
    Q_OBJECT
public:
    enum {
        IDC_FIRST_BUTTON = 1400,
        IDC_FIRST_LABEL = 1380,
        IDC_STRENGTH = 1103,
        IDC_DEFAULT = 1104,
        IDC_STRENGTH_CAPTION = 1122,
        IDC_WEAK = 1166,
        IDC_MIDDLE = 1344,
        IDC_STRONG = 1345,
    };

    explicit CEffectPanel(QWidget* parent = nullptr);

    // The effect (by id) whose button and label carry the chosen look (and
    // whose button is the one on); an unknown id chooses the first effect.
    void SetHighlighted(int effect);
    int Highlighted() const { return m_highlighted; }
    // The six strength controls together.
    void EnableStrengthControls(bool on);
    // Moves the slider without telling.
    void SetStrength(int strength);

    QAbstractButton* EffectButton(int effect) const;
    QLabel* EffectLabel(int effect) const;
    QSlider* StrengthSlider() const { return m_slider; }
    QPushButton* DefaultButton() const { return m_default; }
    // Whether the button shows its chosen picture.
    bool ShowsChosen(int effect) const;

signals:
    void effectClicked(int effect);
    // The slider's new position: a released thumb, a key or a click step.
    void strengthChanged(int strength);
    void defaultClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_tipTimer;
    QPointer<QAbstractButton> m_tipButton;
    // One per row of the effect table, in its order.
    struct EffectSlot {
        const CorrectionEffect* effect;
        QAbstractButton* button;
        QLabel* label;
        bool chosenLook;
    };
    EffectSlot* Slot(int effect);
    const EffectSlot* Slot(int effect) const;

    std::vector<EffectSlot> m_slots;
    QWidget* m_strengthControls[6] = {};
    QSlider* m_slider;
    QPushButton* m_default;
    int m_highlighted = -1;
};
