/*
 * Serves the gallery's page writing from two constant tables and a few conversions. A page kind's
 * tile choice becomes a row number, and that row yields both the design's strings and the list of
 * image files to copy. A movie's extension becomes a kind number, which in turn gives the
 * extension its copy goes out under. The text functions turn typed numbers into bounded ints and
 * user text into HTML or URL form. Nothing here keeps state between calls.
 */
#include "output/gallery/gallerytables.h"

#include "platform/text/cp932.h"

#include <QFileInfo>
#include <QUrl>
#include <climits>

namespace {

const GalleryTheme kThemes[kGalleryThemeCount] = {
    {"", "index.gif", "next.gif", "prev.gif", "BECECE"},
    {"bg_blue.gif", "index_blue.gif", "next_blue.gif", "prev_blue.gif", "0088FF"},
    {"bg_green.gif", "index_green.gif", "next_green.gif", "prev_green.gif", "3FFF00"},
    {"bg_orange.gif", "index_orange.gif", "next_orange.gif", "prev_orange.gif", "FF7700"},
    {"bg_pink.gif", "index_pink.gif", "next_pink.gif", "prev_pink.gif", "FF0008"},
    {"bg_purple.gif", "index_purple.gif", "next_purple.gif", "prev_purple.gif", "6F00FF"},
};

struct MovieKind {
    const char* ext;
    int kind;
};

// Spelled in upper case with the dot, because MovieKindOf raises the file's extension to upper
// case before comparing; a lower-case row would never match.
const MovieKind kMovieKinds[] = {
    {".AVI", 1},
    {".MPG", 2},
    {".MPEG", 2},
    {".MPEG2", 2},
    {".WMV", 3},
    {".DAT", 4},
    {".ASF", 5},
    {".MOV", 6},
    {".3GP", 7},
    {".3G2", 8},
    {".MP4", 9},
    {".MP2", 10},
};

} // namespace

const GalleryTheme& GalleryThemeRow(int row)
{
    return kThemes[row >= 0 && row < kGalleryThemeCount ? row : 0];
}

int GalleryThemeRowFor(bool useBackImage, int backImage)
{
    // A stored choice outside the five tiles names no design: the plain one.
    if (!useBackImage || backImage < 0 || backImage > 4)
        return 0;
    // Row 0 is the plain design, so tile 0 becomes row 1 and tile 4 becomes row 5, the last.
    return backImage + 1;
}

QStringList GalleryThemeFiles(int row)
{
    const GalleryTheme& t = GalleryThemeRow(row);
    QStringList files;
    if (*t.background)
        files << QString::fromLatin1(t.background);
    files << QString::fromLatin1(t.indexButton) << QString::fromLatin1(t.nextButton)
          << QString::fromLatin1(t.prevButton);
    return files;
}

int MovieKindOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // The last dot counts: "trip.old.mpeg" gives ".MPEG" and so kind 2.
    const int dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return 0;
    const QString ext = name.mid(dot).toUpper();
    for (const MovieKind& k : kMovieKinds)
        if (ext == QLatin1String(k.ext))
            return k.kind;
    return 0;
}

QString MovieKindExtension(int kind)
{
    switch (kind) {
    case 2:
        return QStringLiteral(".mpeg");
    case 3:
        return QStringLiteral(".wmv");
    case 4:
        return QStringLiteral(".dat");
    case 5:
        return QStringLiteral(".asf");
    case 6:
        return QStringLiteral(".mov");
    case 7:
    case 9: // MP4 goes out under the 3GP name the pages have always embedded
        return QStringLiteral(".3gp");
    case 8:
        return QStringLiteral(".3g2");
    case 10:
        return QStringLiteral(".mp2");
    default:
        // Kind 1 lands here, and so does 11, the number EntryKind gives a video of unknown
        // extension.
        return QStringLiteral(".avi");
    }
}

// Reading stops at the first character that is no digit: "12px" gives 12, "-3" gives -3 and "- 3"
// gives 0.
int LeadingWholeNumber(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1; // saturated; further digits change nothing
    }
    // The magnitude is held at 2147483648, one above INT_MAX; that value has no positive int, so
    // INT_MIN is returned directly instead of being negated.
    if (negative)
        return value > (long long)INT_MAX ? INT_MIN : int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

int BoundedWholeNumber(const QString& text, int low, int high)
{
    const int v = LeadingWholeNumber(text);
    return v < low ? low : v > high ? high : v;
}

QString GalleryHtmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    // Whole code points, not UTF-16 units: U+1F600, stored as a surrogate pair, then becomes one
    // reference with the number 128512 instead of two halves.
    const QList<uint> codePoints = text.toUcs4();
    for (uint c : codePoints) {
        switch (c) {
        case '&':
            out += QLatin1String("&amp;");
            continue;
        case '<':
            out += QLatin1String("&lt;");
            continue;
        case '>':
            out += QLatin1String("&gt;");
            continue;
        case '"':
            out += QLatin1String("&quot;");
            continue;
        case '\'':
            out += QLatin1String("&#39;");
            continue;
        default:
            break;
        }
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        if (c < 0x80 || cp932::isRepresentable(ch))
            out += ch;
        else
            out += QStringLiteral("&#%1;").arg(c);
    }
    return out;
}

QString GalleryUrlName(const QString& name)
{
    // The encoded form is plain ASCII, so Latin-1 loses nothing: "a b.jpg" becomes "a%20b.jpg".
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}
