/*
 * Turns queries into sets of terms and finds the first place in a text that satisfies them. Each
 * query is parsed into its own set, its terms get a kind, width and case variants and a threshold,
 * and one order over the sets says which term is tried first. Matching walks the text in chunks: a
 * term has to match at the position, each other set with terms has to occur in the same chunk, and
 * no term of the exclusion set may. The chunk and the answers remembered for it are members, so an
 * engine handles one text at a time.
 */
#include "search/keyword/kwengine.h"

#include "platform/text/cp932.h"
#include "search/keyword/kwforms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using uchar = unsigned char;

// The length of the character at p: a lead byte with a byte after it is a
// double-byte character; a lead byte just before the end stands alone.
inline int charLength(const uchar* p)
{
    // p has to be the start of a character. A trail byte can have the value of a lead byte, so a
    // walk begun in the middle of a character would split the following ones wrongly.
    return (cp932::isLeadByte(p[0]) && p[1] != 0) ? 2 : 1;
}

inline bool isAsciiLetter(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline const uchar* bytes(const char* p)
{
    return reinterpret_cast<const uchar*>(p);
}

int textLength(const char* text)
{
    return int(strnlen(text, KwEngine::kSlotSize));
}

// Counts characters, not bytes: a double-byte character counts once. The thresholds are measured
// in this unit.
int charCount(const char* text)
{
    const uchar* p = bytes(text);
    int n = 0;
    while (*p) {
        p += charLength(p);
        ++n;
    }
    return n;
}

// The connector "#OR#" (or "#or#", "#Or#") stands at j only at the start of the
// query or after a blank, and only before a lead byte, a blank, a control byte or
// the end.
bool isConnectorAt(const uchar* q, size_t j)
{
    if (j != 0 && q[j - 1] != 0x20)
        return false;
    const char* s = reinterpret_cast<const char*>(q + j);
    if (strncmp(s, "#OR#", 4) != 0 && strncmp(s, "#or#", 4) != 0 && strncmp(s, "#Or#", 4) != 0)
        return false;
    // Reading four bytes on stays inside the string: all four compared equal, so none of them was
    // the terminator.
    const uchar after = q[j + 4];
    return cp932::isLeadByte(after) || after <= 0x20;
}

} // namespace

KwEngine::KwEngine()
{
    memset(m_sets, 0, sizeof m_sets);
    memset(m_chunk, 0, sizeof m_chunk);
    reset();
}

// Puts the options back to their defaults and drops terms, skip characters, order and chunk.
// Options and skip characters given earlier have to be given again afterwards.
int16_t KwEngine::reset()
{
    m_options = Options{1, 1, 128, 3, 1, 1, 100};
    m_singleSkipCount = 0;
    m_doubleSkipCount = 0;
    for (int s = 0; s < kSets; ++s)
        clearSet(s);
    m_orderCount = 0;
    std::fill(std::begin(m_startBytes), std::end(m_startBytes), false);
    m_operators[0] = 0;
    m_operatorLength = 0;
    endText();
    m_inText = false;
    return 1;
}

// Values out of range are brought into range, not refused: a contextMode of 7 becomes 2, a
// contextLength of 300 becomes 254, a similarity of 150 becomes 100. Variants and thresholds are
// made when terms are taken in, so a change after compile() or addTerm() does not reach the terms
// already held.
int16_t KwEngine::setOptions(int16_t keep, int16_t contextMode, int16_t contextLength, int16_t defaultKind,
    int16_t widthVariants, int16_t caseVariants, int16_t similarity)
{
    m_options.keep = keep != 0 ? 1 : 0;
    m_options.contextMode = (contextMode < 0 || contextMode > 2) ? 2 : contextMode;
    // 255 is kept as it is; the context buffer has room for it.
    if (contextLength >= 256)
        contextLength = 254;
    else if (contextLength < 1)
        contextLength = 0;
    m_options.contextLength = contextLength;
    m_options.defaultKind = defaultKind;
    m_options.widthVariants = widthVariants != 0 ? 1 : 0;
    m_options.caseVariants = caseVariants != 0 ? 1 : 0;
    if (similarity < 1)
        similarity = 0;
    else if (similarity >= 100)
        similarity = 100;
    m_options.similarity = similarity;
    return 1;
}

// Adds a character that may stand between the matched characters of a text without breaking the
// match. A lead byte stores the pair in the double-byte list; for any other byte, second is
// ignored. Returns 0 when the list concerned is full.
int16_t KwEngine::addChar(unsigned char first, unsigned char second)
{
    if (cp932::isLeadByte(first)) {
        if (m_doubleSkipCount >= kSkipSize)
            return 0;
        m_doubleSkip[m_doubleSkipCount][0] = first;
        m_doubleSkip[m_doubleSkipCount][1] = second;
        ++m_doubleSkipCount;
        return 1;
    }
    if (m_singleSkipCount >= kSkipSize)
        return 0;
    m_singleSkip[m_singleSkipCount++] = first;
    return 1;
}

int16_t KwEngine::finish()
{
    // compile() and addTerm() both leave the order built, so nothing remains to be done.
    return 1;
}

// ---------------------------------------------------------------------------
// Compilation

void KwEngine::clearSet(int set)
{
    memset(m_sets[set].terms, 0, sizeof m_sets[set].terms);
    m_sets[set].count = 0;
}

// Query s fills set s, and either all queries are taken or none. The terms within a set are
// alternatives, while testPosition() wants every set before the exclusion set that has terms. A
// blank query is no error and leaves its set empty.
int16_t KwEngine::compile(const char* query0, const char* query1, const char* query2, const char* query3)
{
    for (int s = 0; s < kSets; ++s)
        clearSet(s);
    m_orderCount = 0;
    if (!query0 && !query1 && !query2)
        return 0;

    const char* queries[kSets] = {query0, query1, query2, query3};
    for (int s = 0; s < kSets; ++s) {
        const char* q = queries[s];
        if (!q || !q[0])
            continue;
        const size_t length = strnlen(q, kQueryBuffer);
        // A query has to fit the buffer together with its terminator; a longer one fails like one
        // that cannot be parsed.
        bool ok = length < size_t(kQueryBuffer);
        if (ok) {
            memcpy(m_queryCopy, q, length + 1);
            const int16_t r = parseQuery(int16_t(s), m_queryCopy);
            if (r == 0)
                continue;
            ok = r > 0;
        }
        if (ok) {
            // Kinds come first: assignKinds() strips the stars and quote marks, and each variant
            // is then made from the bare text and takes over the kind.
            assignKinds(s);
            ok = expandVariants(s);
        }
        if (!ok) {
            // A rejected query matches nothing: no set keeps a term, the order stays empty.
            for (int t = 0; t < kSets; ++t)
                clearSet(t);
            return 0;
        }
        sortSet(s);
        computeThresholds(s);
    }
    // The order holds slot numbers, so it is built after the last sort. Whatever moves or adds
    // terms later has to rebuild it, as addTerm() does.
    buildOrder();
    // The counts alone would not do: a query of two stars passes the parser, and assignKinds()
    // turns it into a term with no text.
    for (int s = 0; s < kSets; ++s)
        for (int i = 0; i < m_sets[s].count; ++i)
            if (m_sets[s].terms[i].text[0])
                return 1;
    return 0;
}

// Adds one term with its variants to a set that keeps its other terms. The text is taken
// literally, stars and quotes included, because the kind is given outright. Text already in the
// set keeps its old kind, and the result is still 1.
int16_t KwEngine::addTerm(int16_t set, const char* text, unsigned char kind)
{
    if (set < 0 || set >= kSets || !text || !text[0] || kind > Anywhere)
        return 0;
    const size_t length = strnlen(text, kMaxTermBytes + 1);
    if (length > size_t(kMaxTermBytes))
        return 0;
    TermSet& ts = m_sets[set];
    // The set can run out of slots after some variants have gone in; this copy undoes such a
    // half-added term.
    TermSet saved;
    memcpy(&saved, &ts, sizeof saved);
    // The variants of the terms already there are in the set, so expanding the
    // whole set again adds only those of the new term.
    if (!appendVariant(set, text, int(length), kind, false) || !expandVariants(set)) {
        memcpy(&ts, &saved, sizeof saved);
        return 0;
    }
    sortSet(set);
    computeThresholds(set);
    buildOrder();
    return 1;
}

// Reads the query from left to right into raw terms, stars and markers still on them, and writes
// its structure to m_operators: two digits for a term, R for a connector, and the parentheses. The
// query a #OR# (b) gives 00R(01). Kinds, variants and order are left to compile(). A negative
// result can leave terms in the set, so the caller has to clear it.
int16_t KwEngine::parseQuery(int16_t set, const char* query)
{
    if (set < 0 || set >= kSets || !query)
        return 0;
    clearSet(set);
    TermSet& ts = m_sets[set];
    const uchar* q = bytes(query);
    {
        const uchar* p = q;
        while (*p && *p <= 0x20)
            ++p;
        if (!*p)
            return 0;
    }

    m_operatorLength = 0;
    m_operators[0] = 0;
    auto addOperator = [this](char c) {
        m_operators[m_operatorLength++] = c;
        m_operators[m_operatorLength] = 0;
    };
    auto addTerm = [&](const char* text, int length) {
        Term& t = ts.terms[ts.count];
        memcpy(t.text, text, size_t(length));
        t.text[length] = 0;
        char number[8];
        // Term 7 prints as a blank and a 7, and the blank is then made a zero, so every term takes
        // exactly two characters.
        snprintf(number, sizeof number, "%2d", int(ts.count));
        if (number[0] == ' ')
            number[0] = '0';
        addOperator(number[0]);
        addOperator(number[1]);
        ++ts.count;
    };

    // True at the start and after a connector, false after a term; parentheses do not change it.
    // Two terms therefore need a connector between them: a b ends with -1 at the b.
    bool expectingTerm = true;
    int open = 0;
    int close = 0;
    size_t i = 0;
    char term[kMaxTermBytes + 1];
    while (q[i]) {
        const uchar c = q[i];
        if (c <= 0x20) {
            ++i;
            continue;
        }
        if (ts.count >= kMaxParsedTerms)
            return -2;
        // Asked before each token. A token adds two characters at most, so the string can pass the
        // limit by one character and no more.
        if (m_operatorLength >= kOperatorLimit)
            return -4;

        // An odd run of quotes opens a quoted term and an even run is made of doubled quotes, each
        // standing for one literal quote. So """a""" is the quoted term "a" with its quotes as
        // text, while ""a begins an unquoted term with one quote.
        size_t quotes = 0;
        while (q[i + quotes] == '"')
            ++quotes;
        if (quotes % 2 == 1) {
            // A quoted term: kept with the marker before it and its closing quote,
            // so that the kinds can tell it apart.
            if (!expectingTerm)
                return -1;
            int length = 0;
            term[length++] = char(0xFD);
            size_t j = i + 1;
            for (;;) {
                if (!q[j])
                    return -3;
                if (q[j] == '"') {
                    if (q[j + 1] != '"') {
                        ++j;
                        break;
                    }
                    // The content may hold 128 bytes; the marker in front is not counted, and a
                    // doubled quote counts as one byte.
                    if (length - 1 + 1 >= 129)
                        return -1;
                    term[length++] = '"';
                    j += 2;
                    continue;
                }
                const int l = charLength(q + j);
                if (length - 1 + l >= 129)
                    return -1;
                memcpy(term + length, q + j, size_t(l));
                length += l;
                j += size_t(l);
            }
            term[length++] = '"';
            addTerm(term, length);
            expectingTerm = false;
            i = j;
            continue;
        }
        if (isConnectorAt(q, i)) {
            addOperator('R');
            expectingTerm = true;
            i += 4;
            continue;
        }
        if (c == '(' || c == ')') {
            addOperator(char(c));
            (c == '(' ? open : close) += 1;
            ++i;
            continue;
        }
        if (!expectingTerm)
            return -1;
        int length = 0;
        while (q[i]) {
            const uchar b = q[i];
            if (b <= 0x20 || b == '(' || b == ')' || isConnectorAt(q, i))
                break;
            int l = 1;
            size_t advance = 1;
            if (b == '"') {
                // Inside an unquoted term a quote has to be doubled and is stored once: a""b
                // becomes a"b, but a"b ends with -3.
                if (q[i + 1] != '"')
                    return -3;
                advance = 2;
            } else {
                l = charLength(q + i);
                advance = size_t(l);
            }
            // A double-byte character that would take the term past the limit
            // makes it too long, like any other byte.
            if (length + l > kMaxTermBytes)
                return -1;
            memcpy(term + length, q + i, size_t(l));
            length += l;
            i += advance;
        }
        addTerm(term, length);
        expectingTerm = false;
    }
    if (open != close)
        return -5;

    // Terms beginning with "$$" are left out.
    int kept = 0;
    for (int k = 0; k < ts.count; ++k) {
        if (ts.terms[k].text[0] == '$' && ts.terms[k].text[1] == '$')
            continue;
        // Later terms move down over the gap: a, $$b, c becomes a, c with a count of 2, and the
        // slot left over is cleared below.
        if (kept != k)
            ts.terms[kept] = ts.terms[k];
        ++kept;
    }
    for (int k = kept; k < ts.count; ++k)
        memset(&ts.terms[k], 0, sizeof(Term));
    ts.count = int16_t(kept);
    for (int k = 0; k < ts.count; ++k)
        if (strcmp(ts.terms[k].text, "*") == 0)
            return -6;
    return 1;
}

// Reads the kind from the marks around a term and removes them: *abc is WordEnd, abc* is
// WordStart, *abc* is Anywhere, a quoted term is WholeWord, and a plain one gets the default kind.
// A star inside quotes stays text, because the marker or the closing quote stands outside it.
// Looking at the last byte is enough, as neither a star nor a quote can be a trail byte in code
// page 932.
void KwEngine::assignKinds(int set)
{
    TermSet& ts = m_sets[set];
    for (int k = 0; k < ts.count; ++k) {
        Term& t = ts.terms[k];
        const int length = textLength(t.text);
        if (length == 0)
            continue;
        const bool leadingStar = t.text[0] == '*';
        const bool trailingStar = t.text[length - 1] == '*';
        int newLength = length;
        if (leadingStar && trailingStar && length >= 2) {
            memmove(t.text, t.text + 1, size_t(length - 2));
            newLength = length - 2;
            t.kind = Anywhere;
        } else if (leadingStar) {
            memmove(t.text, t.text + 1, size_t(length - 1));
            newLength = length - 1;
            t.kind = WordEnd;
        } else if (trailingStar) {
            newLength = length - 1;
            t.kind = WordStart;
        } else if (uchar(t.text[0]) == 0xFD && t.text[length - 1] == '"' && length >= 2) {
            memmove(t.text, t.text + 1, size_t(length - 2));
            newLength = length - 2;
            t.kind = WholeWord;
        } else {
            t.kind = uchar(m_options.defaultKind);
        }
        // The moved text brings no terminator with it, and bytes of the old text would otherwise
        // remain behind it.
        memset(t.text + newLength, 0, size_t(kSlotSize - newLength));
    }
}

// Adds a form unless the set already holds the same bytes. The kind is not compared, so the first
// entry's kind stays. False means the set is full, which is reported while one slot is still free.
// An empty capital form is accepted without being added.
bool KwEngine::appendVariant(int set, const char* text, int length, unsigned char kind, bool capital)
{
    TermSet& ts = m_sets[set];
    if (capital && length == 0)
        return true;
    for (int k = 0; k < ts.count; ++k)
        if (textLength(ts.terms[k].text) == length && memcmp(ts.terms[k].text, text, size_t(length)) == 0)
            return true;
    if (ts.count + 1 >= kSlots)
        return false;
    Term& t = ts.terms[ts.count++];
    memset(&t, 0, sizeof t);
    memcpy(t.text, text, size_t(length));
    t.kind = kind;
    return true;
}

bool KwEngine::expandVariants(int set)
{
    TermSet& ts = m_sets[set];
    char form[kMaxTermBytes + 1];
    int length = 0;
    // Each stage runs over a count taken before it starts, so no loop feeds on its own output. The
    // width stage sees the terms as given, the small and large forms are made from those and their
    // width forms, and the capital forms from everything so far.
    const int k0 = ts.count;
    if (m_options.widthVariants) {
        for (int k = 0; k < k0; ++k) {
            if (!kwforms::fullWidth(ts.terms[k].text, form, &length))
                return false;
            if (!appendVariant(set, form, length, ts.terms[k].kind, false))
                return false;
        }
        for (int k = 0; k < k0; ++k) {
            kwforms::halfWidth(ts.terms[k].text, form, &length);
            if (!appendVariant(set, form, length, ts.terms[k].kind, false))
                return false;
        }
    }
    const int k1 = ts.count;
    if (m_options.caseVariants) {
        for (int k = 0; k < k1; ++k) {
            kwforms::smallForm(ts.terms[k].text, form, &length);
            if (!appendVariant(set, form, length, ts.terms[k].kind, false))
                return false;
        }
        for (int k = 0; k < k1; ++k) {
            kwforms::largeForm(ts.terms[k].text, form, &length);
            if (!appendVariant(set, form, length, ts.terms[k].kind, false))
                return false;
        }
        const int k2 = ts.count;
        for (int k = 0; k < k2; ++k) {
            kwforms::capitalForm(ts.terms[k].text, form, &length);
            if (!appendVariant(set, form, length, ts.terms[k].kind, true))
                return false;
        }
    }
    return true;
}

// Puts longer terms first by selection: byte lengths 2, 5, 3 become 5, 2, 3 and then 5, 3, 2.
// Terms of equal length can change places through the swaps.
void KwEngine::sortSet(int set)
{
    TermSet& ts = m_sets[set];
    for (int i = 0; i + 1 < ts.count; ++i) {
        int best = -1;
        int bestLength = -1;
        for (int j = i + 1; j < ts.count; ++j) {
            const int l = textLength(ts.terms[j].text);
            if (l > bestLength) {
                best = j;
                bestLength = l;
            }
        }
        if (bestLength > textLength(ts.terms[i].text))
            std::swap(ts.terms[i], ts.terms[best]);
    }
}

void KwEngine::computeThresholds(int set)
{
    TermSet& ts = m_sets[set];
    for (int k = 0; k < ts.count; ++k) {
        Term& t = ts.terms[k];
        const int c = charCount(t.text);
        int threshold = c;
        // The number of characters that have to be found, rounded up: 7 characters at 80 percent
        // give 5.6, so 6. A term of two or more characters never asks for fewer than 2, so that a
        // single shared character is no hit.
        if (m_options.similarity < 100) {
            const double v = c * m_options.similarity * 0.01;
            threshold = int(v);
            if (v > threshold)
                ++threshold;
            if (threshold > c)
                threshold = c;
            if (threshold <= 1 && c >= 2)
                threshold = 2;
        }
        t.threshold = int16_t(threshold);
    }
}

// Lists the terms by falling byte length, so that testPosition() meets the longest one first;
// equal lengths go by set and then by slot. The exclusion set is left out because its terms never
// begin a hit, and empty terms because the lengths stop at 1.
void KwEngine::buildOrder()
{
    m_orderCount = 0;
    for (int length = kMaxTermBytes; length >= 1; --length)
        for (int s = 0; s < kExclusionSet; ++s)
            for (int k = 0; k < m_sets[s].count; ++k)
                if (textLength(m_sets[s].terms[k].text) == length && m_orderCount < kOrderSize)
                    m_order[m_orderCount++] = OrderEntry{uchar(s), uchar(k)};

    // A match begins with the term's first byte (or that letter in the other case
    // when the case option folds); a term that begins with a blank may begin
    // anywhere, since the blank may be absent from the text.
    std::fill(std::begin(m_startBytes), std::end(m_startBytes), false);
    for (int i = 0; i < m_orderCount; ++i) {
        const uchar first = uchar(m_sets[m_order[i].set].terms[m_order[i].slot].text[0]);
        if (first == 0x20) {
            std::fill(std::begin(m_startBytes), std::end(m_startBytes), true);
            break;
        }
        m_startBytes[first] = true;
        if (isAsciiLetter(first))
            m_startBytes[first ^ 0x20] = true;
    }
}

// ---------------------------------------------------------------------------
// Matching

int16_t KwEngine::charClass(const unsigned char* p)
{
    // The classes serve the word limits in exactTest(). Double-byte characters: 0 hiragana, 1
    // katakana, 2 kanji, 3 letters, 4 digits, 5 the rest. Single-byte ones: 11 katakana, 13
    // letters, 14 digits, 15 the rest, including the terminating zero.
    const uchar a = p[0];
    if (charLength(p) == 1) {
        if (a >= 0xA6 && a <= 0xDF)
            return 11;
        if (isAsciiLetter(a))
            return 13;
        if (a >= '0' && a <= '9')
            return 14;
        return 15;
    }
    const uchar b = p[1];
    if (a == 0x82 && b >= 0x9F && b <= 0xF1)
        return 0;
    if ((a == 0x83 && b >= 0x40 && b <= 0x96) || (a == 0x81 && b == 0x5B))
        return 1;
    if ((a == 0x88 && b >= 0x9F) || a >= 0x89 || (a == 0x81 && b >= 0x53 && b <= 0x59))
        return 2;
    if (a == 0x82 && ((b >= 0x60 && b <= 0x79) || (b >= 0x81 && b <= 0x9A)))
        return 3;
    // This one looks at the next character as well: the pair 0x81 0x51 counts as a letter when a
    // full-width letter follows. The zero at the end of the text stops the comparison before p[3]
    // is read.
    if (a == 0x81 && b == 0x51 && p[2] == 0x82
        && ((p[3] >= 0x60 && p[3] <= 0x79) || (p[3] >= 0x81 && p[3] <= 0x9A)))
        return 3;
    if (a == 0x82 && b >= 0x4F && b <= 0x58)
        return 4;
    return 5;
}

bool KwEngine::isWordClass(int16_t cls)
{
    // Only these classes form words. Two neighbouring hiragana (0) or signs (5, 15) are never
    // taken for parts of one word, so a word limit can fall between them.
    switch (cls) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 11:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

bool KwEngine::inSingleSkip(unsigned char c) const
{
    for (int i = 0; i < m_singleSkipCount; ++i)
        if (m_singleSkip[i] == c)
            return true;
    return false;
}

bool KwEngine::inDoubleSkip(unsigned char lead, unsigned char trail) const
{
    for (int i = 0; i < m_doubleSkipCount; ++i)
        if (m_doubleSkip[i][0] == lead && m_doubleSkip[i][1] == trail)
            return true;
    return false;
}

int16_t KwEngine::beginText(int32_t, int32_t)
{
    m_inText = true;
    return 1;
}

int16_t KwEngine::endText()
{
    m_loaded = 0;
    m_chunk[0] = 0;
    // -1 means not yet asked, 0 absent and 1 present. The answers hold for one chunk only and have
    // to be dropped whenever its content changes.
    for (int& s : m_setOccurs)
        s = -1;
    m_inText = false;
    return 1;
}

// The exact test of a term at byte c of the chunk, whose previous character
// begins at prev (-1 at the start of the chunk). Returns the bytes matched, or
// -1. Both walks that call it go character by character from a character start,
// so the characters around the match are taken from starts they know, never
// guessed from a byte that may be a trail byte.
int KwEngine::exactTest(const Term& term, int c, int prev) const
{
    // ti walks the term and x the chunk. They move together on equal characters; a skip character
    // moves x alone and a blank missing from the text moves ti alone. With a hyphen in the skip
    // list the term AB matches A-B with a length of 3.
    const uchar* tt = bytes(term.text);
    if (!tt[0] || term.kind > Anywhere)
        return -1;
    int ti = 0;
    int x = c;
    bool begun = false;
    int lastStart = -1;
    int lastEnd = c;
    while (tt[ti]) {
        if (x >= kChunkBuffer)
            return -1;
        const uchar b = m_chunk[x];
        if (charLength(m_chunk + x) == 2) {
            if (tt[ti] == b && tt[ti + 1] == m_chunk[x + 1]) {
                lastStart = x;
                x += 2;
                ti += 2;
                lastEnd = x;
                begun = true;
                continue;
            }
            // Skip characters count only after the first matched character, so a hit always begins
            // on a character of the term. They are tried after the comparison, so a term that
            // contains one itself still matches it.
            if (begun && inDoubleSkip(b, m_chunk[x + 1])) {
                x += 2;
                continue;
            }
            return -1;
        }
        if (tt[ti] == b) {
            lastStart = x;
            ++x;
            ++ti;
            lastEnd = x;
            begun = true;
            continue;
        }
        // The terminating zero is never passed over, whatever the skip list holds.
        if (begun && b != 0 && inSingleSkip(b)) {
            ++x;
            continue;
        }
        // The variants cover the small, large and capital forms; this also lets mixed spellings in
        // the text match, such as cAnOn for canon.
        if (m_options.caseVariants && isAsciiLetter(b) && isAsciiLetter(tt[ti]) && (b ^ 0x20) == tt[ti]) {
            lastStart = x;
            ++x;
            ++ti;
            lastEnd = x;
            begun = true;
            continue;
        }
        // A blank of the term may be missing where the text has a single-byte character or its
        // end: a b also finds ab.
        if (tt[ti] == 0x20) {
            ++ti;
            continue;
        }
        return -1;
    }
    // Counted up to the last character that matched, so skip characters passed over after it do
    // not lengthen the hit.
    const int m = lastEnd - c;
    // A term of blanks that met none in the text matched nothing.
    if (m <= 0)
        return -1;
    const bool left = term.kind == WholeWord || term.kind == WordStart;
    const bool right = term.kind == WholeWord || term.kind == WordEnd;
    // A word goes on where two neighbours share a word class. A WholeWord カメラ is refused in カメラマン,
    // as ラ and マ are both class 1, but accepted in カメラの. The start of the chunk counts as class
    // 15, which is no word class.
    if (left) {
        const int16_t before = prev < 0 ? 15 : charClass(m_chunk + prev);
        const int16_t first = charClass(m_chunk + c);
        if (before == first && isWordClass(first))
            return -1;
    }
    if (right) {
        // lastStart is set here, since a length above 0 means that at least one character matched.
        // Behind the last loaded character stands the zero, which has class 15 and ends any word.
        const int16_t last = charClass(m_chunk + lastStart);
        const int16_t after = charClass(m_chunk + c + m);
        if (last == after && isWordClass(last))
            return -1;
    }
    return m;
}

bool KwEngine::occursInBuffer(const Term& term) const
{
    if (!term.text[0] || term.kind > Anywhere)
        return false;
    // The character before q goes along with each step, because the word limits on the left need
    // its start.
    int prev = -1;
    for (int q = 0; q <= m_loaded; q += charLength(m_chunk + q)) {
        if (exactTest(term, q, prev) > 0)
            return true;
        prev = q;
    }
    return false;
}

bool KwEngine::setOccursInBuffer(int set)
{
    // The search through the chunk is made once and remembered, as testPosition() can ask at many
    // positions. It uses the exact test even in a similarity search, so the exclusion set and the
    // sets that merely accompany a hit are never matched loosely.
    if (m_setOccurs[set] < 0) {
        m_setOccurs[set] = 0;
        for (int k = 0; k < m_sets[set].count; ++k) {
            if (occursInBuffer(m_sets[set].terms[k])) {
                m_setOccurs[set] = 1;
                break;
            }
        }
    }
    return m_setOccurs[set] == 1;
}

// The similarity test of a term at byte c; the term's kind plays no part.
// Returns the bytes covered and the similarity, or -1.
int KwEngine::similarityTest(const Term& term, int c, int* similarity) const
{
    const uchar* tt = bytes(term.text);
    const int cl = charLength(m_chunk + c);
    // A term in the order gets a threshold of 0 only as a single character at similarity 0; it
    // then accepts whatever character stands here.
    if (term.threshold < 1) {
        *similarity = 100;
        return cl;
    }
    const int n = textLength(term.text);
    if (n == 0)
        return -1;
    if (cl == 2 && m_chunk[c] == 0x81 && m_chunk[c + 1] == 0x5B)
        return -1;
    // A hit has to begin with some character of the term, though not necessarily its first. This
    // drops most positions before the costlier search below.
    bool inTerm = false;
    for (int ti = 0; tt[ti] && !inTerm; ti += charLength(tt + ti))
        inTerm = charLength(tt + ti) == cl && memcmp(tt + ti, m_chunk + c, size_t(cl)) == 0;
    if (!inTerm)
        return -1;

    // table[o] holds the index of the term character found at byte offset o from c, or -1 while
    // that place is free. A character of the text can so serve one term character only.
    int table[kPositionTable];
    std::fill(std::begin(table), std::end(table), -1);
    int found = 0;
    int end = 0;
    int q = 0;
    int i = 0;
    int termChars = 0;
    for (int ti = 0; tt[ti]; ti += charLength(tt + ti), ++i, ++termChars) {
        // Gives up early when too little has been found: nothing among the first two term
        // characters, at most one among the first three, or at most two among the first five.
        if ((i >= 2 && found == 0) || (i >= 3 && found <= 1) || (i >= 5 && found <= 2))
            return -1;
        const int tl = charLength(tt + ti);
        // The window is six bytes long, counted from the last find, which is three double-byte
        // characters including the find itself. A term character that is not met leaves q alone,
        // so the next one is sought in the same window.
        int limit = std::min(q + 6, n + 6);
        int o = q;
        while (o < limit) {
            const int x = c + o;
            if (x >= kChunkBuffer || m_chunk[x] == 0)
                break;
            const int l = charLength(m_chunk + x);
            if (l == tl && memcmp(m_chunk + x, tt + ti, size_t(l)) == 0 && o < kPositionLimit
                && table[o] < 0) {
                table[o] = i;
                ++found;
                end = std::max(end, o + l);
                q = o;
                break;
            }
            // A skip character of the term character's width takes no room in the window.
            if (l == tl && (l == 1 ? inSingleSkip(m_chunk[x]) : inDoubleSkip(m_chunk[x], m_chunk[x + 1])))
                limit += l;
            o += l;
        }
    }
    if (found < term.threshold || end < 1)
        return -1;

    int order[kPositionTable];
    int entries = 0;
    for (int o = 0; o < end && o < kPositionTable; ++o)
        if (table[o] >= 0)
            order[entries++] = table[o];
    int inOrder = 0;
    for (int k = 0; k < entries; ++k)
        if (!(k + 1 < entries && order[k] > order[k + 1]))
            ++inOrder;

    // Counts the characters the hit covers in the text without the skip characters, so those do
    // not lower the similarity.
    int spanChars = 0;
    for (int x = c; x < c + end; x += charLength(m_chunk + x)) {
        const int l = charLength(m_chunk + x);
        const bool skip = l == 1 ? inSingleSkip(m_chunk[x]) : inDoubleSkip(m_chunk[x], m_chunk[x + 1]);
        if (!skip)
            ++spanChars;
    }
    if (spanChars < 1)
        return -1;
    // The longer of the two counts is the base, so missing and extra characters both cost. ABCDE
    // against ABXDE finds 4 of 5 and gives 80; ABCD against ABXXCD finds 4 over a span of 6 and
    // gives 66.
    const int base = spanChars > termChars ? spanChars : termChars;
    const int percent = std::min(100, inOrder * 100 / base);
    if (percent < m_options.similarity)
        return -1;
    *similarity = percent;
    return end;
}

// Decides whether a hit begins at p. The first term in the order that matches sets the length and
// similarity; the other sets then only have to occur somewhere in the chunk, before or after p.
// The exclusion set is not looked at here, since matchText() asks it for the chunk as a whole.
bool KwEngine::testPosition(int p, int prev, int* length, int* similarity)
{
    *similarity = 100;
    *length = 0;
    // A quick refusal by first byte, for the exact search only: a similar match may begin with
    // another character of the term.
    if (m_options.similarity >= 100 && !m_startBytes[m_chunk[p]])
        return false;
    int hitSet = -1;
    for (int k = 0; k < m_orderCount; ++k) {
        const OrderEntry& o = m_order[k];
        const Term& t = m_sets[o.set].terms[o.slot];
        int sim = 100;
        const int m = m_options.similarity >= 100 ? exactTest(t, p, prev) : similarityTest(t, p, &sim);
        if (m > 0) {
            hitSet = o.set;
            *length = m;
            *similarity = sim;
            break;
        }
    }
    if (hitSet < 0)
        return false;
    for (int s = 0; s < kExclusionSet; ++s) {
        if (s == hitSet)
            continue;
        // A set that is empty or holds only terms without text sets no condition.
        bool hasTerms = false;
        for (int k = 0; k < m_sets[s].count && !hasTerms; ++k)
            hasTerms = m_sets[s].terms[k].text[0] != 0;
        if (hasTerms && !setOccursInBuffer(s))
            return false;
    }
    return true;
}

// Reports the first hit only: 1 with the record filled if one was given, else 0. The conditions
// between sets are judged chunk by chunk, so two required terms far apart in a long text need not
// count as occurring together.
int16_t KwEngine::matchText(const char* text, KwHitRecord* hit)
{
    if (hit)
        memset(hit, 0, sizeof *hit);
    if (!text || m_orderCount == 0)
        return 0;
    const uchar* t = bytes(text);
    // The length is capped so that every offset fits the 32-bit fields of the record.
    const int64_t length = int64_t(strnlen(text, size_t(INT32_MAX)));

    // Chunk borders are moved back to the start of the character that holds
    // them; the text is walked once, forward, for each of the two kinds of border.
    struct Walker {
        const uchar* t;
        int64_t length;
        int64_t at = 0;
        // Gives the start of the character that holds the byte target. The walker never goes back,
        // so targets have to rise from call to call and lie below length.
        int64_t startOf(int64_t target)
        {
            for (;;) {
                const int64_t next = at + ((cp932::isLeadByte(t[at]) && at + 1 < length) ? 2 : 1);
                if (next > target)
                    return at;
                at = next;
            }
        }
    };
    Walker loads{t, length};
    Walker tests{t, length};

    // When the length is an exact multiple of kChunk, the last round finds no positions left to
    // test. An empty text leaves the loop at once.
    const int64_t chunks = length / kChunk + 1;
    int64_t testFrom = 0;
    for (int64_t k = 0; k < chunks; ++k) {
        const int64_t nominal = k * kChunk;
        // Later chunks are loaded from kChunkLead bytes before their nominal start, which gives
        // the word limits and the other sets some text ahead of the first tested position.
        int64_t loadStart = k == 0 ? 0 : nominal - kChunkLead;
        if (loadStart >= length)
            break;
        loadStart = loads.startOf(loadStart);
        const int64_t nextNominal = (k + 1) * kChunk;
        const int64_t testEnd = nextNominal < length ? tests.startOf(nextNominal) : length;

        const int loaded = int(std::min<int64_t>(length - loadStart, kChunkBuffer));
        memcpy(m_chunk, t + loadStart, size_t(loaded));
        m_chunk[loaded] = 0;
        m_loaded = loaded;
        for (int& s : m_setOccurs)
            s = -1;

        // The tested ranges join without a gap or overlap, although the loaded ones can overlap.
        // The next start is noted before the exclusion test, because that test can leave the round
        // early.
        const int64_t thisTestFrom = testFrom;
        testFrom = testEnd;
        // A term to be excluded rules out the hits of this chunk only; the search goes on with the
        // next one.
        if (m_sets[kExclusionSet].count > 0 && setOccursInBuffer(kExclusionSet))
            continue;

        int p = int(thisTestFrom - loadStart);
        const int pEnd = int(std::min<int64_t>(loaded, testEnd - loadStart));
        int prev = -1;
        // The chunk begins at a character start, so walking from there finds the character just
        // before the first tested position. It stays -1 only if nothing precedes it.
        for (int q = 0; q < p; q += charLength(m_chunk + q))
            prev = q;
        while (p < pEnd) {
            int matched = 0;
            int sim = 100;
            if (testPosition(p, prev, &matched, &sim)) {
                if (hit) {
                    hit->offset = int32_t(loadStart + p);
                    hit->length = int16_t(matched);
                    hit->similarity = int16_t(sim);
                    hit->reserved = 0;
                    fillContext(text, int32_t(length), hit->offset, matched, hit);
                }
                return 1;
            }
            prev = p;
            p += charLength(m_chunk + p);
        }
    }
    return 0;
}

// Writes the context line for a hit: mode 1 shows the hit with its surroundings, mode 2 the
// beginning of the text whatever the hit is, and other modes or a length of 0 leave it empty.
// Control bytes are dropped and no double-byte character is cut in half.
void KwEngine::fillContext(
    const char* text, int32_t textLength, int32_t hitOffset, int length, KwHitRecord* hit) const
{
    hit->context[0] = 0;
    const int mode = m_options.contextMode;
    const int room = m_options.contextLength;
    if ((mode != 1 && mode != 2) || room <= 0)
        return;
    const uchar* t = bytes(text);
    char* out = hit->context;
    int used = 0;
    // Appends whole characters from [from, to) leaving out control bytes, as far
    // as `limit` bytes allow.
    auto copyForward = [&](int32_t from, int32_t to, int limit) {
        for (int32_t x = from; x < to;) {
            const int l = (cp932::isLeadByte(t[x]) && x + 1 < textLength) ? 2 : 1;
            if (l == 1 && t[x] < 0x20) {
                ++x;
                continue;
            }
            if (used + l > limit)
                break;
            memcpy(out + used, t + x, size_t(l));
            used += l;
            x += l;
        }
    };

    if (mode == 2) {
        // Blanks, control bytes and full-width blanks at the head of the text would waste the
        // line.
        int32_t x = 0;
        while (x < textLength) {
            if (t[x] <= 0x20) {
                ++x;
            } else if (t[x] == 0x81 && x + 1 < textLength && t[x + 1] == 0x40) {
                x += 2;
            } else {
                break;
            }
        }
        copyForward(x, textLength, room);
        out[used] = 0;
        return;
    }

    // With no room for both slashes around the match, the line simply starts at the hit.
    if (length + 2 > room) {
        copyForward(hitOffset, textLength, room);
        out[used] = 0;
        return;
    }
    // The matched text between two slashes in the middle of a line of blanks,
    // the text after it to the right and the text before it to the left.
    memset(out, ' ', size_t(room));
    // With a room of 20 and a match of 4 bytes the slashes stand at 7 and 12, the match at 8 to
    // 11, the text before it ends at 6 and the text after it fills 13 to 19.
    const int slash = (room - (length + 2)) / 2;
    used = slash;
    out[used++] = '/';
    // The limit of room - 1 keeps a byte for the closing slash.
    copyForward(hitOffset, hitOffset + length, room - 1);
    out[used++] = '/';
    copyForward(hitOffset + length, textLength, room);

    // Characters before the hit, found from the start of the text (the only place
    // where character starts are certain), written right to left.
    const int32_t from = std::max<int32_t>(0, hitOffset - 4 * room);
    int32_t x = 0;
    if (from > 0) {
        while (x < from)
            x += (cp932::isLeadByte(t[x]) && x + 1 < textLength) ? 2 : 1;
    }
    // Holds each character start in the 4 * room bytes before the hit. That is enough for a
    // contextLength of up to 255, the most setOptions() lets through; a higher limit there needs a
    // larger array here.
    int starts[4 * 255 + 8];
    int count = 0;
    for (; x < hitOffset && count < int(std::size(starts));
         x += (cp932::isLeadByte(t[x]) && x + 1 < textLength) ? 2 : 1)
        starts[count++] = x;
    int right = slash;
    for (int k = count - 1; k >= 0; --k) {
        const int32_t s = starts[k];
        const int l = (cp932::isLeadByte(t[s]) && s + 1 < textLength) ? 2 : 1;
        if (l == 1 && t[s] < 0x20)
            continue;
        // Stops at the first character that does not fit, since going on with a narrower one would
        // leave a hole in the text.
        if (right - l < 0)
            break;
        right -= l;
        memcpy(out + right, t + s, size_t(l));
    }
    out[room] = 0;
}
