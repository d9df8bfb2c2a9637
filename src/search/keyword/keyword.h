#pragma once
// The process-wide keyword engine, one search at a time on the user-interface
// thread. Codes: see KwEngine; every function returns a 16-bit status.
//
// Compile results (KwParseQuery): 1 parsed, 0 empty, -1 a term after a term or a
// term too long, -2 more than 60 terms, -3 an unclosed or single double quote,
// -4 too many operators, -5 unbalanced parentheses, -6 a term of "*" alone.
// KwCompile folds every failure into 0.
#include "search/keyword/kwengine.h"

KwEngine& KwInstance();

int16_t KwReset();
int16_t KwSetOptions(int16_t keep, int16_t contextMode, int16_t contextLength, int16_t defaultKind,
    int16_t widthVariants, int16_t caseVariants, int16_t similarity);
int16_t KwAddChar(unsigned char first, unsigned char second);
int16_t KwCompile(const char* query0, const char* query1, const char* query2, const char* query3);
int16_t KwParseQuery(int16_t set, const char* query);
int16_t KwAddTerm(int16_t set, const char* text, unsigned char kind);
int16_t KwFinish();
int16_t KwBeginText(int32_t first, int32_t second);
int16_t KwMatchText(const char* text, KwHitRecord* hit);
int16_t KwEndText();
int16_t KwCharClass(const unsigned char* p);
