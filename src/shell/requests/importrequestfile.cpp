/*
 * Reads an INI-style file into a hash and answers lookups from it. Load checks the size, decodes
 * the text and stores the values under a key made by keyOf, which the lookups use too, so letter
 * case and outer blanks do not matter. After a failed Load the hash is empty.
 */
#include "shell/requests/importrequestfile.h"

#include "platform/text/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QString keyOf(const QString& section, const QString& key)
{
    // Load splits the file at newlines, so none can occur inside a name and the two halves cannot
    // run together.
    return section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
}

} // namespace

bool CImportRequestFile::Load(const QString& path)
{
    m_values.clear();
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() > kMaxBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than the limit is asked for, which reveals a file that has grown since the
    // size check.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = cp932::decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return that a CRLF line end leaves behind.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives the value "b=c"; a line without one, or with
        // nothing before it, is skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // A value in quotes loses them, as the profile functions do.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        const QString k = keyOf(section, line.left(eq));
        // The first of two equal keys counts.
        if (!m_values.contains(k))
            m_values.insert(k, value);
    }
    return true;
}

QString CImportRequestFile::String(const QString& section, const QString& key) const
{
    return m_values.value(keyOf(section, key)).left(259);
}

int CImportRequestFile::Int(const QString& section, const QString& key, int defaultValue) const
{
    const auto it = m_values.constFind(keyOf(section, key));
    // The default is for a missing key only: a value without leading digits gives 0, and "12px"
    // gives 12.
    if (it == m_values.constEnd())
        return defaultValue;
    const QString& v = *it;
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+')))
        negative = v[i++] == QLatin1Char('-');
    qint64 n = 0;
    bool any = false;
    for (; i < v.size() && v[i].isDigit() && v[i].unicode() < 128; ++i) {
        any = true;
        // Capping at 2^31 in each step keeps long digit runs from overflowing, yet leaves room for
        // -2147483648; the final bound turns +2147483648 into 2147483647.
        n = qMin<qint64>(n * 10 + (v[i].unicode() - '0'), qint64(1) << 31);
    }
    if (!any)
        return 0;
    n = negative ? -n : n;
    return int(qBound(qint64(INT_MIN), n, qint64(INT_MAX)));
}
