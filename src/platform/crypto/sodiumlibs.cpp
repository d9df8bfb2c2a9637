#include "platform/crypto/sodiumlibs.h"

namespace {

// The file name of the library's interface since version 1.0.15.
constexpr const char* kSoname = "libsodium.so.23";

enum { sodium };
#define ORRINDA_SODIUM_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(SodiumLibs, lib, name)

const LazyLibrary<SodiumLibs>& TheLibrary()
{
    static const LazyLibrary<SodiumLibs> library(
        {"libsodium", {kSoname}, {ORRINDA_SODIUM_FUNCTIONS(ORRINDA_SODIUM_ENTRY)},
            "ファイルの暗号化と復号、更新情報の確認ができません", false, [](void* table, QString* error) {
                // Initialised once with the table; later calls would only say so.
                if (static_cast<SodiumLibs*>(table)->sodium_init() >= 0)
                    return true;
                if (error)
                    *error = QStringLiteral("%1 cannot be initialised").arg(QLatin1String(kSoname));
                return false;
            }});
    return library;
}

} // namespace

bool LoadSodium(QString* error)
{
    return TheLibrary().Load(error);
}

const SodiumLibs& Sodium()
{
    return TheLibrary().Functions();
}
