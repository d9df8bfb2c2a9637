#include "shell/mainframe/toolbarimages.h"

#include "shell/mainframe/commandids.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/toolbartable.h"

#include <QBitmap>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>

namespace {

// A short label for a picture: the caption's first character (two for the wide
// navigation pictures, which carry their whole caption).
QString Label(int id, bool wide)
{
    // Buttons whose caption does not start with a telling character.
    static const std::map<int, QString> shortLabels{{cmd::PreviewDrag, QStringLiteral("手")},
        {cmd::PreviewZoom, QStringLiteral("拡")}, {cmd::PreviewFit, QStringLiteral("全")},
        {cmd::PreviewFitWidth, QStringLiteral("幅")}, {cmd::PreviewFitHeight, QStringLiteral("高")},
        {cmd::SelectNone, QStringLiteral("解")}, {cmd::RegisterFavorites, QStringLiteral("登")},
        {cmd::ShowFavorites, QStringLiteral("検")}, {cmd::TagSearchAnd, QStringLiteral("AND")},
        {cmd::TagSearchOr, QStringLiteral("OR")}, {cmd::BlurSearch, QStringLiteral("ぶ")},
        {cmd::ViewPreviewPane, QStringLiteral("プ")}, {cmd::BackToBrowser, QStringLiteral("戻")},
        {cmd::ViewerUndo, QStringLiteral("元")}, {cmd::ViewerPrev, QStringLiteral("◀")},
        {cmd::ViewerNext, QStringLiteral("▶")}, {32874, QStringLiteral("«")}, {32872, QStringLiteral("◁")},
        {32878, QStringLiteral("Ⅱ")}, {32879, QStringLiteral("■")}, {32873, QStringLiteral("▷")},
        {32875, QStringLiteral("»")}, {32989, QStringLiteral("×")}, {32882, QStringLiteral("♪")},
        {cmd::FullScreenRestore, QStringLiteral("□")}};
    if (id >= cmd::Favorite1 && id <= cmd::Favorite6)
        return QString(QChar(0x2460 + id - cmd::Favorite1)); // circled digits
    if (auto it = shortLabels.find(id); it != shortLabels.end() && !wide)
        return it->second;
    const QString caption = CommandCaption(id);
    if (wide)
        return caption;
    return caption.isEmpty() ? QString::number(id % 100) : caption.left(1);
}

QColor Hue(int index, int count)
{
    return QColor::fromHsv((index * 360 / qMax(count, 1) + 200) % 360, 110, 200);
}

void DrawPicture(QPainter& p, const QRect& r, const QString& label, QColor colour, ToolBarImageState state)
{
    if (state == ToolBarImageState::Disabled)
        colour = QColor(190, 190, 190);
    else if (state == ToolBarImageState::Hot)
        colour = colour.lighter(125);
    const QRectF box = QRectF(r).adjusted(2.5, 2.5, -2.5, -2.5);
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    p.fillPath(path, colour);
    p.setPen(QPen(colour.darker(160), 1));
    p.drawPath(path);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(qMax(8, qMin(r.height() / 2, r.width() > 60 ? 14 : r.height() / 2)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(state == ToolBarImageState::Disabled ? QColor(128, 128, 128) : QColor(255, 255, 255));
    p.drawText(box, Qt::AlignCenter, label);
}

} // namespace

QImage ToolBarStrip(const ToolBarDef& def, ToolBarImageState state)
{
    QImage strip(def.imageSize.width() * def.imageCount, def.imageSize.height(), QImage::Format_RGB32);
    strip.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    int index = 0;
    const bool wide = def.imageSize.width() > 60;
    for (int id : def.buttons) {
        if (id == 0)
            continue;
        if (index >= def.imageCount)
            break;
        const QRect r(index * def.imageSize.width(), 0, def.imageSize.width(), def.imageSize.height());
        DrawPicture(p, r, Label(id, wide), Hue(index, def.imageCount), state);
        ++index;
    }
    return strip;
}

std::vector<QIcon> LoadToolBarImages(const ToolBarDef& def)
{
    std::vector<QPixmap> lists[3];
    const ToolBarImageState states[3]{
        ToolBarImageState::Normal, ToolBarImageState::Disabled, ToolBarImageState::Hot};
    for (int s = 0; s < 3; ++s) {
        const QImage strip = ToolBarStrip(def, states[s]);
        for (int i = 0; i < def.imageCount; ++i) {
            QPixmap pm = QPixmap::fromImage(
                strip.copy(i * def.imageSize.width(), 0, def.imageSize.width(), def.imageSize.height()));
            pm.setMask(pm.createMaskFromColor(QColor(0xFF, 0x00, 0xFF)));
            lists[s].push_back(pm);
        }
    }
    std::vector<QIcon> icons;
    for (int i = 0; i < def.imageCount; ++i) {
        QIcon icon;
        icon.addPixmap(lists[0][i], QIcon::Normal);
        icon.addPixmap(lists[1][i], QIcon::Disabled);
        icon.addPixmap(lists[2][i], QIcon::Active);
        icons.push_back(icon);
    }
    return icons;
}
