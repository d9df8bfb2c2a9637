#pragma once
// The scene effects the correction dialogs offer, as one table: a row holds
// the effect's id (its place in the dialogs), its caption and description,
// the two colours of its button picture and the operation that applies it. A
// dialog edits an effect's parameters and applies the row; a new effect is a
// new row.
#include <QRgb>
#include <QString>
#include <span>

class CLead;

// What a scene effect takes besides the picture.
struct EffectParams {
    // 0..10; a value outside is held to it. Effects without a strength ignore it.
    int strength = 5;
    // The picture width the filter sizes of the portrait and paint effects
    // were chosen on.
    double referenceWidth = 0;
};

struct CorrectionEffect {
    int id;
    const char16_t* name;
    const char16_t* tip;
    bool takesStrength;
    // The colours of the button's picture, top and bottom.
    QRgb top, bottom;
    void (*apply)(CLead* image, const EffectParams& params);

    QString Name() const { return QString::fromUtf16(name); }
    QString Tip() const { return QString::fromUtf16(tip); }
};

// Every effect, in the order of their ids (0, 1, 2, ...).
std::span<const CorrectionEffect> CorrectionEffects();
// The row of an id, or null for an id no row has.
const CorrectionEffect* FindCorrectionEffect(int id);
// The effect of that id on the picture; an unknown id changes nothing.
void ApplyEffect(CLead* image, int id, const EffectParams& params);
// Whether the effect of that id takes a strength (false for an unknown id).
bool EffectTakesStrength(int id);
