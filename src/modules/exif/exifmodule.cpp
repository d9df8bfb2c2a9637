// The Exif module: reads and writes Exif fields with exiv2 for the imaging
// layer and the Exif XML, which open this library when they first need it.
// What the fields mean stays with the callers; this side only moves values
// between exiv2 and the plain structures of the interface.
#include "platform/imaging/exifmodule.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace orrinda::imaging {

namespace {

// Mutes exiv2's log for the whole process, so that damaged metadata prints no warnings.
void quiet()
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
}

ExifDatum datumOf(const Exiv2::Exifdatum& d)
{
    ExifDatum out;
    out.found = true;
    out.count = long(d.count());
    // A field that is present but holds no values has no element 0 to convert: found stays set and
    // the other members keep their defaults.
    if (out.count == 0)
        return out;
    // Each form on its own: a caller wants one of them, and a form the value
    // cannot take must not cost the others.
    try {
        out.text = d.toString();
    } catch (...) {
    }
    try {
        out.first = d.toLong(0);
    } catch (...) {
    }
    try {
        const Exiv2::Rational r = d.toRational(0);
        out.numerator = r.first;
        out.denominator = r.second;
    } catch (...) {
    }
    try {
        // The bytes come out little-endian whatever order the picture uses: a short of 258 gives
        // 02 01. The buffer is already sized when copy runs, so a throw has to empty it again or
        // zeros would pass for data.
        out.bytes = QByteArray(qsizetype(d.size()), '\0');
        d.copy(reinterpret_cast<Exiv2::byte*>(out.bytes.data()), Exiv2::littleEndian);
    } catch (...) {
        out.bytes.clear();
    }
    return out;
}

// Fills out with one entry per key, in the same order, so that entry i answers keys[i]; a key the
// picture lacks keeps a default entry. A malformed key throws, and the caller then drops the whole
// result.
bool readFields(
    Exiv2::Image::AutoPtr image, const std::vector<std::string>& keys, std::vector<ExifDatum>* out)
{
    if (!image.get())
        return false;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    out->assign(keys.size(), ExifDatum());
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto it = exif.findKey(Exiv2::ExifKey(keys[i]));
        if (it != exif.end())
            (*out)[i] = datumOf(*it);
    }
    return true;
}

// Changes one field in the Exif data in memory. Set replaces the field's value or creates the
// field. The other path builds a typed value and calls add, which appends without looking for the
// same key; hence the check for AddIfMissing first.
void apply(Exiv2::ExifData& exif, const ExifWrite& w)
{
    const Exiv2::ExifKey key(w.key);
    if (w.mode == ExifWrite::Mode::AddIfMissing && exif.findKey(key) != exif.end())
        return;
    std::unique_ptr<Exiv2::Value> value;
    switch (w.type) {
    case ExifWrite::Type::Text:
        if (w.mode == ExifWrite::Mode::Set) {
            // Assigning a string parses it as the type the field already has, or as the tag's
            // default type for a new field; the adding path below stores ASCII.
            exif[w.key] = w.text;
            return;
        }
        value = Exiv2::Value::create(Exiv2::asciiString);
        value->read(w.text);
        break;
    case ExifWrite::Type::UShort:
        if (w.mode == ExifWrite::Mode::Set) {
            exif[w.key] = uint16_t(w.numerator);
            return;
        }
        {
            auto v = std::make_unique<Exiv2::UShortValue>();
            v->value_.push_back(uint16_t(w.numerator));
            value = std::move(v);
        }
        break;
    case ExifWrite::Type::URational: {
        auto v = std::make_unique<Exiv2::URationalValue>();
        // One fraction, stored unreduced: 10 and 2000 stay 10/2000.
        v->value_.push_back({uint32_t(w.numerator), uint32_t(w.denominator)});
        value = std::move(v);
        break;
    }
    case ExifWrite::Type::SRational: {
        auto v = std::make_unique<Exiv2::RationalValue>();
        v->value_.push_back({w.numerator, w.denominator});
        value = std::move(v);
        break;
    }
    case ExifWrite::Type::Undefined:
        value = std::make_unique<Exiv2::DataValue>(
            reinterpret_cast<const Exiv2::byte*>(w.bytes.constData()), long(w.bytes.size()));
        break;
    }
    // Both ways copy the value, so the local one may be freed on return.
    if (w.mode == ExifWrite::Mode::Set)
        exif[w.key] = *value;
    else
        exif.add(key, value.get());
}

class ExifModule final : public IExifModule
{
public:
    // exiv2 works on the caller's bytes without copying them, so data must stay valid until the
    // return. An exception ends here as false with an empty list.
    bool ReadBytes(const uint8_t* data, size_t size, const std::vector<std::string>& keys,
        std::vector<ExifDatum>* out) override
    {
        try {
            quiet();
            return readFields(Exiv2::ImageFactory::open(data, long(size)), keys, out);
        } catch (...) {
            out->clear();
            return false;
        }
    }

    bool ReadFile(
        const QByteArray& path, const std::vector<std::string>& keys, std::vector<ExifDatum>* out) override
    {
        try {
            quiet();
            return readFields(Exiv2::ImageFactory::open(path.toStdString()), keys, out);
        } catch (...) {
            out->clear();
            return false;
        }
    }

    // Applies the writes in order to the picture in memory. The result replaces encoded only as
    // the last step, so a failure on the way leaves the caller's bytes as they were.
    bool Write(QByteArray* encoded, const std::vector<ExifWrite>& writes) override
    {
        try {
            quiet();
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte*>(encoded->constData()), long(encoded->size()));
            if (!image.get())
                return false;
            image->readMetadata();
            // With nothing to write, the result only tells whether the metadata could be read.
            if (writes.empty())
                return true;
            Exiv2::ExifData exif = image->exifData();
            for (const ExifWrite& w : writes)
                apply(exif, w);
            image->setExifData(exif);
            image->writeMetadata();
            Exiv2::BasicIo& io = image->io();
            // Opening moves the position back to the start, so the read below covers the whole
            // picture.
            if (io.open() != 0)
                return false;
            const long size = io.size();
            Exiv2::DataBuf buffer = io.read(size);
            io.close();
            // A short read must not replace the picture, or its end would be lost.
            if (buffer.size_ != size || size <= 0)
                return false;
            *encoded = QByteArray(reinterpret_cast<const char*>(buffer.pData_), qsizetype(buffer.size_));
            return true;
        } catch (...) {
            return false;
        }
    }

    // Starting exiv2's XMP parser is not thread-safe, so this has to run before several threads
    // use the module.
    void PrepareForThreads() override
    {
        try {
            Exiv2::XmpParser::initialize();
        } catch (...) {
        }
    }
};

} // namespace

} // namespace orrinda::imaging

// C linkage keeps the exported name unmangled, so it can be looked up by name. The module object
// is static and stays the library's: the caller must not delete it. A different interface version
// gets null, since its virtual functions might not match.
extern "C" __attribute__((visibility("default"))) orrinda::imaging::IExifModule* OrrindaExifModule(
    int version)
{
    static orrinda::imaging::ExifModule module;
    return version == orrinda::imaging::kExifModuleVersion ? &module : nullptr;
}
