#include "pipeline/sources/mhtwriter.h"

#include "platform/fs/regularfile.h"
#include "platform/text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <vector>

namespace {

// The delimiter between parts, without the line end that follows it: the last
// one is followed by "--" instead.
const QByteArray kBoundary = "\n------=_NextPart_000";
// Raw bytes Base64-encoded at a time: a whole number of 76-character lines.
constexpr qint64 kBase64Chunk = 57 * 1024;
constexpr qsizetype kPieceBytes = 2047;
constexpr qsizetype kTagBytes = 2048;
constexpr qsizetype kWordBytes = 2048;

// Pieces as a line-by-line reader with a 2047-byte buffer sees them: each ends
// after a line feed or when the buffer is full.
std::vector<QByteArray> splitPieces(const QByteArray& input)
{
    std::vector<QByteArray> pieces;
    qsizetype i = 0;
    while (i < input.size()) {
        qsizetype end = input.indexOf('\n', i);
        end = end < 0 ? input.size() : end + 1;
        end = std::min(end, i + kPieceBytes);
        pieces.push_back(input.mid(i, end - i));
        i = end;
    }
    return pieces;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool startsWithNoCase(const QByteArray& text, const QByteArray& prefix)
{
    return text.size() >= prefix.size() && FindNoCase(text.left(prefix.size()), prefix) == 0;
}

// A byte that, taken as a signed 8-bit number, is at most 32: blanks, control
// characters and every byte from 0x80 up.
bool isBlank(char c)
{
    return static_cast<signed char>(c) <= 32;
}

// Row and cell of JIS X 0208 (each 0x21 to 0x7E) to the Shift_JIS pair.
void jisPairToSjis(unsigned char c1, unsigned char c2, QByteArray& out)
{
    int lead = (c1 - 0x21) / 2 + 0x81;
    if (lead > 0x9F)
        lead += 0x40;
    int trail;
    if (c1 & 1) {
        trail = c2 + 0x1F;
        if (trail >= 0x7F)
            ++trail;
    } else {
        trail = c2 + 0x7E;
    }
    out.append(char(lead));
    out.append(char(trail));
}

// In a converted piece that declares its charset, the first occurrence of the
// old name becomes "shift_jis".
void replaceDeclaration(QByteArray& piece, const QList<QByteArray>& names, const QByteArray& requiredWord)
{
    if (FindNoCase(piece, "<meta") < 0 || FindNoCase(piece, "charset") < 0)
        return;
    if (!requiredWord.isEmpty() && FindNoCase(piece, requiredWord) < 0)
        return;
    for (const QByteArray& name : names) {
        const qsizetype at = FindNoCase(piece, name);
        if (at >= 0) {
            piece.replace(at, name.size(), "shift_jis");
            return;
        }
    }
}

bool isJisByte(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E;
}

QString decodeValue(const QByteArray& value, HtmlCharset charset)
{
    // Pages re-encoded here or declared as Shift_JIS carry CP932 names; any other
    // page is taken as the file system's own UTF-8 (plain ASCII reads the same).
    return charset == HCS_OTHER ? QString::fromUtf8(value) : cp932::decode(value);
}

// The folder of a path, absolute, with a trailing "/".
QString folderOf(const QString& path)
{
    QString dir = QFileInfo(path).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Resolves a relative reference against the page's folder: "." is skipped, ".."
// drops the last folder, anything else is appended. Backslashes count as
// separators as in pages written on other systems.
QString resolveRelative(const QString& baseDir, QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = baseDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList segments = value.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& s = segments[i];
        const bool last = i == segments.size() - 1;
        if (!last && s == QLatin1String("."))
            continue;
        if (!last && s == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(s);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// Whether the file can be drawn into an archive: a regular file within the cap.
bool embeddable(const QFileInfo& info)
{
    return info.isFile() && info.size() <= kMaxMhtEmbeddedBytes;
}

// A whole page, to be converted and rewritten; ok is false for a file that cannot
// be read or is beyond the cap.
QByteArray readAll(const QString& path, bool& ok)
{
    QFile f;
    ok = OpenRegularFile(f, path) && f.size() <= kMaxMhtEmbeddedBytes;
    if (!ok)
        return {};
    QByteArray bytes = f.read(kMaxMhtEmbeddedBytes + 1);
    ok = f.error() == QFileDevice::NoError && bytes.size() <= kMaxMhtEmbeddedBytes;
    return bytes;
}

// The archive's text as it is written out: every line ends in CR LF.
bool putText(QSaveFile& out, const QByteArray& text)
{
    QByteArray crlf;
    crlf.reserve(text.size() + text.count('\n'));
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return out.write(crlf) == crlf.size();
}

// Streams the file's bytes into the archive in Base64 lines, exactly as
// Base64EncodeBytes would give them for the whole file, without holding it.
// false when it cannot be read through or grows beyond the cap on the way.
bool putBase64File(QSaveFile& out, QFile& in)
{
    QByteArray carry; // bytes short of a whole chunk, waiting for more
    qint64 total = 0;
    for (;;) {
        QByteArray bytes = in.read(kBase64Chunk);
        if (in.error() != QFileDevice::NoError)
            return false;
        total += bytes.size();
        if (total > kMaxMhtEmbeddedBytes)
            return false;
        const bool end = bytes.isEmpty();
        carry += bytes;
        const qint64 whole = end ? carry.size() : carry.size() / kBase64Chunk * kBase64Chunk;
        if (whole > 0 || end) {
            QByteArray lines = CHtml2Mht::Base64EncodeBytes(carry.left(whole));
            // Only the file's end has the closing line end; a whole chunk's
            // lines are complete, so the one extra "\n" is all that goes.
            if (!end)
                lines.chop(1);
            if (!putText(out, lines))
                return false;
            carry.remove(0, whole);
        }
        if (end)
            return true;
    }
}

// Handles one collected tag: rewrites a src (or else href) value that names a
// file inside the root tree.
QByteArray rewriteTag(const QByteArray& tag, const QString& baseDir, QStringList& found, HtmlCharset charset,
    const QString& rootDir)
{
    if (startsWithNoCase(tag, "<a "))
        return tag;
    qsizetype p = FindNoCase(tag, "src");
    qsizetype nameLen = 3;
    if (p < 0) {
        p = FindNoCase(tag, "href");
        nameLen = 4;
    }
    if (p < 0)
        return tag;
    p += nameLen;
    while (p < tag.size() && isBlank(tag[p]))
        ++p;
    if (p >= tag.size() || tag[p] != '=')
        return tag;
    ++p;
    while (p < tag.size() && isBlank(tag[p]))
        ++p;
    if (p >= tag.size())
        return tag;

    QByteArray value, old;
    if (tag[p] == '"') {
        const qsizetype close = tag.indexOf('"', p + 1);
        if (close < 0)
            return tag; // an unterminated value names nothing reliably
        value = tag.mid(p + 1, close - p - 1);
        old = '"' + value + '"';
    } else {
        qsizetype e = p;
        // The tag's own closing ">" ends an unquoted value too.
        while (e < tag.size() && !isBlank(tag[e]) && tag[e] != '>')
            ++e;
        value = tag.mid(p, e - p);
        old = value;
    }
    if (value.isEmpty())
        return tag;
    if (startsWithNoCase(value, "http:") || startsWithNoCase(value, "ftp:")
        || startsWithNoCase(value, "file:") || (value.size() >= 3 && value[1] == ':' && value[2] == '\\'))
        return tag;
    // An absolute local path is a link to somewhere else on this machine, never
    // part of the page being archived.
    if (value[0] == '/' || value[0] == '\\')
        return tag;

    const QString path = QDir::cleanPath(resolveRelative(baseDir, decodeValue(value, charset)));
    const QFileInfo info(path);
    if (!embeddable(info))
        return tag; // no file, or too large to archive: left as a link
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(rootDir))
        return tag; // outside the page's own tree: left as a link
    found.append(path);

    const QString url = QLatin1Char('"') + CHtml2Mht::FileUrl(path) + QLatin1Char('"');
    // A page of unknown charset gets character references, which read the same
    // whatever the page is decoded as; so does a name CP932 cannot hold.
    const QByteArray newValue = (charset == HCS_OTHER || !cp932::isRepresentable(url))
        ? CHtml2Mht::ToCharRefs(url)
        : cp932::encode(url);
    QByteArray result = tag;
    result.replace(old, newValue);
    return result;
}

} // namespace

qsizetype FindNoCase(const QByteArray& text, const QByteArray& pattern, qsizetype from)
{
    if (pattern.isEmpty())
        return from <= text.size() ? from : -1;
    for (qsizetype i = std::max<qsizetype>(from, 0); i + pattern.size() <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < pattern.size() && lowerAscii(text[i + k]) == lowerAscii(pattern[k]))
            ++k;
        if (k == pattern.size())
            return i;
    }
    return -1;
}

HtmlCharset DetectHtmlCharsetBytes(const QByteArray& bytes)
{
    int declared = -1;
    qsizetype jisIn = 0, jisOut = 0, high = 0, sjisLead = 0;
    for (const QByteArray& line : splitPieces(bytes)) {
        if ((FindNoCase(line, "<meta") >= 0 || FindNoCase(line, "<!--") >= 0)
            && FindNoCase(line, "charset") >= 0) {
            if (FindNoCase(line, "iso-8859") >= 0)
                declared = HCS_OTHER;
            // A page declared as UTF-8 is no Shift_JIS page, whatever its bytes.
            if (FindNoCase(line, "utf-8") >= 0)
                declared = HCS_OTHER;
            if (FindNoCase(line, "shift_jis") >= 0 || FindNoCase(line, "x-sjis") >= 0
                || FindNoCase(line, "x-ms-cp932") >= 0)
                declared = HCS_SJIS;
            if (FindNoCase(line, "euc-jp") >= 0 || FindNoCase(line, "x-euc") >= 0)
                return HCS_EUC;
            if (FindNoCase(line, "iso-2022-jp") >= 0)
                return HCS_JIS;
        }
        if (line.contains("\x1b$B"))
            ++jisIn;
        if (line.contains("\x1b(B"))
            ++jisOut;
        bool anyHigh = false, anyLead = false;
        for (char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x81)
                anyHigh = true;
            if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFE))
                anyLead = true;
        }
        high += anyHigh;
        sjisLead += anyLead;
    }
    if (declared >= 0)
        return HtmlCharset(declared);
    if (high > 0)
        return sjisLead > 0 ? HCS_SJIS : HCS_EUC;
    if (jisIn > 0 && jisOut > 0)
        return HCS_JIS;
    return HCS_OTHER;
}

HtmlCharset DetectHtmlCharset(const QString& path)
{
    bool ok = false;
    const QByteArray bytes = readAll(path, ok);
    return ok ? DetectHtmlCharsetBytes(bytes) : HCS_OTHER;
}

CHtml2Mht::MimeInfo CHtml2Mht::GetMimeType(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
    static const struct {
        const char* ext;
        const char* type;
        bool html;
    } table[] = {
        {".html", "text/html", true},
        {".htm", "text/html", true},
        {".asp", "text/html", true},
        {".css", "text/css", false},
        {".gif", "image/gif", false},
        {".jpeg", "image/jpeg", false},
        {".jpg", "image/jpeg", false},
        {".png", "image/png", false},
        {".bmp", "image/bmp", false},
        {".au", "audio/au", false},
        {".wav", "audio/wav", false},
        {".js", "application/x-javascript", false},
    };
    for (const auto& row : table)
        if (ext == QLatin1String(row.ext))
            return {row.type, row.html};
    return {"none/none", false};
}

QByteArray CHtml2Mht::JisToSjisLine(const QByteArray& piece)
{
    QByteArray out;
    out.reserve(piece.size());
    bool twoByte = false;
    for (qsizetype i = 0; i < piece.size();) {
        if (piece[i] == '\x1b' && i + 2 < piece.size() && piece[i + 2] == 'B'
            && (piece[i + 1] == '$' || piece[i + 1] == '(')) {
            twoByte = piece[i + 1] == '$';
            i += 3;
            continue;
        }
        const auto c1 = static_cast<unsigned char>(piece[i]);
        if (twoByte && i + 1 < piece.size() && isJisByte(c1)
            && isJisByte(static_cast<unsigned char>(piece[i + 1]))) {
            jisPairToSjis(c1, static_cast<unsigned char>(piece[i + 1]), out);
            i += 2;
            continue;
        }
        out.append(piece[i]);
        ++i;
    }
    replaceDeclaration(out, {"iso-2022-jp"}, {});
    return out;
}

QByteArray CHtml2Mht::EucToSjisLine(const QByteArray& piece)
{
    QByteArray out;
    out.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size();) {
        const auto c1 = static_cast<unsigned char>(piece[i]);
        if (c1 >= 0xA1 && c1 <= 0xFE && i + 1 < piece.size()) {
            const auto c2 = static_cast<unsigned char>(piece[i + 1]);
            if (c2 >= 0xA1 && c2 <= 0xFE) {
                jisPairToSjis(c1 - 0x80, c2 - 0x80, out);
                i += 2;
                continue;
            }
        }
        out.append(piece[i]);
        ++i;
    }
    replaceDeclaration(out, {"x-euc-jp", "x-euc", "euc-jp"}, "euc");
    return out;
}

QByteArray CHtml2Mht::ConvertJisBytes(const QByteArray& input)
{
    QByteArray out;
    for (const QByteArray& piece : splitPieces(input))
        out += JisToSjisLine(piece);
    return out;
}

QByteArray CHtml2Mht::ConvertEucBytes(const QByteArray& input)
{
    QByteArray out;
    for (const QByteArray& piece : splitPieces(input))
        out += EucToSjisLine(piece);
    return out;
}

QByteArray CHtml2Mht::EncodeWord(const QByteArray& text)
{
    const QByteArray open = "=?shift_jis?B?";
    const QByteArray fold = "?=\n\t=?shift_jis?B?";
    const QByteArray close = "?= ";
    const QByteArray b64 = text.toBase64();
    QByteArray out = open;
    // The result, its closing and a terminating NUL fit in 2048 bytes.
    for (qsizetype i = 0; i < b64.size(); ++i) {
        const qsizetype extra = (i > 0 && i % 76 == 0) ? fold.size() : 0;
        if (out.size() + extra + 1 + close.size() + 1 > kWordBytes)
            break;
        if (extra)
            out += fold;
        out += b64[i];
    }
    return out + close;
}

QByteArray CHtml2Mht::Base64EncodeBytes(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 + 2);
    for (qsizetype i = 0; i < b64.size(); ++i) {
        out += b64[i];
        if ((i + 1) % 76 == 0)
            out += '\n';
    }
    out += '\n';
    return out;
}

QByteArray CHtml2Mht::ToCharRefs(const QString& text)
{
    QByteArray out;
    for (QChar ch : text) {
        if (ch.unicode() >= 128)
            out += "&#" + QByteArray::number(ch.unicode()) + ';';
        else
            out += char(ch.unicode());
    }
    return out;
}

QString CHtml2Mht::FileUrl(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? QStringLiteral("file://") + path
                                             : QStringLiteral("file:///") + path;
}

QByteArray CHtml2Mht::RewriteLinks(const QString& baseDir, const QByteArray& input, QStringList& found,
    HtmlCharset charset, const QString& rootDir)
{
    QByteArray out;
    out.reserve(input.size() + input.size() / 8);
    qsizetype i = 0;
    while (i < input.size()) {
        if (input[i] != '<') {
            const qsizetype next = input.indexOf('<', i);
            const qsizetype end = next < 0 ? input.size() : next;
            out.append(input.constData() + i, end - i);
            i = end;
            continue;
        }
        const qsizetype limit = std::min(input.size(), i + kTagBytes);
        const qsizetype close = input.indexOf('>', i);
        const qsizetype end = (close >= 0 && close < limit) ? close + 1 : limit;
        const QByteArray tag = input.mid(i, end - i);
        // A tag cut off by the end of the page is kept as it is.
        if (close < 0 && end == input.size())
            out += tag;
        else
            out += rewriteTag(tag, baseDir, found, charset, rootDir);
        i = end;
    }
    return out;
}

bool CHtml2Mht::Html2Mht(const QString& htmlPath, const QString& mhtPath, const QString&, QStringList& taken)
{
    taken.clear();
    m_leftOut.clear();
    const QString top = QDir::cleanPath(QFileInfo(htmlPath).absoluteFilePath());
    QString root = QFileInfo(folderOf(top)).canonicalFilePath();
    if (root.isEmpty())
        return false;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    bool ok = false;
    QByteArray topBytes = readAll(top, ok);
    if (!ok)
        return false;

    // The parts go straight into the temporary file: an archive is never held
    // whole, and an embedded file only a chunk at a time.
    QSaveFile out(mhtPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!putText(out,
            "From: <Orrinda html2mht proc.>\n"
            "Subject: \n"
            "MIME-Version: 1.0\n"
            "Content-Type: multipart/related;\n"
            "\tboundary=\"----=_NextPart_000\";\n"
            "\ttype=\"text/html\"\n\n"
            "This is a multi-part message in MIME format.\n"
                + kBoundary))
        return false;

    QStringList written;
    QSet<QString> writtenSet;
    // Depth first: a page's part is followed by the parts its references draw
    // in, in the order of reference; a file is written where it is first reached.
    // Each entry with the number of pages above it.
    std::vector<std::pair<QString, int>> pending{{top, 0}};
    QSet<QString> leftOutSet;
    int pages = 0;
    while (!pending.empty()) {
        const auto [path, depth] = pending.back();
        pending.pop_back();
        if (writtenSet.contains(path))
            continue;
        const MimeInfo mime = GetMimeType(path);
        if (mime.html && path != top && (depth > kMaxMhtDepth || pages >= kMaxMhtPages)) {
            if (!leftOutSet.contains(path)) {
                leftOutSet.insert(path);
                m_leftOut.append(path);
            }
            continue;
        }
        if (mime.html)
            ++pages;
        QByteArray page;
        QFile in;
        if (path == top) {
            page = std::move(topBytes);
            topBytes = QByteArray();
        } else if (mime.html) {
            page = readAll(path, ok);
            if (!ok)
                continue; // vanished or unreadable since it was found: no part
        } else if (!OpenRegularFile(in, path) || in.size() > kMaxMhtEmbeddedBytes) {
            continue;
        }
        const QString url = FileUrl(path);
        QByteArray header
            = "\nContent-Type: " + mime.type + "\nContent-Transfer-Encoding: base64\nContent-Location: ";
        header += EncodeWord(cp932::encode(url)) + "\n\n";

        written.append(path);
        writtenSet.insert(path);
        if (!mime.html && path != top) {
            if (!putText(out, header) || !putBase64File(out, in) || !putText(out, kBoundary))
                return false;
            continue;
        }
        if (!mime.html) {
            if (!putText(out, header + Base64EncodeBytes(page) + kBoundary))
                return false;
            continue;
        }
        const HtmlCharset charset = DetectHtmlCharsetBytes(page);
        if (charset == HCS_JIS)
            page = ConvertJisBytes(page);
        else if (charset == HCS_EUC)
            page = ConvertEucBytes(page);
        QStringList found;
        const QByteArray rewritten = RewriteLinks(folderOf(path), page, found, charset, root);
        if (!putText(out, header + Base64EncodeBytes(rewritten) + kBoundary))
            return false;
        for (qsizetype k = found.size() - 1; k >= 0; --k)
            pending.emplace_back(found[k], depth + 1);
    }
    // The last delimiter closes the message, so that readers see no empty part.
    if (!putText(out, "--\n") || !out.commit())
        return false;
    taken = written.mid(1);
    return true;
}
