#include "print/cards/cardfile.h"

#include "platform/text/cp932.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <climits>

namespace {

// The keys in the order the reader expects them.
constexpr std::array<const char*, 11> kKeys{"SoftName", "Vertion", "FontFlg", "FontName", "FontItalic",
    "FontBold", "FontSize", "FontCharSet", "FontStyle", "SetImaStyle", "BkImage"};
enum KeyIndex {
    K_SOFT_NAME,
    K_VERSION,
    K_FONT_FLG,
    K_FONT_NAME,
    K_FONT_ITALIC,
    K_FONT_BOLD,
    K_FONT_SIZE,
    K_FONT_CHARSET,
    K_FONT_STYLE,
    K_STYLE,
    K_BACK,
};

const QByteArray kSoftName = QByteArrayLiteral("vorozuza");
const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// A decimal number at the start of the value, as the C library reads one:
// leading blanks, a sign, digits; no number gives 0. Values beyond an int are
// held at its limits.
qint32 DecimalPrefix(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<qint32>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// The text after the line's first "=", or the whole line without one.
QByteArray ValueOf(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? line : line.mid(eq + 1);
}

} // namespace

QByteArray CardFileBytes(const CardDesign& d)
{
    // Code page 932 as long as it holds every text. A picture path or a font
    // name it cannot hold ("café😀.jpg") would come back as "?" and name no
    // file; such a design is written in UTF-8 behind a byte-order mark, which
    // the reader knows, so that it reads back whole.
    bool fits = cp932::isRepresentable(d.FontName) && cp932::isRepresentable(d.FontStyle);
    for (const QString& picture : d.pictures)
        fits = fits && cp932::isRepresentable(picture);
    QByteArray out = fits ? QByteArray() : kUtf8Mark;
    auto line
        = [&out, fits](const QString& text) { out += (fits ? cp932::encode(text) : text.toUtf8()) + "\r\n"; };
    line(QStringLiteral("[VERTION INFO]"));
    line(QStringLiteral("SoftName\t=vorozuza"));
    line(QStringLiteral("Vertion\t\t=100"));
    line(QString());
    line(QStringLiteral("[SET FONT]"));
    line(QStringLiteral("FontFlg\t\t=%1").arg(d.FontFlg));
    line(QStringLiteral("FontName\t=") + d.FontName);
    line(QStringLiteral("FontItalic\t=%1").arg(d.FontItalic));
    line(QStringLiteral("FontBold\t=%1").arg(d.FontBold));
    line(QStringLiteral("FontSize\t=%1").arg(d.FontSize));
    line(QStringLiteral("FontCharSet\t=%1").arg(d.FontCharSet));
    line(QStringLiteral("FontStyle\t=") + d.FontStyle);
    line(QString());
    line(QStringLiteral("[SET IMAGE]"));
    line(QStringLiteral("SetImaStyle\t=%1").arg(d.SetImaStyle));
    line(QStringLiteral("BkImage\t\t=%1").arg(d.BkImage));
    line(QString());
    for (int n = 0; n < kCardCount; ++n)
        line(QStringLiteral("TR%1\t=").arg(n, 2, 10, QLatin1Char('0')) + d.pictures[size_t(n)]);
    line(QString());
    return out;
}

bool WriteCardFile(const QString& path, const CardDesign& design)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = CardFileBytes(design);
    // Qt's commit can report success after a short write (a full disk, a file
    // size limit): the flush is checked first, or a cut file would replace the
    // saved deck.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

CardFileStatus ParseCardFile(const QByteArray& bytes, CardDesign* design)
{
    std::array<QByteArray, kKeys.size()> values;
    std::array<QByteArray, kCardCount> cards;
    size_t keys = 0;
    int cardLines = 0;
    const bool utf8 = bytes.startsWith(kUtf8Mark);
    auto decode
        = [utf8](const QByteArray& text) { return utf8 ? QString::fromUtf8(text) : cp932::decode(text); };
    qsizetype start = utf8 ? kUtf8Mark.size() : 0;
    while (start < bytes.size() && cardLines < kCardCount) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (keys < kKeys.size()) {
            if (line.contains(kKeys[keys]))
                values[keys++] = ValueOf(line);
        } else if (line.contains(
                       QByteArrayLiteral("TR") + QByteArray::number(cardLines).rightJustified(2, '0'))) {
            cards[size_t(cardLines++)] = ValueOf(line);
        }
    }
    // A file that lacks any key would leave values the file never gave.
    if (keys < kKeys.size() || values[K_SOFT_NAME] != kSoftName)
        return CardFileStatus::NotOurs;
    if (DecimalPrefix(values[K_VERSION]) < 100)
        return CardFileStatus::OldVersion;

    CardDesign d;
    d.FontFlg = DecimalPrefix(values[K_FONT_FLG]);
    d.FontName = decode(values[K_FONT_NAME]);
    d.FontItalic = DecimalPrefix(values[K_FONT_ITALIC]);
    d.FontBold = DecimalPrefix(values[K_FONT_BOLD]);
    // A size the font dialog cannot give (0 when the value is no number, or a
    // huge one) would draw a 0-point or giant font.
    d.FontSize = DecimalPrefix(values[K_FONT_SIZE]);
    if (d.FontSize < kMinFontSize || d.FontSize > kMaxFontSize)
        d.FontSize = kDefaultFontSize;
    d.FontCharSet = static_cast<quint8>(DecimalPrefix(values[K_FONT_CHARSET]) & 0xFF);
    d.FontStyle = decode(values[K_FONT_STYLE]);
    d.SetImaStyle = DecimalPrefix(values[K_STYLE]);
    d.BkImage = DecimalPrefix(values[K_BACK]);
    for (int n = 0; n < kCardCount; ++n)
        d.pictures[size_t(n)] = decode(cards[size_t(n)]);
    d.fontChosenOnce = true;
    *design = d;
    return CardFileStatus::Ok;
}

CardFileStatus LoadCardFile(const QString& path, CardDesign* design, QStringList* missing)
{
    if (!path.endsWith(QStringLiteral(".trp"), Qt::CaseSensitive))
        return CardFileStatus::WrongExtension;
    QFile file;
    if (!OpenRegularFile(file, path))
        return CardFileStatus::Unreadable;
    CardDesign loaded;
    const CardFileStatus status = ParseCardFile(file.readAll(), &loaded);
    if (status != CardFileStatus::Ok)
        return status;
    for (QString& picture : loaded.pictures) {
        if (!picture.isEmpty() && !IsRegularFile(picture)) {
            if (missing)
                missing->append(picture);
            picture.clear();
        }
    }
    *design = loaded;
    return CardFileStatus::Ok;
}

QString CardFileMessage(CardFileStatus status)
{
    switch (status) {
    case CardFileStatus::WrongExtension:
        return QStringLiteral("対応形式のファイルではないため読み込めません。");
    case CardFileStatus::NotOurs:
        return QStringLiteral("vorozuza対応のファイルではないため読み込めません。");
    case CardFileStatus::OldVersion:
        return QStringLiteral("*.trpファイルのバージョンが古いため読み込めません。");
    case CardFileStatus::Ok:
    case CardFileStatus::Unreadable:
        break;
    }
    return QString();
}
