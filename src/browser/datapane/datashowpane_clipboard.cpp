// Items leaving the data pane: onto the clipboard (copy), by a drag, and coming
// back from the clipboard (paste). Both carry the program's private block of
// item references beside a list of the items' files for other programs. Pasted
// items arrive as new entries of the shown list, without a reload.
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemdrageffects.h"
#include "browser/operations/clipboarditems.h"
#include "browser/operations/importitems.h"
#include "browser/preview/previewpane.h"
#include "pipeline/transfer/clipboardblock.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/items/itemdropsource.h"
#include "store/services/movieplayer.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QUrl>

namespace {

// Moves item references between the pane, the system clipboard and drags. CopyItemsToDataSource
// builds the payload for both ways out: PasteItems' counterpart, the copy command, passes null to
// reach the clipboard, while StartItemDrag passes its own object. PasteItems settles the format
// first, then whether the current album may take items, and only then reads the data. What the
// import or paste operation reports goes to ShowArrivedItems. The current album is asked of
// g_DesktopManager on every call, so these methods keep no state between them.
const QString kPasteCaption = QStringLiteral("文書の貼り付け");

} // namespace

// The result reads backwards: true means nothing was handed over, false means the data is in
// place. A given source is filled and stays the caller's; with null a new object goes to the
// clipboard.
bool CDataShowPane::CopyItemsToDataSource(QMimeData* source)
{
    if (GetPrivateClipboardFormat() == 0)
        return true;
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    if (!album)
        return true;
    // Entries are copied by value, and an index without an entry is skipped. A selection that
    // yields no records ends below, before the clipboard is touched, so its old contents stay.
    std::vector<ItemEntry> entries;
    for (const int index : SelectedIndices())
        if (const ItemEntry* entry = g_ItemArray.GetAt(index))
            entries.push_back(*entry);
    const itemops::ClipboardItems items
        = itemops::CollectClipboardItems(CurrentAlbumAccess(false), albumKind, *album, entries);
    const QList<ClipboardItemRecord>& records = items.records;
    const QList<QUrl>& files = items.files;
    if (records.isEmpty())
        return true;
    QByteArray block;
    if (!WritePrivateClipboardBlock(records, block))
        return true;

    auto fill = [&](QMimeData* data) {
        // Clearing first keeps formats already in a caller's object from staying beside the new
        // ones. Anything the caller adds must therefore be set after this call.
        data->clear();
        data->setUrls(files);
        data->setData(PrivateClipboardMimeType(), block);
    };
    if (source) {
        fill(source);
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return true;
    auto* data = new QMimeData;
    fill(data);
    // The clipboard takes ownership of the object here, so it must not be deleted or changed
    // afterwards.
    clipboard->setMimeData(data);
    return false;
}

// Returns DROPEFFECT_COPY or DROPEFFECT_MOVE as the drag ended, or 0 when there was nothing to
// drag or no target took it.
int CDataShowPane::StartItemDrag(const QPixmap& image, const QPoint& hotSpot)
{
    int albumKind = 0, albumNo = 0;
    bool search = false;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo, &search);
    const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    // Copy is granted in every case, the rest depends on the album. With DROPEFFECT_COPY being 1,
    // search results give 1, a read-only album 0x61 and a writable one 0x71. A missing album
    // passes as writable, but CopyItemsToDataSource then fails and no drag starts.
    quint32 effects = DROPEFFECT_COPY;
    Qt::DropActions actions = Qt::CopyAction;
    if (!search) {
        effects |= 0x20 | 0x40;
        if (!album || !album->ReadOnly) {
            effects |= 0x10;
            actions |= Qt::MoveAction;
        }
    }
    auto* data = new QMimeData;
    if (CopyItemsToDataSource(data)) {
        // Until setMimeData gives it to the drag, the object belongs to this method.
        delete data;
        return 0;
    }
    // Set after the fill, which clears the object. The value travels as decimal text: 0x71 is
    // written as "113".
    data->setData(kItemDropEffectsMimeType, QByteArray::number(effects));

    CItemDropSource source;
    source.m_nMode
        = albumKind == NK_REMOVABLE_ALBUM ? CItemDropSource::ModeRemovable : CItemDropSource::ModeNormal;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    // The cursors the program's drop source chooses for what a target grants.
    const std::pair<Qt::DropAction, quint32> granted[]{
        {Qt::CopyAction, DROPEFFECT_COPY}, {Qt::MoveAction, DROPEFFECT_MOVE | 0x10}};
    // Where the drop source has no cursor for an effect, Qt's own cursor stays for that action.
    for (const auto& [action, effect] : granted)
        if (const QCursor* cursor = source.CursorFor(source.GiveFeedback(effect).cursor))
            drag->setDragCursor(cursor->pixmap(), action);
    switch (drag->exec(actions, Qt::CopyAction)) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
        return DROPEFFECT_MOVE;
    default:
        return 0;
    }
}

void CDataShowPane::PasteItems()
{
    const unsigned format = GetPasteClipboardFormat();
    if (format == 0)
        return;
    int albumKind = 0, albumNo = 0;
    bool search = false;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo, &search);
    const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    if (!album)
        return;
    QString refusal;
    // The first reason that fits wins, and an empty text means the paste may go on. Only the three
    // album kinds get through; the order matters because a search is refused before the album's
    // own state is looked at.
    if (search)
        refusal = QStringLiteral("検索結果には貼り付けできません。");
    else if (album->ReadOnly)
        refusal = QStringLiteral("このメディアは書き込みできません。");
    else if (albumKind == NK_NONE)
        refusal = QStringLiteral("先にフォルダを選択してください。");
    else if (albumKind == NK_LOCAL_ROOT || albumKind == NK_NETWORK_ROOT || albumKind == NK_REMOVABLE_ROOT)
        refusal = QStringLiteral("ここには貼り付けできません。");
    else if (albumKind != NK_LOCAL_ALBUM && albumKind != NK_NETWORK_ALBUM && albumKind != NK_REMOVABLE_ALBUM)
        refusal = QStringLiteral("ここには貼り付けできません。(2)");
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kPasteCaption, MB_OK);
        return;
    }

    // A copy of what the clipboard holds now: the transfer lets events through.
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    if (!offered)
        return;
    const QByteArray block = offered->data(PrivateClipboardMimeType());
    const QList<QUrl> urls = offered->urls();
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);

    // Only local files are taken from the list; other URLs are dropped without a message. The
    // private block is not used in this branch.
    if (format == CF_HDROP) {
        QStringList names;
        for (const QUrl& url : urls)
            if (url.isLocalFile())
                names.append(url.toLocalFile());
        ShowArrivedItems(itemops::ImportFiles(CurrentAlbumAccess(false), node, names, nullptr));
        return;
    }

    QList<ClipboardItemRecord> records;
    // A block that does not read whole is refused whole.
    if (!ReadPrivateClipboardBlock(block, records) || records.isEmpty())
        return;
    // Pasting within one medium is allowed, from another medium it is not. The check runs over all
    // records before anything is copied: if two of three records carry this album's MediaID and
    // the third does not, none is pasted.
    if (albumKind == NK_REMOVABLE_ALBUM) {
        for (const ClipboardItemRecord& r : records) {
            if (r.AlbumKind == NK_REMOVABLE_ALBUM && r.MediaSerial != album->MediaID) {
                ShowMessage(
                    QStringLiteral("リムーバブルメディアからリムーバブルメディアへのコピーはできません。\n"
                                   "コピーを中止します。"),
                    kPasteCaption, MB_OK);
                return;
            }
        }
    }
    // An open video holds its file, so it is closed before the operation works on the items.
    if (CPreviewPane* preview = Preview())
        preview->Movie().Close();
    ShowArrivedItems(itemops::PasteItemRecords(CurrentAlbumAccess(false), node, records));
}
