#include "albumtree/model/weeklybackup.h"

#include "shell/progress/dlgmultipurpose.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QFile>
#include <memory>

namespace {

QDate dateOf(const COleDateTime& time)
{
    return time.ToQDateTime().date();
}

// Whether the album is due: never copied, or copied at least seven days ago
// (by the calendar) and written to since.
bool isDue(const QString& dbPath, bool* hadBackup)
{
    COleDateTime backupTime;
    *hadBackup = GetFileWriteTime(BackupDBPath(dbPath), &backupTime);
    if (!*hadBackup)
        return true;
    COleDateTime dbTime;
    if (!GetFileWriteTime(dbPath, &dbTime) || !(dbTime > backupTime))
        return false;
    return dateOf(backupTime).addDays(7) <= QDate::currentDate();
}

void renew(const DesktopEntry& entry)
{
    bool hadBackup = false;
    if (!isDue(entry.Path, &hadBackup))
        return;
    {
        CdbDatabase probe;
        if (!probe.TestDatabase(entry.Path))
            return;
    }
    std::unique_ptr<CDlgMultiPurpose> wait;
    if (hadBackup) {
        wait = std::make_unique<CDlgMultiPurpose>();
        wait->setWindowTitle(QStringLiteral("バックアップ"));
        wait->SetMessage(0, QStringLiteral("データベースのバックアップ作業中です。\nしばらくお待ち下さい。"));
        wait->SetMessage(1, entry.Volume);
        (void)wait->Create(nullptr); // a window that cannot be shown does not stop the copy
    }
    CdbDatabase db;
    if (db.CompactDesktopDB(entry.Path)) {
        // The copy's time is the time of the backup, which the next start reads.
        QFile backup(BackupDBPath(entry.Path));
        if (backup.open(QIODevice::ReadOnly))
            (void)backup.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    }
    if (wait)
        wait->DestroyWindow();
}

} // namespace

void RenewWeeklyBackups()
{
    for (const int kind : {int(NK_LOCAL_ALBUM), int(NK_REMOVABLE_ALBUM)}) {
        const int count = g_DesktopManager.GetDesktopCount(kind);
        for (int n = 1; n <= count; ++n)
            if (const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, n))
                renew(*entry);
    }
}
