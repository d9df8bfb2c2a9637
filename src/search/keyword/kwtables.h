#pragma once
// The equivalence tables of the keyword engine, as code page 932 bytes: the
// half-width/full-width pairs, the half-width voiced kana written with a separate
// sound mark, and the katakana pairs whose second character has a small form.
#include <array>

struct KwWidthRow {
    unsigned char half;
    unsigned char full[2];
};

struct KwVoicedRow {
    unsigned char half[2];
    unsigned char full[2];
};

struct KwKanaPairRow {
    unsigned char small[4];
    unsigned char normal[4];
};

// Sorted by the half-width byte, so a byte is found by bisection. Tab and blank
// share the ideographic space, "-" and the half-width prolonged mark share the
// full-width hyphen; the half-width semi-voiced mark has no row.
extern const std::array<KwWidthRow, 158> kKwWidthTable;
// Searched in order; the half-width form is the base kana followed by its mark.
extern const std::array<KwVoicedRow, 26> kKwVoicedTable;
// Searched in order, the first equal row winning.
extern const std::array<KwKanaPairRow, 159> kKwKanaPairTable;
