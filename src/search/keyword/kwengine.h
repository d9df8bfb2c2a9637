#pragma once
// The keyword engine: decides whether a code page 932 text holds one of the terms
// of a compiled query, treating half-width and full-width forms, letter case,
// small and normal kana and the word boundaries between runs of kanji, kana,
// letters and digits as the user expects of Japanese text.
//
// Bytes in, 16-bit codes out: no window and no Qt type. Every buffer has a fixed
// size and every limit ends in a result code, never in a write past a buffer.
#include <cstdint>

// What a successful match reports.
struct KwHitRecord {
    char name[256]; // always empty
    int32_t offset; // byte offset of the hit from the start of the text
    int16_t length; // bytes matched
    int16_t similarity; // percent; 100 for an exact match
    int32_t reserved; // always 0
    char context[264]; // zero-terminated excerpt; empty unless a context mode asks for one
};

class KwEngine
{
public:
    static constexpr int kSets = 4;
    static constexpr int kExclusionSet = 3;
    static constexpr int kSlots = 240;
    static constexpr int kSlotSize = 135;
    static constexpr int kMaxTermBytes = 130;
    static constexpr int kMaxParsedTerms = 60;
    static constexpr int kOrderSize = 960;
    static constexpr int kSkipSize = 128;
    static constexpr int kQueryBuffer = 4096;
    static constexpr int kOperatorSize = 256;
    static constexpr int kOperatorLimit = 251;
    static constexpr int kChunk = 30720;
    static constexpr int kChunkLead = 256;
    static constexpr int kChunkBuffer = 31232;
    static constexpr int kPositionTable = 136;
    static constexpr int kPositionLimit = 130;

    enum Kind : unsigned char { WholeWord = 0, WordStart = 1, WordEnd = 2, Anywhere = 3 };

    struct Term {
        char text[kSlotSize];
        unsigned char kind;
        int16_t threshold;
    };

    struct OrderEntry {
        unsigned char set;
        unsigned char slot;
    };

    struct Options {
        int16_t keep;
        int16_t contextMode;
        int16_t contextLength;
        int16_t defaultKind;
        int16_t widthVariants;
        int16_t caseVariants;
        int16_t similarity;
    };

    KwEngine();
    KwEngine(const KwEngine&) = delete;
    KwEngine& operator=(const KwEngine&) = delete;

    int16_t reset();
    int16_t setOptions(int16_t keep, int16_t contextMode, int16_t contextLength, int16_t defaultKind,
        int16_t widthVariants, int16_t caseVariants, int16_t similarity);
    int16_t addChar(unsigned char first, unsigned char second);
    int16_t compile(const char* query0, const char* query1, const char* query2, const char* query3);
    int16_t parseQuery(int16_t set, const char* query);
    // Adds one term to a compiled set as it is, with its kind, its variants and
    // its threshold, and brings the order up to date: for a word that the query
    // syntax would split or drop (a parenthesis, a quote, a leading "$$"). 0 when
    // the text is empty or longer than 130 bytes, the kind is not 0 to 3 or the
    // set cannot take the term and its variants (the set is then left as it was).
    int16_t addTerm(int16_t set, const char* text, unsigned char kind);
    int16_t finish();

    int16_t beginText(int32_t first, int32_t second);
    int16_t matchText(const char* text, KwHitRecord* hit);
    int16_t endText();

    static int16_t charClass(const unsigned char* p);
    static bool isWordClass(int16_t cls);

    // Read access to the compiled state, for the callers' checks.
    const Options& options() const { return m_options; }
    int termCount(int set) const { return m_sets[set].count; }
    const Term& term(int set, int slot) const { return m_sets[set].terms[slot]; }
    int orderCount() const { return m_orderCount; }
    const OrderEntry& orderAt(int i) const { return m_order[i]; }
    const char* operatorString() const { return m_operators; }

private:
    struct TermSet {
        Term terms[kSlots];
        int16_t count;
    };

    // Compilation.
    void clearSet(int set);
    void assignKinds(int set);
    bool expandVariants(int set);
    bool appendVariant(int set, const char* text, int length, unsigned char kind, bool capital);
    void sortSet(int set);
    void computeThresholds(int set);
    void buildOrder();

    // Matching within the loaded chunk.
    bool testPosition(int p, int prev, int* length, int* similarity);
    int exactTest(const Term& term, int c, int prev) const;
    int similarityTest(const Term& term, int c, int* similarity) const;
    bool occursInBuffer(const Term& term) const;
    bool setOccursInBuffer(int set);
    bool inSingleSkip(unsigned char c) const;
    bool inDoubleSkip(unsigned char lead, unsigned char trail) const;
    void fillContext(
        const char* text, int32_t textLength, int32_t hitOffset, int length, KwHitRecord* hit) const;

    Options m_options;
    unsigned char m_singleSkip[kSkipSize];
    unsigned char m_doubleSkip[kSkipSize][2];
    int m_singleSkipCount = 0;
    int m_doubleSkipCount = 0;
    TermSet m_sets[kSets];
    OrderEntry m_order[kOrderSize];
    int m_orderCount = 0;
    char m_queryCopy[kQueryBuffer];
    char m_operators[kOperatorSize];
    int m_operatorLength = 0;

    // The bytes at which a term of the order can begin a match in the exact
    // mode; other positions are passed over without trying the terms.
    bool m_startBytes[256];

    unsigned char m_chunk[kChunkBuffer + 1];
    int m_loaded = 0;
    // Per loaded chunk: whether each set has an occurrence anywhere in it
    // (-1 not yet searched).
    int m_setOccurs[kSets];
    bool m_inText = false;
};
