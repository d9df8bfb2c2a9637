/*
 * Carries the album registrations between the profile and g_DesktopManager. Loading and saving
 * walk the same kind table and build value names with the same helper, so a change to either
 * affects lists that are already stored. Each group read is checked and completed before the
 * manager gets it, and the size warnings run last because they read the manager's lists. Profile
 * groups count from 0, the manager's entries from 1.
 */
#include "albumtree/model/desktopentries.h"

#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"

#include <QFileInfo>
#include <optional>

namespace {

const QString kBrowser = QStringLiteral("Browser");

struct KindPrefix {
    int kind;
    const char* prefix;
};
// The prefixes are part of the stored value names: with a changed prefix the next load finds no
// list for that kind.
constexpr KindPrefix kKinds[] = {{NK_LOCAL_ALBUM, "LocalDesktop"}, {NK_NETWORK_ALBUM, "NetworkDesktop"},
    {NK_REMOVABLE_ALBUM, "RemovableDesktop"}};

QString valueName(const KindPrefix& k, const char* field, int n)
{
    return QString::fromLatin1(k.prefix) + QString::fromLatin1(field) + QString::number(n);
}

// One group read from the profile; nothing when it is malformed.
std::optional<DesktopEntry> readGroup(const KindPrefix& k, int n, const QString& path)
{
    if (path.endsWith(QLatin1Char('/')))
        return std::nullopt;
    if (k.kind == NK_NETWORK_ALBUM && !path.startsWith(QLatin1String("//")))
        return std::nullopt;
    // The value is joined to RemovableDBFolder() below, so a folder in it could lead to a file
    // elsewhere.
    if (k.kind == NK_REMOVABLE_ALBUM && !IsPlainFileName(path))
        return std::nullopt;
    DesktopEntry entry;
    entry.LocalDBName = GetProfileString(kBrowser, valueName(k, "LocalDBName", n), QString());
    // A name with a folder in it would point the local database, and its
    // deletion below, outside the "LocalDB" folder.
    if (!IsPlainFileName(entry.LocalDBName))
        return std::nullopt;
    // Only removable albums read Volume, MediaID and ReadOnly back. The other kinds derive Volume
    // from the path, and what the writer stored for them under those names is not used.
    switch (k.kind) {
    case NK_LOCAL_ALBUM:
        entry.Path = path;
        entry.Volume = AlbumFolderOf(path);
        break;
    case NK_NETWORK_ALBUM:
        entry.Path = path;
        entry.Volume = MakeNetworkPathDisplayName(path);
        break;
    default:
        entry.Path = RemovableDBFolder() + QLatin1Char('/') + path;
        // The writer stores the number as a signed int, so 0xFFFFFFFF goes out as -1; the cast
        // turns it back into 0xFFFFFFFF.
        entry.MediaID = quint32(GetProfileInt(kBrowser, valueName(k, "MediaID", n), 0));
        entry.Volume = GetProfileString(kBrowser, valueName(k, "Volume", n), QString());
        entry.ReadOnly = GetProfileInt(kBrowser, valueName(k, "ReadOnly", n), 0) != 0 ? 1 : 0;
        break;
    }
    return entry;
}

void warnWhenTooLarge(int kind)
{
    const int count = g_DesktopManager.GetDesktopCount(kind);
    for (int n = 1; n <= count; ++n) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, n);
        // An album whose database file is not found has no size to test and is passed over without
        // a message.
        if (!entry || CheckIsDirectory(entry->Path) != 0)
            continue;
        // The limit is 1000 times 1048576 bytes; a file of exactly that size gives no warning, one
        // byte more does.
        if (QFileInfo(entry->Path).size() > kAlbumDbSizeLimit)
            AfxMessageBox(QStringLiteral("%1\nのデータベースが大きくなりすぎています。\n"
                                         "他にアルバムを作ってデータを移動してください。")
                              .arg(AlbumFolderOf(entry->Path)));
    }
}

} // namespace

int LoadDesktopEntries()
{
    // Without this, a second load would add the albums to those already registered.
    g_DesktopManager.FreeDesktopEntries();
    for (const KindPrefix& k : kKinds) {
        // Only an empty path ends the loop; a rejected group just moves on to the next number. If
        // group 1 of 0 to 2 is malformed, groups 0 and 2 are added, and the next save writes them
        // as 0 and 1.
        for (int n = 0;; ++n) {
            const QString path = GetProfileString(kBrowser, valueName(k, "Path", n), QString());
            if (path.isEmpty())
                break;
            const std::optional<DesktopEntry> entry = readGroup(k, n, path);
            if (!entry)
                continue;
            // Local and network albums stay registered even when their database file is not found.
            if (k.kind == NK_REMOVABLE_ALBUM && CheckIsDirectory(entry->Path) != 0) {
                // The album's database is gone: so is the album, with the user's
                // own database of it. Best effort: a local database left behind
                // is never read again.
                (void)DeleteFileForce(LocalDBPath(entry->LocalDBName));
                continue;
            }
            g_DesktopManager.AddDesktopEntry(k.kind, *entry);
        }
    }
    warnWhenTooLarge(NK_LOCAL_ALBUM);
    warnWhenTooLarge(NK_NETWORK_ALBUM);
    return 0;
}

void SaveDesktopEntries()
{
    ProfileWriteBatch batch;
    for (const KindPrefix& k : kKinds) {
        const int count = g_DesktopManager.GetDesktopCount(k.kind);
        // One pass more than there are albums: with two, groups 0 and 1 take entries 1 and 2, and
        // group 2 gets the empty path at which loading stops. Older groups after it may remain but
        // are not reached.
        for (int j = 0; j <= count; ++j) {
            const DesktopEntry* entry = j < count ? g_DesktopManager.GetDesktopEntry(k.kind, j + 1) : nullptr;
            const DesktopEntry empty;
            const DesktopEntry& e = entry ? *entry : empty;
            QString path = e.Path;
            // Loading puts the folder back in front. Without a slash lastIndexOf gives -1, so
            // mid(0) keeps the whole text, and the closing group's path stays empty.
            if (k.kind == NK_REMOVABLE_ALBUM)
                path = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            // A value that cannot be written leaves the older one; the rest of the
            // list is still written.
            (void)WriteProfileString(kBrowser, valueName(k, "Path", j), path);
            (void)WriteProfileString(kBrowser, valueName(k, "LocalDBName", j), e.LocalDBName);
            (void)WriteProfileInt(kBrowser, valueName(k, "MediaID", j), int(e.MediaID));
            (void)WriteProfileString(kBrowser, valueName(k, "Volume", j), e.Volume);
            (void)WriteProfileInt(kBrowser, valueName(k, "ReadOnly", j), e.ReadOnly ? 1 : 0);
        }
    }
}
