/*
 * Decides whether each browser command is enabled and runs it. The command table gives an id its
 * rule bits and the feature it needs, and Register turns the rows into registry entries whose
 * enabling goes through OnUpdate. That method tests the rules against the selected node, the
 * current album and the pane's selection. OnCommand queues item commands on the data pane and runs
 * the others itself. The registered callbacks hold a pointer to this object, so it must outlive
 * them.
 */
#include "browser/mainview/browsercommands.h"

#include "browser/context/filterkind.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/launch/featureservices.h"
#include "browser/launch/missingfiles.h"
#include "browser/mainview/blursearchlauncher.h"
#include "browser/mainview/favoritesearchlauncher.h"
#include "browser/mainview/mainview.h"
#include "browser/mainview/textsearchlauncher.h"
#include "browser/preview/previewpane.h"
#include "pipeline/transfer/clipboardblock.h"
#include "platform/settings/profile.h"
#include "platform/ui/desktopopen.h"
#include "platform/ui/dialogbase.h"
#include "platform/ui/messagebox.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/system/userfolders.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// What a command's enabling asks for.
enum Rule : unsigned {
    // Each value is a bit of its own, so a row joins several with |. All the bits of a row must
    // hold: Rename is greyed as soon as one of its three fails.
    R_NOT_READ_ONLY = 0x1, // not a read-only removable album
    R_ANY = 0x2, // one or more selected
    R_ONE = 0x4, // exactly one selected
    R_PICTURE = 0x8, // an unencrypted picture among the selection
    R_PICTURE_OR_VIDEO = 0x10,
    R_ONE_PICTURE = 0x20, // exactly one item, a picture
    R_NOT_CALENDAR = 0x40,
    R_ALBUM_NODE = 0x80, // an album root or folder (removable: registered writable)
    R_WRITABLE_FOLDER = 0x100, // a folder node (removable: registered writable)
    R_TITLES = 0x200, // titles shown
    R_UNENCRYPTED = 0x400, // an unencrypted item among the selection
    R_ENCRYPTED = 0x800, // an encrypted item among the selection
    R_THUMBNAILS = 0x1000, // display modes 2 to 5
    R_NOT_PLAYING = 0x2000, // the preview's movie player is not playing
    R_FOLDER_NODE = 0x4000,
    R_CLIPBOARD = 0x8000, // the clipboard offers items or files
    R_BULK_TITLE = 0x10000, // the bulk title change's own rule (BulkTitleAllowed)
};

// What must be there for the command to act.
enum Needs {
    // A command names one need, not a set, so these are plain numbers and cannot be joined like
    // the rules.
    N_NOTHING,
    N_HTML,
    N_PDF,
    N_MAKERS,
    N_SEARCH,
    N_SLIDESHOW,
    N_CARDS,
    N_TEXT_SEARCH,
    N_BLUR_SEARCH
};

// The main menu's enabling of a command; an item command's row (its ids and
// what it runs) is in the item command rows, the others are flows of the view.
struct BrowserCommand {
    int id;
    unsigned rules;
    Needs needs;
    const char* icon = nullptr; // icon-theme name
};

// A row with rules 0 and N_NOTHING, such as PreviewComment, is enabled whenever the view is not in
// viewer mode. An id may stand here once only, since FindCommand takes the first match.
const BrowserCommand kCommands[]{
    {cmd::Delete, R_NOT_READ_ONLY | R_ANY, N_NOTHING, "edit-delete"},
    {cmd::Export, R_ANY, N_NOTHING, "document-export"},
    {cmd::Copy, R_ANY, N_NOTHING, "edit-copy"},
    {cmd::SendMail, R_ANY, N_NOTHING, "mail-send"},
    {cmd::Paste, R_NOT_CALENDAR | R_ALBUM_NODE | R_CLIPBOARD, N_NOTHING, "edit-paste"},
    {cmd::Properties, R_ONE, N_NOTHING, "document-properties"},
    {cmd::Open, R_ONE, N_NOTHING, "document-open"},
    {cmd::Rename, R_ONE | R_TITLES | R_WRITABLE_FOLDER, N_NOTHING, "edit-rename"},
    {cmd::Duplicate, R_NOT_CALENDAR | R_ALBUM_NODE | R_ANY, N_NOTHING, "edit-copy"},
    {cmd::Encrypt, R_NOT_READ_ONLY | R_UNENCRYPTED, N_NOTHING, "document-encrypt"},
    {cmd::Decrypt, R_NOT_READ_ONLY | R_ENCRYPTED, N_NOTHING, "document-decrypt"},
    {cmd::RotateRight, R_NOT_READ_ONLY | R_THUMBNAILS | R_PICTURE_OR_VIDEO, N_NOTHING, "object-rotate-right"},
    {cmd::Rotate180, R_NOT_READ_ONLY | R_THUMBNAILS | R_PICTURE_OR_VIDEO, N_NOTHING},
    {cmd::RotateLeft, R_NOT_READ_ONLY | R_THUMBNAILS | R_PICTURE_OR_VIDEO, N_NOTHING, "object-rotate-left"},
    {cmd::MakeHtml, R_PICTURE_OR_VIDEO, N_HTML},
    {cmd::MakePdf, R_PICTURE, N_PDF},
    {cmd::SendToWord, R_PICTURE, N_NOTHING},
    {cmd::StandbyImage, R_NOT_CALENDAR | R_NOT_READ_ONLY | R_ONE_PICTURE, N_MAKERS},
    {cmd::Wallpaper, R_ONE_PICTURE, N_MAKERS},
    {cmd::IconMaker, R_NOT_READ_ONLY | R_ONE_PICTURE, N_MAKERS},
    {cmd::CardMaker, 0, N_CARDS},
    {cmd::ShotDateAll, R_ANY, N_NOTHING},
    {cmd::SimilarSearch, R_ONE_PICTURE, N_SEARCH, "edit-find"},
    {cmd::TextSearch, 0, N_TEXT_SEARCH, "system-search"},
    {cmd::BlurSearch, 0, N_BLUR_SEARCH},
    {cmd::RefreshThumbnail, R_NOT_PLAYING | R_ANY, N_NOTHING},
    {cmd::SlideShow, R_FOLDER_NODE, N_SLIDESHOW, "media-playback-start"},
    {cmd::RegisterFavorites, R_ANY, N_NOTHING, "bookmark-new"},
    {cmd::BulkTitle, R_BULK_TITLE, N_NOTHING},
    {cmd::PreviewComment, 0, N_NOTHING},
    {cmd::PreviewProperties, 0, N_NOTHING},
};

// Gives null for ids outside the table, among them the favourites and tag search commands, which
// OnUpdate and OnCommand must therefore handle before they ask here.
const BrowserCommand* FindCommand(int id)
{
    for (const BrowserCommand& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool IsFolderNode(int kind)
{
    // The low three bits tell a group from the other nodes: a kind whose low bits give 1 is a
    // group and does not count as a folder node.
    return kind != NK_NONE && (kind & 7) != 1;
}

bool IsAlbumNode(int kind)
{
    return IsFolderNode(kind) && (kind & 0x3F00) == NK_ALBUM_CLASS;
}

// A removable album's node needs its registration, and a writable one.
bool RegisteredWritable(const FolderData& node)
{
    // Bits 0x70 hold the medium, and 0x40 there means removable. A node on another medium passes
    // without a look at the registration.
    if ((node.Kind & 0x70) != 0x40)
        return true;
    // The lookup gives null for an unregistered album, and that counts as not writable here.
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(node.Kind, node.DesktopNo);
    return entry && !entry->ReadOnly;
}

bool IsReadOnlyRemovable()
{
    // This looks at the current desktop, while RegisteredWritable looks at the selected node.
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (kind != NK_REMOVABLE_ALBUM && kind != NK_REMOVABLE_FOLDER)
        return false;
    // A folder on a removable medium is looked up under the album kind with the same number,
    // because the read-only mark belongs to the album as a whole.
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number);
    return entry && entry->ReadOnly;
}

// The bulk title change, in this order: an item of a titled kind among the
// selection; a node that is not a group; on a removable medium the current
// album's registration, which must be there and writable; any other node.
bool BulkTitleAllowed(const CDataShowPane& pane)
{
    // A count of 0 ends the test before the node or the registration is looked up.
    if (pane.IsSelectedOfKind(FK_ALL_KINDS) == 0)
        return false;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_NONE || (node.Kind & 7) == 1)
        return false;
    if ((node.Kind & 0x70) == 0x40) {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        // The entry is looked up by the kind and number of the current desktop, not by those of
        // the selected node, which served only to tell that the medium is removable.
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
        return entry && !entry->ReadOnly;
    }
    return true;
}

bool NeedsMet(Needs needs)
{
    // The feature is asked anew at each update, so nothing about its presence is kept here. A new
    // value of Needs must get a case, or its commands stay greyed by the false at the end.
    switch (needs) {
    case N_HTML:
        return Seam<IHtmlAlbumMaker>().IsAvailable();
    case N_PDF:
        return Seam<IPdfMaker>().IsAvailable();
    case N_MAKERS:
        return Seam<IMakerDialogs>().IsAvailable();
    case N_SEARCH:
        return Seam<ISimilarSearch>().IsAvailable();
    case N_SLIDESHOW:
        return Seam<ISlideShowSettingDialog>().IsAvailable();
    case N_CARDS:
        return Seam<ICardMaker>().IsAvailable();
    case N_TEXT_SEARCH:
        return Seam<ITextSearch>().IsAvailable();
    case N_BLUR_SEARCH:
        return Seam<IBlurSearch>().IsAvailable();
    case N_NOTHING:
        return true;
    }
    return false;
}

} // namespace

CBrowserCommands::CBrowserCommands(CMainView& view, IBrowserFrame& frame)
    : m_view(view)
    , m_frame(frame)
{
}

void CBrowserCommands::Register()
{
    std::vector<CommandDef> rows;
    // Makes the plain entry: its rule and its action both come back to this object, the action
    // with the id of the row. The id is captured by value because the loops below go on to other
    // ids.
    auto row = [this](int id, const char* icon) {
        return CommandDef{.id = id,
            .rule = [this](CCmdUI& ui) { OnUpdate(ui); },
            .run = [this, id] { OnCommand(id); },
            .icon = icon};
    };
    for (const BrowserCommand& c : kCommands) {
        // An item command is one row for all the ids that name it; an id of
        // the table that is another's alias keeps its enabling (below).
        CommandDef def = row(c.id, c.icon);
        if (const ItemCommandRow* item = ItemCommandRowOfId(c.id)) {
            // An item command can be known by several ids, and the first one stands for the row.
            // Skipping the others keeps the command from being registered twice.
            if (item->ids.front().id != c.id)
                continue;
            // The whole definition is replaced here, so the table's rule is handed over as an
            // argument and the icon has to be set again afterwards.
            def = ItemCommandDef(*item, *m_view.DataPane(), def.rule);
            def.icon = c.icon;
        }
        rows.push_back(std::move(def));
    }
    // The preview's F5 is enabled while an item is shown, whatever is
    // selected, and still runs the properties' row.
    for (const BrowserCommand& c : kCommands)
        if (const ItemCommandRow* item = ItemCommandRowOfId(c.id); item && item->ids.front().id != c.id)
            for (CommandDef& def : rows)
                if (def.id == item->ids.front().id)
                    def.aliasRules[c.id] = row(c.id, nullptr).rule;
    // The cell menu's bulk title change is the main menu's, run once the menu
    // has gone, by the main menu's rule; the cell menu greys it by its own.
    for (CommandDef& def : rows)
        if (def.id == cmd::BulkTitle) {
            // The alias shares this row, and runAs tells the two ids apart. The main menu's id
            // runs at once; the cell menu's id triggers the main one from the event loop, so the
            // main menu's rule is applied at that later moment.
            def.aliases = {cmd::CellBulkTitle};
            def.runAs = [this](int askedId) {
                if (askedId == cmd::BulkTitle) {
                    OnCommand(cmd::BulkTitle);
                    return;
                }
                QMetaObject::invokeMethod(
                    &m_view, [] { (void)Commands().Trigger(cmd::BulkTitle); }, Qt::QueuedConnection);
            };
        }
    // F2 edits the title in place, as in the file managers users know.
    for (CommandDef& r : rows)
        if (r.id == cmd::Rename)
            r.key = QKeySequence(Qt::Key_F2);
    // The ids from Favorite1 to Favorite6 must follow each other without a gap, as the distance
    // from Favorite1 is used both as the index of the tag name and as a bit shift.
    for (int id = cmd::Favorite1; id <= cmd::Favorite6; ++id)
        rows.push_back(row(id, nullptr));
    // These ids have no line in the command table; OnUpdate and OnCommand treat them in branches
    // of their own.
    for (int id : {cmd::TagSearchAnd, cmd::TagSearchOr, cmd::ShowFavorites})
        rows.push_back(row(id, nullptr));
    // The rows are complete by now: the alias rules, the key and the bulk title's action were
    // filled in by searching them, which needed all the table's rows to be there.
    Commands().Register(&m_view, rows);
    // The item commands that carry their own enabling.
    RegisterItemCommands(&m_view, ItemCommandRows(), *m_view.DataPane());
}

// Returns true when the id belongs to this class, whether it ends up enabled or greyed, and false
// for an id it does not know, whose state it leaves untouched.
bool CBrowserCommands::OnUpdate(CCmdUI& ui)
{
    const int id = ui.m_nID;
    if (id >= cmd::Favorite1 && id <= cmd::Favorite6)
        return OnUpdateFavorite(ui);
    if (id == cmd::TagSearchAnd || id == cmd::TagSearchOr) {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        ui.Enable(!m_view.IsViewerMode() && IsFolderNode(node.Kind));
        // The check mark is left as it is in full screen. Otherwise the two commands act as a
        // pair: TagSearch 0 checks the first and 1 the second.
        if (!m_frame.IsFullScreen())
            ui.SetCheck(m_frame.Settings().TagSearch == (id == cmd::TagSearchAnd ? 0 : 1));
        return true;
    }
    if (id == cmd::ShowFavorites) {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        // With no favourite tag chosen there is nothing to search for, so SelectSearchTag must
        // have at least one bit set.
        ui.Enable(
            !m_view.IsViewerMode() && m_frame.Settings().SelectSearchTag != 0 && IsFolderNode(node.Kind));
        return true;
    }
    const BrowserCommand* c = FindCommand(id);
    if (!c)
        return false;
    if (m_view.IsViewerMode()) {
        ui.Enable(false);
        return true;
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const CDataShowPane& pane = *m_view.DataPane();
    const unsigned r = c->rules;
    // From here on each test runs only while the ones before it held. The first failure decides,
    // and the remaining questions to the pane, the preview and the clipboard are not asked.
    bool on = NeedsMet(c->needs);
    if (on && (r & R_NOT_READ_ONLY))
        on = !IsReadOnlyRemovable();
    if (on && (r & R_NOT_CALENDAR))
        on = !m_frame.Settings().m_bCalendarView;
    if (on && (r & R_ALBUM_NODE))
        on = IsAlbumNode(node.Kind) && RegisteredWritable(node);
    if (on && (r & R_WRITABLE_FOLDER))
        on = IsFolderNode(node.Kind) && RegisteredWritable(node);
    if (on && (r & R_FOLDER_NODE))
        on = IsFolderNode(node.Kind);
    if (on && (r & R_TITLES))
        on = pane.ShowFlag(SF_TITLE);
    if (on && (r & R_THUMBNAILS))
        on = pane.IsThumbnailViewActive();
    if (on && (r & R_NOT_PLAYING))
        on = !m_view.Preview()->IsMoviePlaying();
    if (on && (r & R_CLIPBOARD))
        on = GetPasteClipboardFormat() != 0;
    if (on && (r & R_ANY))
        on = pane.IsSelectedOfKind(FK_ANY_ONE) == 1;
    if (on && (r & R_ONE))
        on = pane.IsSelectedOfKind(FK_ANY_TWO) == 1;
    if (on && (r & R_PICTURE))
        on = pane.IsSelectedOfKind(FK_ONE_PICTURE) != 0;
    if (on && (r & R_PICTURE_OR_VIDEO))
        on = pane.IsSelectedOfKind(FK_ONE_PICTURE) != 0 || pane.IsSelectedOfKind(FK_ONE_VIDEO) != 0;
    // Both tests are needed: a count of pictures alone would also accept one picture selected
    // together with a text.
    if (on && (r & R_ONE_PICTURE))
        on = pane.SelectedIndices().size() == 1 && pane.IsSelectedOfKind(FK_PICTURE | FK_STOP_AT_TWO) == 1;
    // Taking the encrypted bit out of the mask leaves the unencrypted items, and one of them is
    // enough. A mixed selection can therefore enable both Encrypt and Decrypt.
    if (on && (r & R_UNENCRYPTED))
        on = pane.IsSelectedOfKind((FK_ALL_KINDS & ~FK_ENCRYPTED) | FK_STOP_AT_ONE) != 0;
    if (on && (r & R_ENCRYPTED))
        on = pane.IsSelectedOfKind(FK_ENCRYPTED | FK_STOP_AT_ONE) != 0;
    if (on && (r & R_BULK_TITLE))
        on = BulkTitleAllowed(pane);
    ui.Enable(on);
    return true;
}

bool CBrowserCommands::OnUpdateFavorite(CCmdUI& ui)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The position counted from 0; Favorite1 gives 0. The caller has already checked the range, so
    // n can serve as an index below.
    const int n = ui.m_nID - cmd::Favorite1;
    if (m_view.IsViewerMode() || !IsFolderNode(node.Kind)) {
        // The check mark is cleared along with the enabling, so a greyed entry does not look
        // chosen.
        ui.Enable(false);
        ui.SetCheck(0);
        return true;
    }
    ui.Enable(true);
    // In full screen the entry is enabled, but its text and check mark are left alone.
    if (m_frame.IsFullScreen())
        return true;
    const MainFrameSettings& s = m_frame.Settings();
    // The number fills both %2 places, the mnemonic and the shown key: for n = 2 the tag's name is
    // followed by (&3) and Ctrl+3.
    ui.SetText(QStringLiteral("%1(&%2)\tCtrl+%2").arg(s.KankyoTagName[size_t(n)]).arg(n + 1));
    // The tags' bits start at 0x10, so n = 2 tests 0x40. OnCommand flips the same bit and the two
    // shifts must agree.
    ui.SetCheck((s.SelectSearchTag & (0x10 << n)) != 0);
    return true;
}

// Returns false when the id is not handled or the view is in viewer mode. The mode is asked here
// too, so a call that did not pass through the enabling is stopped as well.
bool CBrowserCommands::OnCommand(int id)
{
    if (m_view.IsViewerMode())
        return false;
    if (id >= cmd::Favorite1 && id <= cmd::Favorite6) {
        // The exclusive or switches one tag and keeps the others: choosing the second favourite
        // turns 0x10 into 0x30, and choosing it again gives 0x10. No search starts here;
        // ShowFavorites uses the collected bits later.
        m_frame.Settings().SelectSearchTag ^= 0x10 << (id - cmd::Favorite1);
        return true;
    }
    if (id == cmd::TagSearchAnd || id == cmd::TagSearchOr) {
        m_frame.Settings().TagSearch = id == cmd::TagSearchAnd ? 0 : 1;
        return true;
    }
    if (id == cmd::ShowFavorites) {
        SearchFavorites(*m_view.DataPane());
        return true;
    }
    // An item command runs its row, on the item the id that asked takes.
    if (const ItemCommandRow* item = ItemCommandRowOfId(id)) {
        // The id asked for goes along with the row, since ids that share a row can differ in the
        // item they act on.
        QueueItemCommandAs(*m_view.DataPane(), *item, id);
        return true;
    }
    // Only ids without an item row get this far, so the cases below are the view's own flows.
    const BrowserCommand* c = FindCommand(id);
    if (!c)
        return false;
    const int focused = m_view.DataPane()->GetFocusedIndex();
    switch (id) {
    case cmd::SendMail:
        m_view.DataPane()->SendMail();
        break;
    case cmd::Open:
        // The enabling went by the selection but the action takes the focused item, so the index
        // is tested on its own; with a negative one nothing opens.
        if (focused >= 0)
            m_view.DataPane()->OpenItemWithPassword(focused);
        break;
    case cmd::RegisterFavorites:
        itemcmd::RegisterFavorites(*m_view.DataPane(), -1);
        break;
    case cmd::BulkTitle:
        itemcmd::ChangeTitlesBatch(*m_view.DataPane(), -1);
        break;
    case cmd::MakePdf:
        OnMakePdf();
        break;
    case cmd::SendToWord:
        OnSendToWord();
        break;
    case cmd::SlideShow:
        OnSlideShow();
        break;
    case cmd::CardMaker:
        OnCardMaker();
        break;
    case cmd::TextSearch:
        SearchText(m_view, m_frame);
        break;
    case cmd::BlurSearch:
        SearchBlur(m_view, m_frame);
        break;
    default:
        break;
    }
    return true;
}

// Asks for the image size, gathers the selected pictures, asks for the file name, converts and
// opens the result. Leaving either dialog ends the command before a file is written.
void CBrowserCommands::OnMakePdf()
{
    const QString caption = QStringLiteral("PDF作成");
    IPdfMaker& pdf = Seam<IPdfMaker>();
    PdfImageSize size;
    if (!pdf.AskImageSize(&m_view, QStringLiteral("PDFに埋め込む画像サイズを縮小しますか？"), size))
        return;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The selection is tested again because the command must also hold when it is reached without
    // the menu's rule, and the node is needed below for the folder path.
    if (m_view.DataPane()->IsSelectedOfKind(FK_ONE_PICTURE) == 0 || !IsFolderNode(node.Kind))
        return;
    // Hits of a search can lie in different folders, so each one's path is worked out in the loop.
    // In an ordinary folder one path, fetched here, serves all the items.
    const bool perItem = node.Kind == NK_SEARCH_RESULT;
    QString folder;
    if (!perItem && g_DesktopManager.GetFolderPath(node, &folder, true) != FP_OK)
        return;
    QStringList files;
    std::vector<qint32> itemNos;
    QString lastTitle;
    QStringList missing;
    for (int index : m_view.DataPane()->SelectedIndices()) {
        const ItemEntry* e = g_ItemArray.GetAt(index);
        if (!e)
            continue;
        const ItemData& item = e->Item;
        if (perItem) {
            // Only the folder number is known from the item; CompleteFolderData has to run before
            // the path can be asked for.
            FolderData f;
            f.FolderNo = item.FolderNo;
            g_DesktopManager.CompleteFolderData(f);
            // One folder without a path ends the whole command, before a message or the save
            // dialog appears.
            if (g_DesktopManager.GetFolderPath(f, &folder, true) != FP_OK)
                return;
        }
        lastTitle = item.Title;
        const QString path = ItemFilePath(folder, item);
        if (!QFileInfo(path).isFile()) {
            // Missing files are only collected here, so the user gets one message for all of them
            // and the pictures that exist are still converted.
            missing << path;
            continue;
        }
        if (item.ItemType == IT_PICTURE) {
            files << path;
            // Both lists grow in the same step, so the same index in each means the same picture;
            // Convert receives them side by side.
            itemNos.push_back(item.ItemNo);
        }
    }
    if (!missing.isEmpty())
        ShowMessage(MissingFilesMessage(missing), caption, MB_OK);
    // Tested after the message, so that a selection whose files are all missing still tells the
    // user why nothing follows.
    if (files.isEmpty())
        return;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    CDialogT<QFileDialog> save(&m_view);
    save.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds this suffix to a typed name that has none.
    save.setDefaultSuffix(QStringLiteral("pdf"));
    save.setNameFilter(QStringLiteral("pdfﾌｧｲﾙ (*.pdf)"));
    save.setDirectory(documents);
    save.selectFile(QStringLiteral("%1.pdf").arg(lastTitle));
    if (save.DoModal() != IDOK || save.selectedFiles().isEmpty())
        return;
    const QString output = save.selectedFiles().first();
    // Success takes both a true result and a file that is really there; otherwise nothing is
    // opened.
    if (!pdf.Convert(&m_view, files, itemNos, output, size) || !QFileInfo(output).isFile())
        return;
    // A desktop without a PDF viewer must not leave the user guessing where the
    // new file went.
    OpenWithDesktop(output, [output, caption] {
        ShowMessage(QStringLiteral("PDFファイルを表示するプログラムが見つかりませんでした。\n"
                                   "PDFファイルは次の場所に作成されています。\n")
                + QDir::toNativeSeparators(output),
            caption);
    });
}

// Counts the selected pictures and videos, warns about the videos if that has not been done, and
// queues the transfer if there is a picture. Two pictures and a video give the notice and then the
// transfer; a lone video gives the other message and no transfer.
void CBrowserCommands::OnSendToWord()
{
    const QString caption = QStringLiteral("Wordに転送する");
    int pictures = 0, videos = 0;
    for (int index : m_view.DataPane()->SelectedIndices()) {
        const ItemEntry* e = g_ItemArray.GetAt(index);
        // Items with bit 0x1 of ExtFlag go into neither count, so a selection made up of them ends
        // without a message or a transfer.
        if (!e || (e->Item.ExtFlag & 0x1))
            continue;
        pictures += e->Item.ItemType == IT_PICTURE ? 1 : 0;
        videos += e->Item.ItemType == IT_VIDEO ? 1 : 0;
    }
    if (!m_bWordWarning && videos > 0) {
        if (pictures > 0)
            ShowMessage(QStringLiteral("選択されたアイテムに動画が含まれていますが、無視されます。"), caption,
                MB_OK | MB_ICONINFORMATION);
        else
            ShowMessage(QStringLiteral("選択されたアイテムに画像がありません。"), caption,
                MB_OK | MB_ICONEXCLAMATION);
    }
    // The mark holds for one run: it silenced the warning above and is cleared, so the next
    // command warns again unless SetWordWarningShown is called anew.
    m_bWordWarning = false;
    if (pictures > 0)
        QueueItemCommand(*m_view.DataPane(), itemcmd::TransferToWord, -1);
}

// Lets the user set the slideshow's values, stores them, and starts the show in the pane. The
// values are stored before the node is tested, so they stay even when the show cannot start.
void CBrowserCommands::OnSlideShow()
{
    const QString caption = QStringLiteral("スライドショー");
    if (g_ItemArray.GetSize() == 0) {
        ShowMessage(QStringLiteral("現在のフォルダにデータがありません。"), caption);
        return;
    }
    // The dialog works on a copy, so cancelling it leaves the frame's settings unchanged.
    MainFrameSettings values = m_frame.Settings();
    // A stored 2 means image and text together; any other value, or none, gives the dialog false.
    bool imageAndText = GetProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerPaneMode"), 1) == 2;
    if (!Seam<ISlideShowSettingDialog>().Run(&m_view, values, imageAndText))
        return;
    // Only the slideshow's values are copied back, one by one. A new setting of the dialog must be
    // added here or it is lost when the function returns.
    MainFrameSettings& s = m_frame.Settings();
    s.SlideShowInterval = values.SlideShowInterval;
    s.SlideShowRepeat = values.SlideShowRepeat;
    s.SlideShowTour = values.SlideShowTour;
    s.SlideShowSkipMovie = values.SlideShowSkipMovie;
    s.SlideShowMoviePlay = values.SlideShowMoviePlay;
    s.SlideShowWaitMoviePlay = values.SlideShowWaitMoviePlay;
    s.SlideShowMovieSize = values.SlideShowMovieSize;
    s.SlideShowPlayBGM = values.SlideShowPlayBGM;
    s.SlideShowBGMName = values.SlideShowBGMName;
    s.SlideShowEffectStyle = values.SlideShowEffectStyle;
    s.SlideShowEffectGrain = values.SlideShowEffectGrain;
    s.SlideShowEffectDelay = values.SlideShowEffectDelay;
    s.SlideShowEffectMaxPass = values.SlideShowEffectMaxPass;
    (void)WriteProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerPaneMode"), imageAndText ? 2 : 1);
    if (g_DesktopManager.GetCurrentAlbumDir(false).isEmpty())
        return;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (!IsFolderNode(node.Kind)) {
        ShowMessage(QStringLiteral("フォルダが選択されていません。"), caption);
        return;
    }
    // The slideshow shows in full screen; one the user chose already stays.
    if (m_view.DataPane()->StartSlideShow() && !m_frame.IsFullScreen()) {
        IBrowserFrame* frame = &m_frame;
        // The switch is queued and runs once control is back in the event loop. The lambda asks
        // for the state again because it may have changed since the call was posted.
        QMetaObject::invokeMethod(
            frame->Window(),
            [frame] {
                if (!frame->IsFullScreen())
                    frame->OnCommand(cmd::FullScreen);
            },
            Qt::QueuedConnection);
    }
}

void CBrowserCommands::OnCardMaker()
{
    // The desktop and the node are read before the card maker runs, as they are needed to open the
    // same album and show the same folder after it has been closed.
    int kind = 0, number = 0;
    bool search = false;
    g_DesktopManager.GetCurrentDesktop(&kind, &number, &search);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The kind of a node below the album is turned into that of its album, since OpenDesktop
    // further down is to open the album: 4114 gives the local kind and 4130 the network one.
    if (kind & 0x1000)
        kind = kind == 4114 ? NK_LOCAL_ALBUM : kind == 4130 ? NK_NETWORK_ALBUM : NK_REMOVABLE_ALBUM;
    const bool ok = Seam<ICardMaker>().Run(&m_view);
    if (number > 0 && !ok) {
        // The card maker reads the album's files: the album is opened again and
        // the folder shown anew.
        g_DesktopManager.CloseDesktop(0);
        if (!g_DesktopManager.OpenDesktop(kind, number, search))
            return;
        // Done before the redisplay, which builds the items anew.
        m_view.DataPane()->Saved().SaveSelection();
        m_view.update();
        // The preview's item is kept as the one to show; a negative index becomes 0, the first
        // item.
        const int shown = std::max(0, m_view.Preview()->GetCurrentItemIndex());
        for (int pass = 0; pass < 2; ++pass) {
            if (m_frame.Settings().m_bCalendarView) {
                // In the calendar view the day's filter goes along, so that the same day is shown
                // again and not the whole folder. The filter is a local passed by address and
                // lives until the call returns.
                const ItemFilterData filter = m_view.DataPane()->CalendarDayFilter();
                m_view.DataPane()->RedisplayItems(node, 0, 1, false, shown, &filter);
            } else {
                m_view.DataPane()->RedisplayItems(node, 1, 0, false, shown, nullptr);
            }
        }
    }
}
