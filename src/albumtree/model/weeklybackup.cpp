#include "albumtree/model/weeklybackup.h"

#include "shell/progress/dlgmultipurpose.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <thread>

namespace {

// From this size on, a copy and a compaction of the album take a good part of
// a second even from a fast disk (the file is read twice and written twice).
constexpr qint64 kBigAlbumBytes = qint64(32) << 20;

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
    // A first copy of a big album takes as long as any renewal: it gets the
    // wait window too.
    if (hadBackup || QFileInfo(entry.Path).size() >= kBigAlbumBytes) {
        wait = std::make_unique<CDlgMultiPurpose>();
        wait->setWindowTitle(QStringLiteral("バックアップ"));
        wait->SetMessage(0, QStringLiteral("データベースのバックアップ作業中です。\nしばらくお待ち下さい。"));
        wait->SetMessage(1, entry.Volume);
        (void)wait->Create(nullptr); // a window that cannot be shown does not stop the copy
    }
    // The copy and the compaction read and write the whole album: they run on
    // a worker, and the window's thread goes on painting (the user's input
    // waits, as behind any wait window) until they are done. The worker hands
    // back its result through the join; the loop's end is asked for by the
    // slot's name, so that the call Qt carries holds nothing the worker wrote.
    bool compacted = false;
    {
        QEventLoop loop;
        std::thread worker([&compacted, &loop, path = entry.Path] {
            CdbDatabase db;
            compacted = db.CompactDesktopDB(path);
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
    }
    if (compacted) {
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
