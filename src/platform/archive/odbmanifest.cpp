/*
 * Turns a manifest into its key=value lines and back. Escaping keeps a line feed inside a value
 * from ending its line, so the parser can split at line feeds first and unescape each value
 * afterwards. Both directions enforce the same size limit, and the version stays text until
 * VersionNumber converts it.
 */
#include "platform/archive/odbmanifest.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

QString escaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// One pass from the left, so an escaped backslash followed by "n" gives a backslash and "n", not a
// line feed. An unknown escape gives its second character alone.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

} // namespace

std::optional<int> OdbManifest::VersionNumber() const
{
    bool ok = false;
    // Fails on overflow too: " 7 " gives 7, but 99999999999 gives nothing.
    const int number = version.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<QByteArray> EncodeOdbManifest(const OdbManifest& manifest)
{
    const QString text = QStringLiteral("title=") + escaped(manifest.title) + QStringLiteral("\nversion=")
        + escaped(manifest.version) + QStringLiteral("\ntext=") + escaped(manifest.text) + u'\n';
    QByteArray bytes = text.toUtf8();
    // Counts UTF-8 bytes after escaping, not characters.
    if (bytes.size() > kOdbManifestMaxBytes)
        return std::nullopt;
    return bytes;
}

std::optional<OdbManifest> ParseOdbManifest(const QByteArray& bytes)
{
    if (bytes.size() > kOdbManifestMaxBytes)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    OdbManifest manifest;
    bool hasTitle = false;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips the empty piece after the last line feed.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = unescaped(line.mid(eq + 1));
        if (key == QLatin1String("title")) {
            manifest.title = value;
            hasTitle = true;
        } else if (key == QLatin1String("version")) {
            manifest.version = value;
        } else if (key == QLatin1String("text")) {
            manifest.text = value;
        }
    }
    if (!hasTitle)
        return std::nullopt;
    return manifest;
}
