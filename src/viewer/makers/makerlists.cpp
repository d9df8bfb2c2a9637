/*
 * Reads the carrier and model lists into entries. ReadMakerListLines cuts the file into decoded
 * lines, SplitMakerListLine cuts a line into fields, and MakerListNumber turns the numeric ones
 * into integers. ReadCarrierList and ReadModelList join these steps and return the reader's
 * status, so after BadLine the entries before the bad line are still there.
 */
#include "viewer/makers/makerlists.h"

#include "platform/fs/regularfile.h"
#include "platform/text/cp932.h"

#include <QFile>

namespace {

// Characters read at a time, the line break included.
constexpr qsizetype kLineLimit = 99;

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QStringList SplitMakerListLine(const QString& line)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        while (i < n && IsBlank(line[i]))
            ++i;
        QString field;
        if (i < n && line[i] == u'"') {
            ++i;
            // A quote that is never closed takes the rest of the line, commas included.
            for (; i < n; ++i) {
                if (line[i] == u'"') {
                    // Two quotes in a row add one to the field; the extra step passes over the
                    // second, which would otherwise end the field.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i];
            }
            while (i < n && IsBlank(line[i]))
                ++i;
            fields << field;
            if (i < n && line[i] == u',') {
                ++i;
                continue;
            }
            return fields; // the end of the line, or a character that ends it
        }
        const qsizetype comma = line.indexOf(u',', i);
        if (comma < 0) {
            fields << line.mid(i);
            return fields;
        }
        fields << line.mid(i, comma - i);
        i = comma + 1;
    }
}

int MakerListNumber(const QString& field)
{
    qint64 value = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the field is;
        // larger numbers stop at the largest int. A minus sign is no digit, so -5 gives 0.
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return int(value);
}

MakerListStatus ReadMakerListLines(const QString& path, QStringList* lines)
{
    lines->clear();
    QFile file;
    if (!OpenRegularFile(file, path))
        return MakerListStatus::CannotOpen;
    const QByteArray bytes = file.readAll();
    file.close();
    qsizetype start = 0;
    // A file that ends with a line break adds no empty line after it, because start then equals
    // the size.
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        QByteArray line = end < 0 ? bytes.mid(start) : bytes.mid(start, end - start);
        // CR LF counts as one line break, as a text-mode read sees it.
        if (end >= 0 && line.endsWith('\r'))
            line.chop(1);
        // The length is counted in bytes before decoding, so a two-byte character counts twice.
        // With its line break a line of 98 bytes makes 99 and passes, and one of 99 makes 100 and
        // stops the reading; a last line without a break may have 99.
        const qsizetype read = line.size() + (end >= 0 ? 1 : 0);
        if (read > kLineLimit)
            return MakerListStatus::BadLine;
        lines->append(cp932::decode(line));
        if (end < 0)
            break;
        start = end + 1;
    }
    return MakerListStatus::Loaded;
}

MakerListStatus ReadCarrierList(const QString& path, std::vector<CarrierEntry>* carriers)
{
    carriers->clear();
    QStringList lines;
    const MakerListStatus status = ReadMakerListLines(path, &lines);
    if (status == MakerListStatus::CannotOpen)
        return status;
    for (const QString& line : std::as_const(lines)) {
        if (line.isEmpty())
            continue; // a blank line names nothing
        const QStringList f = SplitMakerListLine(line);
        CarrierEntry e;
        // value() gives an empty string for a field the line lacks, so a short line yields the
        // number 0 or an empty name instead of an index error.
        e.number = MakerListNumber(f.value(0));
        e.name = f.value(1);
        carriers->push_back(e);
    }
    return status;
}

MakerListStatus ReadModelList(const QString& path, int carrier, std::vector<ModelEntry>* models)
{
    models->clear();
    QStringList lines;
    const MakerListStatus status = ReadMakerListLines(path, &lines);
    if (status == MakerListStatus::CannotOpen)
        return status;
    for (const QString& line : std::as_const(lines)) {
        if (line.isEmpty())
            continue; // a blank line names nothing
        const QStringList f = SplitMakerListLine(line);
        ModelEntry e;
        e.carrier = MakerListNumber(f.value(0));
        // MakerListNumber returns no negative number, so a carrier of -1, the standby dialog's
        // default, matches no line.
        if (e.carrier != carrier)
            continue;
        e.name = f.value(1);
        e.width = MakerListNumber(f.value(2));
        e.height = MakerListNumber(f.value(3));
        models->push_back(e);
    }
    return status;
}
