/*
 * Turns the bytes of the label paper table into a list of papers that can be laid out, and formats
 * a paper for display. The kKeys table drives both passes of ReadCardPaperTable: the first files
 * each line's value under the keys whose names occur in the line, the second joins the n-th value
 * of every key into the n-th paper and drops those outside the limits. An index into the result is
 * therefore not a position in the table. LoadCardPaperTable hands the whole file to that reader.
 */
#include "print/cards/cardpaper.h"

#include "platform/fs/regularfile.h"
#include "platform/text/cp932.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <climits>

namespace {

enum KeyKind { Integer, Text };

// One of the two member pointers is set, as kind tells; the other is nullptr and must not be used,
// so a new key needs its kind and its pointer to agree.
struct Key {
    const char* name;
    KeyKind kind;
    int CardPaperInfo::*integer;
    QString CardPaperInfo::*text;
};

// The twenty keys in the table's order.
const std::array<Key, 20> kKeys{{
    {"PaperNo", Integer, &CardPaperInfo::PaperNo, nullptr},
    {"PaperName", Text, nullptr, &CardPaperInfo::PaperName},
    {"PaparVarious", Text, nullptr, &CardPaperInfo::PaparVarious},
    {"PaperMatrixW", Integer, &CardPaperInfo::PaperMatrixW, nullptr},
    {"PaperMatrixH", Integer, &CardPaperInfo::PaperMatrixH, nullptr},
    {"PaperMaker", Text, nullptr, &CardPaperInfo::PaperMaker},
    {"PaperTypeName", Text, nullptr, &CardPaperInfo::PaperTypeName},
    {"PaperMount", Text, nullptr, &CardPaperInfo::PaperMount},
    {"PaperTypeNum", Integer, &CardPaperInfo::PaperTypeNum, nullptr},
    {"PaperOrientation", Integer, &CardPaperInfo::PaperOrientation, nullptr},
    {"PaperSizeW", Integer, &CardPaperInfo::PaperSizeW, nullptr},
    {"PaperSizeH", Integer, &CardPaperInfo::PaperSizeH, nullptr},
    {"PaperTopM", Integer, &CardPaperInfo::PaperTopM, nullptr},
    {"PaperBottomM", Integer, &CardPaperInfo::PaperBottomM, nullptr},
    {"PaperLeftM", Integer, &CardPaperInfo::PaperLeftM, nullptr},
    {"PaperRightM", Integer, &CardPaperInfo::PaperRightM, nullptr},
    {"CardSizeW", Integer, &CardPaperInfo::CardSizeW, nullptr},
    {"CardSizeH", Integer, &CardPaperInfo::CardSizeH, nullptr},
    {"CardIntervalW", Integer, &CardPaperInfo::CardIntervalW, nullptr},
    {"CardIntervalH", Integer, &CardPaperInfo::CardIntervalH, nullptr},
}};

// The longest length a paper may give, in millimetres: more than any sheet a
// printer takes.
constexpr int kMaxPaperMm = 2000;
// Lengths that must be at least 1 mm.
int CardPaperInfo::*const kSides[] = {&CardPaperInfo::PaperSizeW, &CardPaperInfo::PaperSizeH,
    &CardPaperInfo::CardSizeW, &CardPaperInfo::CardSizeH};
// Lengths that may be 0 but not negative.
int CardPaperInfo::*const kSpaces[]
    = {&CardPaperInfo::PaperTopM, &CardPaperInfo::PaperBottomM, &CardPaperInfo::PaperLeftM,
        &CardPaperInfo::PaperRightM, &CardPaperInfo::CardIntervalW, &CardPaperInfo::CardIntervalH};

// A decimal number at the start of the text: leading blanks, a sign, digits;
// no digits give 0, and a number beyond an int is held at its limits.
int DecimalPrefix(const QByteArray& text)
{
    // For example " -12mm" gives -12 and "mm" gives 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The value is held at 2147483648 after each digit, so the next times ten cannot overflow 64
    // bits. The one step above INT_MAX lets a negative number reach INT_MIN; the clamp below
    // brings a positive one down to 2147483647.
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i] - '0'), qint64(INT_MAX) + 1);
    return int(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
}

} // namespace

QList<CardPaperInfo> ReadCardPaperTable(const QByteArray& bytes)
{
    // values[k] holds the values of kKeys[k] in file order.
    std::array<QList<QByteArray>, kKeys.size()> values;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // The last line may lack its line feed.
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // The cut is at the first "=", so later ones belong to the value; a line without "=" is
        // its own value. Cutting the raw bytes is sound because "=", CR and LF do not occur as
        // second bytes of a code page 932 character.
        const qsizetype eq = line.indexOf('=');
        const QByteArray value = eq < 0 ? line : line.mid(eq + 1);
        // The name may stand anywhere in the line, and the search goes on after a hit. No key name
        // is part of another, which keeps "PaperTypeName" and "PaperName" apart; a new key must
        // keep to that.
        for (size_t k = 0; k < kKeys.size(); ++k)
            if (line.contains(kKeys[k].name))
                values[k].append(value);
    }
    QList<CardPaperInfo> papers;
    // The first key, PaperNo, sets the number of papers; surplus values of the other keys are
    // ignored.
    const qsizetype count = values[0].size();
    for (qsizetype i = 0; i < count; ++i) {
        CardPaperInfo paper;
        bool complete = true;
        for (size_t k = 0; k < kKeys.size() && complete; ++k) {
            // Values are matched by position alone: if the second of three papers has no
            // PaperMount, it takes the third's, and the third is left out here.
            if (i >= values[k].size()) {
                complete = false;
                break;
            }
            if (kKeys[k].kind == Integer)
                paper.*(kKeys[k].integer) = DecimalPrefix(values[k][i]);
            else
                paper.*(kKeys[k].text) = cp932::decode(values[k][i]);
        }
        // A paper without labels would divide the pages by zero and never end
        // them; more labels than the skip grid holds would be marked outside it.
        if (!complete || paper.PaperMatrixW < 1 || paper.PaperMatrixW > kMaxLabelColumns
            || paper.PaperMatrixH < 1 || paper.PaperMatrixH > kMaxLabelRows)
            continue;
        // A sheet or label without size, or a margin or gap outside the sheet,
        // would print nothing where the user expects it.
        const bool lengths = std::all_of(std::begin(kSides), std::end(kSides),
                                 [&paper](int CardPaperInfo::*side) {
                                     return paper.*side >= 1 && paper.*side <= kMaxPaperMm;
                                 })
            && std::all_of(std::begin(kSpaces), std::end(kSpaces), [&paper](int CardPaperInfo::*space) {
                   return paper.*space >= 0 && paper.*space <= kMaxPaperMm;
               });
        if (!lengths)
            continue;
        papers.append(paper);
    }
    return papers;
}

bool LoadCardPaperTable(const QString& path, QList<CardPaperInfo>* papers)
{
    // Cleared first, so a failed load leaves an empty list and not the former papers.
    papers->clear();
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    *papers = ReadCardPaperTable(file.readAll());
    return true;
}

QString CardPaperMatrixText(const CardPaperInfo& paper)
{
    // Two columns and five rows give "2x5".
    return QStringLiteral("%1x%2").arg(paper.PaperMatrixW).arg(paper.PaperMatrixH);
}

// The texts of the table are joined with "+" and not passed through arg(), so a "%1" in a paper's
// name stays as it is.
QString CardPaperDetails(const CardPaperInfo& p)
{
    const QString end = QStringLiteral("\r\n");
    return QStringLiteral("【用紙名】") + p.PaperName + end + QStringLiteral("【用途】") + p.PaparVarious
        + end + QStringLiteral("【面数】") + CardPaperMatrixText(p) + end + QStringLiteral("【メーカー】")
        + p.PaperMaker + end + QStringLiteral("【用紙タイプ】") + p.PaperTypeName + end
        + QStringLiteral("【台紙】") + p.PaperMount
        + QStringLiteral("(%1mm x %2mm)").arg(p.PaperSizeW).arg(p.PaperSizeH) + end
        + QStringLiteral("【サイズ】") + QStringLiteral("%1mm x %2mm").arg(p.CardSizeW).arg(p.CardSizeH)
        + end;
}
