/*
 * Rewrites a code page 932 term into other spellings, one character at a time, by table lookup or
 * by shifting a character code a fixed step. Each form is a single pass from the term into a
 * Writer, which bounds the output and closes it with a zero. The forms share no state, so they can
 * be called in any order. Given a term within the limit, only the full-width form can outgrow its
 * input, and it alone returns a result.
 */
#include "search/keyword/kwforms.h"

#include "platform/text/cp932.h"
#include "search/keyword/kwtables.h"

#include <algorithm>
#include <cstring>

namespace {

using uchar = unsigned char;
// Same value as KwEngine::kMaxTermBytes; the two must change together. Output buffers need one
// byte more for the terminator.
constexpr int kMaxBytes = 130;

// A lead byte directly before the terminating zero counts as a single byte, so stepping by two
// never jumps over the end of the term.
inline bool isDouble(const uchar* p)
{
    return cp932::isLeadByte(p[0]) && p[1] != 0;
}

// Bisection depends on the table staying sorted by its half-width byte. Null means the byte has no
// full-width partner.
const KwWidthRow* widthRow(uchar half)
{
    const auto it = std::lower_bound(kKwWidthTable.begin(), kKwWidthTable.end(), half,
        [](const KwWidthRow& row, uchar b) { return row.half < b; });
    return (it != kKwWidthTable.end() && it->half == half) ? &*it : nullptr;
}

// Writes the bytes when they fit in the term limit.
struct Writer {
    char* out;
    int used = 0;
    bool put(const uchar* p, int n)
    {
        // All or nothing: at 129 bytes used, a two-byte character is refused whole, so its lead
        // byte is never left without a trail byte.
        if (used + n > kMaxBytes)
            return false;
        memcpy(out + used, p, size_t(n));
        used += n;
        return true;
    }
    bool put(uchar a) { return put(&a, 1); }
    bool put(uchar a, uchar b)
    {
        const uchar two[2] = {a, b};
        return put(two, 2);
    }
    void end(int* length)
    {
        out[used] = 0;
        *length = used;
    }
};

} // namespace

namespace kwforms {

// The output must not overlap the term, because the form can grow past bytes not yet read. For
// example, 66 letters with rows in the width table need 132 bytes: the 66th is refused, the loop
// stops, and the 65 characters written so far are still terminated.
bool fullWidth(const char* term, char* out, int* length)
{
    const uchar* p = reinterpret_cast<const uchar*>(term);
    Writer w{out};
    bool afterKatakana = false;
    bool ok = true;
    while (*p && ok) {
        if (isDouble(p)) {
            ok = w.put(p, 2);
            afterKatakana = p[0] == 0x83;
            p += 2;
            continue;
        }
        const uchar b = *p;
        // A base kana and its sound mark must be tried as a pair before the single-byte lookup,
        // which would otherwise convert them into two separate characters.
        if (p[1]) {
            const auto voiced = std::find_if(kKwVoicedTable.begin(), kKwVoicedTable.end(),
                [&](const KwVoicedRow& r) { return r.half[0] == b && r.half[1] == p[1]; });
            if (voiced != kKwVoicedTable.end()) {
                ok = w.put(voiced->full, 2);
                afterKatakana = true;
                p += 2;
                continue;
            }
        }
        if (const KwWidthRow* row = widthRow(b)) {
            // A hyphen or half-width prolonged mark after katakana lengthens its vowel.
            if ((b == 0xB0 || b == 0x2D) && afterKatakana) {
                ok = w.put(0x81, 0x5B);
                // Only the first mark lengthens: 0x83 0x4A 0x2D becomes 0x83 0x4A 0x81 0x5B, while
                // a second 0x2D takes its ordinary full-width form from the table.
                afterKatakana = false;
            } else {
                ok = w.put(row->full, 2);
                afterKatakana = row->full[0] == 0x83 && row->full[1] <= 0x9D;
            }
            ++p;
            continue;
        }
        // A byte without a table row is copied as it is and leaves afterKatakana unchanged.
        ok = w.put(b);
        ++p;
    }
    w.end(length);
    return ok;
}

// No character gets longer here, so a term within the limit always fits and the results of put can
// be ignored.
void halfWidth(const char* term, char* out, int* length)
{
    const uchar* p = reinterpret_cast<const uchar*>(term);
    Writer w{out};
    while (*p) {
        if (!isDouble(p)) {
            w.put(*p++);
            continue;
        }
        // The table is ordered by the half-width byte, so a full-width code needs a linear search.
        // Where two rows share a full form the lower byte wins: the full-width hyphen becomes
        // 0x2D, not 0xB0.
        const auto row = std::find_if(kKwWidthTable.begin(), kKwWidthTable.end(),
            [&](const KwWidthRow& r) { return r.full[0] == p[0] && r.full[1] == p[1]; });
        if (row != kKwWidthTable.end()) {
            w.put(row->half);
        } else {
            const auto voiced = std::find_if(kKwVoicedTable.begin(), kKwVoicedTable.end(),
                [&](const KwVoicedRow& r) { return r.full[0] == p[0] && r.full[1] == p[1]; });
            if (voiced != kKwVoicedTable.end())
                w.put(voiced->half, 2);
            else
                w.put(p, 2);
        }
        p += 2;
    }
    w.end(length);
}

void smallForm(const char* term, char* out, int* length)
{
    const uchar* p = reinterpret_cast<const uchar*>(term);
    Writer w{out};
    while (*p) {
        if (isDouble(p)) {
            // Full-width A to Z. The small letters lie 0x21 higher, so 0x82 0x60 becomes 0x82
            // 0x81.
            if (p[0] == 0x82 && p[1] >= 0x60 && p[1] <= 0x79) {
                w.put(0x82, uchar(p[1] + 0x21));
                p += 2;
                continue;
            }
            // The tests run left to right and each needs a nonzero byte, so none reads beyond the
            // terminator. Passing them also guarantees the four bytes that memcmp reads.
            if (p[0] == 0x83 && p[1] >= 0x40 && p[2] == 0x83 && p[3] >= 0x40) {
                const auto row = std::find_if(kKwKanaPairTable.begin(), kKwKanaPairTable.end(),
                    [&](const KwKanaPairRow& r) { return memcmp(r.normal, p, 4) == 0; });
                if (row != kKwKanaPairTable.end()) {
                    w.put(row->small, 4);
                    p += 4;
                    continue;
                }
            }
            // Without a matching pair only one character is consumed, so the next one can still
            // begin a pair of its own.
            w.put(p, 2);
            p += 2;
            continue;
        }
        uchar b = *p++;
        if (b >= 'A' && b <= 'Z')
            b = uchar(b + 0x20);
        else if (b == 0xD5)
            b = 0xAD;
        else if (b == 0xD6)
            b = 0xAE;
        else if (b == 0xC2)
            b = 0xAF;
        w.put(b);
    }
    w.end(length);
}

void largeForm(const char* term, char* out, int* length)
{
    // Indexed by the byte minus 0xA7, so the order matters: 0xAC gives index 5, which is 0xD4.
    static const uchar kLargeKana[9] = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xD4, 0xD5, 0xD6, 0xC2};
    const uchar* p = reinterpret_cast<const uchar*>(term);
    Writer w{out};
    while (*p) {
        if (isDouble(p)) {
            if (p[0] == 0x82 && p[1] >= 0x81 && p[1] <= 0x9A) {
                w.put(0x82, uchar(p[1] - 0x21));
                p += 2;
                continue;
            }
            // The four bytes are compared one by one, so a shorter rest of the term
            // ends the comparison at its terminating zero.
            const auto row
                = std::find_if(kKwKanaPairTable.begin(), kKwKanaPairTable.end(), [&](const KwKanaPairRow& r) {
                      for (int k = 0; k < 4; ++k)
                          if (p[k] != r.small[k])
                              return false;
                      return true;
                  });
            if (row != kKwKanaPairTable.end()) {
                w.put(row->normal, 4);
                p += 4;
                continue;
            }
            w.put(p, 2);
            p += 2;
            continue;
        }
        uchar b = *p++;
        if (b >= 'a' && b <= 'z')
            b = uchar(b - 0x20);
        else if (b >= 0xA7 && b <= 0xAF)
            b = kLargeKana[b - 0xA7];
        w.put(b);
    }
    w.end(length);
}

void capitalForm(const char* term, char* out, int* length)
{
    const uchar* p = reinterpret_cast<const uchar*>(term);
    Writer w{out};
    if (p[0] >= 'a' && p[0] <= 'z') {
        w.put(uchar(*p++ - 0x20));
        while (*p) {
            // Trail bytes can have the same values as ASCII capitals, so two-byte characters are
            // copied whole before any case change.
            if (isDouble(p)) {
                w.put(p, 2);
                p += 2;
                continue;
            }
            uchar b = *p++;
            // The rest is lowered as well: "sEARCH" becomes "Search".
            if (b >= 'A' && b <= 'Z')
                b = uchar(b + 0x20);
            w.put(b);
        }
    }
    w.end(length);
}

} // namespace kwforms
