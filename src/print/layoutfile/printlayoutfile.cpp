/*
 * Converts a page layout between its in-memory form and a comma-separated text file, in one of two
 * shapes chosen by the layout's kind. One table ties each setting's place in the value record to a
 * member of MainFrameSettings, and writing, reading and applying all walk that same table, so they
 * cannot drift apart. Writing shifts each part's position by the stored margin and the caller's dx
 * and dy; reading undoes the shift with the same two numbers. Reading fills a local layout and
 * hands it over at the end, and the settings in it take effect when the caller passes it to
 * ApplyLayoutFileSettings.
 */
#include "print/layoutfile/printlayoutfile.h"

#include "platform/text/cp932.h"
#include "store/files/csvfile.h"
#include "store/system/mbstring.h"
#include "store/system/userfolders.h"

#include <climits>
#include <cmath>
#include <optional>

namespace {

// Twips of the millimetre by which stored positions are less than the page's.
constexpr double kStoredOffset = 56.7;
// The longest field read: a header or a database path is kept whole.
constexpr int kMaxFieldBytes = 32768;
// As an upper bound this lets any int through, so a field that uses it has its lower bound checked
// alone.
constexpr int kNoLimit = INT_MAX;

// One setting of the value record of a photos-and-layout file: its key, its
// member and the values it may take.
struct SettingField {
    // Written to the key record; reading goes by position and never compares it.
    const char* key;
    // One of the two member pointers is set and the other null; which one decides whether the
    // field is handled as an integer or as text.
    int MainFrameSettings::*number;
    QString MainFrameSettings::*text;
    // Both ends are included. They are checked on reading and for numbers alone, so the text rows
    // carry 0, 0.
    int low, high;
};

constexpr int kColour = 0xFFFFFF;
constexpr int kMaxMillimetres = 999;

// The order of the rows is the file format: row i is field 7 + i of the value record. Inserting,
// removing or swapping rows makes existing files read into the wrong members or be refused for
// their field count.
const SettingField kSettingFields[] = {
    {"TextBackColor", &MainFrameSettings::PrintBackColor, nullptr, 0, kColour},
    {"TextPos", &MainFrameSettings::PrintTextPos, nullptr, 0, 8},
    {"FontSize", &MainFrameSettings::PrintFontSize, nullptr, 1, kNoLimit},
    {"FontWeight", &MainFrameSettings::PrintFontWeight, nullptr, 0, 1000},
    {"FontItalic", &MainFrameSettings::PrintFontItalic, nullptr, 0, 1},
    {"FontUnderline", &MainFrameSettings::PrintFontUnderline, nullptr, 0, 1},
    {"FontStrikethru", &MainFrameSettings::PrintFontStrikethru, nullptr, 0, 1},
    {"FontCharset", &MainFrameSettings::PrintFontCharset, nullptr, 0, 255},
    {"stFontName", nullptr, &MainFrameSettings::PrintFontName, 0, 0},
    {"clrFontColor", &MainFrameSettings::PrintFontColor, nullptr, 0, kColour},
    {"Header", &MainFrameSettings::PrintHeader, nullptr, 0, 1},
    {"HeaderPosition", &MainFrameSettings::PrintHeaderPosition, nullptr, 0, 2},
    {"stHeader", nullptr, &MainFrameSettings::PrintHeaderText, 0, 0},
    {"HFontSize", &MainFrameSettings::PrintHFontSize, nullptr, 1, kNoLimit},
    {"HFontWeight", &MainFrameSettings::PrintHFontWeight, nullptr, 0, 1000},
    {"HFontItalic", &MainFrameSettings::PrintHFontItalic, nullptr, 0, 1},
    {"HFontUnderline", &MainFrameSettings::PrintHFontUnderline, nullptr, 0, 1},
    {"HFontStrikethru", &MainFrameSettings::PrintHFontStrikethru, nullptr, 0, 1},
    {"HFontCharset", &MainFrameSettings::PrintHFontCharset, nullptr, 0, 255},
    {"stHFontName", nullptr, &MainFrameSettings::PrintHFontName, 0, 0},
    {"HFontColor", &MainFrameSettings::PrintHFontColor, nullptr, 0, kColour},
    {"Footer", &MainFrameSettings::PrintFooter, nullptr, 0, 1},
    {"FooterPosition", &MainFrameSettings::PrintFooterPosition, nullptr, 0, 2},
    {"StartPage", &MainFrameSettings::PrintStartPage, nullptr, 0, 9999},
    {"FFontSize", &MainFrameSettings::PrintFFontSize, nullptr, 1, kNoLimit},
    {"FFontWeight", &MainFrameSettings::PrintFFontWeight, nullptr, 0, 1000},
    {"FFontItalic", &MainFrameSettings::PrintFFontItalic, nullptr, 0, 1},
    {"FFontUnderline", &MainFrameSettings::PrintFFontUnderline, nullptr, 0, 1},
    {"FFontStrikethru", &MainFrameSettings::PrintFFontStrikethru, nullptr, 0, 1},
    {"FFontCharset", &MainFrameSettings::PrintFFontCharset, nullptr, 0, 255},
    {"stFFontName", nullptr, &MainFrameSettings::PrintFFontName, 0, 0},
    {"FFontColor", &MainFrameSettings::PrintFFontColor, nullptr, 0, kColour},
    {"Frame", &MainFrameSettings::PrintFrame, nullptr, 0, 1},
    {"Date", &MainFrameSettings::PrintDate, nullptr, 0, 1},
    {"Ann", &MainFrameSettings::PrintAnn, nullptr, 0, 1},
    {"MarginTop", &MainFrameSettings::PrintMarginTop, nullptr, 0, kMaxMillimetres},
    {"MarginLeft", &MainFrameSettings::PrintMarginLeft, nullptr, 0, kMaxMillimetres},
    {"MarginBottom", &MainFrameSettings::PrintMarginBottom, nullptr, 0, kMaxMillimetres},
    {"MarginRight", &MainFrameSettings::PrintMarginRight, nullptr, 0, kMaxMillimetres},
    {"MarginSpace", &MainFrameSettings::PrintMarginSpace, nullptr, 0, kMaxMillimetres},
    {"PicSizeTate", &MainFrameSettings::PrintPicSizeTate, nullptr, 0, kMaxMillimetres},
    {"PicSizeYoko", &MainFrameSettings::PrintPicSizeYoko, nullptr, 0, kMaxMillimetres},
    {"PicSizeSet", &MainFrameSettings::PrintPicSizeSet, nullptr, 0, 1},
};
// 43 rows, which with the 6 page values makes the 49 fields a photos-and-layout value record must
// have.
constexpr int kSettingCount = int(std::size(kSettingFields));
// The page values before the settings: path, paper, orientation, rows, columns,
// pattern.
constexpr int kPhotoPageFields = 6;
constexpr int kLayoutOnlyFields = 5;

// Must stay in the order in which the writer lists the values and kLayoutOrder reads them.
const char* const kLayoutOnlyKeys[kLayoutOnlyFields] = {"行数", "列数", "印刷形式", "用紙方向", "用紙"};
// The page values come in another order here than in a layout-only file; kPhotoOrder in the reader
// maps them back.
const char* const kPhotoPageKeys[kPhotoPageFields]
    = {"DBPath", "PaperSize", "Orientation", "Tate", "Yoko", "PrnKind"};
// The last key belongs to photos-and-layout files; a layout-only file gets the first five.
const char* const kPartKeys[6] = {"X座標", "Y座標", "幅", "高さ", "アイテムの種類", "ItemNo"};

// Any pattern other than 1 is written as INDEX, so the word is one that PatternOf accepts.
QString PatternWord(int pattern)
{
    return pattern == 1 ? QStringLiteral("LIST") : QStringLiteral("INDEX");
}

// A number field as a float, or nothing when it is not "[-]digits[.digits]".
std::optional<double> NumberOf(const QString& text)
{
    // The value passes through single precision, about seven significant digits: 12345.6789 comes
    // back as roughly 12345.6787. That is enough for twips but not for item numbers, which go
    // through IntegerOf.
    float value = 0;
    if (!ParseDecimalFloat(text, &value))
        return std::nullopt;
    return double(value);
}

// An integer field: the number truncated toward zero, taken from its digits so
// that large item numbers stay exact; nothing when the text is no number or the
// value does not fit.
std::optional<int> IntegerOf(const QString& text)
{
    // Used here as a check of the form alone; the rounded value is dropped. A float would turn
    // 16777217 into 16777216.
    if (!NumberOf(text))
        return std::nullopt;
    // Cutting at the point is what truncates toward zero: "-12.9" leaves "-12", and the sign is
    // then taken off and put back at the end.
    QString whole = text.left(text.indexOf(u'.') < 0 ? text.size() : text.indexOf(u'.'));
    const bool negative = whole.contains(u'-');
    whole.remove(u'-');
    // No digits before the point means a whole part of zero.
    if (whole.isEmpty())
        return 0;
    bool ok = false;
    // Eighteen digits always fit in 64 bits. A longer text leaves ok false and is refused, even if
    // its extra digits are leading zeros.
    const qlonglong v = whole.size() > 18 ? 0 : whole.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const qlonglong signedValue = negative ? -v : v;
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return std::nullopt;
    return int(signedValue);
}

// The words must match exactly, including case; anything else makes the reader refuse the file.
std::optional<int> PatternOf(const QString& word)
{
    if (word == QLatin1String("INDEX"))
        return 0;
    if (word == QLatin1String("LIST"))
        return 1;
    return std::nullopt;
}

// Writes one record; false at the first field that cannot be written, also a
// text that code page 932 cannot hold (it would come back as "?").
bool WriteRecord(CCsvFile& file, const QStringList& fields)
{
    // Stops at the first failure, leaving a partial record behind; the caller must then not close
    // the file as a success.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!cp932::isRepresentable(fields[i]))
            return false;
        // The second argument marks the last field, which ends the record.
        if (!file.WriteField(fields[i], i + 1 == fields.size(), ','))
            return false;
    }
    return true;
}

QString Fixed4(double v)
{
    // Four decimals with a period whatever the user's locale, so the decimal sign cannot be taken
    // for the field separator.
    return QString::asprintf("%.4f", v);
}

} // namespace

QString LayoutBaseFolder()
{
    // The parts are joined without a separator, so g_UserDataDir has to end with one.
    return g_UserDataDir + QStringLiteral("print");
}

int LayoutFileSettingCount()
{
    return kSettingCount;
}

void ApplyLayoutFileSettings(const PrintLayoutFile& layout, MainFrameSettings& settings)
{
    // Members that have no row in the table keep their value in the target, and the page values
    // such as rows and paper size are not copied here.
    for (const SettingField& f : kSettingFields) {
        if (f.number)
            settings.*f.number = layout.settings.*f.number;
        else
            settings.*f.text = layout.settings.*f.text;
    }
}

QString WritePrintLayoutFile(const QString& path, const PrintLayoutFile& layout, double dx, double dy)
{
    CCsvFile file;
    if (!file.Open(path, CCsvFile::modeWrite | CCsvFile::modeCreate))
        return kLayoutSaveFailed;
    const bool photos = layout.kind == LFK_PHOTOS_AND_LAYOUT;
    QStringList keys, values;
    if (photos) {
        for (const char* k : kPhotoPageKeys)
            keys << QString::fromUtf8(k);
        values << layout.dbPath << QString::number(layout.paperSize) << QString::number(layout.orientation)
               << QString::number(layout.rows) << QString::number(layout.cols) << PatternWord(layout.pattern);
        // Key and value are appended in the same step, which keeps the two records aligned column
        // by column.
        for (const SettingField& f : kSettingFields) {
            keys << QString::fromUtf8(f.key);
            values << (f.number ? QString::number(layout.settings.*f.number) : layout.settings.*f.text);
        }
    } else {
        for (const char* k : kLayoutOnlyKeys)
            keys << QString::fromUtf8(k);
        values << QString::number(layout.rows) << QString::number(layout.cols) << PatternWord(layout.pattern)
               << QString::number(layout.orientation) << QString::number(layout.paperSize);
    }
    QStringList partKeys;
    for (int i = 0; i < (photos ? 6 : 5); ++i)
        partKeys << QString::fromUtf8(kPartKeys[i]);
    // The three leading records go out in this fixed order, since the reader tells them apart by
    // index alone.
    bool ok = WriteRecord(file, keys) && WriteRecord(file, values) && WriteRecord(file, partKeys);
    for (size_t i = 0; ok && i < layout.parts.size(); ++i) {
        const LayoutPartRow& p = layout.parts[i];
        // With left 1440 and dx 100 the file holds 1440 - 56.7 + 100 = 1483.3, and reading gives
        // 1483.3 - 100 + 56.7 = 1440 again. Width and height are not shifted.
        QStringList row{Fixed4(p.left - kStoredOffset + dx), Fixed4(p.top - kStoredOffset + dy),
            Fixed4(p.width), Fixed4(p.height),
            p.kind == 0 ? QStringLiteral("IMAGE") : QStringLiteral("TEXT")};
        if (photos)
            row << QString::number(p.itemNo);
        ok = WriteRecord(file, row);
    }
    // Without a successful Close the written fields are dropped and an old file
    // of that name stays as it was.
    if (!ok || !file.Close())
        return kLayoutWriteError;
    return QString();
}

LayoutReadStatus ReadPrintLayoutFile(
    const QString& path, int kind, double dx, double dy, PrintLayoutFile* out)
{
    CCsvFile file;
    if (!file.Open(path, CCsvFile::modeRead))
        return LayoutReadStatus::OpenFailed;
    // Counting moves through the file, so it has to be rewound before the fields are read.
    const qint64 records = file.CountRecords(',');
    if (records < 0 || !file.Rewind())
        return LayoutReadStatus::AccessFailed;
    // The file must hold its value record.
    if (records < 2)
        return LayoutReadStatus::Invalid;

    const bool photos = kind == LFK_PHOTOS_AND_LAYOUT;
    // Everything is collected here, so each early return below leaves *out untouched.
    PrintLayoutFile layout;
    layout.kind = kind;
    // Kept across records: once the input ends, a later pass reads no field, n stays 0 and the
    // checks after the inner loop refuse a missing value or part record.
    bool more = true;
    // Record 0 holds the keys, 1 the values, 2 the part keys, and parts start at 3. A file of two
    // or three records is thus a valid layout without parts.
    for (qint64 r = 0; r < records; ++r) {
        bool endOfRecord = false;
        int n = 0;
        LayoutPartRow row;
        bool haveKind = false;
        while (!endOfRecord && more) {
            QString field;
            if (!file.ReadField(field, more, endOfRecord, ',', kMaxFieldBytes))
                return LayoutReadStatus::Invalid;
            ++n;
            if (r == 0 || r == 2)
                continue; // the key records are not examined
            if (r == 1) {
                const int pageFields = photos ? kPhotoPageFields : kLayoutOnlyFields;
                // Also keeps the index into the order tables and kSettingFields below within
                // bounds.
                if (n > pageFields + (photos ? kSettingCount : 0))
                    return LayoutReadStatus::Invalid;
                // Field n of the page values in the order of the kind.
                static const int kPhotoOrder[kPhotoPageFields] = {-1, 4, 3, 0, 1, 2};
                // The codes are 0 rows, 1 columns, 2 pattern, 3 orientation, 4 paper size and -1
                // database path. In a photos-and-layout file field 2 has code 4 and so sets the
                // paper size.
                static const int kLayoutOrder[kLayoutOnlyFields] = {0, 1, 2, 3, 4};
                if (n <= pageFields) {
                    const int what = photos ? kPhotoOrder[n - 1] : kLayoutOrder[n - 1];
                    if (what < 0) {
                        layout.dbPath = field;
                    } else if (what == 2) {
                        const auto p = PatternOf(field);
                        if (!p)
                            return LayoutReadStatus::Invalid;
                        layout.pattern = *p;
                    } else {
                        const auto v = IntegerOf(field);
                        if (!v)
                            return LayoutReadStatus::Invalid;
                        // Indexed by the code; slot 2 is null because the pattern was dealt with
                        // in the branch above.
                        int* targets[5]
                            = {&layout.rows, &layout.cols, nullptr, &layout.orientation, &layout.paperSize};
                        *targets[what] = *v;
                    }
                } else {
                    // Field 7 gives index 0, TextBackColor, and field 49 gives index 42,
                    // PicSizeSet.
                    const SettingField& f = kSettingFields[n - pageFields - 1];
                    if (f.text) {
                        layout.settings.*f.text = field;
                    } else {
                        const auto v = IntegerOf(field);
                        if (!v || *v < f.low || *v > f.high)
                            return LayoutReadStatus::Invalid;
                        layout.settings.*f.number = *v;
                    }
                }
                continue;
            }
            // A part row.
            if (n <= 4) {
                const auto v = NumberOf(field);
                if (!v || !std::isfinite(*v))
                    return LayoutReadStatus::Invalid;
                double* targets[4] = {&row.left, &row.top, &row.width, &row.height};
                *targets[n - 1] = *v;
            } else if (n == 5) {
                if (field == QLatin1String("IMAGE"))
                    row.kind = 0;
                else if (field == QLatin1String("TEXT"))
                    row.kind = 1;
                else
                    return LayoutReadStatus::Invalid;
                haveKind = true;
            } else if (n == 6) {
                // For a TEXT row the sixth field is accepted without being looked at, and itemNo
                // stays 0.
                if (row.kind == 0) {
                    const auto v = IntegerOf(field);
                    if (!v)
                        return LayoutReadStatus::Invalid;
                    row.itemNo = *v;
                    layout.itemNos.push_back(*v);
                }
            } else {
                return LayoutReadStatus::Invalid;
            }
        }
        if (r == 1) {
            // A value record cut short leaves the file unusable: every value must
            // be there before any is applied.
            const int expected = photos ? kPhotoPageFields + kSettingCount : kLayoutOnlyFields;
            // Too many fields were refused in the loop, so this catches a record that is too
            // short.
            if (n != expected)
                return LayoutReadStatus::Invalid;
            const bool flag = layout.orientation == 0 || layout.orientation == 1;
            if (layout.rows < 1 || layout.rows > 10 || layout.cols < 1 || layout.cols > 10 || !flag)
                return LayoutReadStatus::Invalid;
        } else if (r >= 3) {
            if (n < 5 || !haveKind)
                return LayoutReadStatus::Invalid;
            // A part must have a size and lie near a sheet: no paper is larger
            // than the limit, and a part far off it could never be seen or
            // dragged back.
            if (!(row.width > 0 && row.width <= kMaxLayoutTwips && row.height > 0
                    && row.height <= kMaxLayoutTwips && std::abs(row.left) <= kMaxLayoutTwips
                    && std::abs(row.top) <= kMaxLayoutTwips))
                return LayoutReadStatus::Invalid;
            // The limits above were applied to the stored position, before this shift back to page
            // coordinates.
            row.left = row.left - dx + kStoredOffset;
            row.top = row.top - dy + kStoredOffset;
            layout.parts.push_back(row);
        }
    }
    *out = std::move(layout);
    return LayoutReadStatus::Ok;
}
