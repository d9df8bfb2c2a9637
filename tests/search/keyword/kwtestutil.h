#pragma once
// Helpers of the keyword engine tests: texts written in UTF-8 in the tests go to
// the engine as code page 932 bytes.
#include "platform/text/cp932.h"
#include "search/keyword/kwengine.h"

#include <QString>
#include <memory>
#include <string>

namespace kwtest {

inline std::string sjis(const char* utf8)
{
    return cp932::encode(QString::fromUtf8(utf8)).toStdString();
}

inline QString fromSjis(const std::string& bytes)
{
    return cp932::decode(bytes.data(), qsizetype(bytes.size()));
}

struct Opts {
    int width = 0;
    int caseFold = 0;
    int similarity = 100;
    int defaultKind = 3;
};

// A fresh engine of its own (the engine is large: kept on the heap).
inline std::unique_ptr<KwEngine> engine(const Opts& o)
{
    auto e = std::make_unique<KwEngine>();
    e->setOptions(
        0, 0, 128, int16_t(o.defaultKind), int16_t(o.width), int16_t(o.caseFold), int16_t(o.similarity));
    return e;
}

} // namespace kwtest
