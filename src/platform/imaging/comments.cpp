// The control's numbered comment fields: the TIFF text fields and the Exif
// fields of a picture, read from and written into JPEG and TIFF streams by exiv2
// (through the Exif module). A number that the table below does not name reads
// as empty and is not written.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/exifmodule.h"
#include "platform/text/cp932.h"

#include <QStringDecoder>

namespace orrinda::imaging {

namespace {

// The kind decides how valueOf turns a field that was read into a QVariant, and which type and
// mode WriteCommentFields gives a field to be written. The two rational kinds read alike and
// differ only in the type written.
enum class Kind { Text, Short, Rational, SRational, Bytes };

// One row of the table. ReadCommentFields matches results to rows by position, so the rows may be
// reordered freely, but a number must stay unique: fieldOf stops at the first match.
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
    // Only what stands before the first NUL counts, so the padded value "ABC\0\0" reads as "ABC".
    QByteArray bytes(raw.data(), qsizetype(raw.size()));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // UTF-8 goes first because ASCII is a part of it and double-byte CP932 text is seldom valid
    // UTF-8. CP932 is tried only when the decoder reports an error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return cp932::decode(bytes);
}

} // namespace

static QVariant valueOf(const ExifDatum& datum, Kind kind)
{
    // A field that is present but has no components gives an invalid QVariant, which
    // ReadCommentFields leaves out of its result.
    if (datum.count == 0)
        return QVariant();
    switch (kind) {
    case Kind::Text:
        return decodeText(datum.text);
    case Kind::Short:
        return QVariant::fromValue(short(datum.first));
    case Kind::Rational:
    case Kind::SRational:
        // A fraction stays a pair and is not divided: 28/10 comes back as {28, 10}, the same form
        // WriteCommentFields takes, so no precision is lost between reading and writing.
        return QVariant::fromValue(QList<qint32>{qint32(datum.numerator), qint32(datum.denominator)});
    case Kind::Bytes:
        return datum.bytes;
    }
    return QVariant();
}

std::map<int, QVariant> ReadCommentFields(const Bytes& bytes)
{
    std::map<int, QVariant> fields;
    // A block of exactly 2 GiB still passes; anything larger, or nothing at all, gives an empty
    // map before the module is opened.
    if (bytes.size == 0 || bytes.size > size_t(1) << 31)
        return fields;
    IExifModule* exif = LoadExifModule();
    if (!exif)
        return fields;
    // The keys go out in table order and the answers come back in the order of the keys, so
    // data[i] belongs to kFields[i] below.
    std::vector<std::string> keys;
    for (const Field& f : kFields)
        keys.push_back(f.key);
    std::vector<ExifDatum> data;
    // A result of another length could not be matched to the table by position, so it counts as a
    // failed read.
    if (!exif->ReadBytes(bytes.data, bytes.size, keys, &data) || data.size() != keys.size())
        return fields;
    for (size_t i = 0; i < data.size(); ++i) {
        if (!data[i].found)
            continue;
        const QVariant v = valueOf(data[i], kFields[i].kind);
        if (v.isValid())
            fields[kFields[i].number] = v;
    }
    return fields;
}

QVariant ReadCommentField(const Bytes& bytes, int number)
{
    // An unknown number is turned away before the module is opened or the picture parsed.
    if (!fieldOf(number))
        return QVariant();
    // One field costs as much as all of them, since the whole table is read; for several fields a
    // single ReadCommentFields call is cheaper.
    const std::map<int, QVariant> fields = ReadCommentFields(bytes);
    const auto it = fields.find(number);
    return it == fields.end() ? QVariant() : it->second;
}

// Turns each usable comment into one ExifWrite and passes them all to the module in a single call.
// A comment with an unknown number or an unsuitable value is skipped without changing the result;
// false comes only from a module that cannot be opened or from its Write.
bool WriteCommentFields(QByteArray* encoded, const std::map<int, QVariant>& comments, bool addExifVersion)
{
    IExifModule* exif = LoadExifModule();
    if (!exif)
        return false;
    std::vector<ExifWrite> writes;
    for (const auto& [number, value] : comments) {
        const Field* field = fieldOf(number);
        if (!field || !value.isValid() || value.isNull())
            continue;
        ExifWrite w;
        w.key = field->key;
        // Text fields switch to Set below and replace what is there; the other kinds keep Add.
        w.mode = ExifWrite::Mode::Add;
        switch (field->kind) {
        case Kind::Text: {
            const QString text = value.toString();
            // The continue belongs to the loop, not the switch: an empty text queues no write, so
            // it does not clear a field the picture already has.
            if (text.isEmpty())
                continue;
            w.type = ExifWrite::Type::Text;
            w.mode = ExifWrite::Mode::Set;
            w.text = std::string(text.toUtf8().constData());
            break;
        }
        case Kind::Short: {
            bool ok = false;
            const int v = value.toInt(&ok);
            if (!ok)
                continue;
            w.type = ExifWrite::Type::UShort;
            w.numerator = v;
            break;
        }
        case Kind::Rational:
        case Kind::SRational: {
            // A variant that cannot be converted to the list yields an empty one, so the size
            // check also catches values of the wrong type.
            const QList<qint32> r = value.value<QList<qint32>>();
            if (r.size() < 2)
                continue;
            w.type = field->kind == Kind::Rational ? ExifWrite::Type::URational : ExifWrite::Type::SRational;
            w.numerator = r[0];
            w.denominator = r[1];
            break;
        }
        case Kind::Bytes: {
            const QByteArray data = value.toByteArray();
            if (data.isEmpty())
                continue;
            w.type = ExifWrite::Type::Undefined;
            w.bytes = data;
            break;
        }
        }
        writes.push_back(std::move(w));
    }
    if (!writes.empty() || addExifVersion) {
        if (addExifVersion) {
            ExifWrite version;
            version.key = "Exif.Photo.ExifVersion";
            version.type = ExifWrite::Type::Undefined;
            // A version already present in the picture stays as it is. The value is four ASCII
            // digits with no terminator, hence Undefined and not Text.
            version.mode = ExifWrite::Mode::AddIfMissing;
            version.bytes = QByteArrayLiteral("0220");
            writes.push_back(version);
        }
        // Every picture the control holds is upright (loads turn it by the
        // file's tag), so the block it writes says so: a tag copied from the
        // original along with the other fields would turn the picture twice.
        ExifWrite upright;
        upright.key = "Exif.Image.Orientation";
        upright.type = ExifWrite::Type::UShort;
        upright.mode = ExifWrite::Mode::Set;
        upright.numerator = 1;
        writes.push_back(upright);
    }
    // With nothing to write, only whether the picture can be read.
    return exif->Write(encoded, writes);
}

} // namespace orrinda::imaging
