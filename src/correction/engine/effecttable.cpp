/*
 * Ties each scene effect's id, texts and button colours to the engine operation that carries it
 * out. A caller lists the rows through the span; ApplyEffect finds a row by its id and calls the
 * row's function pointer with the picture and the parameters. Small adapters pick from
 * EffectParams what their operation needs, so operations with different parameters fit one
 * signature.
 */
#include "correction/engine/effecttable.h"

#include "correction/engine/correctionengine.h"

namespace {

// The colour tones' modes of ApplyColorTone.
enum ToneMode { kMorningGlow = 0, kSunset = 1, kSepia = 2, kMonotone = 3 };

// The mode is a template argument because a plain function pointer carries no state: each
// instantiation is a function of its own with the tone built in.
template <ToneMode tone> void ApplyTone(CLead* image, const EffectParams& p)
{
    ApplyColorTone(image, tone, p.strength);
}

// The lambdas must capture nothing, or they would not convert to the row's function pointer.
const CorrectionEffect kEffects[] = {
    {0, u"朝焼け", u"朝焼け風な写真にします。", true, 0xF6B27A, 0x6C7FB8, &ApplyTone<kMorningGlow>},
    {1, u"夕焼け", u"夕焼け風な写真にします。", true, 0xF08030, 0x702848, &ApplyTone<kSunset>},
    {2, u"夜景", u"暗さを際立たせます。", true, 0x20244A, 0x05060C,
        [](CLead* image, const EffectParams& p) { ApplyNightSceneEffect(image, p.strength); }},
    {3, u"海・空", u"青色をより鮮やかにします。", true, 0x5AB4F0, 0x1450A0,
        [](CLead* image, const EffectParams& p) { ApplySeaSkyEffect(image, p.strength); }},
    {4, u"森・草原", u"緑色をより鮮やかにします。", true, 0x9CD46A, 0x2E7A2A,
        [](CLead* image, const EffectParams& p) { ApplyGreeneryEffect(image, p.strength); }},
    {5, u"花", u"原色をより鮮やかにします。", true, 0xF04878, 0xF0D040,
        [](CLead* image, const EffectParams& p) { ApplyFlowerEffect(image, p.strength); }},
    {6, u"美人", u"肌を綺麗にします。", true, 0xFAD8C4, 0xE0A890,
        [](CLead* image, const EffectParams& p) {
            // false lets the filter sizes follow the picture's width: a size of 4 chosen at width
            // 1000 becomes 8 at width 2000.
            ApplyPortraitEffect(image, false, p.strength, p.referenceWidth);
        }},
    {7, u"逆光", u"暗い部分を明るくします。", true, 0xFFF4C0, 0x60584C,
        [](CLead* image, const EffectParams& p) { ApplyBacklightEffect(image, p.strength); }},
    {8, u"塗料効果", u"写真に塗料効果を加えます。", true, 0xD04040, 0x3050C0,
        [](CLead* image, const EffectParams& p) {
            ApplyPaintEffect(image, false, p.strength, p.referenceWidth);
        }},
    // Sepia and monotone have one look; the strength stays unused.
    {9, u"セピア", u"セピア色にします。", false, 0xE8D0A8, 0x705030, &ApplyTone<kSepia>},
    {10, u"モノトーン", u"モノトーン色にします。", false, 0xF0F0F0, 0x303030, &ApplyTone<kMonotone>},
};

} // namespace

std::span<const CorrectionEffect> CorrectionEffects()
{
    return kEffects;
}

const CorrectionEffect* FindCorrectionEffect(int id)
{
    // Ids are compared, not used as an index, so a negative or too large id simply ends in null.
    for (const CorrectionEffect& e : kEffects)
        if (e.id == id)
            return &e;
    return nullptr;
}

void ApplyEffect(CLead* image, int id, const EffectParams& params)
{
    if (const CorrectionEffect* e = FindCorrectionEffect(id))
        e->apply(image, params);
}

bool EffectTakesStrength(int id)
{
    const CorrectionEffect* e = FindCorrectionEffect(id);
    return e && e->takesStrength;
}
