// The similar-image feature-file reader on any bytes: it never reads past the
// data, and what it accepts it writes back byte for byte.
#include "platform/simrel/simrelfeaturefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    simrel::Feature feature;
    simrel::SourceStamp stamp;
    if (simrel::ParseFeatureFile(bytes, &feature, &stamp) == simrel::FeatureFileStatus::Ok
        && simrel::EncodeFeatureFile(feature, stamp) != bytes)
        abort();
    return 0;
}
