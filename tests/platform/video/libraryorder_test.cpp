// The libraries a shared library needs, read from its file: the same names
// the dynamic loader read from the same library loaded in this process (this
// test program links FFmpeg), and an order in which each library comes after
// all it needs; a file that is no library, or is cut short, names none.
#include "platform/video/libraryorder.h"
#include "support/testenv.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <algorithm>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <map>

namespace {

const std::string kAvformat = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);

struct Loaded {
    std::string path;
    std::vector<std::string> needed;
};

// The loaded library's file and its needed names as the loader has them in
// memory (its dynamic section, mapped).
Loaded LoadedLibrary(const std::string& soname)
{
    Loaded found;
    void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return found;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) {
        found.path = map->l_name;
        const char* strings = nullptr;
        for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_STRTAB) // the loader has made it an address
                strings = reinterpret_cast<const char*>(
                    d->d_un.d_ptr < map->l_addr ? map->l_addr + d->d_un.d_ptr : d->d_un.d_ptr);
        for (const ElfW(Dyn)* d = map->l_ld; strings && d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_NEEDED)
                found.needed.emplace_back(strings + d->d_un.d_val);
    }
    dlclose(handle);
    return found;
}

std::string Name(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

TEST(LibraryOrder, NeededLibrariesAreTheLoadersOwn)
{
    (void)avformat_version(); // linked, so loaded
    const Loaded avformat = LoadedLibrary(kAvformat);
    ASSERT_FALSE(avformat.path.empty());
    ASSERT_GE(avformat.needed.size(), 3u);
    EXPECT_EQ(NeededLibraries(avformat.path), avformat.needed);
}

TEST(LibraryOrder, EachLibraryComesAfterAllItNeeds)
{
    const std::vector<std::string> order = LibraryLoadOrder({kAvformat}, false);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(Name(order.back()), kAvformat);
    std::map<std::string, size_t> place;
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_TRUE(place.emplace(Name(order[i]), i).second) << "twice: " << order[i];
        for (const std::string& needed : NeededLibraries(order[i]))
            if (needed.find('/') == std::string::npos && needed.rfind("ld-linux", 0) != 0) {
                ASSERT_TRUE(place.count(needed)) << order[i] << " needs " << needed << " before it";
                EXPECT_LT(place[needed], i);
            }
    }
    EXPECT_TRUE(place.count("libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR)));
    // All of them are loaded in this process already.
    EXPECT_TRUE(LibraryLoadOrder({kAvformat}).empty());
}

TEST(LibraryOrder, AFileThatIsNoLibraryNamesNone)
{
    const std::string path = LoadedLibrary(kAvformat).path;
    QFile whole(QString::fromStdString(path));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString dir = testsupport::MakeTempDir();
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"text", QByteArray("not a library\n")},
        {"empty", QByteArray()},
        {"headers only", bytes.left(64)},
        {"cut in its segments", bytes.left(200)},
    };
    for (const auto& c : cases) {
        QFile file(dir + QStringLiteral("/lib.so"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        EXPECT_TRUE(NeededLibraries(file.fileName().toStdString()).empty()) << c.name;
    }
    EXPECT_TRUE(NeededLibraries(dir.toStdString() + "/no-such-file.so").empty());
}

} // namespace
