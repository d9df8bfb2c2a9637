/*
 * Cuts a label's text to a byte limit and breaks the rest into lines for a font and width.
 * LayOutLabelLines cuts first and measures afterwards, so text past the limit never makes a line.
 * Both functions advance by charLength, which keeps a surrogate pair whole at the cut and at a
 * line break.
 */
#include "shell/controls/labellayout.h"

#include "platform/text/cp932.h"

#include <QFontMetrics>

namespace {

// Length in QChars of the character at i (two for a surrogate pair).
qsizetype charLength(const QString& text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

} // namespace

QString LabelVisibleText(const QString& text)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype n = charLength(text, i);
        // A character that CP932 cannot hold counts as two bytes, as everywhere
        // the program counts lengths.
        const QString ch = text.mid(i, n);
        const qsizetype b = ch.at(0).unicode() < 0x80 ? 1
            : cp932::isRepresentable(ch)              ? cp932::byteLength(ch)
                                                      : 2;
        // After 309 ASCII characters a double-byte one would make 311, so the text ends at 309
        // bytes and the character is left out whole.
        if (bytes + b > kLabelMaxBytes)
            break;
        bytes += b;
        i += n;
    }
    return text.left(i);
}

QStringList LayOutLabelLines(const QString& full, const QFontMetrics& metrics, int width, LabelBreaks breaks)
{
    const QString text = LabelVisibleText(full);
    QStringList lines;
    qsizetype i = 0;
    while (i < text.size()) {
        QString line;
        while (i < text.size() && text.at(i) != u'\n') {
            const qsizetype n = charLength(text, i);
            const QString next = line + text.mid(i, n);
            // A line's first character is taken even if it is wider than the width; otherwise i
            // would not advance and the outer loop would not end.
            if (!line.isEmpty() && metrics.horizontalAdvance(next) > width)
                break;
            line = next;
            i += n;
        }
        lines << line;
        // Two line feeds count as one break here: "a\n\nb" gives "a" and "b", while "a\n\n\nb"
        // gives "a", an empty line and "b".
        if (breaks == LabelBreaks::DoubleLineFeed) {
            if (i < text.size() && text.at(i) == u'\n') {
                ++i;
                if (i < text.size() && text.at(i) == u'\n')
                    ++i;
            }
        } else {
            if (i < text.size() && text.at(i) == u'\r')
                ++i;
            if (i < text.size() && text.at(i) == u'\n')
                ++i;
        }
    }
    return lines;
}
