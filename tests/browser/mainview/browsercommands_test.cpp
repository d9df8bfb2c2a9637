// The browser's commands in the main view with recording operations and
// features registered: their enabling by album, display mode and selection, the
// favourites, and the flows of PDF, the word processor, the slideshow and the
// card maker.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/featurefakes.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/mainview/browsercommands.h"
#include "browser/mainview/recordingviewer.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "platform/ui/dialogbase.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/framemenu.h"
#include "store/files/filefunctions.h"
#include "store/items/officeapps.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>

namespace {

using testsupport::WriteBytes;

// Drives the main frame by command ids and checks what the browser makes of them. Enabled asks the
// frame for a command's state, OnCommand runs it, and the outcome is read from the recording
// fakes, the message boxes in m_boxes, g_DesktopManager and g_ItemArray. The fakes are registered
// in BeforeFrame; AddFile and Select then prepare the album's rows and the selection a command
// works on. The current album and the selected node are global state, so a test that goes on after
// switching to a removable album first switches back to the local one.
class BrowserCommandsTest : public FolderDisplayTest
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
    // A test may stop early while the show still fills the screen. FullScreen is sent only when
    // the frame is in that state, because the command is used here to leave it, and it has to run
    // while the base class still holds the frame.
    void TearDown() override
    {
        if (m_frame && m_frame->IsFullScreen())
            m_frame->OnCommand(cmd::FullScreen);
        FolderDisplayTest::TearDown();
    }
    // Each query gets a fresh CCmdUI, so no state from an earlier id can leak into the answer. The
    // command itself is not run.
    bool Enabled(int id)
    {
        CCmdUI ui(id);
        m_frame->UpdateCmdUI(ui);
        return ui.IsEnabled();
    }
    // Makes the file and its database row together, so that commands looking for the file find it.
    // The content is a single byte and no real picture or video; the type comes from the argument
    // alone. Callers use the ItemNo that AddItem fills in. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    ItemData AddFile(const QString& title, const QString& ext, int type)
    {
        EXPECT_TRUE(WriteBytes(m_albumDir + u'/' + title + u'.' + ext, "x"));
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    // Shows the root folder first, since IndexOf needs the current item list, and then adds to the
    // selection without clearing it. Callers thus rely on Show to start with nothing selected; an
    // empty list gives exactly that. A number without a cell is skipped silently.
    void Select(const std::vector<qint32>& itemNos)
    {
        Show(m_root);
        for (qint32 no : itemNos)
            if (CThumbCell* cell = thumbs().Cell(IndexOf(no)))
                cell->SetSelected(true);
        Settle();
    }

    RecordingViewerFactory m_viewers;
    FakeHtmlAlbum m_html;
    FakeSimilarSearch m_search;
    FakeMakers m_makers;
    FakePdf m_pdf;
    FakeSlideShowSetting m_slides;
    FakeCardMaker m_cards;
    // Declared after the fakes it points to: members are destroyed in reverse order, so this goes
    // before any of them does.
    std::unique_ptr<ScopedSeams> m_fakes;
    // The item dialogs the commands open, recorded.
    testsupport::Installed<IPropertyDialog, testsupport::FakePropertyDialog> m_properties;
    testsupport::Installed<ICommentDialog, testsupport::FakeCommentDialog> m_comments;
};

TEST_F(BrowserCommandsTest, AReadOnlyRemovableAlbumGreysWhatWouldChangeIt)
{
    const std::vector<ItemData> pics = AddPictureRows(1);
    Select({pics[0].ItemNo});
    // Both lists must be enabled on the local album first. Only then does the greying below come
    // from the switch to the read-only album and not from the selection.
    const int changing[]{cmd::Delete, cmd::Encrypt, cmd::RotateRight, cmd::Rotate180, cmd::RotateLeft,
        cmd::StandbyImage, cmd::IconMaker};
    const int reading[]{cmd::Export, cmd::Copy, cmd::Properties, cmd::SimilarSearch, cmd::Wallpaper,
        cmd::MakeHtml, cmd::MakePdf, cmd::SendToWord, cmd::SendMail, cmd::Open, cmd::ShotDateAll};
    for (int id : changing)
        EXPECT_TRUE(Enabled(id)) << id;
    for (int id : reading)
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(cmd::Decrypt)) << "nothing encrypted is selected";

    DesktopEntry removable;
    removable.Path = m_dbPath;
    removable.ReadOnly = 1;
    // The album number is the returned value plus one; SetCurrentDesktop and GetDesktopEntry below
    // both take that number.
    const int number = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, removable) + 1;
    g_DesktopManager.SetCurrentDesktop(NK_REMOVABLE_ALBUM, number, false);
    for (int id : changing)
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : reading)
        EXPECT_TRUE(Enabled(id)) << id;
    // The flag is changed in the registered entry itself, without choosing the album again, so the
    // next query has to read it anew.
    g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number)->ReadOnly = 0;
    EXPECT_TRUE(Enabled(cmd::Delete)) << "a writable removable album";
    // The commands below really run, so the local album must be current again.
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);

    // The commands run their item commands, on the focused item where they
    // take one.
    const int index = IndexOf(pics[0].ItemNo);
    // SelectOnly has to move the focus as well, because the properties command takes the focused
    // item. The assertion keeps a wrong focus from looking like a fault of the command.
    thumbs().Input().SelectOnly(index);
    ASSERT_EQ(pane().GetFocusedIndex(), index);
    m_properties.answer = IDCANCEL;
    m_frame->OnCommand(cmd::Properties);
    Settle();
    EXPECT_EQ(m_properties.calls, 1);
    EXPECT_EQ(m_properties.shown.ItemNo, pics[0].ItemNo);
    m_search.ok = false; // the sheet is cancelled: the folder stays shown
    m_frame->OnCommand(cmd::SimilarSearch);
    Settle();
    EXPECT_EQ(m_search.sheets, 1);
    // Deleting comes last, as it removes the only row the other commands could work on. Both the
    // shown entry and the picture's file must be gone.
    m_frame->OnCommand(cmd::Delete);
    Settle();
    EXPECT_EQ(IndexOf(pics[0].ItemNo), -1) << "the entry went";
    EXPECT_FALSE(QFile::exists(m_albumDir + u'/' + pics[0].Title + QStringLiteral(".jpg")));
}

TEST_F(BrowserCommandsTest, BulkTitlesAndThePreviewsItemCommandsReachTheDataPane)
{
    const std::vector<ItemData> pics = AddPictureRows(2);
    Show(m_root);
    thumbs().Input().SelectNone();
    EXPECT_FALSE(Enabled(cmd::BulkTitle)) << "nothing selected";
    thumbs().Input().SelectOnly(IndexOf(pics[1].ItemNo));
    EXPECT_TRUE(Enabled(cmd::BulkTitle));
    bool asked = false;
    // The handler is set up before the command because OnCommand does not return while the modal
    // dialog is open. Cancelling ends the dialog, so the flag is settled by the time it is
    // checked.
    testsupport::WhenModal("CDlgRenameAll", [&](QWidget* w) {
        asked = true;
        static_cast<CDialogBase*>(w)->EndDialog(IDCANCEL);
    });
    m_frame->OnCommand(cmd::BulkTitle);
    EXPECT_TRUE(asked) << "the batch title change asks for its base title";

    // A read-only removable album keeps its titles.
    DesktopEntry removable;
    removable.Path = m_dbPath;
    removable.ReadOnly = 1;
    const int number = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, removable) + 1;
    // The node is a copy of the root folder with just its kind and album number changed. Node and
    // current album then both name the read-only registration, while the selected item stays a
    // picture that could be retitled.
    FolderData card = m_root;
    card.Kind = NK_REMOVABLE_ALBUM;
    card.DesktopNo = number;
    g_DesktopManager.SetSelection(card, nullptr);
    g_DesktopManager.SetCurrentDesktop(NK_REMOVABLE_ALBUM, number, false);
    EXPECT_FALSE(Enabled(cmd::BulkTitle));
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
    g_DesktopManager.SetSelection(m_root, nullptr);

    // F4 and F5 act on the item the preview shows, whatever is selected.
    m_comments.answer = IDCANCEL;
    m_properties.answer = IDCANCEL;
    CPreviewPane* preview = pane().Preview();
    ASSERT_NE(preview, nullptr);
    // The thumbnail selected above was pics[1], so the preview is put on pics[0]. A command that
    // went by that earlier selection would record the wrong item number.
    preview->SelectItem(false, IndexOf(pics[0].ItemNo));
    const int shown = preview->GetCurrentItemIndex();
    ASSERT_EQ(shown, IndexOf(pics[0].ItemNo));
    m_frame->OnCommand(cmd::PreviewComment);
    m_frame->OnCommand(cmd::PreviewProperties);
    Settle();
    ASSERT_EQ(m_comments.shown.size(), 1);
    EXPECT_EQ(m_comments.shown.front().ItemNo, pics[0].ItemNo);
    EXPECT_EQ(m_properties.calls, 1);
    EXPECT_EQ(m_properties.shown.ItemNo, pics[0].ItemNo);
}

// The bulk title change's rule: a titled kind among the selection, a node that is
// no group, and on a removable medium the registration of the current album.
TEST_F(BrowserCommandsTest, BulkTitleFollowsTheNodeAndTheCurrentAlbumsRegistration)
{
    const std::vector<ItemData> pics = AddPictureRows(3);
    // The stack takes the last two pictures and leaves pics[0] outside, so the rows can select
    // either an ordinary picture or the stack.
    const qint32 pages[]{pics[1].ItemNo, pics[2].ItemNo};
    ItemData stack;
    stack.Title = QStringLiteral("stack");
    stack.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().MakeStack(pages, 2, stack));
    DesktopEntry entry;
    // Both registrations use the same path and differ only in the read-only flag, so a different
    // result between them can come from nothing else.
    entry.Path = m_dbPath;
    entry.ReadOnly = 1;
    const int readOnly = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, entry) + 1;
    entry.ReadOnly = 0;
    const int writable = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, entry) + 1;
    // The node goes to SetSelection and the current album to SetCurrentDesktop. They are separate
    // columns so that a row can make them disagree.
    struct Row {
        const char* name;
        int nodeKind;
        int nodeNo; // the node's own number
        int currentKind, currentNo; // the current album
        bool stackOnly;
        bool enabled;
    };
    const int local = m_albumNo;
    const Row rows[] = {
        {"local album", NK_LOCAL_ALBUM, local, NK_LOCAL_ALBUM, local, false, true},
        {"local folder", NK_LOCAL_FOLDER, local, NK_LOCAL_ALBUM, local, false, true},
        {"search results", NK_SEARCH_RESULT, 0, NK_LOCAL_ALBUM, local, false, true},
        {"no node", NK_NONE, 0, NK_LOCAL_ALBUM, local, false, false},
        {"group node", NK_LOCAL_ROOT, 0, NK_LOCAL_ALBUM, local, false, false},
        {"writable removable", NK_REMOVABLE_ALBUM, writable, NK_REMOVABLE_ALBUM, writable, false, true},
        {"read-only removable folder", NK_REMOVABLE_FOLDER, readOnly, NK_REMOVABLE_ALBUM, readOnly, false,
            false},
        // The current album decides, not the number the node carries.
        {"node of a read-only one, current writable", NK_REMOVABLE_ALBUM, readOnly, NK_REMOVABLE_ALBUM,
            writable, false, true},
        {"unregistered current album", NK_REMOVABLE_ALBUM, writable, NK_REMOVABLE_ALBUM, 99, false, false},
        {"stacks only", NK_LOCAL_ALBUM, local, NK_LOCAL_ALBUM, local, true, false},
    };
    // The item is selected while the local album is current, and only then are node and album
    // replaced. Both are put back at the end of each round, as the next Show and IndexOf start
    // from the local album.
    for (const Row& r : rows) {
        Show(m_root);
        thumbs().Input().SelectOnly(IndexOf(r.stackOnly ? stack.ItemNo : pics[0].ItemNo));
        FolderData node = m_root;
        node.Kind = r.nodeKind;
        node.DesktopNo = r.nodeNo;
        g_DesktopManager.SetSelection(node, nullptr);
        g_DesktopManager.SetCurrentDesktop(r.currentKind, r.currentNo, false);
        EXPECT_EQ(Enabled(cmd::BulkTitle), r.enabled) << r.name;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, local, false);
        g_DesktopManager.SetSelection(m_root, nullptr);
    }
}

TEST_F(BrowserCommandsTest, BlurSearchRunsOverTheChosenAlbumAndShowsItsResult)
{
    const std::vector<ItemData> pics = AddPictureRows(2);
    Show(m_root);
    EXPECT_FALSE(Enabled(cmd::BlurSearch)) << "greyed without the search";
    FakeBlurSearch blur;
    // Adds the search to the fakes already registered, until the test ends. The fake is declared
    // first and so outlives its registration.
    ScopedSeams withBlur(SeamSet().set<IBlurSearch>(&blur));
    EXPECT_TRUE(Enabled(cmd::BlurSearch));

    // Cancelled: nothing searched, the waiting request served.
    blur.ok = false;
    m_frame->Requests().m_saPX2ConvertQueue << QStringLiteral("request");
    m_frame->OnCommand(cmd::BlurSearch);
    EXPECT_EQ(blur.sheets, 1);
    EXPECT_TRUE(blur.targets.empty());
    EXPECT_TRUE(m_frame->Requests().m_saPX2ConvertQueue.isEmpty());

    // No album to search: said under the search's caption.
    blur.ok = true;
    // The sheet is accepted this time but still has its default values, which name no album. The
    // command must stop with the message before any target reaches the search.
    m_frame->OnCommand(cmd::BlurSearch);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("検索対象となるアルバムがありません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("手ぶれ・ピンぼけ画像検索"));
    EXPECT_TRUE(blur.targets.empty());

    blur.sheet.albumKind = NK_LOCAL_ALBUM;
    blur.sheet.albumNo = m_albumNo;
    ASSERT_TRUE(db().ClearSearchHits());
    // The two hits are stored by hand before the command shows its result. With the bar at
    // strength 1, the hit of 15.0 passes and the one of 0.5 does not, so one of the two pictures
    // is left.
    ASSERT_TRUE(db().AddBlurHit(pics[1].ItemNo, 15.0, -1.0));
    ASSERT_TRUE(db().AddBlurHit(pics[0].ItemNo, 0.5, -1.0));
    m_frame->OnCommand(cmd::BlurSearch);
    Settle();
    // The cancelled run and the run without an album added no target, so the single one here
    // belongs to this run.
    ASSERT_EQ(blur.targets.size(), 1u);
    EXPECT_EQ(blur.targets[0].flags, 0) << "every folder, no dates";
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    EXPECT_EQ(node.Kind, NK_SEARCH_RESULT);
    ASSERT_EQ(g_ItemArray.GetSize(), 1) << "the hit above the bar's strength 1";
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.ItemNo, pics[1].ItemNo);
    EXPECT_TRUE(m_view->Panes().IsStrengthBarShown());
    EXPECT_TRUE(thumbs().StrengthBar().isVisible());
}

TEST_F(BrowserCommandsTest, ListModeGreysRotationAndTheSelectionDecidesTheRest)
{
    const std::vector<ItemData> pics = AddPictureRows(2);
    Show(m_root);
    for (int id : {cmd::Delete, cmd::Export, cmd::Properties, cmd::RotateRight})
        EXPECT_FALSE(Enabled(id)) << "nothing selected " << id;
    // The list has to be the active view before its rows are selected, so that the pane reports
    // the list's selection.
    pane().Modes().ChangeDisplayMode(DM_LIST);
    pane().ListCtrl()->SelectAll();
    Settle();
    ASSERT_EQ(pane().SelectedIndices().size(), 2u);
    EXPECT_TRUE(Enabled(cmd::Export));
    EXPECT_FALSE(Enabled(cmd::Properties)) << "two selected";
    EXPECT_FALSE(Enabled(cmd::SimilarSearch)) << "two selected";
    for (int id : {cmd::RotateRight, cmd::Rotate180, cmd::RotateLeft})
        EXPECT_FALSE(Enabled(id)) << id;
    // The same two pictures are selected again, now as thumbnails. Rotation being enabled shows
    // that the list mode greyed it above, not the number of selected items.
    pane().Modes().ChangeDisplayMode(DM_MEDIUM);
    Select({pics[0].ItemNo, pics[1].ItemNo});
    EXPECT_TRUE(Enabled(cmd::RotateRight));
}

TEST_F(BrowserCommandsTest, WithoutTheirFeaturesOrOperationsCommandsAreGreyed)
{
    const std::vector<ItemData> pics = AddPictureRows(1);
    Select({pics[0].ItemNo});
    // Null registrations hide the fixture's fakes until the test ends. One picture stays selected,
    // so a missing selection cannot be the reason for the greying.
    ScopedSeams nothing(SeamSet()
                            .set<IHtmlAlbumMaker>(nullptr)
                            .set<ISimilarSearch>(nullptr)
                            .set<IMakerDialogs>(nullptr)
                            .set<IPdfMaker>(nullptr)
                            .set<ISlideShowSettingDialog>(nullptr)
                            .set<ICardMaker>(nullptr));
    for (int id : {cmd::MakeHtml, cmd::MakePdf, cmd::StandbyImage, cmd::Wallpaper, cmd::IconMaker,
             cmd::SimilarSearch, cmd::SlideShow, cmd::CardMaker})
        EXPECT_FALSE(Enabled(id)) << id;
    // These commands need none of the features set to null and must stay enabled, which shows that
    // the greying is not general.
    EXPECT_TRUE(Enabled(cmd::SendMail));
    EXPECT_TRUE(Enabled(cmd::Open));
    EXPECT_TRUE(Enabled(cmd::Rename));
}

TEST_F(BrowserCommandsTest, FavouritesTakeTheirNamesAndSwitchTheirBits)
{
    AddPictureRows(1);
    Show(m_root);
    m_frame->Settings().KankyoTagName[2] = QStringLiteral("旅行");
    m_frame->Settings().SelectSearchTag = 0;
    // Favourites count from zero in the settings and command ids but from one for the user: index
    // 2 has the name at KankyoTagName[2] and shows as 3 with Ctrl+3.
    CCmdUI ui(cmd::Favorite1 + 2);
    m_frame->UpdateCmdUI(ui);
    EXPECT_TRUE(ui.IsEnabled());
    EXPECT_EQ(ui.Text().value_or(QString()), QStringLiteral("旅行(&3)\tCtrl+3"));
    // The default of true makes a check state that was not set at all fail here, instead of
    // passing as unchecked.
    EXPECT_FALSE(ui.Checked().value_or(true));
    m_frame->UpdateAllCommands();
    EXPECT_EQ(m_frame->Menus().MenuAction(cmd::Favorite1 + 2)->text(), QStringLiteral("旅行(&3)\tCtrl+3"));

    // Ctrl+3 switches favourite 3 on, twice leaves it as it was.
    m_frame->activateWindow();
    QTest::keyClick(m_frame.get(), Qt::Key_3, Qt::ControlModifier);
    // The favourite at index n has the bit 0x10 shifted left by n. Index 2 gives 0x40, and index 5
    // further down gives 0x200.
    EXPECT_EQ(m_frame->Settings().SelectSearchTag, 0x40);
    CCmdUI checked(cmd::Favorite1 + 2);
    m_frame->UpdateCmdUI(checked);
    EXPECT_TRUE(checked.Checked().value_or(false));
    QTest::keyClick(m_frame.get(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(m_frame->Settings().SelectSearchTag, 0);
    m_frame->OnCommand(cmd::Favorite1 + 5);
    EXPECT_EQ(m_frame->Settings().SelectSearchTag, 0x200);

    m_frame->OnCommand(cmd::TagSearchOr);
    EXPECT_EQ(m_frame->Settings().TagSearch, 1);
    CCmdUI orSearch(cmd::TagSearchOr);
    m_frame->UpdateCmdUI(orSearch);
    EXPECT_TRUE(orSearch.Checked().value_or(false));

    // Without a folder node they are greyed and unchecked.
    FolderData none;
    // Favourite 6 still has its bit 0x200 set from above, so being unchecked here comes from the
    // missing folder node and not from the setting.
    g_DesktopManager.SetSelection(none, nullptr);
    CCmdUI grey(cmd::Favorite1 + 5);
    m_frame->UpdateCmdUI(grey);
    EXPECT_FALSE(grey.IsEnabled());
    EXPECT_FALSE(grey.Checked().value_or(true));
    EXPECT_FALSE(Enabled(cmd::TagSearchAnd));
}

TEST_F(BrowserCommandsTest, WordTransferWarnsAboutVideosUnlessTheNavigatorDid)
{
    // No word processor: the transfer says so instead of starting one.
    const QByteArray path = qgetenv("PATH");
    // The search path becomes a new directory without programs, and the list of install locations
    // is emptied too, so an office suite on the test machine cannot be found by either way. The
    // guard below restores both even when an assertion ends the test early.
    qputenv("PATH", QFile::encodeName(testsupport::MakeTempDir(QStringLiteral("nooffice"))));
    SetOfficeInstallLocationsForTests({});
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        SetOfficeInstallLocationsForTests(DefaultOfficeInstallLocations());
    });
    const ItemData video = AddFile(QStringLiteral("clip"), QStringLiteral("mp4"), IT_VIDEO);
    const ItemData pic = AddFile(QStringLiteral("pic"), QStringLiteral("jpg"), IT_PICTURE);
    Select({video.ItemNo});
    EXPECT_FALSE(Enabled(cmd::SendToWord)) << "no picture to transfer";
    // The command is grey, so its handler is called directly to reach its own check for a picture.
    m_view->BrowserCommands().OnSendToWord();
    Settle();
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("選択されたアイテムに画像がありません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("Wordに転送する"));
    EXPECT_EQ(m_boxes.count(), 1u) << "nothing transferred";

    Select({video.ItemNo, pic.ItemNo});
    m_boxes.clear();
    m_frame->OnCommand(cmd::SendToWord);
    Settle();
    // The warning, then the transfer, which finds no word processor here.
    ASSERT_EQ(m_boxes.count(), 2u);
    EXPECT_EQ(m_boxes.messages()[0].text,
        QStringLiteral("選択されたアイテムに動画が含まれていますが、無視されます。"));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("Word を発見できませんでした。"));

    // The output navigator warned already: no second warning, once.
    m_boxes.clear();
    // The flag holds for one run only. There is no Settle after these two runs, so the counts are
    // taken before the transfer's own message: 0 boxes while the flag suppresses the warning, then
    // 1 when it is given again.
    m_view->SetWordWarningShown(true);
    m_frame->OnCommand(cmd::SendToWord);
    EXPECT_EQ(m_boxes.count(), 0u);
    m_frame->OnCommand(cmd::SendToWord);
    EXPECT_EQ(m_boxes.count(), 1u);
}

TEST_F(BrowserCommandsTest, APdfOfMissingFilesNamesThemInOneMessageAndAsksForNoFile)
{
    const ItemData a = AddFile(QStringLiteral("a"), QStringLiteral("jpg"), IT_PICTURE);
    const ItemData b = AddFile(QStringLiteral("b"), QStringLiteral("jpg"), IT_PICTURE);
    Select({a.ItemNo, b.ItemNo});
    ASSERT_TRUE(Enabled(cmd::MakePdf));
    // The files go only after the rows are shown and the command is enabled. The rows remain, so
    // the missing files come to light when the command runs.
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/a.jpg")));
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/b.jpg")));
    bool saveDialog = false;
    // No dialog is expected, but one that did open would be rejected, so the test fails instead of
    // hanging. The guard below deletes the watcher, which would otherwise go on waiting with a
    // reference to a local variable that is gone; if it has already deleted itself, the QPointer
    // is null and the delete does nothing.
    const QPointer<QObject> watch = testsupport::WhenModal("QFileDialog", [&saveDialog](QWidget* w) {
        saveDialog = true;
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
    });
    const auto stopWatching = qScopeGuard([&watch] { delete watch.data(); });
    m_frame->OnCommand(cmd::MakePdf);
    EXPECT_EQ(m_pdf.questions, QStringList{QStringLiteral("PDFに埋め込む画像サイズを縮小しますか？")});
    // One box names both files.
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.messages().front().caption, QStringLiteral("PDF作成"));
    // Three lines are the heading and one path for each file. The heading is taken off and the
    // paths are sorted, as their order is not part of what is tested.
    QStringList lines = m_boxes.lastText().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("ファイルが見つかりません。"));
    lines.sort();
    EXPECT_EQ(
        lines, (QStringList{m_albumDir + QStringLiteral("/a.jpg"), m_albumDir + QStringLiteral("/b.jpg")}));
    // Gives a dialog opened from a queued event the time to appear before its absence is checked.
    QTest::qWait(100);
    EXPECT_FALSE(saveDialog);
    EXPECT_TRUE(m_pdf.converted.empty());
}

// A made PDF that no program of the desktop takes is named with its place, so
// that the user can find it without a viewer.
TEST_F(BrowserCommandsTest, AMadePdfThatNoViewerTakesIsNamedWithItsPlace)
{
    const ItemData a = AddFile(QStringLiteral("a"), QStringLiteral("jpg"), IT_PICTURE);
    Select({a.ItemNo});
    ASSERT_TRUE(Enabled(cmd::MakePdf));
    const QString bin = testsupport::MakeTempDir(QStringLiteral("noviewer"));
    ASSERT_TRUE(WriteBytes(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 3\n"));
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    const QString output
        = testsupport::MakeTempDir(QStringLiteral("pdfout")) + QStringLiteral("/アルバム.pdf");
    testsupport::WhenModal("QFileDialog", [&output](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        testsupport::ChooseFileAndAccept(dialog, output);
    });
    m_frame->OnCommand(cmd::MakePdf);
    ASSERT_EQ(m_pdf.converted.size(), 1u);
    ASSERT_TRUE(QFileInfo(output).isFile());
    // The opener is a separate process, so its failure is reported some time after the command has
    // returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.count() > 0; }, 60000));
    EXPECT_EQ(m_boxes.messages().front().caption, QStringLiteral("PDF作成"));
    EXPECT_TRUE(m_boxes.lastText().endsWith(u'\n' + output)) << qPrintable(m_boxes.lastText());
}

TEST_F(BrowserCommandsTest, TheSlideshowCommandTakesItsSettingsAndGoesFullScreen)
{
    (void)WriteProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerPaneMode"), 1);
    m_view->RedisplayItems(m_root);
    // The folder is still empty, so the message must come before the settings are asked for; the
    // run count of 0 shows that order.
    m_frame->OnCommand(cmd::SlideShow);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("現在のフォルダにデータがありません。"));
    EXPECT_EQ(m_slides.runs, 0);

    AddFile(QStringLiteral("clip"), QStringLiteral("mp4"), IT_VIDEO);
    Show(m_root);
    m_frame->OnCommand(cmd::SlideShow);
    EXPECT_EQ(m_slides.runs, 1);
    EXPECT_FALSE(m_slides.shownImageAndText);
    EXPECT_EQ(m_frame->Settings().SlideShowInterval, 7);
    EXPECT_EQ(m_frame->Settings().SlideShowSkipMovie, 0) << "so the video may show";
    // The test set this value to 1 at its start, so the 2 was written by the command.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerPaneMode"), 0), 2);
    ASSERT_TRUE(m_view->IsViewerMode());
    EXPECT_TRUE(m_viewers.log.contains(QStringLiteral("slideshow start")));
    // Full screen is reached only after the command returns. It has to be awaited here, or the
    // check that SlideEnd leaves it would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_frame->IsFullScreen(); }, 60000));

    // Leaving during the show ends full screen.
    m_frame->OnCommand(cmd::SlideEnd);
    EXPECT_FALSE(m_view->IsViewerMode());
    EXPECT_FALSE(m_frame->IsFullScreen());

    // Cancelled settings change nothing.
    m_slides.ok = false;
    // The value differs from the 7 taken over above, so settings stored in spite of the cancel
    // would show.
    m_frame->Settings().SlideShowInterval = 3;
    m_frame->OnCommand(cmd::SlideShow);
    EXPECT_EQ(m_frame->Settings().SlideShowInterval, 3);
    EXPECT_FALSE(m_view->IsViewerMode());
}

// The navigation bar's slideshow runs the slideshow of a selected folder and
// tells the user when none is; the picture edit is enabled for one picture.
TEST_F(BrowserCommandsTest, NavigationSlideshowAndThePictureEditsEnabling)
{
    const ItemData clip = AddFile(QStringLiteral("clip"), QStringLiteral("mp4"), IT_VIDEO);
    const ItemData a = AddFile(QStringLiteral("a"), QStringLiteral("jpg"), IT_PICTURE);
    const ItemData b = AddFile(QStringLiteral("b"), QStringLiteral("jpg"), IT_PICTURE);

    struct Edit {
        const char* name;
        std::vector<qint32> selected;
        bool enabled;
    };
    // The rule is exactly one selected item, and that a picture. The last row has one picture
    // among its two items and still must be grey.
    const Edit edits[]{
        {"nothing", {}, false},
        {"one picture", {a.ItemNo}, true},
        {"one video", {clip.ItemNo}, false},
        {"two pictures", {a.ItemNo, b.ItemNo}, false},
        {"a picture and a video", {a.ItemNo, clip.ItemNo}, false},
    };
    for (const Edit& e : edits) {
        Select(e.selected);
        EXPECT_EQ(Enabled(cmd::ImageEdit), e.enabled) << e.name;
    }
    // The picture edit opens the selected picture in the viewer's editing mode.
    Select({b.ItemNo});
    // Cleared so that the mode and open entries found below can only come from this command.
    m_viewers.log.clear();
    m_frame->OnCommand(cmd::ImageEdit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->IsViewerMode(); }, 60000));
    EXPECT_EQ(m_frame->ViewerMode(), 1);
    EXPECT_TRUE(m_viewers.log.contains(QStringLiteral("mode 1"))) << qPrintable(m_viewers.log.join(u','));
    EXPECT_TRUE(m_viewers.log.contains(QStringLiteral("open b %1").arg(IT_PICTURE)))
        << qPrintable(m_viewers.log.join(u','));
    m_frame->OnCommand(cmd::BackToBrowser);
    ASSERT_FALSE(m_view->IsViewerMode());

    // A group node has no folder of its own to show. The command stays enabled there and answers
    // with a message, without getting as far as the settings dialog.
    FolderData root;
    root.Kind = NK_LOCAL_ROOT;
    Show(root);
    EXPECT_TRUE(Enabled(cmd::NaviSlideShow));
    m_boxes.clear();
    m_frame->OnCommand(cmd::NaviSlideShow);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("フォルダが選択されていません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("スライドショー"));
    EXPECT_EQ(m_slides.runs, 0);

    Show(m_root);
    m_frame->OnCommand(cmd::NaviSlideShow);
    EXPECT_EQ(m_slides.runs, 1);
    EXPECT_TRUE(m_view->IsViewerMode());
    m_frame->OnCommand(cmd::SlideEnd);
    EXPECT_FALSE(m_view->IsViewerMode());
}

// In the list view too, Ctrl+A selects every row and Ctrl+R clears them.
TEST_F(BrowserCommandsTest, SelectAllAndNoneWorkInTheList)
{
    const std::vector<ItemData> pics = AddPictureRows(3);
    Show(m_root);
    m_frame->OnCommand(cmd::ModeList);
    Settle();
    ASSERT_TRUE(pane().IsListViewActive());
    EXPECT_TRUE(Enabled(cmd::SelectAll));
    EXPECT_TRUE(Enabled(cmd::SelectNone));
    m_frame->activateWindow();
    // Key events are sent to the list itself, but shortcuts also need an active window, so the
    // test waits for that before it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    CDataListCtrl* list = pane().ListCtrl();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->SelectedIndices().size() == 3; }, 60000))
        << list->SelectedIndices().size();
    // The pane keeps its own view of the selection for the commands, so it is compared with the
    // list's after both keys.
    EXPECT_EQ(pane().SelectedIndices().size(), 3u);
    QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->SelectedIndices().empty(); }, 60000))
        << list->SelectedIndices().size();
    EXPECT_TRUE(pane().SelectedIndices().empty());
}

TEST_F(BrowserCommandsTest, TheCardMakerCancelledOpensTheAlbumAgain)
{
    const std::vector<ItemData> pics = AddPictureRows(3);
    Select({pics[1].ItemNo});
    m_frame->OnCommand(cmd::CardMaker);
    EXPECT_EQ(m_cards.runs, 1);
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(number, m_albumNo);
    EXPECT_EQ(g_ItemArray.GetSize(), 3);
    // Adding a row needs an open database. The three pictures from before and this one make the 4
    // counted after the folder is shown again.
    const std::vector<ItemData> more = AddPictureRows(1);
    Show(m_root);
    EXPECT_EQ(g_ItemArray.GetSize(), 4) << "the album is open again";
}

} // namespace
