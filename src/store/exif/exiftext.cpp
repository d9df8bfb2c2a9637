/*
 * Formats the Exif values of an item's side file as labelled text lines, in the order given by the
 * display-position settings. FormatExifText finds and reads the side file, FormatExifDocument
 * walks the positions, and formatField builds each entry from a row of kFields. A tag that cannot
 * be read drops its part of the text, while a tag with an empty value shows a dash.
 */
#include "store/exif/exiftext.h"

#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"

namespace {

// Says what the second tag adds: a unit after the value, a fraction after a point, the exposure
// fraction in parentheses, or the height belonging to a width.
enum class Extra { None, Unit, Fraction, Exposure, HeightPart };

struct Field {
    const char* tabFormat; // the label and what follows it up to the value
    const char* colonFormat;
    int tag;
    Extra extra = Extra::None;
    int extraTag = 0; // unit, fraction or height tag
    const char* defaultUnit = nullptr;
};

// In the order of the display-position settings.
const Field kFields[kExifTextFieldCount] = {
    {"【ｵﾘｼﾞﾅﾙ名称】\t\t", "【ｵﾘｼﾞﾅﾙ名称】：", 1},
    {"【ﾌｧｲﾙｻｲｽﾞ】\t\t", "【ﾌｧｲﾙｻｲｽﾞ】：", 2, Extra::Unit, 3, " bytes"},
    {"【画像ｻｲｽﾞ】\t\t(w)", "【画像ｻｲｽﾞ】：(w)", 47, Extra::HeightPart, 48},
    {"【解説】\t\t", "【解説】：", 4},
    {"【ﾒｰｶｰ名】\t\t", "【ﾒｰｶｰ名】：", 5},
    {"【機種名】\t\t", "【機種名】：", 6},
    {"【ｿﾌﾄｳｪｱ】\t\t", "【ｿﾌﾄｳｪｱ】：", 7},
    {"【生成日時】\t\t", "【生成日時】：", 18, Extra::Fraction, 42},
    {"【ﾃﾞｼﾞﾀﾙ化日時】\t", "【ﾃﾞｼﾞﾀﾙ化日時】：", 19, Extra::Fraction, 43},
    {"【変更日時】\t\t", "【変更日時】：", 8, Extra::Fraction, 41},
    {"【著作権】\t\t", "【著作権】：", 9},
    {"【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ】\t\t", "【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ】：", 10, Extra::Exposure, 12, " 秒"},
    {"【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ(APEX)】\t", "【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ(APEX)】：", 20, Extra::Unit, 21, " TV"},
    {"【ﾚﾝｽﾞ絞り値(APEX)】\t", "【ﾚﾝｽﾞ絞り値(APEX)】：", 22, Extra::Unit, 23, " AV"},
    {"【対象物の明るさ(APEX)】", "【対象物の明るさ(APEX)】：", 24, Extra::Unit, 25, " BV"},
    {"【露光補正量(APEX)】\t", "【露光補正量(APEX)】：", 26, Extra::Unit, 27, " EV"},
    {"【ﾚﾝｽﾞF値】\t\t", "【ﾚﾝｽﾞF値】：", 13},
    {"【ﾚﾝｽﾞ開放最大F値】\t", "【ﾚﾝｽﾞ開放最大F値】：", 28},
    {"【被写体までの距離】\t", "【被写体までの距離】：", 30, Extra::Unit, 31, " m"},
    {"【露光制御ﾓｰﾄﾞ】\t", "【露光制御ﾓｰﾄﾞ】：", 14},
    {"【CCD感度】\t\t", "【CCD感度】：", 16},
    {"【Exifﾊﾞｰｼﾞｮﾝ】\t\t", "【Exifﾊﾞｰｼﾞｮﾝ】：", 17},
    {"【自動露出の測光ﾓｰﾄﾞ】\t", "【自動露出の測光ﾓｰﾄﾞ】：", 32},
    {"【光源】\t\t", "【光源】：", 34},
    {"【ﾌﾗｯｼｭの発光状態】\t", "【ﾌﾗｯｼｭの発光状態】：", 36},
    {"【ﾚﾝｽﾞの焦点距離】\t", "【ﾚﾝｽﾞの焦点距離】：", 38, Extra::Unit, 39, " mm"},
    {"【ﾕｰｻﾞｰｺﾒﾝﾄ】\t\t", "【ﾕｰｻﾞｰｺﾒﾝﾄ】：", 40},
    {"【ﾌﾗｯｼｭﾋﾟｯｸｽﾊﾞｰｼﾞｮﾝ】\t", "【ﾌﾗｯｼｭﾋﾟｯｸｽﾊﾞｰｼﾞｮﾝ】：", 44},
    {"【色空間】\t\t", "【色空間】：", 45},
    {"【音声ﾌｧｲﾙ名】\t\t", "【音声ﾌｧｲﾙ名】：", 49},
    {"【CCD位置の画像密度】\t(w)", "【CCD位置の画像密度】：(w)", 50, Extra::HeightPart, 51},
    {"【露出ｲﾝﾃﾞｯｸｽ】\t\t", "【露出ｲﾝﾃﾞｯｸｽ】：", 52},
    {"【ｲﾒｰｼﾞｾﾝｻ形式】\t", "【ｲﾒｰｼﾞｾﾝｻ形式】：", 53},
    {"【ﾌｧｲﾙｿｰｽ】\t\t", "【ﾌｧｲﾙｿｰｽ】：", 55},
    {"【ｼｰﾝﾀｲﾌﾟ】\t\t", "【ｼｰﾝﾀｲﾌﾟ】：", 57},
};

const QString kEmptyValue = QStringLiteral("－");
const QString kLineEnd = QStringLiteral("\r\n");

bool readTag(const ExifXmlDocument& doc, int tag, QString* text)
{
    // The reader returns 0 on success, so true with an empty text means the tag is there without a
    // value. formatField relies on that difference.
    return doc.GetStrExifData(tag, text, kExifTextBuffer) == 0;
}

// " " and the unit tag's text, or the field's default unit.
QString unitOf(const ExifXmlDocument& doc, const Field& f, int unitTag)
{
    QString unit;
    if (readTag(doc, unitTag, &unit))
        return u' ' + unit;
    // Default units carry their own leading space, as in " bytes", whereas a unit read from the
    // document gets one added above.
    return QString::fromUtf8(f.defaultUnit);
}

// A count of pixels is stored in the side file as a real number ("1600.000000");
// it is shown as the whole number it is. Anything else is shown as stored.
QString pixelCountText(const QString& stored)
{
    bool ok = false;
    const double v = stored.toDouble(&ok);
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. Written as a negation, the test also turns away NaN. "1600.5" fails the last
    // comparison and stays as stored.
    if (!ok || !(v >= 0 && v <= 2147483647.0) || v != double(qint64(v)))
        return stored;
    return QString::number(qint64(v));
}

QString formatField(const ExifXmlDocument& doc, const Field& f, bool colon)
{
    const QString label = QString::fromUtf8(colon ? f.colonFormat : f.tabFormat);

    // Width and height are read independently, so either may be missing; a height alone appears
    // without the label. With 1600 and 1200 the colon layout gives "(w)1600  (h)1200" on one line,
    // the tab layout two lines.
    if (f.extra == Extra::HeightPart) {
        QString out;
        QString width, height;
        // Only the image size is turned into whole numbers; the density field shares this branch
        // but keeps its values as stored.
        const bool pixels = f.tag == kExifTagWidth;
        if (readTag(doc, f.tag, &width)) {
            if (pixels)
                width = pixelCountText(width);
            out += label + (width.isEmpty() ? kEmptyValue : width);
            if (!colon)
                out += kLineEnd;
        }
        if (readTag(doc, f.extraTag, &height)) {
            if (pixels)
                height = pixelCountText(height);
            out += (colon ? QStringLiteral("  (h)") : QStringLiteral("\t\t\t(h)"))
                + (height.isEmpty() ? kEmptyValue : height);
        }
        if (out.isEmpty())
            return {};
        // In the tab layout a width without a height has already ended its line; a second line end
        // would leave a blank one.
        if (!out.endsWith(kLineEnd))
            out += kLineEnd;
        return out;
    }

    QString value;
    if (!readTag(doc, f.tag, &value))
        return {};
    const bool empty = value.isEmpty();
    QString out = label + (empty ? kEmptyValue : value);
    switch (f.extra) {
    case Extra::Unit:
        if (!empty)
            out += unitOf(doc, f, f.extraTag);
        break;
    case Extra::Fraction: {
        QString fraction;
        if (readTag(doc, f.extraTag, &fraction) && !fraction.isEmpty())
            out += u'.' + fraction;
        break;
    }
    // The extra tag holds the fraction here, so the unit comes from a fixed tag. Texts "0.008" and
    // "1/125" give "0.008(1/125) 秒" when no unit is stored. Without the fraction no unit is added
    // either.
    case Extra::Exposure: {
        QString fraction;
        if (readTag(doc, f.extraTag, &fraction)) {
            out += u'(' + fraction + u')';
            if (!empty)
                out += unitOf(doc, f, kExifTagExposureTimeUnit);
        }
        break;
    }
    case Extra::None:
    // This case returned above; it is listed so that the switch names every value.
    case Extra::HeightPart:
        break;
    }
    return out + kLineEnd;
}

} // namespace

// positions[i] is the place of kFields[i], so the two must keep the same order. With positions[3]
// at 0, the fourth field comes first. A value outside 0 to kExifTextFieldCount - 1 hides the
// field, and an unclaimed place leaves no blank line.
QString FormatExifDocument(
    const ExifXmlDocument& doc, const std::array<int, kExifTextFieldCount>& positions, bool colonLayout)
{
    QString text;
    for (int p = 0; p < kExifTextFieldCount; ++p) {
        // When two fields claim a position, the earlier one in field order shows.
        for (int i = 0; i < kExifTextFieldCount; ++i) {
            if (positions[size_t(i)] != p)
                continue;
            text += formatField(doc, kFields[i], colonLayout);
            break;
        }
    }
    return text;
}

bool FormatExifText(const CDesktopManager& manager, int albumKind, int albumNo, const ItemData& item,
    QString& text, bool colonLayout)
{
    // Cleared first, so a false return leaves the text empty. True only means the side file was
    // read; the text can still be empty when no displayed tag is present.
    text.clear();
    const QString dbPath = ExifAlbumDbPath(manager, albumKind, albumNo);
    if (dbPath.isEmpty())
        return false;
    ExifXmlDocument doc;
    if (doc.ReadExifXML(ExifSideFilePath(dbPath, item.ItemNo)) != 0)
        return false;
    text = FormatExifDocument(doc, MainFrame().Settings().KankyoExifPositions, colonLayout);
    return true;
}
