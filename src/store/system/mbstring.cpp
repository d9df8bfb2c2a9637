/*
 * Splits and converts short texts, repairs a numeric edit box and guards word-wrapped drawing. The
 * functions keep no state between calls, so their order does not matter. Both splitters move one
 * position forward through the text and append each field as soon as it is accepted, which is why
 * a later failure leaves the earlier fields in the list. The two number readers check each
 * character themselves and sum integer digits from the last one back, so an oversized number is
 * caught before it is stored.
 */
#include "store/system/mbstring.h"

#include <QLineEdit>
#include <QRect>
#include <cmath>

namespace {

constexpr QChar kBlank = QLatin1Char(' ');
constexpr QChar kQuote = QLatin1Char('"');

// Returns text.size() when only blanks remain, so callers compare the result with the size before
// they read a character there. A tab is not skipped.
qsizetype skipBlanks(const QString& text, qsizetype pos)
{
    while (pos < text.size() && text.at(pos) == kBlank)
        ++pos;
    return pos;
}

// The white space a field loses at its end: the C locale's set, so that a
// full-width blank (a character of its own in the lists) stays.
bool isTrimmedSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

QString trimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.left(end);
}

// A null list lets a caller check the syntax without collecting anything.
void append(QStringList* out, const QString& field)
{
    if (out)
        out->append(field);
}

// Puts the value into the box, selected whole so the next keystroke replaces it.
void resetEdit(QLineEdit* edit, int value)
{
    edit->setText(QString::number(value));
    edit->selectAll();
}

} // namespace

QString GetLastChar(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const qsizetype n = text.size();
    // The size test keeps n - 2 in range; a low surrogate without its partner is returned alone.
    if (n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate())
        return text.right(2);
    return text.right(1);
}

QString MakeUpperAscii(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return result;
}

QString MakeLowerAscii(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - u'A' + u'a');
    }
    return result;
}

int FindMbcsChar(const QString& text, QChar c)
{
    return int(text.indexOf(c));
}

int SplitDelimitedList(const QString& text, QChar delimiter, QStringList* out, int flags)
{
    if (delimiter.isNull())
        delimiter = QLatin1Char(',');
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        pos = skipBlanks(text, pos);
        if (pos >= n)
            break;
        QString field;
        if (text.at(pos) == kQuote) {
            // There is no escape for a quote inside quotes: in `"a""b"` the field ends at the
            // second quote, and the third is then refused because it is not the delimiter.
            const qsizetype close = text.indexOf(kQuote, pos + 1);
            if (close < 0)
                return SPLIT_BAD_QUOTES;
            field = text.mid(pos + 1, close - pos - 1);
            pos = skipBlanks(text, close + 1);
            if (pos < n) {
                if (text.at(pos) != delimiter)
                    return SPLIT_BAD_QUOTES;
                ++pos;
            }
        } else {
            const qsizetype end = text.indexOf(delimiter, pos);
            if (end < 0) {
                field = text.mid(pos);
                pos = n;
            } else {
                field = text.mid(pos, end - pos);
                pos = skipBlanks(text, end + 1);
            }
            field = trimRight(field);
        }
        // Tested after trimming, so `a ,b` passes with the flag set, while a quoted `"b c"` fails.
        // It also comes before the empty test, so a quoted single blank is an error here and not a
        // skipped field.
        if ((flags & SPLIT_NO_BLANKS) && field.contains(kBlank))
            return SPLIT_BLANK_IN_FIELD;
        if (field.isEmpty())
            continue;
        // Only an unquoted field can fail here, since a quoted one ends at its first inner quote.
        if (field.contains(kQuote))
            return SPLIT_BAD_QUOTES;
        append(out, field);
    }
    return SPLIT_OK;
}

int SplitCommandLine(const QString& text, QStringList* out)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        pos = skipBlanks(text, pos);
        if (pos >= n)
            break;
        if (text.at(pos) == kQuote) {
            const qsizetype close = text.indexOf(kQuote, pos + 1);
            if (close < 0)
                return SPLIT_BAD_QUOTES;
            const QString token = text.mid(pos + 1, close - pos - 1);
            if (!token.isEmpty())
                append(out, token);
            // A token may follow the closing quote at once.
            pos = skipBlanks(text, close + 1);
        } else {
            // Only a blank ends an unquoted token, so `ab"c d"` yields `ab"c` and is refused: a
            // quote has to open its token.
            qsizetype end = text.indexOf(kBlank, pos);
            if (end < 0)
                end = n;
            const QString token = text.mid(pos, end - pos);
            if (token.contains(kQuote))
                return SPLIT_BAD_QUOTES;
            append(out, token);
            pos = end;
        }
    }
    return SPLIT_OK;
}

int CompareInt(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    // Compared rather than subtracted, because x - y can overflow for ints far apart.
    return x > y ? 1 : (x < y ? -1 : 0);
}

int ValidateNumberEdit(QLineEdit* edit, int max, int min, int* value)
{
    if (!edit || !value)
        return 0;
    const QString text = edit->text();
    if (text == QString::number(*value))
        return 0;

    // A sign is no digit, so typing "-5" brings the old value back.
    bool digitsOnly = !text.isEmpty();
    for (QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitsOnly) {
        resetEdit(edit, *value);
        return 0;
    }

    // However many digits are typed, a number beyond the range of int counts as
    // above the maximum instead of wrapping around into it.
    qsizetype first = 0;
    // Stops before the last character, so "000" still leaves one digit to read.
    while (first < text.size() - 1 && text.at(first) == QLatin1Char('0'))
        ++first;
    // Ten digits reach at most 9999999999, which fits qint64. Leading zeros do not count:
    // "000000000012" has two digits.
    const bool huge = text.size() - first > 10;
    qint64 number = 0;
    if (!huge) {
        qint64 weight = 1;
        for (qsizetype i = text.size() - 1; i >= first; --i) {
            number += (text.at(i).unicode() - u'0') * weight;
            weight *= 10;
        }
    }

    int bound;
    if (huge || number > max)
        bound = max;
    else if (number < min)
        bound = min;
    else {
        *value = int(number);
        return 1;
    }
    // The box is rewritten even when the value stays: with max 100 and value 100, typing 250 shows
    // 100 again and returns 0.
    resetEdit(edit, bound);
    if (bound == *value)
        return 0;
    *value = bound;
    return 1;
}

bool CanDrawTextInRect(const QRect& rect, unsigned format)
{
    const unsigned both = DT_WORDBREAK | DT_EDITCONTROL;
    if ((format & both) != both)
        return true;
    // QRect::width() would be one larger: corners 0 and 29 give 29 here, too narrow, but 30 there.
    // The 64-bit subtraction cannot overflow.
    return qint64(rect.right()) - rect.left() >= 30;
}

int ParseDecimalFloat(const QString& text, float* value)
{
    if (!value)
        return 0;
    *value = 0.0f;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QStringView integerPart = dot < 0 ? QStringView(text) : QStringView(text).left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : QStringView(text).mid(dot + 1);

    // The integer part is summed exactly for every length a layout file holds;
    // one too long for a float is refused rather than read as infinity.
    bool negative = false;
    double whole = 0.0;
    double weight = 1.0;
    for (qsizetype i = integerPart.size() - 1; i >= 0; --i) {
        const QChar c = integerPart.at(i);
        if (c == QLatin1Char('-')) {
            negative = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - u'0';
        // After several hundred digits the weight becomes infinite, and 0 times infinity is NaN;
        // skipping zeros keeps long leading zeros harmless.
        if (digit != 0)
            whole += digit * weight;
        weight *= 10.0;
    }

    float part = 0.0f;
    float factor = 0.1f;
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        const QChar c = fraction.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        // For ".25" the factor is 0.1 and then 0.01, giving 0.2 + 0.05. A second dot is no digit,
        // so "1.2.3" fails above.
        if (i > 0)
            factor *= 0.1f;
        part += float(c.unicode() - u'0') * factor;
    }

    float result = float(whole) + part;
    if (!std::isfinite(result))
        return 0;
    // Keeps "-0" from becoming a negative zero.
    if (negative && result != 0.0f)
        result = -result;
    *value = result;
    return 1;
}
