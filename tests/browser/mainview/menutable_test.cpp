// Every menu of the frame, the views and the context menus as one table: each
// entry's id is a row of the command registry (or its feature is absent and it
// is greyed), its text is the menu's, and its enabled state follows the rule in
// each situation: no album, an empty folder, one picture selected, a read-only
// removable album, viewer mode and a busy window. Also: the list view's sizes
// post the display modes their texts name, and a selection change reaches the
// tool bar without any timer.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/featurefakes.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/mainview/recordingviewer.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framemenu.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"

#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <array>
#include <map>
#include <set>
#include <string>

namespace {

enum Situation { NoAlbum, EmptyFolder, OnePicture, ReadOnlyRemovable, Viewer, Busy, kSituations };
const char* const kSituationNames[]{
    "no album", "empty folder", "one picture selected", "read-only removable album", "viewer mode", "busy"};

// One entry of one menu. states: one character per situation in the order
// above, 'E' enabled, 'G' greyed, '-' not shown there (not checked).
struct Entry {
    const char* menu;
    int id;
    const char* text; // null: the menu table's text
    const char* states;
};

// clang-format off
const Entry kEntries[]{
    // The browser's menu bar.
    {"main", cmd::Import, "インポート(&I)...", "GEEG-G"},
    {"main", cmd::Scan, "スキャン(&S)...", "GEEG-G"},
    {"main", cmd::Backup, nullptr, "GGGGGG"}, // the album tree's pane is absent here
    {"main", cmd::Export, "エクスポート(&E)...", "GGEEGG"},
    {"main", cmd::SendMail, nullptr, "GGEEGG"},
    {"main", cmd::MakeHtml, nullptr, "GGEEGG"},
    {"main", cmd::MakePdf, nullptr, "GGEEGG"},
    {"main", cmd::StandbyImage, nullptr, "GGEGGG"},
    {"main", cmd::Wallpaper, nullptr, "GGEEGG"},
    {"main", cmd::IconMaker, nullptr, "GGEGGG"},
    {"main", cmd::CardMaker, nullptr, "EEEEGG"},
    {"main", cmd::Print, "印刷(&P)...\tCtrl+P", "GGGGGG"}, // no printing yet
    {"main", cmd::AppExit, "終了(&X)", "EEEEEG"},
    {"main", cmd::Copy, "コピー(&C)\tCtrl+C", "GGEEGG"},
    {"main", cmd::Paste, nullptr, "GGGGGG"}, // nothing on the clipboard
    {"main", cmd::Delete, "削除(&D)\tDel", "GGEGGG"},
    {"main", cmd::Duplicate, nullptr, "GGEGGG"},
    {"main", cmd::SelectAll, nullptr, "GGEEGG"},
    {"main", cmd::SelectNone, nullptr, "GGEEGG"},
    {"main", cmd::Rename, nullptr, "GGEGGG"},
    {"main", cmd::BulkTitle, nullptr, "GGEGGG"},
    {"main", cmd::ShotDateAll, nullptr, "GGEEGG"},
    {"main", cmd::RotateRight, "右９０度(&R)", "GGEGGG"},
    {"main", cmd::Rotate180, nullptr, "GGEGGG"},
    {"main", cmd::RotateLeft, nullptr, "GGEGGG"},
    {"main", cmd::Encrypt, nullptr, "GGEGGG"},
    {"main", cmd::Decrypt, nullptr, "GGGGGG"}, // nothing encrypted
    {"main", cmd::NewFolder, nullptr, "GGGGGG"},
    {"main", cmd::Properties, nullptr, "GGEEGG"},
    {"main", cmd::ViewStatusBar, nullptr, "EEEEEG"},
    {"main", cmd::ViewPreviewPane, nullptr, "EEEEGG"},
    {"main", cmd::ModeSmall, "サムネイル表示 小(&1)", "GEEEGG"},
    {"main", cmd::ModeExtraLarge, "サムネイル表示 特大", "GEEEGG"},
    {"main", cmd::ModeList, nullptr, "GEEEGG"},
    {"main", cmd::ShowTitle, nullptr, "GEEEGG"},
    {"main", cmd::SortTitleUp, nullptr, "GGEEGG"},
    {"main", cmd::SortSimilarity, nullptr, "GGGGGG"},
    {"main", cmd::RegisterAlbum, nullptr, "GGGGGG"},
    {"main", cmd::RefreshFolder, "最新の情報に更新(&R)", "GEEEGG"},
    {"main", cmd::RefreshAllThumbnails, "サムネイルの全更新(&T)", "GEEEGG"},
    {"main", cmd::SlideShow, nullptr, "GEEEGG"},
    {"main", cmd::FullScreen, nullptr, "EEEEEG"},
    {"main", cmd::TextSearch, nullptr, "GGGGGG"},
    {"main", cmd::SimilarSearch, nullptr, "GGEEGG"},
    {"main", cmd::Correction, nullptr, "GGGGGG"},
    {"main", cmd::Preferences, nullptr, "EEEEEG"},
    {"main", cmd::RegisterFavorites, nullptr, "GGEEGG"},
    {"main", cmd::Favorite1, nullptr, "GEEEGG"},
    {"main", cmd::TagSearchAnd, nullptr, "GEEEGG"},
    {"main", cmd::HelpContents, nullptr, "EEEEEG"},
    {"main", cmd::About, nullptr, "EEEEEG"},
    // The viewer's menu (viewing).
    {"viewer", cmd::BackToBrowser, "ブラウザに戻る(&C)\tEsc", "GGGGEG"},
    {"viewer", cmd::ViewerPaneImage, nullptr, "GGGGEG"},
    {"viewer", cmd::SlidePause, nullptr, "GGGGGG"}, // no slideshow running
    {"viewer", cmd::ViewerPrev, nullptr, "GGGGEG"},
    {"viewer", cmd::ViewerHelp, nullptr, "EEEEEG"},
    // The thumbnail view's background menu.
    {"pane", cmd::SortTitleUp, "タイトルの昇順(&T)", "-GEE-G"},
    {"pane", cmd::SortSimilarity, nullptr, "-GGG-G"},
    {"pane", cmd::SelectAll, "全てを選択(&A)", "-GEE-G"},
    {"pane", cmd::Paste, nullptr, "-GGG-G"},
    {"pane", cmd::ModeSmall, "サムネイル表示 小", "-EEE-G"},
    {"pane", cmd::ModeMixed, nullptr, "-GGG-G"},
    {"pane", cmd::ThumbEditSelected, "選択アイテムを編集(&E)", "-GEE-G"},
    {"pane", cmd::ThumbCorrectSelected, nullptr, "-GGG-G"},
    // The thumbnail cell's menu.
    {"cell", cmd::Copy, "コピー(&C)", "--EE-G"},
    {"cell", cmd::CellDelete, "削除(&D)", "--EG-G"},
    {"cell", cmd::CellRename, nullptr, "--EG-G"},
    {"cell", cmd::CellDuplicate, nullptr, "--EG-G"},
    {"cell", cmd::CellRotateRight, nullptr, "--EG-G"},
    {"cell", cmd::CellExport, nullptr, "--EE-G"},
    {"cell", cmd::RefreshThumbnail, "サムネイルの更新(&N)", "--EE-G"},
    {"cell", cmd::CellEncrypt, nullptr, "--EG-G"},
    {"cell", cmd::CellDecrypt, nullptr, "--GG-G"},
    {"cell", cmd::CellSimilarSearch, "似たもの検索(&I)...", "--EE-G"},
    {"cell", cmd::CellWallpaper, "壁紙作成(&W)...", "--EE-G"},
    {"cell", cmd::CellEditSelected, nullptr, "--EG-G"},
    {"cell", cmd::CellCorrectSelected, nullptr, "--GG-G"},
    {"cell", cmd::CellEditComment, nullptr, "--EE-G"},
    {"cell", cmd::CellProperties, nullptr, "--EE-G"},
    // The list view's background and row menus.
    {"list", cmd::ModeSmall, "小(&S)", "-EEE-G"},
    {"list", cmd::ModeMedium, "中(&M)", "-EEE-G"},
    {"list", cmd::ModeLarge, "大(&L)", "-EEE-G"},
    {"list", cmd::ModeExtraLarge, "特大(&X)", "-EEE-G"},
    {"list", cmd::ModeList, "一覧(&D)", "-EEE-G"},
    {"list", cmd::ListSortTitleUp, nullptr, "-GEE-G"},
    {"list", cmd::ListSelectAll, nullptr, "-GEE-G"},
    {"list", cmd::Paste, nullptr, "-GGG-G"},
    {"row", cmd::ListDelete, "削除(&D)", "--EG-G"},
    {"row", cmd::Copy, nullptr, "--EE-G"},
    {"row", cmd::ListDuplicate, nullptr, "--EG-G"},
    {"row", cmd::ListRename, nullptr, "--EG-G"},
    {"row", cmd::ListProperties, nullptr, "--EE-G"},
};
// clang-format on

// Commands whose features are not part of this test program: greyed wherever
// they appear.
const std::set<int> kAbsent{cmd::Print, cmd::NewFolder, cmd::TextSearch, cmd::BlurSearch, cmd::Correction,
    cmd::RestoreOriginals, cmd::DeleteOriginals, cmd::Backup, cmd::Restore, cmd::WriteAlbumDisc,
    cmd::RegisterAlbum, cmd::NaviInput, cmd::NaviUse, cmd::NaviSlideShow, 32882};

class MenuTableTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        m_fakes = std::make_unique<ScopedSeams>(SeamSet()
                                                    .set<IViewerFactory>(&m_viewers)
                                                    .set<IHtmlAlbumMaker>(&m_html)
                                                    .set<ISimilarSearch>(&m_search)
                                                    .set<IMakerDialogs>(&m_makers)
                                                    .set<IPdfMaker>(&m_pdf)
                                                    .set<ISlideShowSettingDialog>(&m_slides)
                                                    .set<ICardMaker>(&m_cards));
    }
    void TearDown() override
    {
        if (m_view && m_view->IsViewerMode())
            m_view->ExitViewerMode();
        FolderDisplayTest::TearDown();
    }

    struct Seen {
        char state = '-';
        QString text;
    };
    // What a menu shows now: every item's id known to the registry, its text and
    // state.
    void Take(const char* menu, QMenu& m, Situation s)
    {
        for (QAction* a : m.actions()) {
            if (a->isSeparator() || a->menu())
                continue;
            const int id = a->data().toInt();
            EXPECT_TRUE(Commands().IsRegistered(id) || kAbsent.count(id))
                << menu << " " << id << " is no command of the registry";
            if (kAbsent.count(id)) {
                EXPECT_FALSE(a->isEnabled()) << menu << " " << id << " is absent but offered";
            }
            m_seen[{menu, id}][s] = Seen{a->isEnabled() ? 'E' : 'G', a->text()};
        }
    }
    // The main menu's and the viewer menu's entries: their items where the menu
    // bar shows them, else what their rule answers a key.
    void TakeBar(Situation s)
    {
        Commands().Refresh();
        for (const Entry& e : kEntries) {
            if (std::string(e.menu) != "main" && std::string(e.menu) != "viewer")
                continue;
            QAction* a = m_frame->Menus().MenuAction(e.id);
            if (a) {
                m_seen[{e.menu, e.id}][s] = Seen{a->isEnabled() ? 'E' : 'G', a->text()};
            } else {
                const bool on = Commands().Evaluate(e.id).IsEnabled() && !Commands().IsBusy();
                m_seen[{e.menu, e.id}][s] = Seen{on ? 'E' : 'G', {}};
            }
        }
        for (QMenu* m : m_frame->menuBar()->findChildren<QMenu*>()) {
            if (!m->menuAction() || !m->menuAction()->isVisible())
                continue;
            for (QAction* a : m->actions())
                if (!a->isSeparator() && !a->menu()) {
                    const int id = a->data().toInt();
                    EXPECT_TRUE(Commands().IsRegistered(id) || kAbsent.count(id) || id >= cmd::LauncherFirst)
                        << "menu bar " << id << " is no command of the registry";
                }
        }
    }
    void TakeThumbMenus(Situation s)
    {
        if (std::unique_ptr<QMenu> m = thumbs().Menus().BuildPaneMenu())
            Take("pane", *m, s);
        const std::vector<int> selected = pane().SelectedIndices();
        if (!selected.empty()) {
            int target = 0;
            std::unique_ptr<QMenu> m = thumbs().Menus().BuildCellMenu(selected.front(), &target);
            Take("cell", *m, s);
        }
    }
    void TakeListMenus(Situation s)
    {
        CDataListCtrl* list = pane().ListCtrl();
        Take("list", *list->BuildContextMenu(-1), s);
        if (!list->SelectedIndices().empty())
            Take("row", *list->BuildContextMenu(0), s);
    }
    // The list view reselects nothing when the mode changes: where the
    // situation has a picture selected, the list's first row is selected.
    void InList(const std::function<void()>& take)
    {
        const bool selected = !pane().SelectedIndices().empty();
        pane().Modes().ChangeDisplayMode(DM_LIST);
        Settle();
        if (selected) {
            pane().ListCtrl()->SelectOnly(0);
            Settle();
        }
        take();
        pane().Modes().ChangeDisplayMode(DM_MEDIUM);
        Settle();
    }
    void SelectFirst()
    {
        thumbs().Input().SelectNone();
        thumbs().Cell(0)->SetSelected(true);
        Settle();
    }
    // The current album and folder become a removable album registered
    // read-only (the same database), or the local album again.
    void ReadOnly(bool on)
    {
        if (on) {
            DesktopEntry removable;
            removable.Path = m_dbPath;
            removable.ReadOnly = 1;
            m_removableNo = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, removable) + 1;
            g_DesktopManager.SetCurrentDesktop(NK_REMOVABLE_ALBUM, m_removableNo, false);
            FolderData card = m_root;
            card.Kind = NK_REMOVABLE_ALBUM;
            card.DesktopNo = m_removableNo;
            g_DesktopManager.SetSelection(card, nullptr);
        } else {
            g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
            g_DesktopManager.SetSelection(m_root, nullptr);
        }
        Commands().Refresh();
    }

    RecordingViewerFactory m_viewers;
    FakeHtmlAlbum m_html;
    FakeSimilarSearch m_search;
    FakeMakers m_makers;
    FakePdf m_pdf;
    FakeSlideShowSetting m_slides;
    FakeCardMaker m_cards;
    std::unique_ptr<ScopedSeams> m_fakes;
    std::map<std::pair<std::string, int>, std::array<Seen, kSituations>> m_seen;
    int m_removableNo = 0;
};

TEST_F(MenuTableTest, EveryMenuEntryFollowsItsRuleInEverySituation)
{
    QGuiApplication::clipboard()->clear();
    // An empty folder of an album.
    Show(m_root);
    TakeBar(EmptyFolder);
    TakeThumbMenus(EmptyFolder);
    InList([&] { TakeListMenus(EmptyFolder); });

    // Two pictures, the first selected.
    AddPictureRows(2);
    Show(m_root);
    SelectFirst();
    TakeBar(OnePicture);
    TakeThumbMenus(OnePicture);
    InList([&] {
        TakeListMenus(OnePicture);
        ReadOnly(true);
        TakeListMenus(ReadOnlyRemovable);
        ReadOnly(false);
    });

    // The same selection in a read-only removable album.
    SelectFirst();
    ReadOnly(true);
    TakeBar(ReadOnlyRemovable);
    TakeThumbMenus(ReadOnlyRemovable);
    ReadOnly(false);

    // A long operation holds the window: everything is greyed.
    SelectFirst();
    m_frame->BeginModalState();
    TakeBar(Busy);
    TakeThumbMenus(Busy);
    InList([&] { TakeListMenus(Busy); });
    m_frame->EndModalState();
    EXPECT_FALSE(Commands().IsBusy());

    // The viewer on the selected picture.
    SelectFirst();
    m_frame->m_nViewerMode = 0;
    pane().OpenItemWithPassword(0);
    ASSERT_TRUE(m_view->IsViewerMode());
    TakeBar(Viewer);
    m_view->ExitViewerMode();

    // No album at all.
    FolderData none;
    g_DesktopManager.SetSelection(none, nullptr);
    Show(none);
    g_DesktopManager.CloseDesktop(0);
    TakeBar(NoAlbum);
    EXPECT_EQ(thumbs().Menus().BuildPaneMenu(), nullptr) << "no album, no background menu";

    for (const Entry& e : kEntries) {
        const auto it = m_seen.find({e.menu, e.id});
        for (int s = 0; s < kSituations; ++s) {
            const char want = e.states[s];
            if (want == '-')
                continue;
            const Seen got = it == m_seen.end() ? Seen{} : it->second[size_t(s)];
            EXPECT_EQ(got.state, want) << e.menu << " " << e.id << " in " << kSituationNames[s];
            if (e.text && !got.text.isEmpty()) {
                EXPECT_EQ(got.text, QString::fromUtf8(e.text)) << e.menu << " " << e.id;
            }
        }
    }
}

TEST_F(MenuTableTest, TheListViewsSizesPostTheModesTheirTextsName)
{
    AddPictureRows(2);
    Show(m_root);
    pane().Modes().ChangeDisplayMode(DM_LIST);
    Settle();
    const std::pair<const char*, int> sizes[]{
        {"小(&S)", DM_SMALL}, {"中(&M)", DM_MEDIUM}, {"大(&L)", DM_LARGE}, {"特大(&X)", DM_EXTRA_LARGE}};
    for (const auto& [text, mode] : sizes) {
        pane().Modes().ChangeDisplayMode(DM_LIST);
        Settle();
        std::unique_ptr<QMenu> menu = pane().ListCtrl()->BuildContextMenu(-1);
        QAction* size = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(text))
                size = a;
        ASSERT_NE(size, nullptr) << text;
        size->trigger();
        Settle();
        EXPECT_EQ(pane().DisplayMode(), mode) << text;
    }
}

TEST_F(MenuTableTest, ASelectionChangeReachesTheToolBarWithoutATimer)
{
    AddPictureRows(2);
    Show(m_root);
    thumbs().Input().SelectNone();
    Settle();
    QAction* rotate = nullptr;
    for (QAction* a : m_frame->GetOperationToolBar()->actions())
        if (a->data().toInt() == cmd::RotateLeft)
            rotate = a;
    ASSERT_NE(rotate, nullptr);
    EXPECT_FALSE(rotate->isEnabled()) << "nothing selected";
    // No timer re-evaluates the commands: the frame holds none that repeats.
    for (QTimer* t : m_frame->findChildren<QTimer*>())
        EXPECT_TRUE(t->isSingleShot() || !t->isActive()) << "a repeating timer " << t->interval();

    const int before = Commands().RefreshCount();
    thumbs().Cell(1)->SetSelected(true);
    EXPECT_TRUE(Commands().IsRefreshPending()) << "the selection asked for an evaluation";
    QCoreApplication::processEvents();
    EXPECT_TRUE(rotate->isEnabled());
    EXPECT_EQ(Commands().RefreshCount(), before + 1) << "one evaluation for the change";
    thumbs().Cell(1)->SetSelected(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rotate->isEnabled());

    // The cell menu's similar search and wallpaper come alive only with their
    // features.
    thumbs().Cell(1)->SetSelected(true);
    Settle();
    ScopedSeams absent(SeamSet().set<ISimilarSearch>(nullptr).set<IMakerDialogs>(nullptr));
    int target = 0;
    std::unique_ptr<QMenu> menu = thumbs().Menus().BuildCellMenu(1, &target);
    for (QAction* a : menu->actions())
        if (a->data().toInt() == cmd::CellSimilarSearch || a->data().toInt() == cmd::CellWallpaper) {
            EXPECT_FALSE(a->isEnabled()) << a->data().toInt();
        }
}

} // namespace

// Back from the viewer, the makers act on the picture still selected, without
// another click on it.
TEST_F(MenuTableTest, TheMakersActOnThePictureSelectedBeforeTheViewer)
{
    AddPictureRows(2);
    Show(m_root);
    thumbs().Input().SelectNone();
    QTest::mouseClick(
        thumbs().viewport(), Qt::LeftButton, Qt::NoModifier, thumbs().Cell(1)->GetPictureRect().center());
    Settle();
    ASSERT_EQ(pane().SelectedIndices(), std::vector<int>{1});
    m_frame->m_nViewerMode = 0;
    pane().OpenItemWithPassword(1);
    ASSERT_TRUE(m_view->IsViewerMode());
    m_view->ExitViewerMode();
    Settle();
    ASSERT_EQ(pane().SelectedIndices(), std::vector<int>{1});
    m_frame->OnCommand(cmd::IconMaker);
    Settle();
    EXPECT_EQ(m_makers.icon, 1);
    // The icon maker works in the viewer: back from it, the wallpaper.
    if (m_view->IsViewerMode())
        m_view->ExitViewerMode();
    Settle();
    m_frame->OnCommand(cmd::Wallpaper);
    Settle();
    ASSERT_EQ(m_makers.wallpapers.size(), 1);
    // The picture handed over is the selected one, not the first.
    const ItemEntry* second = g_ItemArray.GetAt(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(m_makers.wallpapers.front().contains(second->Item.Title))
        << qPrintable(m_makers.wallpapers.front());
}
