/*
 * Checks what is typed on the preference pages and converts it to and from its stored form,
 * without touching a widget. The title and folder checks return an empty string for accepted text
 * and otherwise the message to show, so the first failed test decides what the user reads. Lengths
 * are counted in code page 932 bytes, not in characters. The font size, pattern and Exif
 * conversions come in pairs, one for each direction, and a change to one side must be matched in
 * the other.
 */
#include "shell/preferences/kankyorules.h"

#include "platform/text/cp932.h"
#include "store/system/mbstring.h"

#include <cmath>

namespace {

// Lists the blanks one by one, because QChar::isSpace would also accept the full-width blank
// U+3000, which has to stay in the text.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

} // namespace

QString ForbiddenNameChars()
{
    return QStringLiteral("\"\\/:<>*?|");
}

bool HoldsForbiddenNameChar(const QString& text)
{
    const QString forbidden = ForbiddenNameChars();
    for (QChar c : text) {
        if (forbidden.contains(c))
            return true;
    }
    return false;
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString CheckScanTitle(const QString& title, int datePart, int timePart)
{
    const QString t = TrimBlanks(title);
    // A title of blanks alone counts as empty. With a date or time part chosen it passes here, and
    // the tests below accept it too.
    if (t.isEmpty() && datePart == 0 && timePart == 0)
        return QStringLiteral("画像のタイトル名を入力してください。");
    // Exactly 100 bytes still pass, for example 50 full-width characters of two bytes each.
    if (cp932::byteLength(t) >= 101)
        return QStringLiteral("画像のタイトル名が長すぎます。\n半角１００文字以内にして下さい。");
    if (HoldsForbiddenNameChar(t))
        return QStringLiteral("画像のタイトル名に  %1  は使えません。").arg(ForbiddenNameChars());
    return QString();
}

QString CheckImportFolderTexts(const std::array<QString, 4>& texts)
{
    qsizetype bytes = 0;
    bool forbidden = false;
    // All four texts are read before judging, so an excessive total length is reported ahead of a
    // forbidden character, whichever text holds it.
    for (const QString& t : texts) {
        bytes += cp932::byteLength(t);
        forbidden = forbidden || HoldsForbiddenNameChar(t);
    }
    if (bytes >= 193)
        return QStringLiteral(
            "日付振り分けのフォルダ名が長すぎます。\n全角100文字、半角200文字以内にして下さい。");
    if (forbidden)
        return QStringLiteral("日付振り分けのフォルダ名に  %1  は使えません。").arg(ForbiddenNameChars());
    return QString();
}

bool FavoriteNameFits(const QString& name)
{
    return cp932::byteLength(name) <= 40;
}

FontSizeCheck CheckFontSize(const QString& text, int* tenths)
{
    const QString t = TrimBlanks(text);
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || t.isEmpty() || !std::isfinite(value))
        return FontSizeCheck::NotNumber;
    if (value < 2.0 || value > 11.0)
        return FontSizeCheck::OutOfRange;
    // Counts the digits as typed, not the value: "9.10" is refused although it equals 9.1.
    const qsizetype point = t.indexOf(u'.');
    if (point >= 0) {
        qsizetype digits = 0;
        for (qsizetype i = point + 1; i < t.size() && t[i].isDigit(); ++i)
            ++digits;
        if (digits > 1)
            return FontSizeCheck::TooManyDecimals;
    }
    // Rounds because the product may land just beside the whole number; 9.1 gives 91.
    if (tenths)
        *tenths = int(std::lround(value * 10.0));
    return FontSizeCheck::Ok;
}

QString FontSizeText(int tenths)
{
    // Six significant digits hide the binary error of the product and drop trailing zeros: 91
    // gives "9.1", 100 gives "10".
    return QString::number(tenths * 0.1, 'g', 6);
}

QString ThumbExtToEditText(const QString& stored)
{
    QStringList shown;
    // Each stored pattern ends in a bar, so the split leaves an empty last part to skip.
    for (const QString& pattern : stored.split(u'|', Qt::SkipEmptyParts))
        shown << (pattern.contains(u',') ? u'"' + pattern + u'"' : pattern);
    return shown.join(QStringLiteral(", "));
}

bool ThumbExtFromEditText(const QString& text, QString* stored)
{
    QStringList fields;
    if (SplitDelimitedList(TrimBlanks(text), QChar(), &fields, 0) != SPLIT_OK)
        return false;
    QString out;
    for (QString field : fields) {
        field = TrimBlanks(field);
        // "doc" and ".doc" both become "*.doc".
        if (!field.startsWith(QStringLiteral("*.")))
            field.prepend(field.startsWith(u'.') ? QStringLiteral("*") : QStringLiteral("*."));
        // After "*." there must be at least one character and no further star, point or bar.
        // "tar.gz" becomes "*.tar.gz" and is refused; a bar would cut the stored list in the wrong
        // place.
        const QString rest = field.mid(2);
        if (field.size() == 2 || rest.contains(u'*') || rest.contains(u'.') || rest.contains(u'|'))
            return false;
        out += field + u'|';
    }
    // Written only after every field has passed, so a refused text leaves the caller's value
    // alone.
    if (stored)
        *stored = out;
    return true;
}

std::vector<int> ExifOrderFromPositions(const std::array<int, 35>& positions)
{
    std::vector<int> order;
    for (int position = 0; position < 35; ++position) {
        // Gaps close up and the lowest field wins a shared position: with field 3 at 0 and fields
        // 7 and 9 both at 2, the order is {3, 7} and field 9 is left out.
        for (int field = 0; field < 35; ++field) {
            if (positions[size_t(field)] == position) {
                order.push_back(field);
                break;
            }
        }
    }
    return order;
}

std::array<int, 35> ExifPositionsFromOrder(const std::vector<int>& order)
{
    std::array<int, 35> positions;
    positions.fill(-1);
    for (size_t i = 0; i < order.size(); ++i) {
        // A number out of range is skipped but still uses up its place, and a field listed twice
        // keeps the later one. {3, 7} gives field 3 place 0 and field 7 place 1.
        if (order[i] >= 0 && order[i] < 35)
            positions[size_t(order[i])] = int(i);
    }
    return positions;
}

const std::array<QString, 35>& ExifFieldLabels()
{
    // The index is the field number that the stored positions and the display order use, so moving
    // an entry would relabel fields in existing settings.
    static const std::array<QString, 35> labels{QStringLiteral("ｵﾘｼﾞﾅﾙ名称"), QStringLiteral("ﾌｧｲﾙｻｲｽﾞ"),
        QStringLiteral("画像ｻｲｽﾞ"), QStringLiteral("解説"), QStringLiteral("ﾒｰｶｰ名"),
        QStringLiteral("機種名"), QStringLiteral("ｿﾌﾄｳｪｱ"), QStringLiteral("生成日時"),
        QStringLiteral("ﾃﾞｼﾞﾀﾙ化日時"), QStringLiteral("変更日時"), QStringLiteral("著作権"),
        QStringLiteral("ｼｬｯﾀｰｽﾋﾟｰﾄﾞ"), QStringLiteral("ｼｬｯﾀｰｽﾋﾟｰﾄﾞ(APEX)"),
        QStringLiteral("ﾚﾝｽﾞ絞り値(APEX)"), QStringLiteral("対象物の明るさ(APEX)"),
        QStringLiteral("露光補正量(APEX)"), QStringLiteral("ﾚﾝｽﾞF値"), QStringLiteral("ﾚﾝｽﾞ開放最大F値"),
        QStringLiteral("被写体までの距離"), QStringLiteral("露光制御ﾓｰﾄﾞ"), QStringLiteral("CCD感度"),
        QStringLiteral("Exifﾊﾞｰｼﾞｮﾝ"), QStringLiteral("自動露出の測光ﾓｰﾄﾞ"), QStringLiteral("光源"),
        QStringLiteral("ﾌﾗｯｼｭの発光状態"), QStringLiteral("ﾚﾝｽﾞの焦点距離"), QStringLiteral("ﾕｰｻﾞｰｺﾒﾝﾄ"),
        QStringLiteral("ﾌﾗｯｼｭﾋﾟｯｸｽﾊﾞｰｼﾞｮﾝ"), QStringLiteral("色空間"), QStringLiteral("音声ﾌｧｲﾙ名"),
        QStringLiteral("CCD位置の画像密度"), QStringLiteral("露出ｲﾝﾃﾞｯｸｽ"), QStringLiteral("ｲﾒｰｼﾞｾﾝｻ形式"),
        QStringLiteral("ﾌｧｲﾙｿｰｽ"), QStringLiteral("ｼｰﾝﾀｲﾌﾟ")};
    return labels;
}
