// The start-up's first paint of the thumbnails waits neither for the window's
// icon, nor for the preview's picture, nor for the bars it does not show; all
// follow right after it.
#include "browser/datapane/folderfixture.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/thumbcell.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"
#include "support/storefakes.h"

#include <QIcon>
#include <cstdlib>

namespace {

// The album tree of the start-up: the path it is asked to select shows the
// album's top folder.
class StartupTree : public testsupport::FakeDesktopTree
{
public:
    std::function<void()> onSelect;
    int SelectFolderByPath(const QString& path) override
    {
        FakeDesktopTree::SelectFolderByPath(path);
        if (onSelect)
            onSelect();
        return 0;
    }
};

class StartupPaintTest : public FolderDisplayTest
{
protected:
    void StartUp()
    {
        auto tree = std::make_unique<StartupTree>();
        StartupTree* made = tree.get();
        const TreeNode album = made->AddNode(NK_LOCAL_ALBUM, m_albumNo);
        made->onSelect = [this, album] { m_view->OnTreeSelChanged(album); };
        m_view->SetTree(std::move(tree));
        (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("FirstRun"), 0);
        MainFrameSettings& s = m_frame->Settings();
        s.KankyoShowExpand = 1;
        s.CurrentDesktopType = QString::number(NK_LOCAL_ALBUM);
        s.CurrentDesktopPath = m_albumDir;
        m_frame->SelectStartupDesktop();
        ASSERT_EQ(made->selected, QStringList{m_albumDir});
    }
};

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

// Shown, the window paints the thumbnails before the icon and the preview's
// picture are read and before the bars hidden at the start are made, and has
// them once the events queued by that paint ran; hidden, it paints nothing and
// has them from the event loop. The preview
// shows the first item's picture: each generated file is one colour.
TEST_F(StartupPaintTest, TheIconAndThePreviewFollowTheFirstPaintOfThePictures)
{
    const QImage iconFile = QImage(g_ProgramDir + QStringLiteral("orrinda.png"))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(iconFile.isNull());
    AddPictureRows(12);
    const struct {
        const char* name;
        bool shown;
    } cases[] = {{"shown", true}, {"hidden", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropFrame();
        g_ItemArray.RemoveAll();
        MakeFrame();
        if (!c.shown)
            m_frame->hide();
        ASSERT_TRUE(m_frame->windowIcon().isNull()) << "no icon before the start-up";
        ASSERT_FALSE(m_view->PreviewHasImage());
        ASSERT_TRUE(m_view->IsPreviewPaneShown());

        struct {
            bool seen = false;
            bool icon = false;
            bool preview = false;
            int previewIndex = -1;
            int bars = 0;
        } atPaint;
        auto madeBars = [this] { return int(m_frame->findChildren<CSkinToolBar*>().size()); };
        int shownBars = 1; // the application bar
        for (const ToolBarDef& def : SkinToolBars())
            shownBars += def.shownAtStart ? 1 : 0;
        ASSERT_EQ(madeBars(), shownBars);
        int paints = 0;
        QObject::connect(&thumbs(), &CDataThumbWnd::painted, &thumbs(), [&] {
            ++paints;
            if (atPaint.seen || thumbs().CellCount() == 0 || thumbs().HasPendingFetch())
                return;
            atPaint.seen = true;
            atPaint.icon = !m_frame->windowIcon().isNull();
            atPaint.preview = m_view->PreviewHasImage();
            atPaint.previewIndex = m_view->PreviewCurrentItemIndex();
            atPaint.bars = madeBars();
        });
        ASSERT_NO_FATAL_FAILURE(StartUp());
        ASSERT_EQ(g_ItemArray.GetSize(), 12);
        for (int turn = 0; turn < 400 && c.shown && !atPaint.seen; ++turn)
            QTest::qWait(5);
        if (c.shown) {
            ASSERT_TRUE(atPaint.seen);
            EXPECT_FALSE(atPaint.icon) << "the first paint did not wait for the icon";
            EXPECT_FALSE(atPaint.preview) << "nor for the preview's picture";
            EXPECT_EQ(atPaint.previewIndex, 0) << "whose item is chosen already";
            EXPECT_EQ(atPaint.bars, shownBars) << "nor for the bars it does not show";
        }
        // The events that paint queued, well within the latest moment at
        // which they would come without it.
        Settle();
        if (!c.shown) {
            EXPECT_EQ(paints, 0);
        }
        // Every bar is there, the ones made later hidden and not yet drawn.
        EXPECT_EQ(madeBars(), int(SkinToolBars().size()) + 1);
        for (const ToolBarDef& def : SkinToolBars()) {
            const auto* bar = m_frame->findChild<CSkinToolBar*>(
                QStringLiteral("ToolBar-%1").arg(def.id, 4, 16, QLatin1Char('0')).toUpper());
            ASSERT_NE(bar, nullptr) << def.id;
            EXPECT_EQ(bar->isVisible(), c.shown && def.shownAtStart) << def.id;
            EXPECT_EQ(bar->PicturesDrawn(), def.shownAtStart) << def.id;
        }

        const QIcon icon = m_frame->windowIcon();
        ASSERT_FALSE(icon.isNull());
        const QImage drawn
            = icon.pixmap(iconFile.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(drawn.size(), iconFile.size());
        for (const QPoint p : {QPoint(0, 0), QPoint(128, 128), QPoint(64, 200)})
            EXPECT_EQ(drawn.pixel(p), iconFile.pixel(p)) << "the program's icon at " << p.x() << "," << p.y();

        // The preview's picture is decoded on a worker after the paint.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->PreviewHasImage(); }, 30000));
        ASSERT_EQ(m_view->PreviewCurrentItemIndex(), 0);
        // The fixture's item pNN is of hue NN * 29.
        const QString title = g_ItemArray.GetAt(0)->Item.Title;
        ASSERT_TRUE(title.startsWith(u'p'));
        const QColor expected = QColor::fromHsv(title.mid(1).toInt() * 29 % 360, 160, 200);
        const QImage picture = m_view->Preview()->DisplayImage().PictureImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(Near(picture.pixelColor(picture.rect().center()), expected)) << qPrintable(
            picture.pixelColor(picture.rect().center()).name()) << " for " << qPrintable(expected.name());
        if (c.shown) {
            // What the pane shows: the picture fitted in its middle.
            QWidget* pane = m_view->PreviewPane();
            const QImage shown = pane->grab().toImage();
            const QColor middle = shown.pixelColor(shown.rect().center());
            EXPECT_TRUE(Near(middle, expected))
                << qPrintable(middle.name()) << " shown for " << qPrintable(expected.name());
        }
    }
}

// The start's first paint shows the pictures of the cells in sight: they are
// read before that paint rather than after it, in a folder listed whole as in
// one whose rest is listed after the paint. Each cell then shows its item's
// picture: the fixture's item pNN is of hue NN * 29.
TEST_F(StartupPaintTest, TheFirstPaintShowsThePicturesOfTheCellsInSight)
{
    int rows = 0;
    for (const int items : {12, 90}) {
        SCOPED_TRACE(items);
        AddPictureRows(items - rows);
        rows = items;
        DropFrame();
        g_ItemArray.RemoveAll();
        MakeFrame();
        int paints = 0;
        int firstWhole = 0; // the paint that found every cell in sight with its picture
        QObject::connect(&thumbs(), &CDataThumbWnd::painted, &thumbs(), [&] {
            ++paints;
            if (firstWhole == 0 && thumbs().CellCount() > 0 && !thumbs().HasPendingFetch())
                firstWhole = paints;
        });
        ASSERT_NO_FATAL_FAILURE(StartUp());
        ASSERT_TRUE(QTest::qWaitFor([&] { return firstWhole > 0; }, 30000));
        EXPECT_EQ(firstWhole, 1) << "the first paint had every picture in sight";

        const QImage shown = thumbs().viewport()->grab().toImage();
        const QRect sight = thumbs().viewport()->rect().translated(thumbs().Layout().ScrollOffset());
        int checked = 0;
        for (const int i : thumbs().Layout().SpatialIndex().Query(sight)) {
            const CThumbCell* cell = thumbs().Cell(i);
            const QRect picture = cell->GetPictureRect().intersected(shown.rect());
            if (picture.width() < 8 || picture.height() < 8)
                continue;
            const QString title = g_ItemArray.GetAt(i)->Item.Title;
            const QColor expected = QColor::fromHsv(title.mid(1).toInt() * 29 % 360, 160, 200);
            const QColor middle = shown.pixelColor(picture.center());
            EXPECT_TRUE(Near(middle, expected)) << "cell " << i << ": " << qPrintable(middle.name())
                                                << " for " << qPrintable(expected.name());
            ++checked;
        }
        EXPECT_GE(checked, 2);
        Settle();
    }
}

} // namespace
