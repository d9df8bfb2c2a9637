#pragma once
// The five spellings the keyword engine adds for a term: full-width, half-width,
// small (lower case, small kana), large (upper case, normal kana) and capitalised.
// Input is a zero-terminated code page 932 term of at most 130 bytes; the form is
// written zero-terminated into `out` (room for 131 bytes) and its length into
// `length`.
namespace kwforms {

// False when the form would be longer than 130 bytes (nothing past them is written).
bool fullWidth(const char* term, char* out, int* length);
void halfWidth(const char* term, char* out, int* length);
void smallForm(const char* term, char* out, int* length);
void largeForm(const char* term, char* out, int* length);
// An empty form for a term that does not begin with a lower-case ASCII letter.
void capitalForm(const char* term, char* out, int* length);

} // namespace kwforms
