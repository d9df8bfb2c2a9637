#pragma once
// exiv2 behind a narrow interface of our own. exiv2 is the largest library the
// program would otherwise load and relocate at every start, while only the
// comment fields of a saved picture and the Exif XML of an item need it; it
// therefore lives in a module of ours (liborrinda_exif.so) opened when one of
// those is first used. Only standard and Qt types cross the interface, its
// class is abstract with no code of its own, and no exception leaves the
// module.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orrinda::imaging {

// One Exif field as exiv2 reads it, by its key ("Exif.Photo.FNumber").
struct ExifDatum {
    bool found = false;
    long count = 0; // components
    std::string text; // the value as text
    long first = 0; // the first component as a number
    int32_t numerator = 0, denominator = 0; // the first component as a fraction
    QByteArray bytes; // the value's bytes, little-endian
};

// One field to write.
struct ExifWrite {
    enum class Type { Text, UShort, URational, SRational, Undefined };
    // Set replaces the field; Add adds one more; AddIfMissing adds it only
    // when the picture has none.
    enum class Mode { Set, Add, AddIfMissing };
    std::string key;
    Type type = Type::Text;
    Mode mode = Mode::Set;
    std::string text; // Text
    int32_t numerator = 0, denominator = 1; // UShort (numerator), URational, SRational
    QByteArray bytes; // Undefined
};

class IExifModule
{
public:
    virtual ~IExifModule() = default;
    // The fields of the keys, in their order, from the picture's bytes or its
    // file. false when the picture cannot be read.
    virtual bool ReadBytes(
        const uint8_t* data, size_t size, const std::vector<std::string>& keys, std::vector<ExifDatum>* out)
        = 0;
    virtual bool ReadFile(
        const QByteArray& path, const std::vector<std::string>& keys, std::vector<ExifDatum>* out)
        = 0;
    // The encoded picture with the fields written; with none, only whether it
    // can be read. false when it cannot be read or written.
    virtual bool Write(QByteArray* encoded, const std::vector<ExifWrite>& writes) = 0;
    // Readies what exiv2 sets up on its first use, which is not safe against
    // another thread's first use: called on one thread before others read.
    virtual void PrepareForThreads() = 0;
};

inline constexpr const char* kExifModuleFile = "liborrinda_exif.so";
inline constexpr const char* kExifModuleEntry = "OrrindaExifModule";
inline constexpr int kExifModuleVersion = 1;

// The module, opened at the first call; null when it cannot be loaded, with
// the reason in *error (reported once, to the user as well).
IExifModule* LoadExifModule(QString* error = nullptr);

} // namespace orrinda::imaging
