/*
 * Forwards plain functions to one shared KwEngine, so options, skip characters, terms and the
 * loaded piece of text are common to all callers. KwSetOptions has to come before KwCompile or
 * KwAddTerm, because variants and thresholds are fixed when terms are taken in, and KwReset drops
 * the terms along with the options. KwMatchText can then be called for one text after another.
 */
#include "search/keyword/keyword.h"

KwEngine& KwInstance()
{
    // Made on first use and never destroyed, so no exit-time order can reach a
    // dead engine.
    static KwEngine* engine = new KwEngine;
    return *engine;
}

int16_t KwReset()
{
    return KwInstance().reset();
}

int16_t KwSetOptions(int16_t keep, int16_t contextMode, int16_t contextLength, int16_t defaultKind,
    int16_t widthVariants, int16_t caseVariants, int16_t similarity)
{
    return KwInstance().setOptions(
        keep, contextMode, contextLength, defaultKind, widthVariants, caseVariants, similarity);
}

int16_t KwAddChar(unsigned char first, unsigned char second)
{
    return KwInstance().addChar(first, second);
}

int16_t KwCompile(const char* query0, const char* query1, const char* query2, const char* query3)
{
    return KwInstance().compile(query0, query1, query2, query3);
}

int16_t KwParseQuery(int16_t set, const char* query)
{
    return KwInstance().parseQuery(set, query);
}

int16_t KwAddTerm(int16_t set, const char* text, unsigned char kind)
{
    return KwInstance().addTerm(set, text, kind);
}

int16_t KwFinish()
{
    return KwInstance().finish();
}

int16_t KwBeginText(int32_t first, int32_t second)
{
    return KwInstance().beginText(first, second);
}

int16_t KwMatchText(const char* text, KwHitRecord* hit)
{
    return KwInstance().matchText(text, hit);
}

int16_t KwEndText()
{
    return KwInstance().endText();
}

int16_t KwCharClass(const unsigned char* p)
{
    // A static function of the engine, so it neither creates the instance nor touches a running
    // search.
    return KwEngine::charClass(p);
}
