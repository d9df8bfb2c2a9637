// Feeds options, four queries and a text to the keyword engine: compiling and
// matching must stay inside every buffer, every term within 130 bytes, every
// count within its limit, the order exactly the non-empty terms of the three
// positive sets by falling length, and a hit inside the text.
//
// Input: six header bytes (options, absent queries, an extra skip character),
// then the four queries and the text separated by zero bytes.
#include "search/keyword/kwengine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_keyword: %s\n", what);
    std::abort();
}

// The one engine lives for the whole process and is never deleted, so whatever an input leaves in
// it is still there at the next one; the entry point therefore calls reset() before anything else.
KwEngine& engine()
{
    static KwEngine* e = new KwEngine;
    return *e;
}

// Works in two passes: the first checks each set and collects the (set, slot) pairs the order has
// to hold, the second walks the order and ticks them off. Equal counts and no repeats together
// prove that no term is missing.
void checkCompiled(const KwEngine& e)
{
    std::vector<std::pair<int, int>> expected;
    for (int s = 0; s < KwEngine::kSets; ++s) {
        const int count = e.termCount(s);
        if (count < 0 || count >= KwEngine::kSlots)
            fail("term count out of range");
        for (int k = 0; k < count; ++k) {
            const KwEngine::Term& t = e.term(s, k);
            // Bounded by the slot size, so a term without a terminator cannot lead the check
            // itself out of its slot.
            const size_t length = strnlen(t.text, KwEngine::kSlotSize);
            if (length > size_t(KwEngine::kMaxTermBytes))
                fail("term longer than 130 bytes");
            // Only a longer successor fails; terms of equal length may stand in either order.
            if (k + 1 < count && strnlen(e.term(s, k + 1).text, KwEngine::kSlotSize) > length)
                fail("set not sorted by falling length");
            if (t.threshold < 0 || t.threshold > int(length))
                fail("threshold out of range");
            if (s < KwEngine::kExclusionSet && length > 0)
                expected.emplace_back(s, k);
        }
    }
    if (e.orderCount() < 0 || e.orderCount() > KwEngine::kOrderSize)
        fail("order count out of range");
    if (size_t(e.orderCount()) != expected.size())
        fail("order does not list every non-empty positive term");
    // Starts above the longest permitted length, so a first term of exactly 130 bytes passes.
    size_t previous = KwEngine::kMaxTermBytes + 1;
    std::vector<bool> seen(expected.size(), false);
    for (int i = 0; i < e.orderCount(); ++i) {
        const KwEngine::OrderEntry& o = e.orderAt(i);
        // Must come before the term is fetched, since set and slot are used as indexes on the next
        // line.
        if (o.set >= KwEngine::kExclusionSet || o.slot >= e.termCount(o.set))
            fail("order names a slot that is not a positive term");
        const size_t length = strlen(e.term(o.set, o.slot).text);
        if (length == 0 || length > previous)
            fail("order not by falling length");
        previous = length;
        for (size_t j = 0; j < expected.size(); ++j)
            if (expected[j].first == o.set && expected[j].second == o.slot) {
                if (seen[j])
                    fail("order lists a term twice");
                seen[j] = true;
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    KwEngine& e = engine();
    e.reset();
    const uint8_t flags = data[0];
    // For example, flags 0x35 passes 1 from bit 0, 3 from bits 4-5, 1 from bits 2-3, and 0 from
    // bits 1 and 6.
    e.setOptions(int16_t(flags & 1), int16_t((flags >> 4) & 3), int16_t(data[2] * 2),
        int16_t((flags >> 2) & 3), int16_t((flags >> 1) & 1), int16_t((flags >> 6) & 1),
        int16_t(int8_t(data[1])));
    if (flags & 0x80) {
        e.addChar(13, 0);
        e.addChar(10, 0);
        e.addChar(data[4], data[5]);
    }

    std::vector<std::string> fields(5);
    size_t field = 0;
    // A fifth zero byte ends the input and fields not reached stay empty. No field can hold a zero
    // byte, so c_str() shows the engine the same length that text.size() gives the hit check
    // below.
    for (size_t i = 6; i < size && field < fields.size(); ++i) {
        if (data[i] == 0)
            ++field;
        else
            fields[field] += char(data[i]);
    }
    const uint8_t absent = data[3];
    const char* queries[4];
    for (int q = 0; q < 4; ++q) {
        // Bit q makes query q null, which is distinct from an empty one: 5 drops queries 0 and 2.
        queries[q] = (absent >> q) & 1 ? nullptr : fields[size_t(q)].c_str();
        if (queries[q]) {
            const int16_t code = e.parseQuery(int16_t(q), queries[q]);
            if (code < -6 || code > 1)
                fail("unknown parse code");
        }
    }

    // Runs whatever parseQuery answered, and matching follows either compile result, so rejected
    // queries reach those paths too.
    const int16_t compiled = e.compile(queries[0], queries[1], queries[2], queries[3]);
    if (compiled != 0 && compiled != 1)
        fail("compile result");
    checkCompiled(e);

    const std::string& text = fields[4];
    KwHitRecord hit;
    e.beginText(1, 1);
    const int16_t matched = e.matchText(text.c_str(), &hit);
    e.endText();
    if (matched == 1) {
        // The signs are tested before the casts to size_t. A hit may end exactly at the end: in 10
        // bytes, offset 7 with length 3 passes, length 4 fails.
        if (hit.offset < 0 || size_t(hit.offset) >= text.size() || hit.length < 1
            || size_t(hit.offset) + size_t(hit.length) > text.size())
            fail("hit outside the text");
        if (hit.similarity < 0 || hit.similarity > 100)
            fail("similarity out of range");
        if (strnlen(hit.context, sizeof hit.context) > 255)
            fail("context too long");
    } else if (matched != 0) {
        fail("match result");
    }
    e.finish();
    return 0;
}
