// Feeds arbitrary bytes to the EXIF side-file reader; whatever it accepts must
// write back to a file it accepts again with the same tags, and every reader
// buffer size must hold.
#include "store/exif/exifxml.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ExifXmlDocument doc;
    if (doc.ParseExifXML(bytes) != 0) {
        if (!doc.Tags().empty())
            std::abort();
        return 0;
    }
    QString text;
    for (const auto& entry : doc.Tags()) {
        doc.GetStrExifData(entry.first, &text);
        doc.GetStrExifData(entry.first, &text, 2);
    }
    ExifXmlDocument again;
    if (again.ParseExifXML(doc.SerializeExifXML()) != 0)
        std::abort();
    // Characters XML cannot carry were never accepted, so the tags come back whole.
    if (again.Tags() != doc.Tags())
        std::abort();
    return 0;
}
