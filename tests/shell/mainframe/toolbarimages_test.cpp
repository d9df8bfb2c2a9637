// The bar buttons a user sees: a picture from the desktop's icon theme where
// one fits (else one of ours, never a number) and a tooltip with the command's
// text on every button of every bar.
#include "shell/mainframe/skinpainter.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbarimages.h"
#include "shell/mainframe/toolbartable.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The picture of button `index` of a strip, or a null image.
QImage Cell(const QImage& strip, const ToolBarDef& def, int index)
{
    return strip.copy(index * def.imageSize.width(), 0, def.imageSize.width(), def.imageSize.height());
}

// A cell as a button shows it: the key colour transparent.
QImage Keyed(const QImage& cell)
{
    QImage keyed = cell.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x)
            if ((keyed.pixel(x, y) & 0xFFFFFF) == 0xFF00FF)
                keyed.setPixel(x, y, 0);
    return keyed;
}

QImage Shown(const QIcon& icon, const ToolBarDef& def, QIcon::Mode mode)
{
    return icon.pixmap(def.imageSize, 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ToolBarImages, EveryButtonHasATooltipAndThemedButtonsTheThemesPicture)
{
    int themed = 0;
    for (const ToolBarDef& def : SkinToolBars()) {
        const QImage strip = ToolBarStrip(def, ToolBarImageState::Normal);
        int index = 0;
        for (int id : def.buttons) {
            if (id == 0)
                continue;
            SCOPED_TRACE(testing::Message() << "bar " << def.id << " button " << id);
            const QString tip = ToolBarTip(id);
            EXPECT_FALSE(tip.isEmpty());
            EXPECT_FALSE(tip.contains(QRegularExpression(QStringLiteral("^[0-9]+$"))));
            const QIcon icon = ThemedToolBarIcon(id);
            if (!icon.isNull() && index < def.imageCount) {
                ++themed;
                // The cell holds the theme's picture: its pixels, not only the
                // key colour.
                const QImage cell = Cell(strip, def, index);
                int drawn = 0;
                for (int y = 0; y < cell.height(); ++y)
                    for (int x = 0; x < cell.width(); ++x)
                        drawn += (cell.pixel(x, y) & 0xFFFFFF) != 0xFF00FF;
                EXPECT_GT(drawn, cell.width() * cell.height() / 60);
            }
            ++index;
        }
    }
    // The theme is installed with the program's dependencies: most buttons use it.
    EXPECT_GT(themed, 40);
}

// The three strips of a bar made together show, in each state, the picture the
// theme's icon gives for that state's mode, as a strip made on its own does.
TEST(ToolBarImages, EachStateShowsTheThemesPictureForItsMode)
{
    const struct {
        ToolBarImageState state;
        QIcon::Mode mode;
    } states[] = {{ToolBarImageState::Normal, QIcon::Normal}, {ToolBarImageState::Disabled, QIcon::Disabled},
        {ToolBarImageState::Hot, QIcon::Active}};
    int compared = 0;
    for (const ToolBarDef& def : SkinToolBars()) {
        if (def.imageSize.width() > 60)
            continue; // the wide pictures carry their caption beside the picture
        const std::vector<QIcon> icons = LoadToolBarImages(def);
        for (const auto& s : states) {
            const QImage strip = ToolBarStrip(def, s.state);
            int index = 0;
            for (int id : def.buttons) {
                if (id == 0 || index >= def.imageCount)
                    continue;
                SCOPED_TRACE(
                    testing::Message() << "bar " << def.id << " button " << id << " mode " << s.mode);
                const QIcon themed = ThemedToolBarIcon(id);
                if (!themed.isNull()) {
                    // What the icon gives for the mode, centred on the key colour,
                    // its half-transparent edge kept whole or dropped.
                    const int side = qMin(def.imageSize.width(), def.imageSize.height()) - 6;
                    const QSize want(qMax(8, side), qMax(8, side));
                    QImage flat(want, QImage::Format_ARGB32);
                    flat.fill(Qt::transparent);
                    {
                        QPainter q(&flat);
                        q.drawPixmap(QRect(QPoint(0, 0), want), themed.pixmap(want, 1.0, s.mode));
                    }
                    QImage expected(def.imageSize, QImage::Format_RGB32);
                    expected.fill(QColor(0xFF, 0x00, 0xFF));
                    for (int y = 0; y < want.height(); ++y)
                        for (int x = 0; x < want.width(); ++x) {
                            const QRgb c = flat.pixel(x, y);
                            if (qAlpha(c) >= 128)
                                expected.setPixel((def.imageSize.width() - want.width()) / 2 + x,
                                    (def.imageSize.height() - want.height()) / 2 + y,
                                    qUnpremultiply(flat.pixelColor(x, y).rgba()) | 0xFF000000u);
                        }
                    const QImage cell = Cell(strip, def, index);
                    EXPECT_EQ(cell, expected);
                    // The bar's icon for the mode holds the same picture, the key
                    // colour made transparent.
                    const QImage shown = icons[size_t(index)]
                                             .pixmap(def.imageSize, 1.0, s.mode)
                                             .toImage()
                                             .convertToFormat(QImage::Format_ARGB32);
                    QImage keyed = cell.convertToFormat(QImage::Format_ARGB32);
                    for (int y = 0; y < keyed.height(); ++y)
                        for (int x = 0; x < keyed.width(); ++x)
                            if ((keyed.pixel(x, y) & 0xFFFFFF) == 0xFF00FF)
                                keyed.setPixel(x, y, 0);
                    EXPECT_EQ(shown, keyed);
                    ++compared;
                }
                ++index;
            }
        }
    }
    EXPECT_GT(compared, 60);
}

// A command button added to a bar shows its command's text as its tooltip,
// also when the action carries no text of its own.
TEST(ToolBarImages, ABarsButtonsCarryTheirTooltips)
{
    struct Painter : ISkinPainter {
        void PaintGradient(QPainter&, const QRect&, const QColor&, const QColor&) override { }
        QColor BarLight() const override { return Qt::white; }
        QColor BarShadow() const override { return Qt::gray; }
    } painter;
    const ToolBarDef* def = FindToolBar(kSlideShowBarId);
    ASSERT_NE(def, nullptr);
    CSkinToolBar bar(def->id, def->title, painter);
    for (int id : def->buttons) {
        if (id == 0)
            continue;
        auto* a = new QAction(&bar);
        a->setData(id);
        bar.addAction(a);
        EXPECT_EQ(a->toolTip(), ToolBarTip(id)) << id;
        EXPECT_FALSE(a->toolTip().isEmpty()) << id;
    }
    EXPECT_EQ(ToolBarTip(32928), QStringLiteral("次へ進む"));
    EXPECT_EQ(ToolBarTip(32927), QStringLiteral("前へ戻る"));
}

// A bar's pictures are kept between sessions, so that a start need not render
// the theme's pictures again: the kept ones are the drawn ones, a later start
// takes them from the kept file, and a damaged or wrong-sized file is drawn
// again and replaced.
TEST(ToolBarImages, KeptPicturesAreTheDrawnOnesAndADamagedFileIsDrawnAgain)
{
    const ToolBarDef* def = FindToolBar(kNavigationBarId);
    ASSERT_NE(def, nullptr);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Tavrenco/Orrinda2/toolbars");
    QDir(folder).removeRecursively();
    const struct {
        ToolBarImageState state;
        QIcon::Mode mode;
    } states[] = {{ToolBarImageState::Normal, QIcon::Normal}, {ToolBarImageState::Disabled, QIcon::Disabled},
        {ToolBarImageState::Hot, QIcon::Active}};
    QImage drawn[3];
    for (int s = 0; s < 3; ++s)
        drawn[s] = ToolBarStrip(*def, states[s].state);
    const auto expectDrawn = [&](const std::vector<QIcon>& icons) {
        ASSERT_EQ(icons.size(), size_t(def->imageCount));
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < def->imageCount; ++i)
                EXPECT_EQ(Shown(icons[size_t(i)], *def, states[s].mode), Keyed(Cell(drawn[s], *def, i)))
                    << "state " << s << " picture " << i;
    };

    expectDrawn(LoadToolBarImages(*def));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString file = folder + u'/' + files.front();
    QImage kept(file);
    ASSERT_EQ(kept.size(), QSize(drawn[0].width(), drawn[0].height() * 3));
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(kept.convertToFormat(QImage::Format_RGB32)
                      .copy(0, s * drawn[0].height(), drawn[0].width(), drawn[0].height()),
            drawn[s]);

    // The next start shows what the file holds: a pixel changed in it shows.
    QImage marked = kept.convertToFormat(QImage::Format_RGB32);
    const QPoint spot(def->imageSize.width() / 2, def->imageSize.height() / 2);
    marked.setPixel(spot, qRgb(1, 2, 3));
    ASSERT_TRUE(marked.save(file, "PNG"));
    const std::vector<QIcon> again = LoadToolBarImages(*def);
    EXPECT_EQ(Shown(again[0], *def, QIcon::Normal).pixel(spot), qRgb(1, 2, 3));
    EXPECT_EQ(Shown(again[1], *def, QIcon::Normal), Keyed(Cell(drawn[0], *def, 1)));

    // A damaged file, or one of another size, is drawn again and replaced.
    for (const QByteArray& bad : {QByteArray("\x89PNG\r\n\x1a\n broken"), QByteArray()}) {
        if (bad.isEmpty()) {
            QImage small(10, 10, QImage::Format_RGB32);
            small.fill(Qt::red);
            ASSERT_TRUE(small.save(file, "PNG"));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bad);
        }
        expectDrawn(LoadToolBarImages(*def));
        EXPECT_EQ(QImage(file).size(), kept.size());
    }

    // Pictures drawn for another palette replace the bar's file instead of
    // adding one beside it; back to the first palette, they are drawn again.
    const QPalette before = QGuiApplication::palette();
    QPalette other = before;
    other.setColor(QPalette::Button, QColor(12, 34, 56));
    QGuiApplication::setPalette(other);
    (void)LoadToolBarImages(*def);
    QGuiApplication::setPalette(before);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files), files);
    expectDrawn(LoadToolBarImages(*def));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files), files);
}
