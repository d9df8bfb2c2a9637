/*
 * Tests the preview pane: first the pure zoom and fit arithmetic, then a real CPreviewPane driven
 * by selections, mouse, keys, resizes and settings. The fixture puts pictures with a red top-left
 * quarter into an album folder and matching entries into the global item array, and a test tells
 * the pane which index to show. What the pane asks of its surroundings goes to a fake host, and
 * movies go to a fake player handed out by a seam factory; the tests read the records of both. The
 * pane must be destroyed before the seams, the factory and the host it uses.
 */
#include "browser/preview/previewhost.h"
#include "browser/preview/previewpane.h"
#include "browser/preview/previewzoom.h"
#include "pipeline/crypto/encryptfile.h"
#include "store/services/movieplayer.h"
#include "support/currentalbumtest.h"

#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The command items of a menu and of its sub-menus, in the order shown, each
// with the text of the sub-menu that holds it (empty at the top).
QList<std::pair<QAction*, QString>> CommandItems(const QMenu& menu, const QString& under = QString())
{
    QList<std::pair<QAction*, QString>> items;
    for (QAction* a : menu.actions()) {
        // Separators carry no command. Left in, they would turn up as id 0 in the list that is
        // compared with the expected ids.
        if (a->isSeparator())
            continue;
        // A sub-menu's own entry is not listed, only its items, which take its text as their
        // second value. In deeper nesting the text of the nearest sub-menu wins.
        if (a->menu())
            items << CommandItems(*a->menu(), a->text());
        else
            items << std::pair{a, under};
    }
    return items;
}

TEST(PreviewZoomTest, StepsAndFits)
{
    struct Step {
        int index, percent;
    };
    // The samples follow steps that grow coarser: by 5 up to index 40 (21 gives 105), by 10 up to
    // 50 (41 gives 210), by 20 up to 55 (51 gives 320), by 50 up to 57 and by 100 up to 60.
    // Indexes 0 and 61, just outside either end, both give 5 and not the nearest end.
    for (const Step& s : {Step{1, 5}, {0, 5}, {61, 5}, {2, 10}, {20, 100}, {21, 105}, {40, 200}, {41, 210},
             {50, 300}, {51, 320}, {55, 400}, {56, 450}, {57, 500}, {58, 600}, {59, 700}, {60, 800}})
        EXPECT_EQ(ZoomStepToPercent(s.index), s.percent) << s.index;

    struct Zoom {
        int from, in, out;
    };
    // A zoom between two steps goes to the neighbouring step on the side asked for: 102 goes in to
    // 105 and out to 100. Results stay within 5 to 800, so 0 leads to 5 and 900 to 800 whichever
    // way is asked.
    for (const Zoom& z : {Zoom{100, 105, 95}, {800, 800, 700}, {10, 15, 5}, {5, 10, 5}, {0, 5, 5},
             {102, 105, 100}, {300, 320, 290}, {900, 800, 800}}) {
        EXPECT_EQ(ZoomInPercent(z.from), z.in) << z.from;
        EXPECT_EQ(ZoomOutPercent(z.from), z.out) << z.from;
    }

    struct Fit {
        const char* name;
        int cw, ch, iw, ih, cap, percent;
        double scale;
    };
    // The scale is the smaller of the two side ratios, held down to the cap. The tall picture has
    // 400/300 = 1.33 and 300/600 = 0.5 and gets 0.5; the tiny one has 40 and 30 and is held at 8.0
    // by a cap of 800 percent.
    const Fit fits[]{
        {"large picture", 400, 300, 4000, 3000, 100, 10, 0.1},
        {"small picture, capped", 400, 300, 200, 100, 100, 100, 1.0},
        {"small picture, uncapped", 400, 300, 200, 100, 800, 200, 2.0},
        {"tall picture", 400, 300, 300, 600, 100, 50, 0.5},
        {"tiny picture, fit-whole cap", 400, 300, 10, 10, 800, 800, 8.0},
    };
    for (const Fit& f : fits) {
        const PreviewFit r = FitPictureToPane(f.cw, f.ch, f.iw, f.ih, f.cap);
        EXPECT_EQ(r.percent, f.percent) << f.name;
        // The scale is a quotient of doubles, so it is compared within a tolerance, while the
        // percent has to match exactly.
        EXPECT_NEAR(r.scale, f.scale, 1e-9) << f.name;
    }
    EXPECT_EQ(FitPictureToPane(400, 300, 0, 100, 100).percent, 0) << "no picture, no division";
}

// Stands in for the window around the pane. Questions are answered from fields the test sets
// (shown, firstSelected, available), and what the pane tells or orders is noted, so a test can
// check both that a call came and that none did.
struct FakeHost : IPreviewHost {
    bool shown = true;
    // -1 means that nothing is selected; the pane then has nothing to fall back on when it is
    // itself asked to select -1.
    int firstSelected = -1;
    QList<int> statusItems;
    // Only the latest text is kept, so it has to be compared right after the load that set it.
    QString zoomText;
    QList<int> keys;
    int deletes = 0; // Delete keys handed on
    QList<int> opened;
    bool IsPreviewPaneShown() const override { return shown; }
    int FirstSelectedIndex() const override { return firstSelected; }
    void ShowItemStatus(int index) override { statusItems << index; }
    void SetZoomStatusText(const QString& text) override { zoomText = text; }
    void MoveThumbSelection(int key) override { keys << key; }
    void DeleteSelectedItems() override { ++deletes; }
    void OpenItemForEditing(int index) override { opened << index; }
    // Empty at first, so a test of the menu has to fill it before building one; an id left out
    // counts as a command that cannot be run.
    QSet<int> available;
    QList<QPair<int, int>> commands;
    bool CanRunPreviewCommand(int id) const override { return available.contains(id); }
    void RunPreviewCommand(int id, int index) override { commands << qMakePair(id, index); }
};

// A player that records what the pane asks of it.
struct FakePlayer final : IMoviePlayer {
    // The window is a member and yet has a Qt parent, so the player must be destroyed before that
    // parent, which would otherwise delete a widget that was never allocated on its own. It is
    // shown at once, so a test that finds it hidden later knows that the pane did it.
    explicit FakePlayer(QWidget* parent)
        : window(parent)
    {
        window.show();
    }
    QWidget window;
    QStringList opened;
    int closes = 0;
    int state = Stopped;
    QWidget* Widget() override { return &window; }
    bool Reset() override { return true; }
    bool Open(const QString& path, const QString& ext, bool autoPlay, bool doubleClickPlays) override
    {
        // One string per call: the path, a bar, the extension, then A or - for autoPlay and D or -
        // for doubleClickPlays. A clip opened stopped that plays on a double click ends in
        // "|mp4-D".
        opened << path + u'|' + ext + (autoPlay ? u'A' : u'-') + (doubleClickPlays ? u'D' : u'-');
        return true;
    }
    bool Close() override
    {
        ++closes;
        // Closing also ends playback, as IsMoviePlaying is expected to turn false once a picture
        // has taken the movie's place.
        state = Stopped;
        return true;
    }
    bool Play() override { return true; }
    bool Stop() override { return true; }
    bool Pause() override { return true; }
    int GetPlayState() const override { return state; }
    void SetSizeMode(int mode) override { sizeMode = mode; }
    // -1 means that no mode was ever set, so any other value proves that the pane passed one on.
    int sizeMode = -1;
    void ShowControls(int) override { }
    bool SetPosition(qint64) override { return true; }
    double GetPositionSeconds() const override { return 0; }
    void SetItemIndexSource(std::function<int()> source) override { indexSource = std::move(source); }
    void SetStateListener(std::function<void(int)>) override { }
    std::function<int()> indexSource;
};

// The caller owns the player it gets. The pointer kept in last is only a view of it: null until a
// player is first asked for, and valid only while its owner keeps that player.
struct FakePlayerFactory final : IMoviePlayerFactory {
    FakePlayer* last = nullptr;
    std::unique_ptr<IMoviePlayer> Create(QWidget* parent) override
    {
        auto p = std::make_unique<FakePlayer>(parent);
        last = p.get();
        return p;
    }
};

// Each test starts with a visible pane of 400 x 300, smooth mode on and small pictures limited to
// 100 %. The members are declared in the order they are needed, so even without TearDown the pane
// would go first, then the seams, then the factory and the host.
class PreviewPaneTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        g_DesktopManager.ClearItemArray();
        // The fake factory is in place before the pane exists, so the pane meets it at whatever
        // moment it first wants a player.
        m_players = std::make_unique<ScopedSeams>(SeamSet().set<IMoviePlayerFactory>(&factory));
        MainFrame().Settings().KankyoShowEffect = 1;
        MainFrame().Settings().KankyoShowSImageSizeLimit = 1;
        pane = std::make_unique<CPreviewPane>(host);
        pane->resize(400, 300);
        pane->show();
    }
    void TearDown() override
    {
        // The pane goes while the seams still stand, so nothing it does on the way out can reach a
        // real player factory. The item array is global and has to be emptied, or its entries
        // would carry over into the next test.
        pane.reset();
        m_players.reset();
        g_DesktopManager.ClearItemArray();
        CurrentAlbumTest::TearDown();
    }

    // A picture file in the album root, with its entry at the end of the item array.
    int AddPicture(
        const QString& title, int w, int h, int itemType = 5, const QString& ext = QStringLiteral("png"))
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.fillRect(0, 0, w / 2, h / 2, Qt::red); // the top-left quarter is red
        p.end();
        const QString path = m_albumDir + u'/' + title + u'.' + ext;
        // For an extension other than png no file is written and only the entry is added; a test
        // that wants such a file has to create it at PathOf.
        if (ext == QStringLiteral("png")) {
            EXPECT_TRUE(img.save(path, "PNG"));
        }
        return AddEntry(title, ext, itemType);
    }
    int AddEntry(const QString& title, const QString& ext, int itemType, quint32 extFlag = 0)
    {
        auto e = std::make_unique<ItemEntry>();
        // Numbers start at 101 and only go up, so an entry added after a removal does not take
        // over the number of an earlier one. The tests that follow an item by its number rely on
        // this.
        e->Item.ItemNo = ++m_nextNo;
        e->Item.Title = title;
        e->Item.Ext = ext;
        e->Item.ItemType = itemType;
        e->Item.ExtFlag = extFlag;
        e->Item.FolderNo = m_root.FolderNo;
        // The entry goes in at the end, so the size before the call is its index. The returned
        // index holds only until an entry before it is removed.
        const int index = int(g_ItemArray.GetSize());
        EXPECT_TRUE(g_ItemArray.SetAtGrow(index, std::move(e)));
        return index;
    }
    QString PathOf(int index) const
    {
        const ItemData& item = g_ItemArray.GetAt(index)->Item;
        return m_albumDir + u'/' + item.Title + u'.' + item.Ext;
    }

    FakeHost host;
    FakePlayerFactory factory;
    std::unique_ptr<ScopedSeams> m_players;
    std::unique_ptr<CPreviewPane> pane;
    int m_nextNo = 100;
};

TEST_F(PreviewPaneTest, FitsEveryLoadedPictureToThePane)
{
    const int large = AddPicture(QStringLiteral("large"), 4000, 3000);
    const int small = AddPicture(QStringLiteral("small"), 200, 100);
    struct Case {
        const char* name;
        int index;
        int effect, limit;
        int command; // 0: plain selection, else the image tool command
        int percent;
    };
    // The 200 x 100 picture could grow by 400/200 = 2 or 300/100 = 3, so its fit is 200 %. The
    // limit holds it at 100 % on a plain selection, but command 32938 goes past the limit. The
    // large picture fits at 10 % whatever the mode.
    const Case cases[]{
        {"large, smooth", large, 1, 1, 0, 10},
        {"large, plain", large, 0, 1, 0, 10},
        {"small, limited", small, 1, 1, 0, 100},
        {"small, unlimited", small, 1, 0, 0, 200},
        {"small, fit whole", small, 1, 1, 32938, 200},
        {"small, plain, fit whole", small, 0, 1, 32938, 200},
    };
    for (const Case& c : cases) {
        MainFrame().Settings().KankyoShowEffect = c.effect;
        MainFrame().Settings().KankyoShowSImageSizeLimit = c.limit;
        // The flag forces a reload. The cases show the same file several times in a row under
        // changed settings, and without the flag an unchanged path is left alone.
        pane->SelectItem(true, c.index);
        if (c.command)
            pane->OnImageToolCommand(c.command);
        EXPECT_EQ(pane->ZoomPercent(), c.percent) << c.name;
        EXPECT_EQ(host.zoomText, QStringLiteral("%1 %").arg(c.percent)) << c.name;
        EXPECT_EQ(pane->GetCurrentItemIndex(), c.index) << c.name;
        EXPECT_TRUE(pane->DisplayImage().View().GetWindow()->isVisible()) << c.name;
        EXPECT_EQ(pane->IsSmooth(), c.effect != 0) << c.name;
    }
    // What the user sees at 10 % of 4000 x 3000: a 400 x 300 picture, red at the
    // top left and white at the bottom right, in smooth mode cut to that size.
    MainFrame().Settings().KankyoShowEffect = 1;
    pane->SelectItem(true, large);
    EXPECT_EQ(pane->DisplayImage().View().GetWindow()->geometry(), QRect(0, 0, 400, 300));
    // The picture held for display is already scaled down to 400 wide, while FullSize still gives
    // the original width.
    EXPECT_EQ(int(pane->DisplayImage().PictureWidth()), 400);
    EXPECT_EQ(pane->FullSize().width(), 4000);
    EXPECT_FALSE(pane->HorizontalBar()->isVisible());

    // A side fitted to the pane equals it up to rounding: no scroll bar for it.
    const int odd = AddPicture(QStringLiteral("odd"), 1200, 900);
    pane->resize(990, 470);
    pane->SelectItem(true, odd);
    // The ratios are 990/1200 = 0.825 and 470/900 = 0.522, so the height decides. The percent is
    // shown as 52, but the picture is scaled by the full ratio: at exactly 52 % it would be 468
    // high and not the 470 expected below.
    EXPECT_EQ(pane->ZoomPercent(), 52);
    EXPECT_FALSE(pane->VerticalBar()->isVisible());
    EXPECT_FALSE(pane->HorizontalBar()->isVisible());
    EXPECT_EQ(pane->DisplayImage().View().GetWindow()->height(), 470);
}

TEST_F(PreviewPaneTest, ZoomStepsAroundTheFit)
{
    const int index = AddPicture(QStringLiteral("p"), 400, 300);
    for (int effect : {1, 0}) {
        MainFrame().Settings().KankyoShowEffect = effect;
        pane->SelectItem(true, index);
        ASSERT_EQ(pane->ZoomPercent(), 100) << effect;
        pane->ZoomStep(true);
        EXPECT_EQ(pane->ZoomPercent(), 105) << effect;
        // From 105 the top is 39 steps away (index 21 to 60), so 80 steps run well past it and
        // test that the zoom stops there.
        for (int i = 0; i < 80; ++i)
            pane->ZoomStep(true);
        EXPECT_EQ(pane->ZoomPercent(), 800) << effect << ": 800 stays";
        pane->ZoomStep(true);
        EXPECT_EQ(pane->ZoomPercent(), 800) << effect;
        // The loop ends on 10, one step above the lowest. The next step has to reach 5 and the one
        // after it must stay there.
        while (pane->ZoomPercent() > 10)
            pane->ZoomStep(false);
        pane->ZoomStep(false);
        EXPECT_EQ(pane->ZoomPercent(), 5) << effect;
        pane->ZoomStep(false);
        EXPECT_EQ(pane->ZoomPercent(), 5) << effect << ": 5 stays";
    }
}

TEST_F(PreviewPaneTest, SmoothModeResamplesASecondAfterTheLastChange)
{
    // The red quarter ends between pixels at most zooms.
    const int index = AddPicture(QStringLiteral("p"), 1602, 1202);
    pane->SelectItem(true, index);
    // The ratios are 400/1602 = 0.24969 and 300/1202 = 0.24958. The smaller one makes 24.96 %,
    // reported as 24 because the percent is cut off and not rounded.
    ASSERT_EQ(pane->ZoomPercent(), 24);
    EXPECT_TRUE(pane->ResamplePending()) << "the fit's quick pass asks for the resampled one";
    // Zoomed in, the view is cut at display size and scroll bars appear.
    pane->SetPointer(0, 0);
    while (pane->ZoomPercent() < 105)
        pane->ZoomStep(true);
    ASSERT_EQ(pane->ZoomPercent(), 105);
    EXPECT_TRUE(pane->HorizontalBar()->isVisible());
    EXPECT_TRUE(pane->VerticalBar()->isVisible());
    const QRect shown = pane->DisplayImage().View().GetWindow()->geometry();
    EXPECT_EQ(int(pane->DisplayImage().PictureWidth()), shown.width()) << "cut at display size";
    EXPECT_EQ(int(pane->DisplayImage().PictureHeight()), shown.height());
    // At 105 % the picture is about 1682 x 1262, larger than the pane both ways. The vertical bar
    // takes its strip from the pane, so the view has to be narrower than 400.
    EXPECT_LT(shown.width(), 400);

    // The quick pass takes nearest pixels: a picture of one sharp edge keeps only
    // its two colours; the resampled pass blends them where the edge falls.
    auto countColours = [&] {
        QSet<QRgb> colours;
        // The widget is grabbed as it is drawn, so the count covers what the user sees and not the
        // picture data behind it.
        const QImage grabbed = pane->DisplayImage().View().GetWindow()->grab().toImage();
        for (int y = 0; y < grabbed.height(); ++y)
            for (int x = 0; x < grabbed.width(); ++x)
                colours.insert(grabbed.pixel(x, y));
        return colours.size();
    };
    // Zoom out far enough that the edge lands between pixels.
    while (pane->ZoomPercent() > 15)
        pane->ZoomStep(false);
    // At 15 % the red quarter's right edge, at 801 in the original, falls at 120.15 and its lower
    // edge, at 601, at 90.15. Both lie inside a pixel, so a blending pass has to produce mixed
    // colours there.
    ASSERT_TRUE(pane->ResamplePending());
    const qsizetype quick = countColours();
    EXPECT_LE(quick, 3) << "the quick pass does not blend";
    // qWaitFor runs the event loop, so a timer can fire while it waits. The first wait must run
    // out with the pass still pending; the second ends as soon as the pass is done, so its long
    // limit costs time only on a slow machine.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !pane->ResamplePending(); }, 500)) << "not before a second";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pane->ResamplePending(); }, 60000));
    EXPECT_GT(countColours(), quick) << "the resampled pass blends the edge";
}

TEST_F(PreviewPaneTest, PanningMovesTheCutAndTheBars)
{
    const int index = AddPicture(QStringLiteral("p"), 1600, 1200);
    pane->SelectItem(true, index);
    pane->SetPointer(0, 0);
    // The fit starts at 400/1600 = 25 %, and steps of 5 from there end on exactly 100, so one
    // pixel of the view is then one pixel of the picture.
    while (pane->ZoomPercent() < 100)
        pane->ZoomStep(true);
    ASSERT_TRUE(pane->HorizontalBar()->isVisible());
    EXPECT_EQ(pane->HorizontalBar()->value(), 0);
    QWidget* control = pane->DisplayImage().View().GetWindow();
    // At the top left the red quarter fills the view.
    EXPECT_EQ(control->grab().toImage().pixel(10, 10), qRgb(255, 0, 0));
    // The hand moves 200 to the left and 100 up. The picture follows it, so the view moves the
    // other way and the bars go from 0 to 200 and 100.
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(control, QPoint(100, 100));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(pane->HorizontalBar()->value(), 200);
    EXPECT_EQ(pane->VerticalBar()->value(), 100);
    // Moving the bar to the far end shows the white bottom-right corner.
    pane->HorizontalBar()->setValue(pane->HorizontalBar()->maximum());
    pane->VerticalBar()->setValue(pane->VerticalBar()->maximum());
    const QImage view = control->grab().toImage();
    // The red quarter ends at 800 x 600, so a point five pixels in from the picture's far corner
    // is well inside the white part.
    EXPECT_EQ(view.pixel(view.width() - 5, view.height() - 5), qRgb(255, 255, 255));
    EXPECT_TRUE(pane->ResamplePending());
}

TEST_F(PreviewPaneTest, WhatClearsThePaneAndWhatKeepsIt)
{
    const int picture = AddPicture(QStringLiteral("pic"), 300, 200);
    const int document = AddEntry(QStringLiteral("doc"), QStringLiteral("pdf"), 8);
    {
        QFile f(PathOf(document));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    const int broken = AddEntry(QStringLiteral("broken"), QStringLiteral("jpg"), 5);
    {
        QFile f(PathOf(broken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF\xE0 truncated", 16);
    }
    const int encrypted = AddPicture(QStringLiteral("secret"), 300, 200);
    // Marks the entry as encrypted. The file is really encrypted in the next steps, so entry and
    // file agree when the pane loads the item.
    g_ItemArray.GetAt(encrypted)->Item.ExtFlag = 1;
    ASSERT_EQ(EncryptImageFile(PathOf(encrypted), PathOf(encrypted) + QStringLiteral(".enc"),
                  QStringLiteral("pw"), false, false),
        0);
    // The encrypted copy is written beside the picture and then takes its name. The picture has to
    // go first, since QFile::rename does not overwrite an existing file.
    ASSERT_TRUE(QFile::remove(PathOf(encrypted)));
    ASSERT_TRUE(QFile::rename(PathOf(encrypted) + QStringLiteral(".enc"), PathOf(encrypted)));
    ASSERT_EQ(GetEncryptState(PathOf(encrypted)), 1);
    // Only an entry is added here, with no file behind it.
    const int missing = AddEntry(QStringLiteral("gone"), QStringLiteral("png"), 5);

    pane->SelectItem(false, picture);
    ASSERT_TRUE(pane->HasImage());
    host.statusItems.clear();
    // A document after a picture keeps the picture; the status bar tells of the document.
    pane->SelectItem(false, document);
    EXPECT_TRUE(pane->HasImage());
    EXPECT_TRUE(pane->DisplayImage().View().GetWindow()->isVisible());
    EXPECT_EQ(pane->GetCurrentItemIndex(), document);
    EXPECT_EQ(host.statusItems, QList<int>{document});

    struct Case {
        const char* name;
        int index;
    };
    for (const Case& c :
        {Case{"tagged encrypted file", encrypted}, {"broken picture", broken}, {"missing file", missing}}) {
        // Each case starts from a picture on show; on an empty pane the checks would pass without
        // anything having been cleared. The status list is emptied after this selection, so a -1
        // found in it can only come from the case itself.
        pane->SelectItem(false, picture);
        ASSERT_TRUE(pane->HasImage()) << c.name;
        host.statusItems.clear();
        pane->SelectItem(false, c.index);
        EXPECT_FALSE(pane->HasImage()) << c.name;
        EXPECT_FALSE(pane->DisplayImage().View().GetWindow()->isVisible()) << c.name;
        EXPECT_EQ(pane->GetCurrentItemIndex(), -1) << c.name;
        EXPECT_TRUE(pane->ShownPath().isEmpty()) << c.name;
        EXPECT_TRUE(host.statusItems.contains(-1)) << c.name;
        pane->resize(pane->width() + 10, pane->height()); // no fit of nothing
        EXPECT_FALSE(pane->HasImage()) << c.name;
        pane->resize(400, 300);
    }

    // The data pane's selection stands in for -1; with none the pane clears.
    host.firstSelected = picture;
    pane->SelectItem(false, -1);
    EXPECT_EQ(pane->GetCurrentItemIndex(), picture);
    host.firstSelected = -1;
    pane->SelectItem(false, -1);
    EXPECT_EQ(pane->GetCurrentItemIndex(), -1);
}

TEST_F(PreviewPaneTest, VideosPlayInThePlayerAndPicturesCloseIt)
{
    const int picture = AddPicture(QStringLiteral("pic"), 60, 40);
    const int video = AddEntry(QStringLiteral("clip"), QStringLiteral("mp4"), 6);
    {
        QFile f(PathOf(video));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not looked at by the fake player");
    }
    // The player comes with the first movie: pictures alone load no media back end.
    // It shows movies at the stored size from the start (as after a restart).
    MainFrame().Settings().KankyoShowMovieSize = 1;
    pane->SelectItem(false, picture);
    EXPECT_EQ(factory.last, nullptr);
    pane->SelectItem(false, video);
    FakePlayer* player = factory.last;
    ASSERT_NE(player, nullptr);
    // The setting was changed after SetUp had built the pane, so the pane has to read it when the
    // player is made or used and not in its constructor.
    EXPECT_EQ(player->sizeMode, 1);
    EXPECT_EQ(player->opened, QStringList{PathOf(video) + QStringLiteral("|mp4-D")}) << "opened stopped";
    EXPECT_TRUE(player->window.isVisible());
    EXPECT_FALSE(pane->HasImage()) << "the picture gives way to the player";
    EXPECT_FALSE(pane->DisplayImage().View().GetWindow()->isVisible());
    ASSERT_TRUE(player->indexSource);
    EXPECT_EQ(player->indexSource(), video) << "the player asks for the entry shown";
    // The pane answers from the player's present state, so setting the state here is enough to
    // count as playing.
    player->state = IMoviePlayer::Playing;
    EXPECT_TRUE(pane->IsMoviePlaying());

    // A picture closes the player.
    const int closes = player->closes;
    pane->SelectItem(false, picture);
    // The player may have been closed before, for instance while opening the clip, so the count is
    // compared with the one taken just before and not with a fixed number.
    EXPECT_GT(player->closes, closes);
    EXPECT_FALSE(player->window.isVisible());
    EXPECT_FALSE(pane->IsMoviePlaying());

    // With the preview pane switched off the player is not opened.
    host.shown = false;
    // The earlier opening is dropped from the record, so that an empty list afterwards proves that
    // no new one came.
    player->opened.clear();
    pane->SelectItem(false, video);
    EXPECT_TRUE(player->opened.isEmpty());
    // Clearing closes and hides it.
    pane->ClearPane();
    EXPECT_FALSE(player->window.isVisible());
}

// The pane holds on to the item's number, not its place. Here a and b stand at 0 and 1; removing a
// moves b to 0 and the pane answers 0, and once b is gone too no entry has its number and the
// answer is -1.
TEST_F(PreviewPaneTest, CurrentItemFollowsTheItemNumber)
{
    const int a = AddPicture(QStringLiteral("a"), 60, 40);
    const int b = AddPicture(QStringLiteral("b"), 60, 40);
    pane->SelectItem(false, b);
    ASSERT_EQ(pane->GetCurrentItemIndex(), b);
    // The array is rebuilt without the item before it: the index follows.
    g_ItemArray.RemoveAt(a);
    EXPECT_EQ(pane->GetCurrentItemIndex(), 0);
    // The item itself is deleted and the folder reloaded.
    g_ItemArray.RemoveAt(0);
    EXPECT_EQ(pane->GetCurrentItemIndex(), -1);
    // Reloading the same file reads it again; without the flag the same path is
    // left alone.
    const int c = AddPicture(QStringLiteral("c"), 60, 40);
    pane->SelectItem(false, c);
    host.statusItems.clear();
    pane->SelectItem(false, c);
    EXPECT_TRUE(host.statusItems.isEmpty());
    pane->SelectItem(true, c);
    EXPECT_EQ(host.statusItems, QList<int>{c});
}

TEST_F(PreviewPaneTest, KeysAndWheelMoveTheThumbnailSelection)
{
    const int index = AddPicture(QStringLiteral("p"), 60, 40);
    pane->SelectItem(false, index);
    pane->setFocus();
    QTest::keyClick(pane.get(), Qt::Key_Right);
    QTest::keyClick(pane.get(), Qt::Key_Home);
    QTest::keyClick(pane.get(), Qt::Key_End);
    QTest::keyClick(pane.get(), Qt::Key_Left);
    // An angle delta of -120 is one notch of a usual wheel towards the user. The pane hands it on
    // as a single Key_Right, the last entry of the list expected below.
    QWheelEvent down(QPointF(5, 5), pane->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.get(), &down);
    EXPECT_EQ(host.keys, (QList<int>{Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right}));
    // Delete acts on release.
    QTest::keyPress(pane.get(), Qt::Key_Delete);
    EXPECT_EQ(host.deletes, 0);
    QTest::keyRelease(pane.get(), Qt::Key_Delete);
    EXPECT_EQ(host.deletes, 1);
    // A double click in drag mode opens the item for editing.
    QTest::mouseDClick(pane->DisplayImage().View().GetWindow(), Qt::LeftButton);
    EXPECT_EQ(host.opened, QList<int>{index});
}

} // namespace

namespace {

// The context menu: the item's own commands, those that change its file greyed
// where the folder node or the album's registration forbids it, and those whose
// part of the program is missing greyed everywhere.
TEST_F(PreviewPaneTest, ContextMenuFollowsTheNodeAndTheRegistration)
{
    EXPECT_EQ(pane->BuildContextMenu(), nullptr) << "no item shown, no menu";
    const int item = AddPicture(QStringLiteral("menu"), 64, 48);
    pane->SelectItem(true, item);
    ASSERT_EQ(pane->GetCurrentItemIndex(), item);
    // The commands in the order the menu shows them. The first five change the item's file and
    // depend on the node and the album; the other three depend only on what the host offers.
    const QList<int> all{32997, 32998, 32943, 32944, 32945, 32942, 33023, 32941};
    const QSet<int> writing{32997, 32998, 32943, 32944, 32945};
    struct Case {
        const char* name;
        qint32 kind;
        bool registered, readOnly;
        bool edits;
    };
    // The kind is that of the folder node, while registered and readOnly describe the album. A
    // removable album has to be both registered and writable: with either one missing, the five
    // writing commands go grey.
    const Case cases[]{
        {"local album folder", NK_LOCAL_FOLDER, true, false, true},
        {"empty node", NK_NONE, true, false, false},
        {"root node", NK_LOCAL_ROOT, true, false, false},
        {"removable album, writable", NK_REMOVABLE_FOLDER, true, false, true},
        {"removable album, read-only", NK_REMOVABLE_FOLDER, true, true, false},
        {"removable album, unregistered", NK_REMOVABLE_FOLDER, false, false, false},
    };
    host.available = QSet<int>(all.begin(), all.end());
    host.available.remove(32998); // no correction in the program
    for (const Case& c : cases) {
        FolderData node = m_root;
        node.Kind = c.kind;
        g_DesktopManager.SetSelection(node, nullptr);
        // The read-only flag is set on the entry of the test's own album, whatever node kind the
        // case pretends.
        DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo);
        ASSERT_NE(entry, nullptr);
        entry->ReadOnly = c.readOnly;
        // The unregistered case makes album 99 the current one while the menu is built. The
        // desktop and the read-only flag are put back before the menu is checked, so a failed
        // check cannot leave them changed.
        if (!c.registered)
            g_DesktopManager.SetCurrentDesktop(NK_REMOVABLE_ALBUM, 99, false);
        std::unique_ptr<QMenu> menu = pane->BuildContextMenu();
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
        entry->ReadOnly = false;
        ASSERT_NE(menu, nullptr) << c.name;
        QList<int> ids;
        for (const auto& [a, under] : CommandItems(*menu)) {
            const int id = a->data().toInt();
            ids << id;
            // 32998 was taken out of the host's offer, so it is grey in each case. For the
            // read-only album that leaves 32942, 33023 and 32941 enabled.
            const bool expected = id != 32998 && (c.edits || !writing.contains(id));
            EXPECT_EQ(a->isEnabled(), expected) << c.name << ": " << id;
            // The three turns are offered together under one entry.
            const bool turn = id == 32943 || id == 32944 || id == 32945;
            EXPECT_EQ(under, turn ? QStringLiteral("このアイテムを回転(&T)") : QString())
                << c.name << ": " << id;
        }
        EXPECT_EQ(ids, all) << c.name;
        // CommandItems leaves out the entry that opens the turns, so its own state is looked at
        // here: it has to go grey along with its items.
        for (QAction* a : menu->actions())
            if (a->menu()) {
                EXPECT_EQ(a->isEnabled(), c.edits) << c.name << ": the turns' entry";
            }
    }

    // A command acts on the item the menu was opened for.
    g_DesktopManager.SetSelection(m_root, nullptr);
    std::unique_ptr<QMenu> menu = pane->BuildContextMenu();
    ASSERT_NE(menu, nullptr);
    // Only the top level is searched, since 32942 is in no sub-menu. A greyed action ignores
    // trigger(), so the recorded call also shows that the command was enabled.
    for (QAction* a : menu->actions())
        if (a->data().toInt() == 32942)
            a->trigger();
    ASSERT_EQ(host.commands.size(), 1);
    EXPECT_EQ(host.commands.first(), qMakePair(32942, item));
}

} // namespace
