#include "pipeline/sync/folderinfo.h"

#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/services/progress.h"

#include <QDir>
#include <QFileInfo>

namespace {

class NoFolderInfoHost final : public IFolderInfoHost
{
public:
    IProgress* CreateProgressText(const QString&, const QString&) override { return nullptr; }
    void DestroyProgress(IProgress*) override { }
    int ShowAlbumProperty(const AlbumPropertyData&) override { return IDCANCEL; }
};

QString WithoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The folder's full disk path: the root (ending in "/") and the row's path.
QString FullPath(const QString& root, const QString& rowPath)
{
    return WithoutSlash(root + rowPath);
}

// A folder belongs to the target when it is the target or lies below it, by
// whole path components and with case counting.
bool BelongsTo(const QString& full, const QString& target)
{
    return full == target || full.startsWith(target + u'/');
}

// The progress dialog of one collection, destroyed on every way out.
class ProgressScope
{
public:
    ProgressScope(const QString& caption, const QString& text)
        : m_dlg(Seam<IFolderInfoHost>().CreateProgressText(caption, text))
    {
        if (m_dlg)
            m_dlg->SetPos(0);
    }
    ~ProgressScope()
    {
        if (m_dlg)
            Seam<IFolderInfoHost>().DestroyProgress(m_dlg);
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    bool cancelled() { return m_dlg && m_dlg->CheckCancel() != 0; }
    IProgress* operator->() { return m_dlg; }
    explicit operator bool() const { return m_dlg != nullptr; }

private:
    IProgress* m_dlg;
};

// Ends whatever cursor is still open on the way out.
struct CursorScope {
    CdbDatabase* db;
    ~CursorScope()
    {
        (void)db->EndItem(); // closing the walk; nothing depends on it
        (void)db->EndFolder(); // closing the walk; nothing depends on it
    }
};

} // namespace

IFolderInfoHost& IFolderInfoHost::Substitute()
{
    static NoFolderInfoHost none;
    return none;
}

CFolderInfoTask::CFolderInfoTask() = default;
CFolderInfoTask::~CFolderInfoTask() = default;

void CFolderInfoTask::Clear()
{
    m_folderList.clear();
    m_fileList.clear();
}

bool CFolderInfoTask::Collect(const QString& albumRoot, int albumKind, const DesktopEntry& entry, int albumNo,
    int nodeKind, const QString& target)
{
    m_strAlbumRoot = albumRoot;
    m_nAlbumKind = albumKind;
    m_entry = entry;
    m_nAlbumNo = albumNo;
    m_nNodeKind = nodeKind;
    m_strTarget = target;

    const bool album = nodeKind == NK_LOCAL_ALBUM || nodeKind == NK_REMOVABLE_ALBUM;
    ProgressScope progress(
        album ? QStringLiteral("アルバムのプロパティ") : QStringLiteral("フォルダのプロパティ"),
        album ? QStringLiteral("アルバムの情報を収集しています。")
              : QStringLiteral("フォルダの情報を収集しています。"));

    CDesktopDBAccess access;
    if (access.Open(albumKind, albumNo) != 0)
        return false;
    CdbDatabase* db = access.GetDatabase();

    QString root = albumRoot;
    if (!root.endsWith(u'/'))
        root += u'/';
    const QString targetPath = WithoutSlash(target);

    // The folders at or below the target, read once for both passes.
    QList<FolderData> folders;
    {
        CursorScope cursors{db};
        const bool read = db->ForEachFolder([&](const FolderData& folder) {
            if (BelongsTo(FullPath(root, folder.Path), targetPath))
                folders << folder;
            return true;
        });
        if (!read)
            return false;
    }

    // First pass: only the number of items, for the progress range.
    int total = 0;
    {
        CursorScope cursors{db};
        for (const FolderData& folder : std::as_const(folders)) {
            if (!db->FirstFolderItem(folder.FolderNo))
                return false;
            for (;;) {
                ItemData item;
                bool itemEnd = false;
                if (!db->NextItem(item, itemEnd))
                    return false;
                if (itemEnd)
                    break;
                ++total;
                if (progress.cancelled())
                    return false;
            }
            (void)db->EndItem(); // closing the walk; nothing depends on it
            if (progress.cancelled())
                return false;
        }
    }

    // Second pass: the figures and the lists.
    if (progress)
        progress->SetRange(0, total);
    Clear();
    m_nFolderCount = 0;
    m_nFileCount = 0;
    m_nDataSize = 0;
    int position = 0;
    {
        CursorScope cursors{db};
        for (const FolderData& folder : std::as_const(folders)) {
            const QString full = FullPath(root, folder.Path);
            ++m_nFolderCount;
            m_folderList << folder.Path;
            if (!db->FirstFolderItem(folder.FolderNo))
                return false;
            for (;;) {
                ItemData item;
                bool itemEnd = false;
                if (!db->NextItem(item, itemEnd))
                    return false;
                if (itemEnd)
                    break;
                const QString name = item.Title + u'.' + item.Ext;
                if (progress)
                    progress->SetText(name);
                // A stack row has no file of its own; its pages are counted
                // as rows of the folder.
                const QFileInfo file(full + u'/' + name);
                if (item.ItemType != IT_STACK && file.isFile()) {
                    m_nDataSize += quint64(file.size());
                    ++m_nFileCount;
                    m_fileList << (folder.Path.isEmpty() ? name : folder.Path + u'/' + name);
                }
                if (progress.cancelled())
                    return false;
                if (progress)
                    progress->SetPos(++position);
            }
            (void)db->EndItem(); // closing the walk; nothing depends on it
            if (progress.cancelled())
                return false;
        }
    }
    access.Close();
    --m_nFolderCount;

    if (nodeKind == NK_LOCAL_ALBUM || nodeKind == NK_LOCAL_FOLDER || nodeKind == NK_REMOVABLE_ALBUM
        || nodeKind == NK_REMOVABLE_FOLDER) {
        const QFileInfo dbFile(entry.Path);
        if (dbFile.exists())
            m_nDatabaseSize = dbFile.size();
    }

    const QDir originals(entry.Path + QStringLiteral(".Original"));
    if (!entry.Path.isEmpty() && originals.exists()) {
        const QFileInfoList files = originals.entryInfoList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
        for (const QFileInfo& f : files)
            m_nOriginalsSize += quint64(f.size());
    }
    return true;
}

int CFolderInfoTask::ShowDialog(int mode)
{
    AlbumPropertyData data;
    data.Place = m_strTarget;
    data.NodeKind = m_nNodeKind;
    data.Mode = mode;
    data.FolderCount = m_nFolderCount;
    data.DataSize = m_nDataSize;
    data.FileCount = m_nFileCount;
    data.DatabaseSize = m_nDatabaseSize;
    data.OriginalsSize = m_nOriginalsSize;
    return Seam<IFolderInfoHost>().ShowAlbumProperty(data);
}
