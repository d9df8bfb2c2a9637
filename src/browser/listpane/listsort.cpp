/*
 * Turns the shared sort number into a column and direction and back, and builds the byte strings
 * that rows are ordered by. Texts and dates both become byte arrays, so one comparison serves for
 * either without knowing what a key holds.
 */
#include "browser/listpane/listsort.h"

#include "pipeline/sources/spoolfile.h"
#include "platform/text/cp932.h"

#include <algorithm>
#include <cstring>

ListSortKind ListSortKindOf(int lastSort)
{
    ListSortKind k;
    if (lastSort >= 1 && lastSort <= 8) {
        // Integer division pairs the numbers: 5 and 6 both give column 2, 5 ascending and 6
        // descending.
        k.column = (lastSort - 1) / 2;
        k.ascending = (lastSort % 2) == 1;
    }
    return k;
}

int LastSortOf(int column, bool ascending)
{
    return column * 2 + (ascending ? 1 : 2);
}

int ToggledLastSort(int lastSort, int column)
{
    if (lastSort >= 1 && lastSort <= 8) {
        const ListSortKind k = ListSortKindOf(lastSort);
        if (k.column == column)
            return LastSortOf(column, !k.ascending);
    }
    return LastSortOf(column, true);
}

QByteArray ListSortText(const QString& text)
{
    QString half;
    ToHankaku(half, text);
    return cp932::encode(half);
}

QByteArray ListSortDate(double oleDate)
{
    // The fixed width makes byte order follow number order for dates from 0 up: 45000.5 becomes
    // 00045000.500000000.
    const QByteArray full = "00000000" + QByteArray::number(oleDate, 'f', 9);
    return full.right(18);
}

QByteArray UpperAsciiBytes(const QByteArray& bytes)
{
    QByteArray out = bytes;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (cp932::isLeadByte(c)) {
            ++i; // the trail byte is no letter
            continue;
        }
        if (c >= 'a' && c <= 'z')
            out[i] = char(c - 'a' + 'A');
    }
    return out;
}

namespace {

int CompareBytes(const QByteArray& a, const QByteArray& b)
{
    // memcmp compares unsigned bytes over the common length; when that part is equal the shorter
    // array goes first, so an empty key precedes a filled one.
    const qsizetype n = std::min(a.size(), b.size());
    const int r = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (r != 0)
        return r < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int CompareListRows(const ListSortKeys& a, const ListSortKeys& b, bool ascending)
{
    int r = CompareBytes(a.primaryUpper, b.primaryUpper);
    if (r == 0)
        r = CompareBytes(a.primary, b.primary);
    if (r != 0)
        return ascending ? r : -r;
    r = CompareBytes(a.secondaryUpper, b.secondaryUpper);
    if (r == 0)
        r = CompareBytes(a.secondary, b.secondary);
    return r;
}
