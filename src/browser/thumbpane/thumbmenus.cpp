/*
 * Builds the context menus of the thumbnail pane and its cells, decides which entries are enabled
 * or checked, and carries out the sort commands. Each rule is a closure that reads the selection,
 * the current desktop and the settings afresh when it is evaluated, so no menu state is kept here.
 * The commands behind the entries run through the shared registry, where RegisterCommands enters
 * those that have rows here. A menu and its command meet through state held elsewhere: the cell
 * and debug menus set the context's menu item, the background menu sets the focus index, and the
 * commands read these when they run. Those values must therefore be set before a menu is run.
 */
#include "browser/thumbpane/thumbmenus.h"

#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/launch/featureservices.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "pipeline/transfer/clipboardblock.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"

#include <QMenu>

namespace {

// The cell menu's entries in their order (null text: a separator) and the
// command id each carries. The item commands among them are rows of their own
// (the cell's id an alias of the main menu's); the cell menu gives them its own
// enabling. A command that takes one item takes the menu's item, which the
// context holds while the menu is open.
struct CellCommand {
    int id;
    const char* text;
};
// The order matters beyond looks: BuildCellMenu inserts the folder entry by position, counting the
// separators too.
const CellCommand kCellCommands[]{{cmd::Copy, "コピー(&C)"}, {cmd::CellDelete, "削除(&D)"},
    {cmd::CellRename, "タイトルの変更(&R)"}, {cmd::CellBulkTitle, "タイトルの一括変更(&A)"}, {0, nullptr},
    {cmd::CellDuplicate, "複製(&M)"}, {cmd::CellRotateLeft, "左９０度(&L)"},
    {cmd::CellRotate180, "１８０度(&C)"}, {cmd::CellRotateRight, "右９０度(&R)"}, {0, nullptr},
    {cmd::CellExport, "エクスポート(&X)..."}, {cmd::RefreshThumbnail, "サムネイルの更新(&N)"}, {0, nullptr},
    {cmd::CellEncrypt, "暗号化(&G)..."}, {cmd::CellDecrypt, "暗号化の解除(&K)..."}, {0, nullptr},
    {cmd::CellSimilarSearch, "似たもの検索(&I)..."}, {cmd::CellWallpaper, "壁紙作成(&W)..."}, {0, nullptr},
    {cmd::CellEditSelected, "選択アイテムを編集(&E)"}, {cmd::CellCorrectSelected, "選択アイテムを修整(&H)"},
    {0, nullptr}, {cmd::CellEditComment, "コメントを編集(&L)"}, {cmd::CellProperties, "プロパティ(&P)"}};

// The command runs later from the event loop of context's thread, after the handler that asked for
// it has returned. If context is destroyed first, Qt drops the call.
void QueueFrameCommand(QObject* context, int id)
{
    QMetaObject::invokeMethod(
        context, [id] { (void)Commands().Trigger(id); }, Qt::QueuedConnection);
}

} // namespace

CThumbMenus::CThumbMenus(CDataThumbWnd& view, IThumbPaneHost& pane)
    : m_view(view)
    , m_pane(pane)
{
    // exec returns only when the menu has closed. The callers destroy their menu right after this
    // function returns, so anything put in its place must not hold on to the menu.
    m_runMenu = [](QMenu& menu, const QPoint& at) { menu.exec(at); };
}

// ---- menus and commands ----

CThumbMenus::PaneMenuState CThumbMenus::PaneMenuNow() const
{
    // Gathered anew on each call; the rules call this every time they are evaluated instead of
    // capturing a state that could go stale.
    PaneMenuState st;
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The exact opposite of rootOrNone below, so a change to one condition must be made in both.
    st.nodeSet = !IsRootOrNoneNode(node.Kind) && (node.Kind & 7) != 1;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    // The desktop's flag counts only when a node is set; without a desktop entry the result is
    // false.
    st.readOnly = st.nodeSet && entry && entry->ReadOnly;
    st.search = node.Kind == NK_SEARCH_RESULT;
    st.rootOrNone = IsRootOrNoneNode(node.Kind) || (node.Kind & 7) == 1;
    // Compares only the class bits under 0x3F00. Unlike nodeSet, it doesn't look at the low three
    // bits.
    st.albumFolder = !IsRootOrNoneNode(node.Kind) && !st.search && (node.Kind & 0x3F00) == NK_ALBUM_CLASS;
    const MainFrameSettings& s = m_pane.Frame().Settings();
    // Held at 0 outside a search result, because the setting keeps its value and would otherwise
    // steer the sort entries of an ordinary folder.
    st.searchKind = st.search ? s.SearchProcType : 0;
    const int sort = ThumbSortInForce(s.LastSort, st.search, st.searchKind);
    // Turns the sort in force into the command whose entry gets the check mark. 8, for instance,
    // gives SortDateNew, and a value not listed here falls back to SortTitleUp.
    st.sortId = sort == 2 ? cmd::SortTitleDown
        : sort == 7       ? cmd::SortDateOld
        : sort == 8       ? cmd::SortDateNew
        : sort == 10      ? cmd::SortSimilarity
        : sort == 11      ? cmd::SortBlur
                          : cmd::SortTitleUp;
    st.mode = m_pane.DisplayMode();
    st.cells = m_view.CellCount();
    st.selected = int(m_view.Input().SelectedIndices().size());
    st.pictures = SelectedPictures(&st.picture);
    return st;
}

// Counts the pictures in the selection and reports the last one found. The indices come in
// ascending order, so pictures at 3 and 8 with another kind of item at 5 return 2 and set *last to
// 8. With no picture *last is -1. Callers use the index as "the" picture only when the count is 1.
int CThumbMenus::SelectedPictures(int* last) const
{
    int pictures = 0;
    *last = -1;
    for (int i : m_view.Input().SelectedIndices())
        if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemType == IT_PICTURE) {
            ++pictures;
            *last = i;
        }
    return pictures;
}

std::unique_ptr<QMenu> CThumbMenus::BuildPaneMenu()
{
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    // No menu is built while a band is being drawn or when the current desktop's kind is 0; the
    // caller has to expect null.
    if (m_view.Input().IsBandActive() || albumKind == 0)
        return nullptr;
    // The background menu's own enabling; each item still runs its command's
    // one handler.
    const int sorts[]{cmd::SortTitleUp, cmd::SortTitleDown, cmd::SortDateOld, cmd::SortDateNew,
        cmd::SortSimilarity, cmd::SortBlur};
    auto sortRule = [this](int id) {
        return [this, id](CCmdUI& ui) {
            const PaneMenuState st = PaneMenuNow();
            // This range test relies on the thumbnail modes being numbered without a gap from
            // DM_SMALL to DM_EXTRA_LARGE.
            const bool thumbs = st.mode >= DM_SMALL && st.mode <= DM_EXTRA_LARGE;
            ui.SetCheck(st.nodeSet && thumbs && st.sortId == id);
            const bool titleOrDate = id != cmd::SortSimilarity && id != cmd::SortBlur;
            // Fewer than two cells leave nothing to sort. Otherwise the kind of search decides:
            // with 40 cells and kind 2 only the similarity entry is enabled, with kind 3 only
            // blur, and in all other cases the four title and date entries. The check mark is set
            // apart from this, so a greyed entry can carry it.
            if (st.cells < 2)
                ui.Enable(false);
            else if (st.searchKind == 2)
                ui.Enable(id == cmd::SortSimilarity);
            else if (st.searchKind == 3)
                ui.Enable(id == cmd::SortBlur);
            else
                ui.Enable(titleOrDate);
        };
    };
    auto modeRule = [this](int id, int mode) {
        return [this, id, mode](CCmdUI& ui) {
            const PaneMenuState st = PaneMenuNow();
            // An entry whose mode lies outside the thumbnail range is never checked, even while
            // that mode is in force.
            ui.SetCheck(st.nodeSet && st.mode == mode && st.mode >= DM_SMALL && st.mode <= DM_EXTRA_LARGE);
            // Modes without a view are not offered.
            ui.Enable(st.nodeSet && id != cmd::ModeMixed && id != cmd::ModeListThumbs);
        };
    };
    auto selectRule = [this](CCmdUI& ui) {
        const PaneMenuState st = PaneMenuNow();
        // Serves both select all and select none, so it asks only whether there are cells, not
        // whether any are selected.
        ui.Enable(st.cells > 0 && !st.rootOrNone);
    };
    // The view is the Qt parent, but the unique_ptr decides the lifetime. Deleting the menu takes
    // it off the view's list of children, so it isn't deleted twice.
    auto menu = std::make_unique<QMenu>(&m_view);
    QMenu& m = *menu;
    CCommandRegistry& commands = Commands();
    const char* sortTexts[]{"タイトルの昇順(&T)", "タイトルの降順(&G)", "日時の古い順(&O)",
        "日時の新しい順(&N)", "類似度の順(&I)", "手ぶれ・ピンぼけの強い順(&C)"};
    // sorts and sortTexts are matched by position, so a new entry has to go into both at the same
    // place and the count of 6 has to follow.
    for (int i = 0; i < 6; ++i)
        commands.AddMenuItem(&m, sorts[i], QString::fromUtf8(sortTexts[i]), sortRule(sorts[i]));
    m.addSeparator();
    commands.AddMenuItem(&m, cmd::SelectAll, QStringLiteral("全てを選択(&A)"), selectRule);
    commands.AddMenuItem(&m, cmd::SelectNone, QStringLiteral("全ての選択を解除(&R)"), selectRule);
    m.addSeparator();
    commands.AddMenuItem(&m, cmd::Paste, QStringLiteral("貼り付け(&P)"), [this](CCmdUI& ui) {
        const PaneMenuState st = PaneMenuNow();
        // Pasting needs a usable clipboard format and an album folder on a desktop that isn't
        // read-only, so a search result never accepts it.
        ui.Enable(GetPasteClipboardFormat() != 0 && st.albumFolder && !st.readOnly);
    });
    m.addSeparator();
    const std::pair<int, const char*> modes[]{{cmd::ModeMixed, "サムネイル表示 混在"},
        {cmd::ModeSmall, "サムネイル表示 小"}, {cmd::ModeMedium, "サムネイル表示 中"},
        {cmd::ModeLarge, "サムネイル表示 大"}, {cmd::ModeExtraLarge, "サムネイル表示 特大"},
        {cmd::ModeListThumbs, "サムネイル付きリスト表示"}, {cmd::ModeList, "リスト表示"}};
    // Runs parallel to modes above: each entry's rule compares the current mode with the value at
    // the same position.
    const int modeOf[]{DM_MIXED, DM_SMALL, DM_MEDIUM, DM_LARGE, DM_EXTRA_LARGE, DM_LIST_THUMBS, DM_LIST};
    for (int i = 0; i < 7; ++i)
        commands.AddMenuItem(
            &m, modes[i].first, QString::fromUtf8(modes[i].second), modeRule(modes[i].first, modeOf[i]));
    m.addSeparator();
    // These two are added without a rule here; their rules stand with their rows in
    // RegisterCommands.
    commands.AddMenuItem(&m, cmd::ThumbEditSelected, QStringLiteral("選択アイテムを編集(&E)"));
    commands.AddMenuItem(&m, cmd::ThumbCorrectSelected, QStringLiteral("選択アイテムを修整(&H)"));

    // Exactly one picture selected: it is the one the edit opens, shown in the
    // preview.
    const PaneMenuState st = PaneMenuNow();
    if (st.pictures == 1) {
        // ThumbEditSelected opens the cell at the focus index, so the focus has to be on the
        // selected picture before the menu is run. Other selected items that aren't pictures don't
        // prevent this.
        m_view.Input().SetFocusIndex(st.picture);
        if (const ItemEntry* entry = m_pane.Context().Items().GetAt(st.picture))
            m_pane.Context().ShowItem(entry->Item.ItemNo);
    }
    // Refreshed last, when all entries are in place and the focus is settled.
    commands.RefreshMenu(menu.get());
    return menu;
}

void CThumbMenus::ShowPaneMenu(const QPoint& globalPoint)
{
    std::unique_ptr<QMenu> menu = BuildPaneMenu();
    if (!menu)
        return;
    m_runMenu(*menu, globalPoint);
}

// Displays the current node again so that its items come in the new order. In calendar view the
// day's filter goes along if the caller asks for it; otherwise the whole node is shown. The filter
// is a local object, so the pointer to it holds only during the RedisplayItems call.
void CThumbMenus::ReloadForSort(bool withCalendarFilter)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (withCalendarFilter && m_pane.Frame().Settings().m_bCalendarView) {
        const ItemFilterData filter = m_pane.CalendarDayFilter();
        m_pane.RedisplayItems(node, 0, 0, false, -1, &filter);
    } else {
        m_pane.RedisplayItems(node, 0, 0, false, -1, nullptr);
    }
}

// Handles the six sort commands and ignores every other id.
void CThumbMenus::OnCommand(int id)
{
    MainFrameSettings& s = m_pane.Frame().Settings();
    // Lays the cells out under the new order first, then reloads the items. Title and date orders
    // are stored in LastSort before the reload and keep the calendar filter. Similarity and blur
    // do neither: with LastSort at TS_DATE_NEW, sorting by blur leaves that value as it was.
    auto sortBy = [&](int kind, bool keepLastSort) {
        m_view.Layout().Relayout(kind, true);
        if (!keepLastSort)
            s.LastSort = kind;
        ReloadForSort(!keepLastSort);
    };
    switch (id) {
    case cmd::SortTitleUp:
        sortBy(TS_TITLE_UP, false);
        break;
    case cmd::SortTitleDown:
        sortBy(TS_TITLE_DOWN, false);
        break;
    case cmd::SortDateOld:
        sortBy(TS_DATE_OLD, false);
        break;
    case cmd::SortDateNew:
        sortBy(TS_DATE_NEW, false);
        break;
    case cmd::SortSimilarity:
        sortBy(TS_SIMILARITY, true);
        break;
    case cmd::SortBlur:
        sortBy(TS_STRENGTH, true);
        break;
    default:
        break;
    }
}

// Builds the menu for the cell at index and settles which item its commands act on. Besides
// returning the menu it changes state: it may show a picture in the preview, and it sets the
// context's menu item. *target receives the same index.
std::unique_ptr<QMenu> CThumbMenus::BuildCellMenu(int index, int* target)
{
    *target = index;
    auto menu = std::make_unique<QMenu>(&m_view);
    QMenu& m = *menu;
    for (const CellCommand& e : kCellCommands) {
        if (!e.text)
            m.addSeparator();
        else
            Commands().AddMenuItem(&m, e.id, QString::fromUtf8(e.text), CellRule(e.id));
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT) {
        // Inserted at the sixth place of the menu.
        QAction* goTo = Commands().AddItem(
            &m, cmd::CellGoToFolder, QStringLiteral("フォルダに移動"), false, CellRule(cmd::CellGoToFolder));
        // Position 5 counts from 0 and includes separators. Four commands and a separator come
        // before it, so the entry lands in front of CellDuplicate; changing the start of
        // kCellCommands moves it.
        m.insertAction(m.actions().value(5), goTo);
    }
    int picture = -1;
    // A single selected picture takes over as the target even if the menu was opened on another
    // cell. With picture 3 and a non-picture 5 selected, a menu opened on 5 acts on 3. With two or
    // more pictures, or none, the target stays the cell at index.
    if (SelectedPictures(&picture) == 1) {
        if (const ItemEntry* entry = m_pane.Context().Items().GetAt(picture))
            m_pane.Context().ShowItem(entry->Item.ItemNo);
        *target = picture;
    }
    // Set before the refresh and before the menu runs, because the registered commands fetch their
    // item from the context when triggered.
    m_pane.Context().SetMenuItem(*target);
    Commands().RefreshMenu(menu.get());
    return menu;
}

// Returns the enabling rule for one cell command, used both for the menu entry and for the rows in
// RegisterCommands. Desktop, node and selection are read on each evaluation, so one closure stays
// valid as they change. It holds this, so the object has to outlive every use of the rule.
CommandRule CThumbMenus::CellRule(int id)
{
    return [this, id](CCmdUI& ui) {
        int albumKind = 0, albumNo = 0;
        g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
        const DesktopEntry* desktop = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
        // Unlike PaneMenuNow, this takes the desktop's flag whether or not a node is set.
        const bool readOnly = desktop && desktop->ReadOnly;
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        const bool search = node.Kind == NK_SEARCH_RESULT;
        const bool two = m_pane.IsSelectedOfKind(FK_ANY_TWO) >= 2;
        const bool onePicture = m_pane.IsSelectedOfKind(FK_ONE_PICTURE) != 0;
        // True as soon as one selected item isn't encrypted, so a mixed selection passes.
        const bool unencrypted
            = m_pane.IsSelectedOfKind((FK_ALL_KINDS & ~FK_ENCRYPTED) | FK_STOP_AT_ONE) != 0;
        // Conditions only take away from here: ids without a case, such as Copy and CellExport,
        // stay enabled.
        bool on = true;
        switch (id) {
        case cmd::CellDelete:
        case cmd::CellEncrypt:
        case cmd::CellDecrypt:
            on = on && !readOnly;
            break;
        case cmd::CellBulkTitle:
            on = on && !readOnly && Commands().IsRegistered(cmd::BulkTitle);
            break;
        case cmd::CellRename:
            // Renaming works on a single title, so it is greyed with two or more items selected,
            // and also while titles aren't shown.
            on = on && !readOnly && !two && m_pane.ShowFlag(SF_TITLE);
            break;
        case cmd::CellRotateLeft:
        case cmd::CellRotate180:
        case cmd::CellRotateRight:
            // One unencrypted item is enough, so rotation stays enabled for a selection that also
            // holds encrypted ones.
            on = on && !readOnly && unencrypted;
            break;
        case cmd::CellSimilarSearch:
            // Greyed until the search is part of the program.
            on = on && !two && onePicture && Seam<ISimilarSearch>().IsAvailable();
            break;
        case cmd::CellWallpaper:
            // Greyed until the makers are part of the program.
            on = on && !two && onePicture && Seam<IMakerDialogs>().IsAvailable();
            break;
        case cmd::CellProperties:
        case cmd::CellEditComment:
        case cmd::CellGoToFolder:
            on = on && !two;
            break;
        case cmd::CellDuplicate:
            // Duplicating is not offered in a search result, in the calendar view or on a
            // read-only desktop.
            on = on && !search && !readOnly && !m_pane.Frame().Settings().m_bCalendarView;
            break;
        case cmd::RefreshThumbnail: {
            const CPreviewPane* preview = m_pane.Preview();
            // The pane may have no preview, which counts as no movie playing.
            on = on && unencrypted && !(preview && preview->IsMoviePlaying());
            break;
        }
        case cmd::CellEditSelected: {
            int last = -1;
            // Only the count matters here; last is there because SelectedPictures writes through
            // its pointer.
            on = !readOnly && SelectedPictures(&last) == 1;
            break;
        }
        case cmd::CellCorrectSelected:
            on = !readOnly && Commands().IsRegistered(cmd::Correction);
            break;
        default:
            break;
        }
        // Added to the read-only test in the switch. On a writable desktop, a selection of one
        // encrypted and one plain item enables both encrypting and decrypting.
        if (id == cmd::CellDecrypt)
            on = on && m_pane.IsSelectedOfKind(FK_ENCRYPTED | FK_STOP_AT_ONE) != 0;
        if (id == cmd::CellEncrypt)
            on = on && unencrypted;
        ui.Enable(on);
    };
}

void CThumbMenus::RegisterCommands()
{
    // The commands only the cell menu carries: the opening and the frame's
    // commands go their own way, the item commands run on the menu's item. The
    // cell menu's other entries (the bulk title change and the comment too)
    // are aliases of the main menu's and the preview's rows, greyed by the
    // cell's own rule.
    std::vector<CommandDef> rows;
    // The index is read when the command runs, not at registration, so it is the item the latest
    // menu was opened for.
    rows.push_back({.id = cmd::CellEditSelected, .rule = CellRule(cmd::CellEditSelected), .run = [this] {
                        m_view.OpenItem(m_pane.Context().MenuItemIndex());
                    }});
    // Queued so that the correction starts after this command's handler has returned.
    rows.push_back({.id = cmd::CellCorrectSelected,
        .rule = CellRule(cmd::CellCorrectSelected),
        .run = [this] { QueueFrameCommand(&m_view, cmd::Correction); }});
    // Makes a handler that passes the given id on to the pane, together with the menu item as it
    // stands at that moment.
    auto onMenuItem = [this](int id) {
        return [this, id] { m_pane.RunItemCommand(id, m_pane.Context().MenuItemIndex()); };
    };
    rows.push_back({.id = cmd::CellGoToFolder,
        .rule = CellRule(cmd::CellGoToFolder),
        .run = onMenuItem(cmd::CellGoToFolder)});
    // The debug menu's commands, on the cell it was opened on.
    rows.push_back({.id = cmd::CellConvertFormat,
        .rule =
            [this](CCmdUI& ui) {
                // There may be no entry at the menu item's index; the command is then greyed.
                const ItemEntry* e = g_ItemArray.GetAt(m_pane.Context().MenuItemIndex());
                ui.Enable(e && e->Item.ItemType == IT_PICTURE);
            },
        .run = onMenuItem(cmd::CellConvertFormat)});
    rows.push_back({.id = cmd::CellDebugDetails, .run = onMenuItem(cmd::CellDebugDetails)});
    // The background menu's opening and correction of the selection.
    rows.push_back({.id = cmd::ThumbEditSelected,
        .rule =
            [this](CCmdUI& ui) {
                // Exactly one picture is required because the command opens the focused cell, and
                // BuildPaneMenu moves the focus only in that case.
                const PaneMenuState st = PaneMenuNow();
                ui.Enable(st.pictures == 1);
            },
        .run = [this] { m_view.OpenItem(m_view.Input().FocusIndex()); }});
    rows.push_back({.id = cmd::ThumbCorrectSelected,
        .rule =
            [this](CCmdUI& ui) {
                const PaneMenuState st = PaneMenuNow();
                // Any selected item will do here, picture or not, as long as the correction
                // command is registered.
                ui.Enable(st.selected > 0 && Commands().IsRegistered(cmd::Correction));
            },
        .run = [this] { QueueFrameCommand(&m_view, cmd::Correction); }});
    // The closures in these rows hold this object, so it must exist for as long as the commands
    // can be triggered.
    Commands().Register(&m_view, rows);
}

void CThumbMenus::ShowCellMenu(int index, const QPoint& globalPoint)
{
    CThumbCell* cell = m_view.Cell(index);
    if (!cell)
        return;
    // Selected before the menu is built, because BuildCellMenu and the cell rules judge by the
    // selection and the clicked cell has to count.
    cell->SetSelected(true);
    // The current item is the clicked cell, while the menu item that BuildCellMenu sets may be a
    // different, selected picture.
    m_pane.Context().SetCurrentItem(index);
    int target = index;
    std::unique_ptr<QMenu> menu = BuildCellMenu(index, &target);
    m_runMenu(*menu, globalPoint);
}

void CThumbMenus::ShowDebugMenu(int index, const QPoint& globalPoint)
{
    QMenu menu(&m_view);
    // Set before RefreshMenu, since the rule of CellConvertFormat looks up this very item. Unlike
    // ShowCellMenu, this leaves the selection alone and always acts on the given index.
    m_pane.Context().SetMenuItem(index);
    Commands().AddMenuItem(&menu, cmd::CellConvertFormat, QStringLiteral("画像フォーマットの変換(&F)..."));
    Commands().AddMenuItem(&menu, cmd::CellDebugDetails, QStringLiteral("デバッグ用詳細の表示(&D)"));
    Commands().RefreshMenu(&menu);
    m_runMenu(menu, globalPoint);
}
