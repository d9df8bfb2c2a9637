// Feeds arbitrary bytes to the card file reader: it must end, refuse or give a
// design whose font size is one the font dialog can give, and the writer must
// give bytes for that design that the reader takes again with the same keys.
#include "print/cards/cardfile.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_cardfile: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CardDesign design;
    design.pictures[7] = QStringLiteral("untouched");
    const CardDesign before = design;
    const CardFileStatus status = ParseCardFile(bytes, &design);
    if (status != CardFileStatus::Ok) {
        if (!(design == before))
            fail("a refused file changed the design");
        return 0;
    }
    if (design.FontSize < kMinFontSize || design.FontSize > kMaxFontSize)
        fail("font size out of range");
    for (const QString& picture : design.pictures)
        if (picture.contains(u'\n'))
            fail("a card path holds a line end");
    CardDesign again;
    if (ParseCardFile(CardFileBytes(design), &again) != CardFileStatus::Ok)
        fail("the written design is refused");
    if (again.FontFlg != design.FontFlg || again.FontSize != design.FontSize
        || again.SetImaStyle != design.SetImaStyle || again.BkImage != design.BkImage
        || again.FontCharSet != design.FontCharSet)
        fail("the numbers changed on the way");
    return 0;
}
