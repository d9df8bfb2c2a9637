#include "albumtree/model/desktoptreectrl.h"

#include "albumtree/model/desktopentries.h"
#include "albumtree/model/desktoptreeedit.h"
#include "albumtree/model/treealbumbackup.h"
#include "albumtree/model/treefoldercrypt.h"
#include "albumtree/model/treefolderdelete.h"
#include "albumtree/model/treefolderdrag.h"
#include "albumtree/model/treefolderedits.h"
#include "albumtree/model/treelabeledit.h"
#include "albumtree/model/treeregistrations.h"
#include "albumtree/model/weeklybackup.h"
#include "pipeline/sync/folderkinds.h"
#include "platform/fs/volumes.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/sidefiles/sidefolderrule.h"
#include "store/system/userfolders.h"

#include <QFile>
#include <QHeaderView>
#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

enum Role : int {
    DataRole = Qt::UserRole,
    HandleRole,
    ChildRole,
    ImageRole, // normal image index
    SelectedImageRole,
    // Set while a folder node's expand button is not decided yet: the album
    // kind its sub-folders' names are tested with (0 below an ordinary folder).
    UndecidedRole,
};

bool isAlbumKind(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM;
}

bool isFolderKind(int kind)
{
    return kind == NK_LOCAL_FOLDER || kind == NK_NETWORK_FOLDER || kind == NK_REMOVABLE_FOLDER;
}

// Whether a location class keeps a local folder out of the tree: the program
// folder, the system folder, what lies inside them, and a system folder that
// cannot be read.
bool isHiddenLocation(int where)
{
    return where == FolderIsProgram || where == FolderInProgram || where == FolderIsSystem
        || where == FolderInSystem || where == FolderSystemUnknown;
}

bool isBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

// The order of sibling nodes: letters without regard to case first, then
// exactly, so that names differing only in case stand side by side.
bool sortsBefore(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c < 0 || (c == 0 && a < b);
}

// Sorts names into the siblings' order. Each name is folded once and the
// folded texts are compared, far cheaper than folding both sides of every
// comparison; the result is checked pair by pair against the order itself, and
// a name whose folding differs from the comparison's sorts the slow way.
void sortSiblings(QStringList& names)
{
    struct Keyed {
        QString folded;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(names.size()));
    for (QString& name : names)
        keyed.push_back({name.toCaseFolded(), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int c = a.folded.compare(b.folded);
        return c < 0 || (c == 0 && a.name < b.name);
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        names[qsizetype(i)] = std::move(keyed[i].name);
    for (qsizetype i = 1; i < names.size(); ++i) {
        if (sortsBefore(names[i], names[i - 1])) {
            std::sort(names.begin(), names.end(), sortsBefore);
            return;
        }
    }
}

QString joinSub(const QString& subPath, const QString& name)
{
    return subPath.isEmpty() ? name : subPath + QLatin1Char('/') + name;
}

// Whether the row path lies directly below the folder (the album for an empty
// folder path); compared exactly.
bool isDirectChild(const QString& rowPath, const QString& folder)
{
    if (rowPath.isEmpty())
        return false;
    QString rest = rowPath;
    if (!folder.isEmpty()) {
        if (!rowPath.startsWith(folder + QLatin1Char('/')))
            return false;
        rest = rowPath.mid(folder.size() + 1);
    }
    return !rest.isEmpty() && !rest.contains(QLatin1Char('/'));
}

// Every folder row of an album: path, number and flags.
bool readFolderRows(CdbDatabase* db, QList<FolderData>* rows)
{
    return db->ForEachFolder([rows](const FolderData& row) {
        rows->append(row);
        return true;
    });
}

// Whether the file system of a folder counts sub-folders in a folder's link
// count: a folder's count is then 2 plus its real sub-folders, and links to
// folders are never shown, so 2 means none without listing it. Network shares
// report 2 whatever a folder holds, and some file systems 1.
bool countsSubfolders(const QByteArray& folder)
{
    struct statfs fs {
    };
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    constexpr unsigned long kExt = 0xEF53, kXfs = 0x58465342, kTmpfs = 0x01021994;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == kExt || type == kXfs || type == kTmpfs;
}

// An open folder read with its entries' own types, so that a sub-folder is told
// from a file without asking for each entry by path; only an entry whose type
// the file system leaves open is asked about, relative to the open folder.
class FolderScan
{
public:
    explicit FolderScan(const QString& folder)
        : m_dir(::opendir(QFile::encodeName(folder).constData()))
    {
    }
    // A sub-folder of an open folder; a link is never entered.
    FolderScan(int parentFd, const char* name)
    {
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && !(m_dir = ::fdopendir(fd)))
            ::close(fd);
    }
    ~FolderScan()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int fd() const { return ::dirfd(m_dir); }
    // The next entry that is a folder and no link, "." and ".." left out; null
    // at the end.
    const char* nextFolder()
    {
        while (const dirent* entry = ::readdir(m_dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (entry->d_type == DT_DIR)
                return name;
            if (entry->d_type != DT_UNKNOWN)
                continue;
            struct stat st {
            };
            if (::fstatat(fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                return name;
        }
        return nullptr;
    }

private:
    DIR* m_dir = nullptr;
};

// Whether a sub-folder of the folder (ending in "/") is one the tree shows: a
// plain name, and for a local album nothing of the program's or the system's.
bool isShownSubfolder(int albumKind, const QString& folder, const QString& name)
{
    return IsItemCandidate(name, true)
        && !(albumKind == NK_LOCAL_ALBUM && isHiddenLocation(ClassifyFolderLocation(folder + name)));
}

// The sub-folders of a disk folder that the tree shows, in the order the file
// system gives; links are left out, so that the tree stays inside the album.
// false when the folder cannot be read.
bool listShownSubfolders(int albumKind, const QString& folder, QStringList* names)
{
    FolderScan scan(folder);
    if (!scan.isOpen())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    while (const char* entry = scan.nextFolder()) {
        const QString name = QFile::decodeName(entry);
        if (isShownSubfolder(albumKind, prefix, name))
            names->append(name);
    }
    return true;
}

// Whether a folder can hold a sub-folder, from its own entry alone: false only
// when its link count says none on a file system that keeps it; an entry that
// cannot be read leaves it to the listing.
bool mayHoldSubfolders(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {
    };
    return !countsSubfolders(name) || ::stat(name.constData(), &st) != 0 || st.st_nlink != 2;
}

// Whether the sub-folder `entry` of the open folder holds a shown sub-folder of
// its own (its expand button), asked relative to the open folder: its own entry
// once, and only when its link count leaves it open (or the file system keeps
// no such count) is it looked into, up to its first shown sub-folder. device is
// the open folder's, counts whether its file system counts sub-folders.
bool holdsShownSubfolder(
    int albumKind, int parentFd, const char* entry, dev_t device, bool counts, const QString& path)
{
    struct stat st {
    };
    if (::fstatat(parentFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return false; // gone meanwhile: nothing to expand
    // A folder mounted there is another file system: its own count is not to be
    // trusted.
    if (counts && st.st_dev == device && st.st_nlink == 2)
        return false;
    FolderScan inner(parentFd, entry);
    if (!inner.isOpen())
        return false;
    while (const char* name = inner.nextFolder())
        if (isShownSubfolder(albumKind, path, QFile::decodeName(name)))
            return true;
    return false;
}

// The album kind a local folder's sub-folders' names are tested with: below an
// ordinary folder, which neither is nor holds the program's or the system's
// folder, every folder is ordinary too (0), so that the location is asked once
// for a level instead of once for each name.
int shownTestKind(int albumKind, const QString& folder)
{
    return albumKind == NK_LOCAL_ALBUM && ClassifyFolderLocation(folder) == FolderOrdinary ? 0 : albumKind;
}

// One folder's shown sub-folders, read in one pass. Whether each holds a shown
// sub-folder of its own is left open: that costs a look into every child, and
// is decided for the nodes that come into sight (or are asked about).
class FolderLevel
{
public:
    // false when the folder cannot be read.
    bool read(int albumKind, const QString& folder)
    {
        FolderScan scan(folder);
        if (!scan.isOpen())
            return false;
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        kind = shownTestKind(albumKind, folder);
        while (const char* entry = scan.nextFolder()) {
            QString name = QFile::decodeName(entry);
            if (isShownSubfolder(kind, prefix, name))
                names.append(std::move(name));
        }
        return true;
    }

    QStringList names;
    int kind = 0; // the kind the names were tested with
};

} // namespace

// A node that takes its handle out of the tree's list when it is deleted, by the
// tree or by anyone else, so that a handle never reaches a deleted node.
class CDesktopTreeCtrl::NodeItem : public QTreeWidgetItem
{
public:
    NodeItem(CDesktopTreeCtrl& tree, const QString& text, TreeNode handle)
        : QTreeWidgetItem(QStringList(text))
        , m_tree(tree)
        , m_handle(handle)
    {
    }
    ~NodeItem() override { m_tree.forget(m_handle); }

    // The tree's own values are kept in the node rather than in the item's
    // list of roles: a level of a thousand folders sets six of them on each
    // node, and none of them is drawn as it is.
    QVariant data(int column, int role) const override
    {
        if (column == 0 && role >= DataRole && role <= UndecidedRole)
            return m_own[size_t(role - DataRole)];
        // Album names are folder paths, often wider than the pane: the whole
        // path shows when the pointer rests on the node.
        if (column == 0 && role == Qt::ToolTipRole) {
            const QString path = m_tree.NodeDiskPath(this);
            if (!path.isEmpty())
                return path;
        }
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override
    {
        if (column != 0 || role < DataRole || role > UndecidedRole) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        m_own[size_t(role - DataRole)] = value;
        if (treeWidget())
            emitDataChanged();
    }

private:
    CDesktopTreeCtrl& m_tree;
    TreeNode m_handle;
    std::array<QVariant, UndecidedRole - DataRole + 1> m_own;
};

CDesktopTreeCtrl::CDesktopTreeCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("DesktopTreeCtrl"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::StyledPanel);
    // Edits start only from the tree's own members.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CDesktopTreeDelegate(this));
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::itemExpanded, this, &CDesktopTreeCtrl::onItemExpanded);
    connect(this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentItemChanged(current); });
    m_drag = std::make_unique<CTreeFolderDrag>(*this);
    m_crypt = std::make_unique<CTreeFolderCrypt>(*this);
    m_backup = std::make_unique<CTreeAlbumBackup>(*this);
    m_registrations = std::make_unique<CTreeRegistrations>(*this);
    m_edits = std::make_unique<CTreeFolderEdits>(*this);
    m_labelEdit = std::make_unique<CTreeLabelEdit>(*this,
        CTreeLabelEdit::ViewSteps{.open
            = [this](QTreeWidgetItem* item) { return edit(indexFromItem(item), AllEditTriggers, nullptr); },
            .endWithText =
                [this](QWidget* editor) {
                    commitData(editor);
                    closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                }});
    m_delete = std::make_unique<CTreeFolderDelete>(*this, m_expandGuard);
}

CDesktopTreeCtrl::~CDesktopTreeCtrl()
{
    blockSignals(true);
    // The nodes go while the list they take themselves out of is still here.
    clear();
}

// ---- nodes ----

TreeNode CDesktopTreeCtrl::HandleOf(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, HandleRole).value<TreeNode>() : 0;
}

QTreeWidgetItem* CDesktopTreeCtrl::ItemOf(TreeNode node) const
{
    return m_nodes.value(node, nullptr);
}

quint32 CDesktopTreeCtrl::GetNodeData(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, DataRole).toUInt() : 0;
}

QString CDesktopTreeCtrl::GetNodeText(const QTreeWidgetItem* item) const
{
    return item ? item->text(0) : QString();
}

bool CDesktopTreeCtrl::GetNodeChildren(const QTreeWidgetItem* item) const
{
    if (item && item->data(0, UndecidedRole).isValid()) {
        // Asked before it came into sight: decided now, as a model fetches a
        // row's children when it is asked for them. The node changes, not what
        // the tree holds.
        auto* self = const_cast<CDesktopTreeCtrl*>(this);
        self->decideChildren({const_cast<QTreeWidgetItem*>(item)});
    }
    return item && item->data(0, ChildRole).toBool();
}

void CDesktopTreeCtrl::SetNodeChildren(QTreeWidgetItem* item, bool hasChildren)
{
    if (item->data(0, UndecidedRole).isValid())
        item->setData(0, UndecidedRole, QVariant());
    item->setData(0, ChildRole, hasChildren);
    // A node whose children are made already keeps its button while it has some.
    item->setChildIndicatorPolicy(
        hasChildren ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CDesktopTreeCtrl::setChildrenUndecided(QTreeWidgetItem* item, int shownKind)
{
    // Shown with a button until it is decided, as a folder may hold folders.
    item->setData(0, ChildRole, true);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    item->setData(0, UndecidedRole, shownKind);
}

void CDesktopTreeCtrl::decideChildren(const QList<QTreeWidgetItem*>& items)
{
    // By parent: the parent's folder is opened once and each child is looked
    // into relative to it.
    QHash<QTreeWidgetItem*, QList<QTreeWidgetItem*>> byParent;
    for (QTreeWidgetItem* item : items)
        if (item && item->data(0, UndecidedRole).isValid()) {
            if (item->parent())
                byParent[item->parent()].append(item);
            else
                SetNodeChildren(item, false); // never made so; nothing to look into
        }
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it) {
        NodeInfo info;
        const QString folder = ResolveNode(it.key(), &info) == 0 && info.albumKind
            ? JoinAlbumPath(info.albumDir, info.subPath)
            : QString();
        std::optional<FolderScan> scan;
        if (!folder.isEmpty())
            scan.emplace(folder);
        if (!scan || !scan->isOpen()) {
            // The folder is gone or cannot be read: nothing below it to expand.
            for (QTreeWidgetItem* child : it.value())
                SetNodeChildren(child, false);
            continue;
        }
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        struct stat own {
        };
        const bool counts = countsSubfolders(QFile::encodeName(folder)) && ::fstat(scan->fd(), &own) == 0;
        for (QTreeWidgetItem* child : it.value()) {
            const QString name = child->text(0);
            const int kind = child->data(0, UndecidedRole).toInt();
            SetNodeChildren(child,
                holdsShownSubfolder(kind, scan->fd(), QFile::encodeName(name).constData(),
                    counts ? own.st_dev : 0, counts, prefix + name + QLatin1Char('/')));
        }
    }
}

void CDesktopTreeCtrl::drawRow(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A row that comes into sight undecided is drawn with its button and
    // decided right after the paint: painting looks at no folder.
    if (const QTreeWidgetItem* item = itemFromIndex(index); item && item->data(0, UndecidedRole).isValid()) {
        m_undecidedInSight.append(HandleOf(item));
        if (!m_decideQueued) {
            m_decideQueued = true;
            auto* self = const_cast<CDesktopTreeCtrl*>(this);
            QMetaObject::invokeMethod(
                self, [self] { self->decideInSight(); }, Qt::QueuedConnection);
        }
    }
    QTreeWidget::drawRow(painter, option, index);
}

void CDesktopTreeCtrl::decideInSight()
{
    m_decideQueued = false;
    QList<QTreeWidgetItem*> items;
    for (const TreeNode handle : std::as_const(m_undecidedInSight))
        if (QTreeWidgetItem* item = ItemOf(handle))
            items.append(item); // a node gone meanwhile is passed over
    m_undecidedInSight.clear();
    decideChildren(items);
}

int CDesktopTreeCtrl::NodeImage(const QTreeWidgetItem* item, bool selected) const
{
    return item ? item->data(0, selected ? SelectedImageRole : ImageRole).toInt() : -1;
}

void CDesktopTreeCtrl::GetNodeData(TreeNode node, int* kind, int* number)
{
    const quint32 data = GetNodeData(ItemOf(node));
    *kind = int(data & 0xFFFF);
    *number = int(data >> 16);
}

QTreeWidgetItem* CDesktopTreeCtrl::InsertNode(QTreeWidgetItem* parent, const QString& text, int imageKind,
    int colour, quint32 data, bool noDuplicateCheck)
{
    const int normal = CNodeImages::ImageIndex(imageKind, colour, false);
    if (normal < 0)
        return nullptr;
    // Children below a node stand sorted, so the place of the text (and a child
    // of the same text) is found by halving; the top level keeps its order.
    int at = 0;
    if (parent) {
        int hi = parent->childCount();
        while (at < hi) {
            const int mid = (at + hi) / 2;
            if (sortsBefore(parent->child(mid)->text(0), text))
                at = mid + 1;
            else
                hi = mid;
        }
        if (!noDuplicateCheck && at < parent->childCount() && parent->child(at)->text(0) == text)
            return parent->child(at);
    } else if (!noDuplicateCheck) {
        for (int i = 0; i < topLevelItemCount(); ++i)
            if (topLevelItem(i)->text(0) == text)
                return topLevelItem(i);
    }
    QTreeWidgetItem* item = makeNode(text, imageKind, colour, data);
    if (!parent) {
        addTopLevelItem(item);
        return item;
    }
    parent->insertChild(at, item);
    return item;
}

QTreeWidgetItem* CDesktopTreeCtrl::makeNode(const QString& text, int imageKind, int colour, quint32 data)
{
    if (CNodeImages::ImageIndex(imageKind, colour, false) < 0)
        return nullptr;
    const TreeNode handle = m_nextHandle++;
    auto* item = new NodeItem(*this, text, handle);
    item->setData(0, DataRole, data);
    SetNodeImages(item, imageKind, colour);
    item->setData(0, HandleRole, QVariant::fromValue(handle));
    m_nodes.insert(handle, item);
    SetNodeChildren(item, false);
    return item;
}

void CDesktopTreeCtrl::SetNodeImages(QTreeWidgetItem* item, int imageKind, int colour)
{
    const int normal = CNodeImages::ImageIndex(imageKind, colour, false);
    const int selected = CNodeImages::ImageIndex(imageKind, colour, true);
    if (!item || normal < 0)
        return;
    item->setData(0, ImageRole, normal);
    item->setData(0, SelectedImageRole, selected);
    QIcon& icon = m_nodeIcons[normal * 256 + selected];
    if (icon.isNull()) {
        icon.addPixmap(m_images.Image(normal).pixmap(16, 16), QIcon::Normal);
        icon.addPixmap(m_images.Image(selected).pixmap(16, 16), QIcon::Selected);
    }
    item->setIcon(0, icon);
}

void CDesktopTreeCtrl::SetNodeTextSorted(QTreeWidgetItem* item, const QString& text)
{
    item->setText(0, text);
    QTreeWidgetItem* parent = item->parent();
    if (!parent)
        return;
    const int at = parent->indexOfChild(item);
    const bool inPlace = (at == 0 || sortsBefore(parent->child(at - 1)->text(0), text))
        && (at == parent->childCount() - 1 || sortsBefore(text, parent->child(at + 1)->text(0)));
    if (inPlace)
        return;
    // Taking the node out forgets which of its nodes were expanded and moves the
    // selection; both are put back as they were, quietly.
    QList<QTreeWidgetItem*> expanded;
    std::function<void(QTreeWidgetItem*)> note = [&](QTreeWidgetItem* node) {
        if (node->isExpanded())
            expanded.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            note(node->child(i));
    };
    note(item);
    QTreeWidgetItem* current = currentItem();
    const QSignalBlocker quiet(this);
    parent->takeChild(at);
    int to = 0;
    while (to < parent->childCount() && sortsBefore(parent->child(to)->text(0), text))
        ++to;
    parent->insertChild(to, item);
    for (QTreeWidgetItem* node : std::as_const(expanded))
        node->setExpanded(true);
    if (current)
        setCurrentItem(current);
}

void CDesktopTreeCtrl::forget(TreeNode handle)
{
    m_nodes.remove(handle);
    if (m_hCommandNode == handle)
        m_hCommandNode = 0;
    if (m_hDropTarget == handle)
        m_hDropTarget = 0;
}

QTreeWidgetItem* CDesktopTreeCtrl::topLevelOfKind(int kind) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (int(GetNodeData(topLevelItem(i)) & 0xFFFF) == kind)
            return topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* CDesktopTreeCtrl::albumChild(QTreeWidgetItem* group, int kind, int number) const
{
    if (!group)
        return nullptr;
    const quint32 data = quint32(number) << 16 | quint32(kind);
    for (int i = 0; i < group->childCount(); ++i)
        if (GetNodeData(group->child(i)) == data)
            return group->child(i);
    return nullptr;
}

// ---- resolving ----

int CDesktopTreeCtrl::ResolveNode(const QTreeWidgetItem* item, NodeInfo* out) const
{
    *out = NodeInfo();
    int kind = int(GetNodeData(item) & 0xFFFF);
    out->nodeKind = kind;
    if (!isAlbumKind(kind) && !isFolderKind(kind)) {
        out->albumDir = QStringLiteral("エラー");
        return 2;
    }
    QStringList parts;
    const QTreeWidgetItem* node = item;
    while (isFolderKind(kind)) {
        parts.prepend(node->text(0));
        node = node->parent();
        if (!node) {
            out->subPath = parts.join(QLatin1Char('/'));
            return 0;
        }
        kind = int(GetNodeData(node) & 0xFFFF);
    }
    out->subPath = parts.join(QLatin1Char('/'));
    out->albumKind = kind;
    out->number = int(GetNodeData(node) >> 16);
    out->entry = g_DesktopManager.GetDesktopEntry(kind, out->number);
    if (!out->entry)
        return 3;
    if (kind != NK_REMOVABLE_ALBUM)
        out->albumDir = AlbumFolderOf(out->entry->Path);
    return 0;
}

QString CDesktopTreeCtrl::NodeDiskPath(const QTreeWidgetItem* item) const
{
    NodeInfo info;
    if (ResolveNode(item, &info) != 0 || !info.albumKind)
        return QString();
    // A removable album's medium is found by its serial: its label names it.
    if (info.albumKind == NK_REMOVABLE_ALBUM)
        return info.subPath.isEmpty() ? item->text(0) : QString();
    return JoinAlbumPath(info.albumDir, info.subPath);
}

int CDesktopTreeCtrl::ResolveNode(TreeNode node, ResolvedNode* out)
{
    NodeInfo info;
    const int result = ResolveNode(ItemOf(node), &info);
    if (result != 0 || !info.albumKind)
        return result == 0 ? 2 : result;
    out->Kind = info.nodeKind;
    out->DesktopNo = info.number;
    out->Entry = info.entry;
    out->AlbumDir = info.albumKind == NK_REMOVABLE_ALBUM ? QString() : info.albumDir;
    out->SubPath = info.subPath;
    return 0;
}

// ---- child flags ----

int HasVisibleSubfolders(int albumKind, int number, const QString& albumDir, const QString& subPath)
{
    switch (albumKind) {
    case NK_LOCAL_ALBUM: {
        const QString folder = JoinAlbumPath(albumDir, subPath);
        if (folder.isEmpty() || CheckFolderExists(folder) != 0)
            return -3;
        if (subPath.isEmpty()) {
            // An album at the root of a volume is looked into only on a fixed disk.
            const std::optional<VolumeInfo> volume = Volumes().volumeOf(folder);
            const QString root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
            if (volume && volume->rootPath == root && volume->type != DRIVE_FIXED)
                return -3;
        }
        if (!mayHoldSubfolders(folder))
            return 0;
        QStringList names;
        if (!listShownSubfolders(albumKind, folder, &names))
            return -3;
        return names.isEmpty() ? 0 : 1;
    }
    case NK_NETWORK_ALBUM: {
        const QString folder = JoinAlbumPath(albumDir, subPath);
        QStringList names;
        if (folder.isEmpty() || CheckFolderExists(folder) != 0
            || !listShownSubfolders(albumKind, folder, &names))
            return -2;
        return names.isEmpty() ? 0 : 1;
    }
    case NK_REMOVABLE_ALBUM: {
        // From the album's own rows, medium or not. An album that is not the
        // current one is read through an access of its own: the current album,
        // its selection and the shown items stay as they are.
        CDesktopDBAccess access;
        if (access.Open(albumKind, number) != 0)
            return 0;
        QList<FolderData> rows;
        if (!readFolderRows(access.GetDatabase(), &rows))
            return 0;
        for (const FolderData& row : std::as_const(rows))
            if (isDirectChild(row.Path, subPath))
                return 1;
        return 0;
    }
    default:
        return 0;
    }
}

int IsFolderRegistered(int albumKind, int number, const QString& subPath)
{
    int kind = 0, current = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &current);
    if (NormalizeFolderKind(kind) != albumKind || current != number || !g_DesktopManager.m_db.IsOpen())
        return -1;
    FolderData row;
    row.Path = subPath;
    return g_DesktopManager.m_db.GetFolderByPath(row) ? 1 : 0;
}

void CDesktopTreeCtrl::UpdateChildFlag(QTreeWidgetItem* item)
{
    NodeInfo info;
    if (ResolveNode(item, &info) != 0)
        return;
    SetNodeChildren(
        item, HasVisibleSubfolders(info.albumKind, info.number, info.albumDir, info.subPath) == 1);
}

// ---- building ----

QString CDesktopTreeCtrl::LocalAlbumLabel(const QString& folder)
{
    QString docs = g_MyDocumentsDir;
    while (docs.size() > 1 && docs.endsWith(QLatin1Char('/')))
        docs.chop(1);
    if (!docs.isEmpty() && (folder == docs || folder.startsWith(docs + QLatin1Char('/'))))
        return QStringLiteral("マイ ドキュメント%1").arg(folder.mid(docs.size()));
    return folder;
}

int CDesktopTreeCtrl::albumColour(int kind, int number, const DesktopEntry& entry) const
{
    FolderData own;
    own.FolderNo = 0;
    own.MediaID = entry.MediaID;
    own.Label = entry.Volume;
    own.Desktop = true;
    own.ReadOnly = entry.ReadOnly != 0;
    own.Kind = kind;
    own.DesktopNo = number;
    // The colour is only read: a writing open would register this user's
    // connection and remove it again at the close, flushing the file to the
    // disk several times for each album of the tree before the start-up's first
    // paint. Only a file that the reading open does not take is opened fully.
    CDesktopDBAccess access;
    if (access.OpenForReading(kind, number) == 0) {
        FolderData read = own;
        if (!g_DesktopManager.LookupFolder(access.GetDatabase(), read, true))
            return FolderColorFromFlags(read.ExtFlag);
    }
    if (access.Open(kind, number) != 0 || g_DesktopManager.LookupFolder(access.GetDatabase(), own, true))
        return 0;
    return FolderColorFromFlags(own.ExtFlag);
}

void CDesktopTreeCtrl::BuildAlbumTree(bool reloadRegistrations, bool renewBackups)
{
    if (reloadRegistrations)
        (void)LoadDesktopEntries(); // always 0
    if (renewBackups)
        RenewWeeklyBackups();

    setCurrentItem(nullptr);
    {
        const QSignalBlocker quiet(this);
        for (int i = topLevelItemCount() - 1; i >= 0; --i)
            delete topLevelItem(i);
    }
    g_DesktopManager.SelectRoot(0);
    g_DesktopManager.ClearItemArray();
    g_DesktopManager.RefreshDataPane();

    struct Group {
        int groupKind, albumKind;
        const char* text;
        int imageKind;
    };
    const Group groups[] = {{NK_LOCAL_ROOT, NK_LOCAL_ALBUM, "アルバム", 1},
        {NK_REMOVABLE_ROOT, NK_REMOVABLE_ALBUM, "リムーバブル", 7}};
    for (const Group& g : groups) {
        QTreeWidgetItem* group
            = InsertNode(nullptr, QString::fromUtf8(g.text), g.imageKind, 0, g.groupKind, true);
        bool any = false;
        const int count = g_DesktopManager.GetDesktopCount(g.albumKind);
        for (int n = 1; n <= count; ++n) {
            const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(g.albumKind, n);
            if (!entry)
                continue;
            const int colour = albumColour(g.albumKind, n, *entry);
            const bool local = g.albumKind == NK_LOCAL_ALBUM;
            const QString label = local ? LocalAlbumLabel(entry->Volume) : entry->Volume;
            const int imageKind = local ? 2 : entry->ReadOnly ? 9 : 8;
            QTreeWidgetItem* album
                = InsertNode(group, label, imageKind, colour, quint32(n) << 16 | quint32(g.albumKind), true);
            if (!album)
                continue;
            UpdateChildFlag(album);
            any = true;
        }
        if (any)
            SetNodeChildren(group, true);
    }
    InsertNode(nullptr, QStringLiteral("検索結果"), 11, 0, NK_SEARCH_RESULT, true);
}

bool CDesktopTreeCtrl::AddAlbumNode(int kind, int number)
{
    const int groupKind = (kind & ~NK_ALBUM_ROOT) | NK_GROUP_ROOT;
    QTreeWidgetItem* group = topLevelOfKind(groupKind);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!group || !entry)
        return true;
    SetNodeChildren(group, true);
    const int colour = albumColour(kind, number, *entry);
    emit folderCheckChanged(false);
    const int imageKind = kind == NK_LOCAL_ALBUM ? 2 : kind == NK_NETWORK_ALBUM ? 5 : entry->ReadOnly ? 9 : 8;
    QTreeWidgetItem* album
        = InsertNode(group, entry->Volume, imageKind, colour, quint32(number) << 16 | quint32(kind), true);
    group->setExpanded(true);
    if (album) {
        UpdateChildFlag(album);
        selectNode(album);
    }
    emit folderCheckChanged(true);
    return false;
}

void CDesktopTreeCtrl::RenumberAlbumNodes(int kind, int removed)
{
    QTreeWidgetItem* group = topLevelOfKind((kind & ~NK_ALBUM_ROOT) | NK_GROUP_ROOT);
    if (!group) {
        BuildAlbumTree(true, false);
        return;
    }
    for (int i = 0; i < group->childCount(); ++i) {
        QTreeWidgetItem* album = group->child(i);
        const quint32 data = GetNodeData(album);
        if (int(data & 0xFFFF) == kind && int(data >> 16) > removed)
            album->setData(0, DataRole, quint32(int(data >> 16) - 1) << 16 | quint32(kind));
    }
}

void CDesktopTreeCtrl::RefreshRemovableAlbums()
{
    QTreeWidgetItem* group = topLevelOfKind(NK_REMOVABLE_ROOT);
    for (int i = 0; group && i < group->childCount(); ++i) {
        QTreeWidgetItem* album = group->child(i);
        const int number = int(GetNodeData(album) >> 16);
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number);
        if (!entry)
            continue;
        const int image = CNodeImages::ImageIndex(
            entry->ReadOnly ? 9 : 8, albumColour(NK_REMOVABLE_ALBUM, number, *entry), false);
        album->setData(0, ImageRole, image);
        album->setData(0, SelectedImageRole, image);
        album->setIcon(0, m_images.Image(image));
    }
}

void CDesktopTreeCtrl::RelabelRemovableAlbums()
{
    QTreeWidgetItem* group = topLevelOfKind(NK_REMOVABLE_ROOT);
    for (int i = 0; group && i < group->childCount(); ++i) {
        QTreeWidgetItem* album = group->child(i);
        if (const DesktopEntry* entry
            = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, int(GetNodeData(album) >> 16)))
            album->setText(0, entry->Volume);
    }
}

void CDesktopTreeCtrl::SaveDesktopEntries()
{
    ::SaveDesktopEntries();
}

// ---- expanding ----

void CDesktopTreeCtrl::onItemExpanded(QTreeWidgetItem* item)
{
    if (m_expandGuard.IsActive())
        return;
    const int kind = int(GetNodeData(item) & 0xFFFF);
    if (isAlbumKind(kind) || isFolderKind(kind))
        (void)ExpandFolderNode(item); // a folder that cannot be read shows no children
}

void CDesktopTreeCtrl::ExpandNode(QTreeWidgetItem* item)
{
    const int kind = int(GetNodeData(item) & 0xFFFF);
    if (kind == NK_SEARCH_RESULT)
        return;
    if (isAlbumKind(kind) || isFolderKind(kind))
        (void)ExpandFolderNode(item); // as when the user expands it
    m_expandGuard.SetExpanded(item, true);
}

int CDesktopTreeCtrl::ExpandFolderNode(QTreeWidgetItem* item)
{
    NodeInfo info;
    if (ResolveNode(item, &info) != 0 || !info.albumKind)
        return -1;
    const int result
        = info.albumKind == NK_REMOVABLE_ALBUM ? expandRemovable(item, info) : expandLocal(item, info);
    return result;
}

int CDesktopTreeCtrl::expandLocal(QTreeWidgetItem* item, const NodeInfo& info)
{
    // A look that finds every folder registered writes nothing, so another
    // album's database is first only read; it is opened fully (its connection
    // row, its flushes) only when there are folders to register.
    CDesktopDBAccess access;
    bool reading = access.OpenForReading(info.albumKind, info.number) == 0;
    if (!reading && access.Open(info.albumKind, info.number) != 0)
        return -4;
    const QString folder = JoinAlbumPath(info.albumDir, info.subPath);
    FolderLevel level;
    if (folder.isEmpty() || !level.read(info.albumKind, folder))
        return -3;
    // In the siblings' order, by the names at hand rather than by the nodes'
    // texts, so that the new nodes go in as they are made.
    QStringList& names = level.names;
    sortSiblings(names);
    const int folderKind = SubfolderKind(info.albumKind);
    const qsizetype count = names.size();
    QList<FolderData> rows(count);
    QList<FolderData*> pointers;
    pointers.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        rows[i].Path = joinSub(info.subPath, names[i]);
        rows[i].Kind = folderKind;
        rows[i].DesktopNo = info.number;
        pointers.append(&rows[i]);
    }
    if (reading) {
        const bool unread = g_DesktopManager.SyncFolderList(access.GetDatabase(), pointers, true);
        if (unread || std::any_of(rows.cbegin(), rows.cend(), [](const FolderData& row) {
                return row.FolderNo == -1;
            })) {
            reading = false;
            access.Close();
            if (access.Open(info.albumKind, info.number) != 0)
                return -4;
        }
    }
    if (!reading && g_DesktopManager.SyncFolderList(access.GetDatabase(), pointers, false))
        return -5;
    const int imageKind = info.albumKind == NK_LOCAL_ALBUM ? 3 : 6;
    int added = 0;
    if (item->childCount() == 0) {
        // A node read for the first time: its children are made whole and go
        // in at once, so that the view takes one insertion instead of a
        // thousand.
        QList<QTreeWidgetItem*> made;
        made.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const int colour = rows[i].FolderNo == -1 ? 0 : FolderColorFromFlags(rows[i].ExtFlag);
            QTreeWidgetItem* child = makeNode(names[i], imageKind, colour, quint32(folderKind));
            if (!child)
                continue;
            setChildrenUndecided(child, level.kind);
            made.append(child);
        }
        item->addChildren(made);
        added = int(made.size());
    } else {
        for (qsizetype i = 0; i < count; ++i) {
            const int colour = rows[i].FolderNo == -1 ? 0 : FolderColorFromFlags(rows[i].ExtFlag);
            QTreeWidgetItem* child
                = InsertNode(item, names[i], imageKind, colour, quint32(folderKind), false);
            if (!child)
                continue;
            ++added;
            setChildrenUndecided(child, level.kind);
        }
    }
    SetNodeChildren(item, added > 0);
    return 0;
}

int CDesktopTreeCtrl::expandRemovable(QTreeWidgetItem* item, const NodeInfo& info)
{
    CDesktopDBAccess access;
    if (access.Open(info.albumKind, info.number) != 0)
        return -4;
    CdbDatabase* db = access.GetDatabase();
    FolderData node;
    node.Path = info.subPath;
    node.Kind = info.subPath.isEmpty() ? NK_REMOVABLE_ALBUM : NK_REMOVABLE_FOLDER;
    node.DesktopNo = info.number;
    if (info.subPath.isEmpty()) {
        node.MediaID = info.entry->MediaID;
        node.Label = info.entry->Volume;
        node.Desktop = true;
        node.ReadOnly = info.entry->ReadOnly != 0;
    }
    QString diskPath;
    const bool present = g_DesktopManager.GetFolderPath(node, &diskPath, false) == FP_OK;
    if (present) {
        QStringList names;
        if (ListWalkableSubfolders(diskPath, &names)) {
            QList<FolderData> rows(names.size());
            QList<FolderData*> pointers;
            for (int i = 0; i < names.size(); ++i) {
                rows[i].Path = joinSub(info.subPath, names[i]);
                rows[i].Kind = NK_REMOVABLE_FOLDER;
                rows[i].DesktopNo = info.number;
                pointers.append(&rows[i]);
            }
            if (g_DesktopManager.SyncFolderList(db, pointers, false))
                return -5;
        }
    }
    QList<FolderData> rows;
    (void)readFolderRows(db, &rows); // rows that cannot be read give no children
    int added = 0;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const FolderData& row = rows[i];
        if (!isDirectChild(row.Path, info.subPath))
            continue;
        const QString name = row.Path.mid(info.subPath.isEmpty() ? 0 : info.subPath.size() + 1);
        if (present) {
            // Only a folder the medium says is not there goes; one that cannot be
            // read now keeps its row.
            const int missing = CheckFolderExists(diskPath + QLatin1Char('/') + name);
            if (missing == 2 || missing == 3) {
                (void)g_DesktopManager.DeleteFolderRecord(
                    db, row.FolderNo); // tried again at the next expansion
                continue;
            }
        }
        QTreeWidgetItem* child = InsertNode(
            item, name, 10, FolderColorFromFlags(row.ExtFlag), quint32(NK_REMOVABLE_FOLDER), false);
        if (!child)
            continue;
        ++added;
        bool below = false;
        for (const FolderData& other : std::as_const(rows))
            below = below || other.Path.startsWith(row.Path + QLatin1Char('/'));
        SetNodeChildren(child, below);
    }
    SetNodeChildren(item, added > 0);
    return 0;
}

// ---- keeping in step ----

QList<QTreeWidgetItem*> CDesktopTreeCtrl::visibleNodes() const
{
    QList<QTreeWidgetItem*> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        out.append(item);
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return out;
}

void CDesktopTreeCtrl::SyncFolderNodes()
{
    const QList<QTreeWidgetItem*> first = visibleNodes();
    QList<TreeNode> handles;
    for (QTreeWidgetItem* item : first)
        handles.append(HandleOf(item));
    for (const TreeNode handle : std::as_const(handles)) {
        QTreeWidgetItem* item = ItemOf(handle);
        if (!item)
            continue; // gone with its parent
        const int kind = int(GetNodeData(item) & 0xFFFF);
        NodeInfo info;
        if ((kind != NK_LOCAL_FOLDER && kind != NK_REMOVABLE_FOLDER) || ResolveNode(item, &info) != 0)
            continue;
        bool gone = false;
        if (kind == NK_LOCAL_FOLDER)
            gone = CheckFolderExists(JoinAlbumPath(info.albumDir, info.subPath)) != 0;
        else
            gone = IsFolderRegistered(info.albumKind, info.number, info.subPath) == 0;
        if (gone) {
            // The selection moves off a node that goes, as the tree control does.
            if (currentItem() == item || (currentItem() && isBelow(currentItem(), item)))
                setCurrentItem(item->parent());
            delete item;
        }
    }
    for (QTreeWidgetItem* item : visibleNodes()) {
        const int kind = int(GetNodeData(item) & 0xFFFF);
        if (!isAlbumKind(kind) && !isFolderKind(kind))
            continue;
        UpdateChildFlag(item);
        if (item->isExpanded())
            (void)ExpandFolderNode(item); // a folder that cannot be read keeps its nodes
    }
}

// ---- selection ----

void CDesktopTreeCtrl::selectNode(QTreeWidgetItem* item)
{
    setCurrentItem(item);
    scrollToItem(item);
}

void CDesktopTreeCtrl::onCurrentItemChanged(QTreeWidgetItem* current)
{
    // Showing the node's items hands the focus to the items; a user who chose the
    // node here, by click or key, keeps working in the tree, so that its keys
    // (Delete, F2, the arrows) act on the node that is seen selected.
    const bool hadFocus = hasFocus();
    emit selectionChanged(HandleOf(current));
    if (hadFocus && !hasFocus() && isVisible() && isEnabled())
        setFocus(Qt::OtherFocusReason);
}

FolderData CDesktopTreeCtrl::NodeInfo::Record() const
{
    FolderData node;
    node.FolderNo = 0;
    node.Path = subPath;
    node.Kind = nodeKind;
    node.DesktopNo = number;
    if (subPath.isEmpty() && entry) {
        node.MediaID = entry->MediaID;
        node.Label = entry->Volume;
        node.Desktop = true;
        node.ReadOnly = entry->ReadOnly != 0;
    }
    return node;
}
