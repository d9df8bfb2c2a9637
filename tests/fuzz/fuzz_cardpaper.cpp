// Feeds arbitrary bytes to the card paper table reader: every paper it lists
// must be one the label grid can hold, so that the page count never divides by
// zero and no mark falls outside the grid.
#include "print/cards/cardpaper.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const CardPaperInfo& paper : ReadCardPaperTable(bytes)) {
        if (paper.PaperMatrixW < 1 || paper.PaperMatrixW > kMaxLabelColumns || paper.PaperMatrixH < 1
            || paper.PaperMatrixH > kMaxLabelRows) {
            std::fprintf(stderr, "fuzz_cardpaper: a paper the grid cannot hold\n");
            std::abort();
        }
        (void)CardPaperDetails(paper);
    }
    return 0;
}
