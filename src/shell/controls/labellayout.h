#pragma once
// Line layout of the program's centred multi-line labels: at most 310 bytes of
// the text (counted in CP932, a character never split), broken where the next
// character would pass the width and at line feeds, at least one character a line.
#include <QString>
#include <QStringList>

class QFontMetrics;

enum class LabelBreaks {
    // After a line, one "\n" and a second one directly after it are skipped.
    DoubleLineFeed,
    // After a line, a "\r" and then a "\n" are skipped.
    CarriageReturnLineFeed,
};

inline constexpr int kLabelMaxBytes = 310;

// The text cut to the byte limit.
QString LabelVisibleText(const QString& text);
QStringList LayOutLabelLines(const QString& text, const QFontMetrics& metrics, int width, LabelBreaks breaks);
