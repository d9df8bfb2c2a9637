// The card maker's album tree and picture list.
#include "browser/thumbpane/thumbsort.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "print/cards/dlgmaketrump.h"
#include "shell/controls/drophighlightlistctrl.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"

#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Title of the message box that LoadSelectedNode shows.
const QString kCaption = QStringLiteral("vorozuza");

// What a node of the tree is (its icon number).
enum NodeType : int {
    // Each node keeps its value in Qt::UserRole of column 0. SelectMainWindowAlbum reads the two
    // root values back to tell the top-level nodes apart, so they must stay distinct.
    NT_ALBUM_ROOT = 0,
    NT_LOCAL_FOLDER = 1,
    NT_LOCAL_ALBUM = 3,
    NT_REMOVABLE_ROOT = 5,
    NT_REMOVABLE_ALBUM = 6,
    NT_REMOVABLE_FOLDER = 7,
};

// Passing the parent to the constructor appends the node as its last child and hands it to the
// tree, which deletes it on clear().
QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, const QString& text, NodeType type)
{
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, Qt::UserRole, int(type));
    const char* icon = type == NT_LOCAL_ALBUM ? "folder-pictures"
        : type == NT_REMOVABLE_ALBUM          ? "drive-removable-media"
                                              : "folder";
    item->setIcon(0, QIcon::fromTheme(QString::fromLatin1(icon)));
    return item;
}

// Looks at direct children only and compares exactly, case included. The first match wins, and
// null means there is none.
QTreeWidgetItem* ChildWithText(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// Inserts the folders (relative paths, parents before children) under the
// album node.
void InsertFolders(QTreeWidgetItem* album, const QStringList& folders, NodeType type)
{
    // Maps each relative path to its node, so a child finds its parent without a search through
    // the tree.
    QHash<QString, QTreeWidgetItem*> nodes;
    for (const QString& folder : folders) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        // For "2020/trip/day1" the last slash is at 9, so the parent is the node stored for
        // "2020/trip" and the text is "day1". A path without a slash goes directly under the
        // album, and so does a folder whose parent has not been inserted.
        QTreeWidgetItem* parent = slash < 0 ? album : nodes.value(folder.left(slash), album);
        nodes.insert(folder, NewNode(parent, folder.mid(slash + 1), type));
    }
}

// Lets only the masks 1, 2, 0x1001 and 0x1002 through to the sorted read of a folder. Another
// mask, such as 4, becomes 1.
int SortMask()
{
    const int mask = ThumbSortMask(NormaliseThumbSort(MainFrame().Settings().LastSort));
    return mask == 0x1001 || mask == 2 || mask == 0x1002 ? mask : 1;
}

// The numbered album lists are read through this, and the loops over them end at the first number
// whose path text is empty.
QString ProfileText(const QString& name)
{
    return RegReadString(HKEY_CURRENT_USER, CardBrowserKey(), name);
}

} // namespace

// Rebuilds both roots from the album lists and returns whether there is an album at all. Reading
// the removable folders switches the current desktop, so a different album may be open afterwards.
bool CDlgMakeTrump::BuildTree()
{
    m_albums = ReadCardAlbums();
    // Clearing and filling the tree can change its current item. LoadSelectedNode returns at once
    // while this flag is set, so no half-built node is loaded.
    m_busy = true;
    m_tree->clear();
    auto* albums = new QTreeWidgetItem(m_tree, {QStringLiteral("アルバム")});
    albums->setData(0, Qt::UserRole, int(NT_ALBUM_ROOT));
    albums->setIcon(0, QIcon::fromTheme(QStringLiteral("folder-pictures")));
    auto* removables = new QTreeWidgetItem(m_tree, {QStringLiteral("リムーバブル")});
    removables->setData(0, Qt::UserRole, int(NT_REMOVABLE_ROOT));
    removables->setIcon(0, QIcon::fromTheme(QStringLiteral("drive-removable-media")));

    for (const CardAlbum& album : m_albums.local) {
        // LoadSelectedNode turns this text back into the album text with AlbumTextOfNode and the
        // same m_documents, so that member must not change while the tree stands.
        QTreeWidgetItem* node = NewNode(albums, AlbumNodeText(album.volume, m_documents), NT_LOCAL_ALBUM);
        InsertFolders(node, ScanAlbumFolders(album.folder), NT_LOCAL_FOLDER);
    }
    // A removable album's folders come from its database: the medium may be
    // away.
    for (int n = 0;; ++n) {
        // The stored numbers start at 0 but desktop numbers start at 1: RemovableDesktopPath0
        // belongs to desktop 1. That is why n + 1 is compared and opened below.
        const QString path = ProfileText(QStringLiteral("RemovableDesktopPath%1").arg(n));
        if (path.isEmpty())
            break;
        const QString volume = ProfileText(QStringLiteral("RemovableDesktopVolume%1").arg(n));
        // Only volumes that ReadCardAlbums also returned get a node.
        const bool listed = std::any_of(m_albums.removable.begin(), m_albums.removable.end(),
            [&](const CardAlbum& a) { return a.volume == volume; });
        if (!listed)
            continue;
        // The node is made before the album is opened, so an album that fails to open still
        // appears, without folders.
        QTreeWidgetItem* node = NewNode(removables, volume, NT_REMOVABLE_ALBUM);
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        // An album that is already the current one is read as it is, without closing and reopening
        // it.
        if (kind != NK_REMOVABLE_ALBUM || number != n + 1) {
            g_DesktopManager.CloseDesktop(0);
            if (!g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, n + 1, false))
                continue;
        }
        CdbDatabase& db = g_DesktopManager.m_db;
        QStringList folders;
        // A walk that fails leaves the folders read before it.
        (void)db.ForEachFolderByPath([&folders](const FolderData& row) {
            // The row with an empty path is the album itself, which already has its node.
            if (!row.Path.isEmpty())
                folders.append(row.Path);
            return true;
        });
        InsertFolders(node, folders, NT_REMOVABLE_FOLDER);
    }
    albums->setExpanded(true);
    removables->setExpanded(true);
    m_busy = false;
    return !m_albums.IsEmpty();
}

// Selects the node for an album text and a folder path below it. A path that is only partly in the
// tree selects the deepest folder found: "a/b/c" with only "a/b" present selects "b". Without a
// matching album the first root is selected.
void CDlgMakeTrump::SelectMainWindowAlbum(int kind, const QString& text, const QString& relPath)
{
    QTreeWidgetItem* target = nullptr;
    const int group = kind & NK_GROUP_MASK;
    if (group == NK_LOCAL || group == NK_REMOVABLE) {
        // BuildTree must have run before this: on an empty tree the root is null, and
        // ChildWithText reads it at once.
        QTreeWidgetItem* root = m_tree->topLevelItem(0);
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* candidate = m_tree->topLevelItem(i);
            const int type = candidate->data(0, Qt::UserRole).toInt();
            if ((group == NK_LOCAL && type == NT_ALBUM_ROOT)
                || (group == NK_REMOVABLE && type == NT_REMOVABLE_ROOT))
                root = candidate;
        }
        target = ChildWithText(root, text);
        if (target) {
            for (const QString& part : relPath.split(u'/', Qt::SkipEmptyParts)) {
                QTreeWidgetItem* child = ChildWithText(target, part);
                if (!child)
                    break;
                target = child;
            }
        }
    }
    // The first root becomes current before the target does, so moving to the target is a change
    // of the current item even if it was current already. With no target the root stays selected.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    if (target) {
        for (QTreeWidgetItem* up = target->parent(); up; up = up->parent())
            up->setExpanded(true);
        m_tree->setCurrentItem(target);
    }
}

void CDlgMakeTrump::OnTreeSelectionChanged()
{
    LoadSelectedNode();
}

// Climbs until the parent is a root: from root > album > "2020" > "trip" it returns the album. A
// root is returned unchanged, and null gives null.
QTreeWidgetItem* CDlgMakeTrump::AlbumNodeOf(QTreeWidgetItem* item) const
{
    while (item && item->parent() && item->parent()->parent())
        item = item->parent();
    return item;
}

void CDlgMakeTrump::SetFavoritesEnabled(bool enabled)
{
    for (QPushButton* b : m_favButtons)
        b->setEnabled(enabled);
}

// The list rows, m_picturePaths and m_tiles share one index, so they are emptied together. The
// selected picture is such an index and has to go with them.
void CDlgMakeTrump::ClearPictureList()
{
    m_pictureList->clear();
    m_picturePaths.clear();
    m_tiles.clear();
    m_selectedPicture = -1;
}

// Turns the current tree node into an album and a relative folder path, finds the desktop number
// of that album, opens it if it is not open yet, and fills the picture list from the folder. The
// m_sel members set on the way are what the favourite buttons later work from.
void CDlgMakeTrump::LoadSelectedNode()
{
    if (m_busy)
        return;
    WaitCursor wait;
    m_pictureList->ForgetHighlight();
    for (QPushButton* b : m_favButtons)
        b->setChecked(false);
    // Choosing a node shows a whole folder again, so the favourite filter is dropped along with
    // its pressed button.
    m_favMode = 0;
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // A root has no pictures of its own. The favourite buttons are disabled because there is no
    // album whose marked pictures they could show.
    if (!item->parent()) {
        ClearPictureList();
        SetFavoritesEnabled(false);
        m_selKind = 0;
        m_selNumber = 0;
        return;
    }
    SetFavoritesEnabled(true);
    QTreeWidgetItem* album = AlbumNodeOf(item);
    QStringList parts;
    // The album node itself is left out, so the album gives an empty path and "trip" below "2020"
    // gives "2020/trip".
    for (QTreeWidgetItem* up = item; up && up != album; up = up->parent())
        parts.prepend(up->text(0));
    const QString albumText = AlbumTextOfNode(album->text(0), m_documents);
    const QString relPath = parts.join(u'/');

    // The album: a local one by its database path, else a removable one by its
    // volume text; both compared exactly, as the file system names them.
    int kind = 0, number = 0;
    const QString dbPath = albumText + QStringLiteral("/QF_desktop.mdb");
    // Desktop numbers run from 1 up to and including the count.
    for (int n = 1; n <= g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM); ++n) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, n);
        if (entry && entry->Path == dbPath) {
            kind = NK_LOCAL_ALBUM;
            number = n;
            break;
        }
    }
    if (!kind) {
        // Tried only when no local album matched. The stored number is zero-based again, hence n +
        // 1 for the desktop.
        for (int n = 0; !ProfileText(QStringLiteral("RemovableDesktopPath%1").arg(n)).isEmpty(); ++n) {
            if (ProfileText(QStringLiteral("RemovableDesktopVolume%1").arg(n)) == albumText) {
                kind = NK_REMOVABLE_ALBUM;
                number = n + 1;
                break;
            }
        }
    }
    m_selectedPicture = -1;
    if (!kind) {
        ShowMessage(QStringLiteral("フォルダを見つけることが出来ませんでした。\n"
                                   "データベースが破損しているか更新されていない可能性があります。"),
            kCaption);
        return;
    }
    int currentKind = 0, currentNumber = 0;
    g_DesktopManager.GetCurrentDesktop(&currentKind, &currentNumber);
    if (currentKind != kind || currentNumber != number) {
        g_DesktopManager.CloseDesktop(0);
        if (!g_DesktopManager.OpenDesktop(kind, number, false)) {
            ClearPictureList();
            return;
        }
    }
    // Recorded only once the album is open, so the kind and number name a desktop that could be
    // opened.
    m_selAlbumText = albumText;
    m_selKind = kind;
    m_selNumber = number;
    m_selRelPath = relPath;
    FolderData folder;
    folder.Path = relPath;
    // Cleared before the lookup, so a folder missing from the database does not leave the path of
    // the previous one behind.
    m_selFolderPath.clear();
    if (!g_DesktopManager.m_db.GetFolderByPath(folder)) {
        m_selFolder = FolderData();
        ClearPictureList();
        return;
    }
    // An empty path is the album and carries the album's kind; anything below it carries the
    // matching folder kind.
    folder.Kind = relPath.isEmpty() ? kind : (kind == NK_LOCAL_ALBUM ? NK_LOCAL_FOLDER : NK_REMOVABLE_FOLDER);
    folder.DesktopNo = number;
    folder.Desktop = relPath.isEmpty();
    m_selFolder = folder;
    (void)g_DesktopManager.GetFolderPath(folder, &m_selFolderPath, false);
    FillPicturesFromFolder();
}

// Appends exactly one path and one tile per call, even without a thumbnail, so that both lists
// keep the same index. The thumbnail is read from the currently open desktop.
void CDlgMakeTrump::AddPicture(const QString& path, qint32 itemNo)
{
    m_picturePaths.append(path);
    ThumbData thumb;
    thumb.ItemNo = itemNo;
    bool found = false;
    if (!g_DesktopManager.m_db.GetThumbnail(thumb, found) || !found)
        thumb.ThumbData.clear();
    m_tiles.append(PictureTile(thumb.ThumbData));
}

// Adds the rows in the order of m_tiles, so row i shows m_picturePaths[i]. It only appends, so the
// list has to be cleared first.
void CDlgMakeTrump::ShowPictureTiles()
{
    m_pictureList->setUpdatesEnabled(false);
    for (const QImage& tile : std::as_const(m_tiles))
        m_pictureList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(tile)), QString()));
    m_pictureList->setUpdatesEnabled(true);
}

void CDlgMakeTrump::FillPicturesFromFolder()
{
    ClearPictureList();
    CdbDatabase& db = g_DesktopManager.m_db;
    // The item numbers are collected first and the cursor is ended before the items and thumbnails
    // are looked up, so no lookup runs inside the open read.
    std::vector<qint32> numbers;
    if (db.FirstSortedFolderItems(m_selFolder.FolderNo, SortMask())) {
        qint32 no = 0;
        bool end = false;
        // The end flag is tested after the call, so the number from the call that reports the end
        // is not added.
        while (db.NextSortedItem(&no, &end) && !end)
            numbers.push_back(no);
        (void)db.EndSortedItems(); // a read cursor
    }
    for (qint32 no : numbers) {
        ItemData item;
        item.ItemNo = no;
        // Keeps items of type 5 that have no mother item; an item that cannot be read is skipped.
        if (!db.GetItem(item) || item.ItemType != 5 || item.MotherItemNo != 0)
            continue;
        AddPicture(ItemFilePath(m_selFolderPath, item), no);
    }
    ShowPictureTiles();
}

// Takes an index from 0 to 5 and leaves just that button pressed.
void CDlgMakeTrump::OnFavorite(int index)
{
    for (int i = 0; i < 6; ++i)
        m_favButtons[size_t(i)]->setChecked(i == index);
    // The same bit that FillPicturesWithMark tests: index 2 gives 64 here, and mark 3 gives 16 <<
    // 2 = 64 there.
    m_favMode = 16 << index;
    m_pictureList->ForgetHighlight();
    FillPicturesWithMark(index + 1);
}

// Lists the marked pictures of the whole open album, not just those of the selected folder. It
// relies on m_selKind and m_selNumber describing that album.
void CDlgMakeTrump::FillPicturesWithMark(int mark)
{
    ClearPictureList();
    const quint32 bit = 16u << (mark - 1);
    CdbDatabase& db = g_DesktopManager.m_db;
    // Copies of the items are gathered first, so the folder lookups start after the cursor has
    // ended.
    std::vector<ItemData> marked;
    if (db.FirstFlaggedItem()) {
        ItemData item;
        bool end = false;
        while (db.NextItem(item, end) && !end)
            if ((item.ExtFlag & bit) && item.ItemType == 5)
                marked.push_back(item);
        (void)db.EndItem(); // a read cursor
    }
    for (const ItemData& item : marked) {
        FolderData folder;
        folder.FolderNo = item.FolderNo;
        if (!db.GetFolder(folder))
            continue;
        // The folder row of the album itself has an empty path and takes the album's kind, as in
        // LoadSelectedNode.
        folder.Kind = folder.Path.isEmpty()
            ? m_selKind
            : (m_selKind == NK_LOCAL_ALBUM ? NK_LOCAL_FOLDER : NK_REMOVABLE_FOLDER);
        folder.DesktopNo = m_selNumber;
        QString dir;
        // A picture whose folder path cannot be determined is left out.
        if (g_DesktopManager.GetFolderPath(folder, &dir, false) != FP_OK)
            continue;
        AddPicture(ItemFilePath(dir, item), item.ItemNo);
    }
    ShowPictureTiles();
}

// An index past the end counts as no picture, and a negative one clears the selection. The card
// rows are brought into line in both cases.
void CDlgMakeTrump::SelectPicture(int index)
{
    if (index >= m_picturePaths.size())
        index = -1;
    m_selectedPicture = index;
    if (index >= 0) {
        // The row is set only when it differs, so a call that follows the list's own row change
        // does not set it again.
        if (m_pictureList->currentRow() != index)
            m_pictureList->setCurrentRow(index);
    } else {
        m_pictureList->clearSelection();
    }
    SelectRowsOfPicture();
    m_pictureList->viewport()->update();
}

// Tells whether a picture belongs to a local or a removable album. The label is filled only for a
// removable one, and on false neither output is written. The removable search may leave a
// different desktop open than before.
bool CDlgMakeTrump::FindPictureAlbum(const QString& path, bool* removable, QString* label)
{
    for (int n = 0; !ProfileText(QStringLiteral("LocalDesktopPath%1").arg(n)).isEmpty(); ++n) {
        const QString volume = ProfileText(QStringLiteral("LocalDesktopVolume%1").arg(n));
        // The volume text may stand anywhere in the path. An empty one is skipped because every
        // path contains the empty string.
        if (!volume.isEmpty() && path.contains(volume)) {
            *removable = false;
            return true;
        }
    }
    // On a medium the path is looked up by its place below the medium's root.
    QString relative = path;
    // With the medium root "/media/usb", the path "/media/usb/2020/a.jpg" becomes "2020/a.jpg",
    // which splits into folder "2020" and file "a.jpg". A path outside the medium only loses its
    // leading slashes.
    const QString medium = g_DesktopManager.m_strMediumRoot;
    if (!medium.isEmpty() && relative.startsWith(medium))
        relative = relative.mid(medium.size());
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QString folderPath = slash < 0 ? QString() : relative.left(slash);
    const QString fileName = relative.mid(slash + 1);
    for (int n = 0; !ProfileText(QStringLiteral("RemovableDesktopPath%1").arg(n)).isEmpty(); ++n) {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        if (kind != NK_REMOVABLE_ALBUM || number != n + 1) {
            g_DesktopManager.CloseDesktop(0);
            if (!g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, n + 1, false))
                continue;
        }
        CdbDatabase& db = g_DesktopManager.m_db;
        FolderData folder;
        folder.Path = folderPath;
        if (!db.GetFolderByPath(folder) || !db.FirstFolderItem(folder.FolderNo))
            continue;
        bool found = false;
        ItemData item;
        bool end = false;
        // The found test comes first, so the loop stops without reading past the matching item.
        // File names are compared exactly.
        while (!found && db.NextItem(item, end) && !end)
            found = ItemFileName(item) == fileName;
        (void)db.EndItem(); // a read cursor
        if (found) {
            *removable = true;
            *label = ProfileText(QStringLiteral("RemovableDesktopVolume%1").arg(n));
            return true;
        }
    }
    return false;
}
