#include "store/desktop/desktopdbaccess.h"

#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/system/systeminfo.h"

#include <memory>

CDesktopDBAccess::~CDesktopDBAccess()
{
    Close();
}

namespace {

// The current album by its group: while the calendar shows one of its days it
// is current under its calendar-day kind, and a second open of its file would
// fail on the first one's lock.
bool isCurrentAlbum(int kind, int number)
{
    int curKind = 0;
    int curNo = 0;
    g_DesktopManager.GetCurrentDesktop(&curKind, &curNo);
    return (kind & NK_GROUP_MASK) != 0 && (kind & NK_GROUP_MASK) == (curKind & NK_GROUP_MASK)
        && number == curNo && curNo != 0 && g_DesktopManager.m_db.IsOpen();
}

} // namespace

int CDesktopDBAccess::OpenForReading(int kind, int number)
{
    Close();
    if (isCurrentAlbum(kind, number)) {
        m_pDb = &g_DesktopManager.m_db;
        m_bOwned = false;
        return 0;
    }
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!entry || !IsPlainFileName(entry->LocalDBName))
        return -1;
    auto db = std::make_unique<CdbDatabase>();
    if (!db->OpenForReading(entry->Path))
        return -1;
    m_pDb = db.release();
    m_bOwned = true;
    return 0;
}

int CDesktopDBAccess::Open(int kind, int number)
{
    Close();

    if (isCurrentAlbum(kind, number)) {
        m_pDb = &g_DesktopManager.m_db;
        m_bOwned = false;
        return 0;
    }

    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    // The local database's name comes from the settings; only a plain name stays
    // inside the local database folder.
    if (!entry || !IsPlainFileName(entry->LocalDBName))
        return -1;

    if ((kind & NK_GROUP_MASK) == NK_LOCAL) {
        const QString folder = AlbumFolderOf(entry->Path);
        if (folder.isEmpty() || CheckFolderExists(folder) != 0)
            return -1;
        if (CreateDesktopDB(entry->Path, entry->LocalDBName))
            return -1;
    }

    auto db = std::make_unique<CdbDatabase>();
    if (!db->OpenDatabase(GetComputerUserName(), LocalDBPath(entry->LocalDBName), entry->Path, false))
        return -1;
    // A lock row this user left behind in a crash would keep the items locked.
    // Best effort: the album is usable without this, and the next open retries.
    (void)db->ReleaseAllLocks();
    m_pDb = db.release();
    m_bOwned = true;
    return 0;
}

void CDesktopDBAccess::Close()
{
    if (m_bOwned && m_pDb) {
        // The object goes either way; a failed close has no one to tell.
        if (m_pDb->IsOpen())
            (void)m_pDb->CloseDatabase();
        delete m_pDb;
    }
    m_pDb = nullptr;
    m_bOwned = false;
}
