// The bar buttons a user sees: a picture from the desktop's icon theme where
// one fits (else one of ours, never a number) and a tooltip with the command's
// text on every button of every bar.
#include "shell/mainframe/skinpainter.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbarimages.h"
#include "shell/mainframe/toolbartable.h"

#include <QAction>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The picture of button `index` of a strip, or a null image.
QImage Cell(const QImage& strip, const ToolBarDef& def, int index)
{
    return strip.copy(index * def.imageSize.width(), 0, def.imageSize.width(), def.imageSize.height());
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
