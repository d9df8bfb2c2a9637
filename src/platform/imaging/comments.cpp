// The control's numbered comment fields: the TIFF text fields and the Exif
// fields of a picture, read from and written into JPEG and TIFF streams by exiv2.
// A number that the table below does not name reads as empty and is not written.
#include "platform/imaging/codecs_p.h"
#include "platform/text/cp932.h"

#include <QStringDecoder>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace orrinda::imaging {

namespace {

enum class Kind { Text, Short, Rational, SRational, Bytes };

struct Field {
    int number;
    const char* key;
    Kind kind;
};

// Field numbers as callers know them.
const Field kFields[] = {
    {0, "Exif.Image.Artist", Kind::Text},
    {1, "Exif.Image.Copyright", Kind::Text},
    {2, "Exif.Image.DateTime", Kind::Text},
    {3, "Exif.Image.ImageDescription", Kind::Text},
    {4, "Exif.Image.HostComputer", Kind::Text},
    {5, "Exif.Image.Make", Kind::Text},
    {6, "Exif.Image.Model", Kind::Text},
    {7, "Exif.Image.DocumentName", Kind::Text},
    {9, "Exif.Image.Software", Kind::Text},
    {22, "Exif.Photo.DateTimeOriginal", Kind::Text},
    {23, "Exif.Photo.DateTimeDigitized", Kind::Text},
    {24, "Exif.Photo.ShutterSpeedValue", Kind::SRational},
    {25, "Exif.Photo.ApertureValue", Kind::Rational},
    {26, "Exif.Photo.BrightnessValue", Kind::SRational},
    {27, "Exif.Photo.ExposureBiasValue", Kind::SRational},
    {28, "Exif.Photo.MaxApertureValue", Kind::Rational},
    {29, "Exif.Photo.SubjectDistance", Kind::Rational},
    {30, "Exif.Photo.MeteringMode", Kind::Short},
    {31, "Exif.Photo.LightSource", Kind::Short},
    {32, "Exif.Photo.Flash", Kind::Short},
    {33, "Exif.Photo.FocalLength", Kind::Rational},
    {34, "Exif.Photo.ExposureTime", Kind::Rational},
    {35, "Exif.Photo.FNumber", Kind::Rational},
    {37, "Exif.Photo.UserComment", Kind::Bytes},
    {38, "Exif.Photo.SubSecTime", Kind::Text},
    {39, "Exif.Photo.SubSecTimeOriginal", Kind::Text},
    {40, "Exif.Photo.SubSecTimeDigitized", Kind::Text},
    {160, "Exif.Photo.ExposureProgram", Kind::Short},
    {162, "Exif.Photo.ISOSpeedRatings", Kind::Short},
    {164, "Exif.Photo.RelatedSoundFile", Kind::Text},
    {167, "Exif.Photo.FocalPlaneXResolution", Kind::Rational},
    {168, "Exif.Photo.FocalPlaneYResolution", Kind::Rational},
    {169, "Exif.Photo.FocalPlaneResolutionUnit", Kind::Short},
    {170, "Exif.Photo.ExposureIndex", Kind::Rational},
    {171, "Exif.Photo.SensingMethod", Kind::Short},
};

const Field* fieldOf(int number)
{
    for (const Field& f : kFields)
        if (f.number == number)
            return &f;
    return nullptr;
}

// Exif texts are ASCII by the standard; cameras write UTF-8 or CP932 as well.
QString decodeText(const std::string& raw)
{
    QByteArray bytes(raw.data(), qsizetype(raw.size()));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return cp932::decode(bytes);
}

Exiv2::Image::AutoPtr openImage(const uint8_t* data, size_t size)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, long(size));
    if (image.get())
        image->readMetadata();
    return image;
}

} // namespace

static QVariant valueOf(const Exiv2::Exifdatum& datum, Kind kind)
{
    if (datum.count() == 0)
        return QVariant();
    switch (kind) {
    case Kind::Text:
        return decodeText(datum.toString());
    case Kind::Short:
        return QVariant::fromValue(short(datum.toLong(0)));
    case Kind::Rational:
    case Kind::SRational: {
        const Exiv2::Rational r = datum.toRational(0);
        return QVariant::fromValue(QList<qint32>{qint32(r.first), qint32(r.second)});
    }
    case Kind::Bytes: {
        QByteArray data(qsizetype(datum.size()), '\0');
        datum.copy(reinterpret_cast<Exiv2::byte*>(data.data()), Exiv2::littleEndian);
        return data;
    }
    }
    return QVariant();
}

std::map<int, QVariant> ReadCommentFields(const Bytes& bytes)
{
    std::map<int, QVariant> fields;
    if (bytes.size == 0 || bytes.size > size_t(1) << 31)
        return fields;
    try {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::Image::AutoPtr image = openImage(bytes.data, bytes.size);
        if (!image.get())
            return fields;
        const Exiv2::ExifData& exif = image->exifData();
        for (const Field& f : kFields) {
            const auto it = exif.findKey(Exiv2::ExifKey(f.key));
            if (it == exif.end())
                continue;
            const QVariant v = valueOf(*it, f.kind);
            if (v.isValid())
                fields[f.number] = v;
        }
    } catch (...) {
        fields.clear();
    }
    return fields;
}

QVariant ReadCommentField(const Bytes& bytes, int number)
{
    if (!fieldOf(number))
        return QVariant();
    const std::map<int, QVariant> fields = ReadCommentFields(bytes);
    const auto it = fields.find(number);
    return it == fields.end() ? QVariant() : it->second;
}

bool WriteCommentFields(QByteArray* encoded, const std::map<int, QVariant>& comments, bool addExifVersion)
{
    try {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::Image::AutoPtr image
            = openImage(reinterpret_cast<const uint8_t*>(encoded->constData()), size_t(encoded->size()));
        if (!image.get())
            return false;
        Exiv2::ExifData exif = image->exifData();
        bool any = false;
        for (const auto& [number, value] : comments) {
            const Field* field = fieldOf(number);
            if (!field || !value.isValid() || value.isNull())
                continue;
            const Exiv2::ExifKey key(field->key);
            switch (field->kind) {
            case Kind::Text: {
                const QString text = value.toString();
                if (text.isEmpty())
                    continue;
                exif[field->key] = std::string(text.toUtf8().constData());
                break;
            }
            case Kind::Short: {
                bool ok = false;
                const int v = value.toInt(&ok);
                if (!ok)
                    continue;
                Exiv2::UShortValue s;
                s.value_.push_back(uint16_t(v));
                exif.add(key, &s);
                break;
            }
            case Kind::Rational:
            case Kind::SRational: {
                const QList<qint32> r = value.value<QList<qint32>>();
                if (r.size() < 2)
                    continue;
                if (field->kind == Kind::Rational) {
                    Exiv2::URationalValue v;
                    v.value_.push_back({uint32_t(r[0]), uint32_t(r[1])});
                    exif.add(key, &v);
                } else {
                    Exiv2::RationalValue v;
                    v.value_.push_back({r[0], r[1]});
                    exif.add(key, &v);
                }
                break;
            }
            case Kind::Bytes: {
                const QByteArray data = value.toByteArray();
                if (data.isEmpty())
                    continue;
                Exiv2::DataValue v(reinterpret_cast<const Exiv2::byte*>(data.constData()), long(data.size()));
                exif.add(key, &v);
                break;
            }
            }
            any = true;
        }
        if (!any && !addExifVersion)
            return true;
        if (addExifVersion && exif.findKey(Exiv2::ExifKey("Exif.Photo.ExifVersion")) == exif.end()) {
            Exiv2::DataValue v(reinterpret_cast<const Exiv2::byte*>("0220"), 4);
            exif.add(Exiv2::ExifKey("Exif.Photo.ExifVersion"), &v);
        }
        // Every picture the control holds is upright (loads turn it by the
        // file's tag), so the block it writes says so: a tag copied from the
        // original along with the other fields would turn the picture twice.
        exif["Exif.Image.Orientation"] = uint16_t(1);
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return false;
        const long size = io.size();
        Exiv2::DataBuf buffer = io.read(size);
        io.close();
        if (buffer.size_ != size || size <= 0)
            return false;
        *encoded = QByteArray(reinterpret_cast<const char*>(buffer.pData_), qsizetype(buffer.size_));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace orrinda::imaging

#pragma GCC diagnostic pop
