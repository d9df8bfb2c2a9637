// Feeds arbitrary bytes to the print layout reader as a file of either kind: it
// must end, refuse without touching the layout it was given, or give a layout
// whose counts agree with its parts.
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "print/layoutfile/printlayoutfile.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_layoutfile: %s\n", what);
    std::abort();
}

class QuietSink final : public IMessageSink
{
public:
    int Show(const MessageRequest&) override { return IDOK; }
};

QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QuietSink sink;
    RegisterSeams(SeamSet().set<IMessageSink>(&sink));
    QByteArray folder = QDir::tempPath().toLocal8Bit() + "/fuzz-layout-XXXXXX";
    if (!::mkdtemp(folder.data()))
        fail("no folder for the file");
    g_path = QString::fromLocal8Bit(folder) + QStringLiteral("/layout.csv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    // The first byte chooses the kind; the rest is the file.
    const int kind = (data[0] & 1) ? LFK_LAYOUT_ONLY : LFK_PHOTOS_AND_LAYOUT;
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the file");
    file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    file.close();
    PrintLayoutFile layout;
    layout.rows = -7;
    const LayoutReadStatus status = ReadPrintLayoutFile(g_path, kind, 0.0, 0.0, &layout);
    if (status != LayoutReadStatus::Ok) {
        if (layout.rows != -7 || !layout.parts.empty())
            fail("a refused file changed the layout");
        return 0;
    }
    if (layout.kind != kind)
        fail("a layout of another kind");
    if (kind == LFK_PHOTOS_AND_LAYOUT && layout.itemNos.size() > layout.parts.size())
        fail("more items than parts");
    return 0;
}
