#include "shell/mainframe/toolbarimages.h"

#include "shell/mainframe/commandids.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/toolbartable.h"

#include <QApplication>
#include <QBitmap>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryFile>
#include <cstdio>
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
    return caption.isEmpty() ? ToolBarTip(id).left(1) : caption.left(1);
}

// The freedesktop icon-theme names of the buttons that have one. Buttons
// without a fitting themed picture (the favourite slots, the tag searches, the
// blur search) keep a picture of our own.
const std::map<int, const char*>& ThemedNames()
{
    static const std::map<int, const char*> names{
        {cmd::NaviInput, "document-import"},
        {cmd::NaviRetouch, "color-management"},
        {cmd::NaviOutput, "document-export"},
        {cmd::NaviUse, "document-print"},
        {cmd::NaviSlideShow, "view-presentation"},
        {cmd::PreviewDrag, "transform-browse"},
        {cmd::PreviewZoom, "zoom-in"},
        {cmd::PreviewFit, "zoom-fit-best"},
        {cmd::PreviewFitWidth, "zoom-fit-width"},
        {cmd::PreviewFitHeight, "zoom-fit-height"},
        {cmd::RegisterFavorites, "bookmark-new"},
        {cmd::ShowFavorites, "bookmarks"},
        {cmd::TextSearch, "edit-find"},
        {cmd::SimilarSearch, "edit-find-replace"},
        {cmd::RotateLeft, "object-rotate-left"},
        {cmd::RotateRight, "object-rotate-right"},
        {cmd::SelectAll, "edit-select-all"},
        {cmd::SelectNone, "edit-select-none"},
        {cmd::ViewPreviewPane, "view-preview"},
        {cmd::BackToBrowser, "go-home"},
        {cmd::ViewerUndo, "edit-undo"},
        {3064, "select-rectangular"},
        {3071, "select-rectangular"},
        {3010, "transform-browse"},
        {3014, "zoom-in"},
        {3011, "zoom-fit-best"},
        {3012, "zoom-fit-width"},
        {3013, "zoom-fit-height"},
        {3063, "edit-copy"},
        {3061, "transform-crop"},
        {3067, "draw-freehand"},
        {3068, "draw-line"},
        {3069, "draw-ellipse"},
        {3070, "draw-rectangle"},
        {3058, "edit-select-invert"},
        {3065, "redeyes"},
        {3066, "view-grid"},
        {3076, "edit-select"},
        {3075, "note"},
        {3073, "draw-highlight"},
        {3074, "fill-color"},
        {3072, "draw-arrow"},
        {3077, "insert-link"},
        {32874, "media-seek-backward"},
        {32872, "media-skip-backward"},
        {32878, "media-playback-pause"},
        {32879, "media-playback-stop"},
        {32873, "media-playback-start"},
        {32875, "media-seek-forward"},
        {32989, "window-close"},
        {32882, "audio-volume-high"},
        {cmd::ViewerPrev, "go-previous"},
        {cmd::ViewerNext, "go-next"},
        {cmd::FullScreenRestore, "view-restore"},
    };
    return names;
}

// A command's text in a menu, without mnemonic, shortcut and ellipsis.
QString MenuCaptionIn(const std::vector<MenuItemDef>& items, int id)
{
    for (const MenuItemDef& item : items) {
        if (item.id == id && !item.text.isEmpty()) {
            QString text = item.text.section(u'\t', 0, 0);
            static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
            text.remove(mnemonic);
            text.remove(u'&');
            if (text.endsWith(QLatin1String("...")))
                text.chop(3);
            return text;
        }
        if (!item.children.empty()) {
            const QString found = MenuCaptionIn(item.children, id);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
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

// The themed pictures of a bar's buttons in the normal state, at the size its
// strips draw them: made once for the bar's three strips. The disabled and hot
// pictures are made from them as the icon itself would make them (the
// application style's generated picture of the normal one), without reading and
// drawing each themed picture three times.
using ThemedPictures = std::map<int, QPixmap>;

QPixmap ThemedPicture(
    int id, const QIcon& icon, const QSize& want, ToolBarImageState state, ThemedPictures& normal)
{
    // A bar draws every picture of its strips at one size.
    auto it = normal.find(id);
    if (it == normal.end())
        it = normal.emplace(id, icon.pixmap(want, 1.0, QIcon::Normal)).first;
    if (state == ToolBarImageState::Normal || it->second.isNull())
        return it->second;
    QStyleOption option(0);
    option.palette = QGuiApplication::palette();
    return QApplication::style()->generatedIconPixmap(
        state == ToolBarImageState::Disabled ? QIcon::Disabled : QIcon::Active, it->second, &option);
}

// A themed picture on the strip: centred, or on the left of a wide picture
// with the caption beside it.
void DrawThemed(QPainter& p, const QRect& r, int id, const QIcon& icon, const QString& caption,
    ToolBarImageState state, ThemedPictures& pictures)
{
    const int side = caption.isEmpty() ? qMin(r.width(), r.height()) - 6 : r.height() - 10;
    const QSize want(qMax(8, side), qMax(8, side));
    const QPixmap pm = ThemedPicture(id, icon, want, state, pictures);
    const QRect target = caption.isEmpty()
        ? QRect(r.left() + (r.width() - want.width()) / 2, r.top() + (r.height() - want.height()) / 2,
            want.width(), want.height())
        : QRect(r.left() + 4, r.top() + (r.height() - want.height()) / 2, want.width(), want.height());
    // The strip's key colour is made transparent later: a half-transparent edge
    // is either kept whole or dropped, never blended with it.
    QImage flat(want, QImage::Format_ARGB32);
    flat.fill(Qt::transparent);
    {
        QPainter q(&flat);
        q.drawPixmap(QRect(QPoint(0, 0), want), pm);
    }
    for (int y = 0; y < flat.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x)
            line[x] = qAlpha(line[x]) < 128 ? 0 : qUnpremultiply(line[x]) | 0xFF000000u;
    }
    p.drawImage(target, flat);
    if (caption.isEmpty())
        return;
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(state == ToolBarImageState::Disabled ? QColor(128, 128, 128) : QColor(0, 0, 0));
    const QRect room(target.right() + 3, r.top(), r.right() - target.right() - 3, r.height());
    // A caption longer than the room beside the picture ("スライドショー") goes
    // on two lines rather than losing its end.
    const bool wrap = QFontMetrics(font).horizontalAdvance(caption) > room.width();
    p.drawText(room, Qt::AlignVCenter | Qt::AlignLeft | (wrap ? Qt::TextWordWrap : 0), caption);
}

} // namespace

void UseIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without a desktop (a virtual display, a platform plugin of its own) Qt
    // knows neither a theme nor where themes lie: the freedesktop folders are
    // searched, and Breeze taken unless the desktop names a theme.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}

QIcon ThemedToolBarIcon(int id)
{
    UseIconTheme();
    const auto& names = ThemedNames();
    const auto it = names.find(id);
    if (it == names.end())
        return QIcon();
    return QIcon::fromTheme(QString::fromLatin1(it->second));
}

QString ToolBarTip(int id)
{
    // The texts the slideshow bars show for their buttons.
    static const std::map<int, QString> tips{{32989, QStringLiteral("終了")}, {32879, QStringLiteral("中止")},
        {32873, QStringLiteral("再生")}, {32872, QStringLiteral("逆再生")}, {32875, QStringLiteral("早送り")},
        {32874, QStringLiteral("巻き戻し")}, {cmd::ViewerNext, QStringLiteral("次へ進む")},
        {cmd::ViewerPrev, QStringLiteral("前へ戻る")}, {32878, QStringLiteral("一時停止")},
        {32882, QStringLiteral("サウンド")},
        {cmd::FullScreenRestore, QStringLiteral("フルスクリーンの解除")}};
    if (auto it = tips.find(id); it != tips.end())
        return it->second;
    // The bars' own ids of the view tools share the texts of the viewer menu's
    // items of the same tools.
    static const std::map<int, int> sameText{{3010, 3046}, {3014, 3047}, {3011, 3048}, {3012, 3049},
        {3013, 3050}, {cmd::PreviewDrag, 3046}, {cmd::PreviewZoom, 3047}, {cmd::PreviewFit, 3048},
        {cmd::PreviewFitWidth, 3049}, {cmd::PreviewFitHeight, 3050}};
    const auto alias = sameText.find(id);
    const int textId = alias == sameText.end() ? id : alias->second;
    QString caption = CommandCaption(textId);
    // Viewer commands have their texts in the viewer's menus.
    for (int menu : {137, 263, 265, 266}) {
        if (!caption.isEmpty())
            break;
        caption = MenuCaptionIn(MenuResource(menu), textId);
    }
    if (caption.isEmpty() && id >= cmd::Favorite1 && id <= cmd::Favorite6)
        caption = QStringLiteral("お気に入り%1").arg(id - cmd::Favorite1 + 1);
    return caption;
}

namespace {

QImage DrawStrip(const ToolBarDef& def, ToolBarImageState state, ThemedPictures& pictures)
{
    UseIconTheme();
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
        if (const QIcon themed = ThemedToolBarIcon(id); !themed.isNull())
            DrawThemed(p, r, id, themed, wide ? CommandCaption(id) : QString(), state, pictures);
        else
            DrawPicture(p, r, Label(id, wide), Hue(index, def.imageCount), state);
        ++index;
    }
    return strip;
}

} // namespace

QImage ToolBarStrip(const ToolBarDef& def, ToolBarImageState state)
{
    ThemedPictures pictures;
    return DrawStrip(def, state, pictures);
}

namespace {

// Everything the drawn strips of a bar depend on, as text: the bar, the
// theme and the files it was read from, the style and palette that make the
// disabled and hot pictures, the caption font, and this program's build.
// Equal texts give equal strips.
QString StripKey(const ToolBarDef& def)
{
    QString key = QStringLiteral("bar %1 %2x%3 %4:")
                      .arg(def.id)
                      .arg(def.imageSize.width())
                      .arg(def.imageSize.height())
                      .arg(def.imageCount);
    for (int id : def.buttons)
        key += QStringLiteral(" %1=%2").arg(id).arg(CommandCaption(id));
    key += QStringLiteral("\ntheme ") + QIcon::themeName() + u' ' + QIcon::fallbackThemeName();
    for (const QString& dir : QIcon::themeSearchPaths())
        for (const QString& theme :
            {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")}) {
            const QFileInfo folder(dir + u'/' + theme),
                index(folder.filePath() + QStringLiteral("/index.theme"));
            if (folder.exists())
                key += QStringLiteral("\n%1 %2 %3")
                           .arg(folder.filePath())
                           .arg(folder.lastModified().toMSecsSinceEpoch())
                           .arg(index.lastModified().toMSecsSinceEpoch());
        }
    key += QStringLiteral("\nstyle ") + QApplication::style()->name();
    const QPalette palette = QGuiApplication::palette();
    for (int group = 0; group < int(QPalette::NColorGroups); ++group)
        for (int role = 0; role < int(QPalette::NColorRoles); ++role)
            key += u' '
                + palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)).name(QColor::HexArgb);
    key += QStringLiteral("\nfont ") + QFontInfo(QFont(QStringLiteral("IPAGothic"))).family();
    const QFileInfo program(QCoreApplication::applicationFilePath());
    key += QStringLiteral("\nprogram %1 %2 %3 Qt %4")
               .arg(program.filePath())
               .arg(program.size())
               .arg(program.lastModified().toMSecsSinceEpoch())
               .arg(QLatin1String(qVersion()));
    return key;
}

// Where a bar's strips are kept between sessions: the three states one above
// the other in one PNG file per bar, which carries the hash of the key it was
// drawn for (see kStripKeyText). Drawing them means reading and rendering the
// theme's scalable pictures, which a start that finds them here skips; a start
// with another key draws them again and replaces the file, so that the folder
// never holds more than one file per bar.
QString StripFile(const ToolBarDef& def)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/Tavrenco/Orrinda2/toolbars/bar-%1.png").arg(def.id);
}

const QString kStripKeyText = QStringLiteral("OrrindaStripKey");

QString StripKeyHash(const QString& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

std::vector<QIcon> LoadToolBarImages(const ToolBarDef& def)
{
    const ToolBarImageState states[3]{
        ToolBarImageState::Normal, ToolBarImageState::Disabled, ToolBarImageState::Hot};
    const QSize stripSize(def.imageSize.width() * def.imageCount, def.imageSize.height());
    UseIconTheme();
    const QString file = stripSize.isEmpty() ? QString() : StripFile(def);
    const QString keyHash = file.isEmpty() ? QString() : StripKeyHash(StripKey(def));
    // Kept strips drawn for this key and of the right size are taken as they
    // are; anything else is drawn again (and kept for the next start when it
    // can be).
    QImage kept = file.isEmpty() ? QImage() : QImage(file, "PNG");
    const bool usable = kept.size() == QSize(stripSize.width(), stripSize.height() * 3)
        && kept.text(kStripKeyText) == keyHash;
    // The three strips one above the other.
    QImage all;
    if (usable) {
        all = kept.convertToFormat(QImage::Format_RGB32);
    } else {
        ThemedPictures pictures;
        all = QImage(stripSize.width(), stripSize.height() * 3, QImage::Format_RGB32);
        QPainter p(&all);
        for (int s = 0; s < 3; ++s)
            p.drawImage(0, s * stripSize.height(), DrawStrip(def, states[s], pictures));
        p.end();
        if (!file.isEmpty() && QDir().mkpath(QFileInfo(file).absolutePath())) {
            all.setText(kStripKeyText, keyHash);
            // The kept file is only a cache, written before the first paint: a
            // file torn by a crash fails the size or key check and is drawn
            // again, so it is put in place by a rename without a flush to disk.
            QTemporaryFile out(file + QStringLiteral(".XXXXXX"));
            if (out.open() && all.save(&out, "PNG") && out.flush()
                && ::rename(
                       QFile::encodeName(out.fileName()).constData(), QFile::encodeName(file).constData())
                    == 0)
                out.setAutoRemove(false); // renamed: nothing left to remove
        }
    }
    // The key colour becomes transparent in one pass over the three strips,
    // and each picture is cut from them once: a mask made and applied for each
    // picture, or a copy of each strip on the way, costs more than reading the
    // kept strips.
    QImage keyed = all.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == kToolBarKeyColor)
                line[x] = 0;
    }
    std::vector<QPixmap> lists[3];
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < def.imageCount; ++i)
            lists[s].push_back(QPixmap::fromImage(keyed.copy(i * def.imageSize.width(),
                s * stripSize.height(), def.imageSize.width(), def.imageSize.height())));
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
