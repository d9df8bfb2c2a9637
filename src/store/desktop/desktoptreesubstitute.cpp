/*
 * Turns folder paths, media numbers and node handles into selections in the global desktop
 * manager, and moves the album registrations between that manager and the profile. The path and
 * medium lookups each search one kind of album and end in selectInAlbum, which opens the album if
 * needed, sets the manager's selection, redisplays the main view and calls AfterSelection. Visited
 * nodes are only ever appended to a list, so a handle stays good for the life of the object. An
 * album that is only in the profile is not found until BuildAlbumTree has loaded the
 * registrations.
 */
#include "store/desktop/desktoptreesubstitute.h"

#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

const QString kBrowser = QStringLiteral("Browser");

struct KindNames {
    int kind;
    const char* prefix;
};
constexpr KindNames kKinds[]
    = {{NK_LOCAL_ALBUM, "Local"}, {NK_NETWORK_ALBUM, "Network"}, {NK_REMOVABLE_ALBUM, "Removable"}};

// Builds the profile key from prefix, "Desktop", field and index: Removable, "MediaID" and 2 give
// "RemovableDesktopMediaID2". Reading and writing both go through here, so a change of the pattern
// loses the lists already stored.
QString valueName(const KindNames& k, const char* field, int n)
{
    return QString::fromLatin1(k.prefix) + QStringLiteral("Desktop") + QString::fromLatin1(field)
        + QString::number(n);
}

// The album's root folder: the folder of its database file.
QString albumRoot(const DesktopEntry& entry)
{
    const int slash = entry.Path.lastIndexOf(QLatin1Char('/'));
    // A path with no slash, or with its only slash at the start, gives an empty root, which
    // relativeInside treats as matching nothing.
    return slash > 0 ? entry.Path.left(slash) : QString();
}

// The path inside the folder, relative to it, when the path is the folder itself
// or lies below it as a whole leading folder; nothing otherwise.
std::optional<QString> relativeInside(const QString& path, const QString& folder)
{
    // Without this test an empty folder would turn into the prefix "/" below and match every
    // absolute path.
    if (folder.isEmpty())
        return std::nullopt;
    if (path == folder)
        return QString();
    // The added slash keeps "/a/bc" from counting as inside "/a/b"; "/a/b/c/d" in "/a/b" gives
    // "c/d".
    if (path.startsWith(folder + QLatin1Char('/')))
        return path.mid(folder.size() + 1);
    return std::nullopt;
}

int folderKindOf(int albumKind)
{
    // Swaps the root bit for the subfolder bit and keeps the others, so the node still tells which
    // kind of album it lies in.
    return (albumKind & ~NK_ALBUM_ROOT) | NK_SUBFOLDER;
}

// Reads the registered albums of the three kinds from the profile.
void readDesktopEntries()
{
    g_DesktopManager.FreeDesktopEntries();
    for (const KindNames& k : kKinds) {
        // Profile indexes count from 0 while the manager's album numbers count from 1, so index 0
        // becomes album 1. The first empty path ends the kind, and entries after a gap are not
        // read.
        for (int n = 0;; ++n) {
            DesktopEntry entry;
            entry.Path = GetProfileString(kBrowser, valueName(k, "Path", n));
            if (entry.Path.isEmpty())
                break;
            entry.LocalDBName = GetProfileString(kBrowser, valueName(k, "LocalDBName", n));
            entry.MediaID = quint32(GetProfileInt(kBrowser, valueName(k, "MediaID", n), 0));
            entry.Volume = GetProfileString(kBrowser, valueName(k, "Volume", n));
            entry.ReadOnly = GetProfileInt(kBrowser, valueName(k, "ReadOnly", n), 0) == 1 ? 1 : 0;
            g_DesktopManager.AddDesktopEntry(k.kind, entry);
        }
    }
}

} // namespace

CDesktopTreeSubstitute::CDesktopTreeSubstitute(IMainView& view)
    : m_view(view)
{
}

// Returns 0 on success and 1 when the album cannot be opened; in that case the remembered node and
// the view stay as they were. An empty relative path means the album root.
int CDesktopTreeSubstitute::selectInAlbum(int kind, int number, const QString& relative)
{
    int curKind = 0, curNo = 0;
    g_DesktopManager.GetCurrentDesktop(&curKind, &curNo);
    if ((curKind != kind || curNo != number) && !g_DesktopManager.OpenDesktop(kind, number, false))
        return 1;
    FolderData node;
    node.Kind = relative.isEmpty() ? kind : folderKindOf(kind);
    node.Path = relative;
    node.Desktop = relative.isEmpty();
    node.DesktopNo = number;
    if (const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number))
        node.MediaID = kind == NK_REMOVABLE_ALBUM ? entry->MediaID : 0;
    g_DesktopManager.SetSelection(node, nullptr);
    // The selection is read back, so the view and m_selected get the node as the manager holds it,
    // while the list keeps the node as built here.
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    m_selected = selected;
    m_selectedHandle = 0;
    // A node is the same when kind, album number and path agree, so selecting a folder again
    // yields its old handle. The handle is the index plus 1, which leaves 0 free for "not found".
    for (int i = 0; i < m_nodes.size() && !m_selectedHandle; ++i)
        if (m_nodes[i].Kind == node.Kind && m_nodes[i].DesktopNo == number && m_nodes[i].Path == relative)
            m_selectedHandle = TreeNode(i + 1);
    if (!m_selectedHandle) {
        m_nodes.append(node);
        m_selectedHandle = TreeNode(m_nodes.size());
    }
    m_view.RedisplayItems(selected);
    AfterSelection();
    return 0;
}

void CDesktopTreeSubstitute::GetNodeData(TreeNode node, int* kind, int* number)
{
    const bool known = node >= 1 && node <= TreeNode(m_nodes.size());
    *kind = known ? m_nodes[int(node) - 1].Kind : 0;
    *number = known ? m_nodes[int(node) - 1].DesktopNo : 0;
}

int CDesktopTreeSubstitute::ResolveNode(TreeNode node, ResolvedNode* out)
{
    // An unknown handle gives 2; otherwise the result is that of ResolveAlbumNode.
    if (node < 1 || node > TreeNode(m_nodes.size()))
        return 2;
    const FolderData& n = m_nodes[int(node) - 1];
    return ResolveAlbumNode(n.Kind, n.DesktopNo, n.Path, out);
}

// Cleans the path, so that "." and ".." parts and a trailing slash do not disturb the prefix
// comparison, and refuses relative paths. The first album whose root holds the path decides the
// result; later albums are not tried.
int CDesktopTreeSubstitute::selectByPath(const QString& path, int albumKind)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean))
        return 1;
    const int count = g_DesktopManager.GetDesktopCount(albumKind);
    for (int n = 1; n <= count; ++n) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(albumKind, n);
        if (!entry)
            continue;
        if (const auto relative = relativeInside(clean, albumRoot(*entry))) {
            // Below the root the path must be an existing folder, not a picture file. The root
            // itself is left to OpenDesktop to accept or refuse.
            if (!relative->isEmpty() && !QFileInfo(clean).isDir())
                return 1;
            return selectInAlbum(albumKind, n, *relative);
        }
    }
    return 1;
}

int CDesktopTreeSubstitute::SelectFolderByPath(const QString& path)
{
    return selectByPath(path, NK_LOCAL_ALBUM);
}

int CDesktopTreeSubstitute::SelectPath(const QString& path)
{
    return selectByPath(path, NK_NETWORK_ALBUM);
}

int CDesktopTreeSubstitute::SelectRemovableFolder(quint32 serial, const QString& pathInAlbum)
{
    // "." and "./" both mean the album root, which selectInAlbum expects as an empty string.
    const QString relative = QDir::cleanPath(pathInAlbum) == QLatin1String(".") ? QString() : pathInAlbum;
    // The path must stay inside the album: a leading slash or a ".." component is refused, even in
    // "a/../b", while a name such as "a..b" passes.
    if (relative.startsWith(QLatin1Char('/'))
        || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return 1;
    const int count = g_DesktopManager.GetDesktopCount(NK_REMOVABLE_ALBUM);
    for (int n = 1; n <= count; ++n) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, n);
        if (entry && entry->MediaID == serial)
            return selectInAlbum(NK_REMOVABLE_ALBUM, n, relative);
    }
    return 1;
}

// All search results share one node, made on first use. Neither the manager's selection nor the
// main view is touched here; only the remembered node changes and AfterSelection runs.
void CDesktopTreeSubstitute::SelectSearchResults()
{
    int handle = 0;
    for (int i = 0; i < m_nodes.size() && !handle; ++i)
        if (m_nodes[i].Kind == NK_SEARCH_RESULT)
            handle = i + 1;
    if (!handle) {
        FolderData node;
        node.Kind = NK_SEARCH_RESULT;
        m_nodes.append(node);
        handle = int(m_nodes.size());
    }
    // A tree reports a selection only when it changes.
    if (m_selectedHandle == TreeNode(handle))
        return;
    m_selectedHandle = TreeNode(handle);
    m_selected = m_nodes[handle - 1];
    AfterSelection();
}

// Returns 1 when a writable album is current or has been selected, 0 when there is none, the
// reverse of selectInAlbum's codes. Candidates are tried in the order local, network, removable,
// and one that fails to open just passes the turn to the next.
int CDesktopTreeSubstitute::SelectWritableAlbum(int noRemovable)
{
    if (IsCurrentAlbumWritable()) {
        int kind = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, nullptr);
        if (!(noRemovable && kind == NK_REMOVABLE_ALBUM))
            return 1;
    }
    for (const int kind : {int(NK_LOCAL_ALBUM), int(NK_NETWORK_ALBUM), int(NK_REMOVABLE_ALBUM)}) {
        if (kind == NK_REMOVABLE_ALBUM && noRemovable)
            break;
        const int count = g_DesktopManager.GetDesktopCount(kind);
        for (int n = 1; n <= count; ++n) {
            const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, n);
            if (!entry || entry->ReadOnly)
                continue;
            if (kind != NK_REMOVABLE_ALBUM && !QFileInfo::exists(entry->Path))
                continue;
            // For a removable album the manager is asked whether the root can be reached, instead
            // of testing the registered path as for the other kinds.
            if (kind == NK_REMOVABLE_ALBUM) {
                FolderData root;
                root.Kind = kind;
                root.DesktopNo = n;
                root.MediaID = entry->MediaID;
                if (g_DesktopManager.GetFolderPath(root, nullptr, false) != FP_OK)
                    continue;
            }
            if (selectInAlbum(kind, n, QString()) == 0)
                return 1;
        }
    }
    return 0;
}

int CDesktopTreeSubstitute::CreateSubfolder(QString& name, bool numbering)
{
    const QString parent = g_DesktopManager.GetSelectedFolderDir(false);
    // The name must be a single path component, so that the new folder lands directly in the
    // selected one.
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
    if (parent.isEmpty() || !plain) {
        ShowMessage(QStringLiteral("フォルダの作成に失敗しました。"), QStringLiteral("フォルダの新規作成"),
            MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // With numbering, a taken "New" becomes "New (2)", then "New (3)". Without it, mkdir fails on
    // an existing name and the message appears. The parent is joined as it is, so it has to end in
    // a slash.
    QString candidate = name;
    for (int n = 2; numbering && QFileInfo::exists(parent + candidate); ++n)
        candidate = name + QStringLiteral(" (%1)").arg(n);
    if (!QDir().mkdir(parent + candidate)) {
        ShowMessage(QStringLiteral("フォルダの作成に失敗しました。"), QStringLiteral("フォルダの新規作成"),
            MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The caller learns the name really used; after a failure its string is unchanged.
    name = candidate;
    return 1;
}

void CDesktopTreeSubstitute::BuildAlbumTree(bool reloadRegistrations, bool renewBackups)
{
    // Reloading comes first, so that the backups below run over the fresh list.
    if (reloadRegistrations)
        readDesktopEntries();
    if (!renewBackups)
        return;
    int curKind = 0, curNo = 0;
    g_DesktopManager.GetCurrentDesktop(&curKind, &curNo);
    // Network albums are left out of the backup renewal.
    for (const int kind : {int(NK_LOCAL_ALBUM), int(NK_REMOVABLE_ALBUM)}) {
        const int count = g_DesktopManager.GetDesktopCount(kind);
        for (int n = 1; n <= count; ++n) {
            const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, n);
            // The open album's file is in use; an album whose file is not there
            // (a medium not inserted) has nothing to copy.
            if (!entry || (kind == curKind && n == curNo) || !QFileInfo(entry->Path).isFile())
                continue;
            CdbDatabase db;
            // A backup that cannot be renewed keeps the older one: the album
            // itself is whole either way.
            (void)db.CompactDesktopDB(entry->Path);
        }
    }
}

void CDesktopTreeSubstitute::SaveDesktopEntries()
{
    WriteDesktopEntries();
}

// An open album is not enough: the manager's selected node must also be an album root or a
// subfolder, and the registration must exist and not be read-only.
bool IsCurrentAlbumWritable()
{
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (kind != NK_LOCAL_ALBUM && kind != NK_NETWORK_ALBUM && kind != NK_REMOVABLE_ALBUM)
        return false;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if ((node.Kind & NK_ALBUM_CLASS) == 0 || (node.Kind & (NK_ALBUM_ROOT | NK_SUBFOLDER)) == 0)
        return false;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    return entry && !entry->ReadOnly;
}

void WriteDesktopEntries()
{
    ProfileWriteBatch batch;
    for (const KindNames& k : kKinds) {
        const int count = g_DesktopManager.GetDesktopCount(k.kind);
        // The list ends with an empty set, after the last album.
        for (int n = 0; n <= count; ++n) {
            // For two albums this writes indexes 0 and 1 and an empty set at 2. The empty path
            // there stops readDesktopEntries, so leftovers of a longer list are not read again.
            const DesktopEntry* entry = n < count ? g_DesktopManager.GetDesktopEntry(k.kind, n + 1) : nullptr;
            const DesktopEntry empty;
            const DesktopEntry& e = entry ? *entry : empty;
            WriteProfileString(kBrowser, valueName(k, "Path", n), e.Path);
            WriteProfileString(kBrowser, valueName(k, "LocalDBName", n), e.LocalDBName);
            // The number is stored as a signed int and cast back to quint32 on reading, so values
            // above 2147483647 appear negative in the profile but survive the round trip.
            WriteProfileInt(kBrowser, valueName(k, "MediaID", n), int(e.MediaID));
            WriteProfileString(kBrowser, valueName(k, "Volume", n), e.Volume);
            WriteProfileInt(kBrowser, valueName(k, "ReadOnly", n), e.ReadOnly);
        }
    }
}
