#pragma once
// The order of the list pane's rows: the sort kind shared with the thumbnail
// pane (LastSort: 1 and 2 the title, 3 and 4 the shown page's title, 5 and 6 the
// page count, 7 and 8 the date; odd ascending) and the keys that compare in code
// page 932 bytes, half-width and with ASCII letters upper-cased.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

struct ListSortKind {
    int column = 0;
    bool ascending = true;
};
// Any value outside 1 to 8 counts as the title ascending.
ListSortKind ListSortKindOf(int lastSort);
int LastSortOf(int column, bool ascending);
// A click on the heading of that column: the same column reverses its direction,
// another one starts ascending.
int ToggledLastSort(int lastSort, int column);

// The key of a text: half-width, in code page 932 bytes.
QByteArray ListSortText(const QString& text);
// The date key: "00000000" and the date as days with nine decimals, its last 18
// characters.
QByteArray ListSortDate(double oleDate);
// The code page 932 bytes with "a" to "z" upper-cased outside double-byte
// characters.
QByteArray UpperAsciiBytes(const QByteArray& bytes);

// One row's keys, with their upper-cased forms made once.
struct ListSortKeys {
    ListSortKeys() = default;
    ListSortKeys(QByteArray p, QByteArray s)
        : primary(std::move(p))
        , secondary(std::move(s))
        , primaryUpper(UpperAsciiBytes(primary))
        , secondaryUpper(UpperAsciiBytes(secondary))
    {
    }
    QByteArray primary;
    QByteArray secondary;
    QByteArray primaryUpper;
    QByteArray secondaryUpper;
};
// Negative when row a goes before row b: the primary keys upper-cased, then
// exactly (both turned round for a descending sort), then the secondary keys the
// same way, always ascending, so that ties go by title in both directions.
int CompareListRows(const ListSortKeys& a, const ListSortKeys& b, bool ascending);

// The "..." form of a cell text that fits the width by the measure given:
// characters come off its end, a double-byte character of code page 932 as a
// whole, until the text and "..." fit or one byte is left.
template <class Measure> QString FitCellText(const QString& text, int width, Measure measure)
{
    if (measure(text) < width)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty()) {
        // A surrogate pair is one character.
        const int last = cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1;
        if (cut.size() - last <= 0)
            break;
        cut.chop(last);
        if (measure(cut + dots) <= width)
            break;
    }
    return cut + dots;
}
