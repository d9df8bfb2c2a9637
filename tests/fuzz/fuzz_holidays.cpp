// Feeds arbitrary bytes to the holiday file reader as the per-user holiday
// file: it must end with or without a list, every text it keeps must be one the
// calendar can name (a year of four digits and a month and a day of two
// characters each), and the boxes it shows go nowhere.
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "print/holidays/holidaylist.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_holidays: %s\n", what);
    std::abort();
}

class QuietSink final : public IMessageSink
{
public:
    int Show(const MessageRequest&) override { return IDOK; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QuietSink sink;
    RegisterSeams(SeamSet().set<IMessageSink>(&sink));
    QByteArray folder = QDir::tempPath().toLocal8Bit() + "/fuzz-holidays-XXXXXX";
    if (!::mkdtemp(folder.data()))
        fail("no folder for the file");
    g_UserDataDir = QString::fromLocal8Bit(folder) + u'/';
    g_ProgramDir = g_UserDataDir;
    if (!QDir().mkpath(g_UserDataDir + QStringLiteral("PrintHoliday")))
        fail("no folder for the file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    QFile file(HolidayCsvPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the file");
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    HolidayList list;
    (void)LoadHolidayCsv(nullptr, list);
    for (const QString& text : list)
        if (text.size() != 8)
            fail("a holiday text that is no date");
    return 0;
}
