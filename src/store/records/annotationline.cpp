#include "store/records/annotationline.h"

#include "platform/text/cp932.h"

#include <QStringList>

namespace {

constexpr int kFieldCount = 18;
constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';

// A decimal number as the line writes it: leading blanks, an optional sign,
// digits; anything else ends it, and no digits give 0. The value is taken modulo
// 2^32, as the 32-bit fields hold it.
qint32 toNumber(const QString& field)
{
    qsizetype i = 0;
    while (i < field.size() && (field[i] == u' ' || (field[i] >= u'\t' && field[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+')) {
        negative = field[i] == u'-';
        ++i;
    }
    quint32 value = 0;
    for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i)
        value = value * 10u + quint32(field[i].unicode() - u'0');
    return qint32(negative ? 0u - value : value);
}

quint8 toByte(const QString& field)
{
    return quint8(toNumber(field) & 0xFF);
}

// The longest start of the name that the font's face-name buffer holds with its
// terminating zero, never half a double-byte character.
QString fitFaceName(const QString& name)
{
    if (cp932::byteLength(name) <= LOGFONT::kFaceNameBytes)
        return name;
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype len
            = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate() ? 2 : 1;
        const qsizetype bytes = cp932::byteLength(name.mid(i, len));
        if (used + bytes > LOGFONT::kFaceNameBytes)
            break;
        used += bytes;
        i += len;
    }
    return name.left(i);
}

QString faceNameField(const QString& name)
{
    if (!name.contains(kComma) && !name.contains(kQuote))
        return name;
    QString quoted = name;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

QString faceNameFromField(const QString& field)
{
    if (!field.startsWith(kQuote))
        return field;
    // The opening quote and the field's last character (the closing quote).
    QString name = field.mid(1, qMax<qsizetype>(0, field.size() - 2));
    name.replace(QStringLiteral("\"\""), QString(kQuote));
    return name;
}

} // namespace

bool FormatAnnotationText(const AnnotationData& a, QString& line)
{
    const LOGFONT& f = a.Font;
    const qint32 numbersBefore[] = {a.Kind, a.Top, a.Left, a.Bottom, a.Right};
    const qint32 numbersAfter[] = {a.PointSize, f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut,
        f.lfCharSet, f.lfPitchAndFamily, qint32(a.Color), qint32(a.BackColor), a.Flags, a.LineWidth};
    line.clear();
    for (qint32 n : numbersBefore)
        line += QString::number(n) + kComma;
    line += faceNameField(f.lfFaceName) + kComma;
    for (qint32 n : numbersAfter)
        line += QString::number(n) + kComma;
    line += a.Text;
    return true;
}

bool ParseAnnotationText(const QString& line, AnnotationData& a)
{
    a.Font = LOGFONT();

    // The first 17 fields end at commas outside double quotes; the rest of the
    // line is the text, whatever it holds.
    QStringList fields;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size() && fields.size() < kFieldCount - 1; ++i) {
        if (line[i] == kQuote)
            quoted = !quoted;
        else if (line[i] == kComma && !quoted) {
            fields << line.mid(start, i - start);
            start = i + 1;
        }
    }
    if (fields.size() < kFieldCount - 1)
        return false;
    fields << line.mid(start);

    a.Kind = toNumber(fields[0]);
    a.Top = toNumber(fields[1]);
    a.Left = toNumber(fields[2]);
    a.Bottom = toNumber(fields[3]);
    a.Right = toNumber(fields[4]);
    LOGFONT& f = a.Font;
    f.lfFaceName = fitFaceName(faceNameFromField(fields[5]));
    a.PointSize = toNumber(fields[6]);
    f.lfWeight = toNumber(fields[7]);
    f.lfItalic = toByte(fields[8]);
    f.lfUnderline = toByte(fields[9]);
    f.lfStrikeOut = toByte(fields[10]);
    f.lfCharSet = toByte(fields[11]);
    f.lfPitchAndFamily = toByte(fields[12]);
    a.Color = quint32(toNumber(fields[13]));
    a.BackColor = quint32(toNumber(fields[14]));
    a.Flags = toNumber(fields[15]);
    a.LineWidth = toNumber(fields[16]);
    a.Text = fields[17];

    f.lfOutPrecision = 3;
    f.lfClipPrecision = 2;
    f.lfQuality = 1;
    return true;
}
