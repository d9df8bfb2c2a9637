#pragma once
// The figures the album tree shows for an album or one of its folders: its
// sub-folders, its item files and their total size, the size of the album's
// database file and of its kept first versions; and the lists of the counted
// folders and files, which the CD/DVD album writer copies.
//
// The figures come from the album database's rows, not from a walk of the disk:
// a file that is no item is not counted, and an item whose file is gone counts
// as a member of its folder but adds neither a file nor a size. Sizes are
// 64-bit throughout, so that albums of large videos add up right.
#include "platform/seams/seams.h"
#include "store/records/records.h"

#include <QString>
#include <QStringList>

class IProgress;

// What the album property dialog shows.
struct AlbumPropertyData {
    QString Place; // disk path of the album or folder
    int NodeKind = 0;
    int Mode = 0; // 0 the properties, 1 the confirmation before writing a CD/DVD album
    int FolderCount = 0;
    quint64 DataSize = 0;
    int FileCount = 0;
    qint64 DatabaseSize = 0;
    quint64 OriginalsSize = 0;
};

// The windows above the pipeline that folder information uses; the shell
// registers them. The substitute shows nothing and its dialog answers IDCANCEL.
class IFolderInfoHost
{
public:
    static constexpr const char* kSeamName = "IFolderInfoHost";
    static IFolderInfoHost& Substitute();
    virtual ~IFolderInfoHost() = default;
    // A one-line progress dialog owned by the main window, shown; null for none.
    virtual IProgress* CreateProgressText(const QString& caption, const QString& text) = 0;
    virtual void DestroyProgress(IProgress* dlg) = 0;
    // The album property dialog, modal, without a parent; its DoModal result.
    virtual int ShowAlbumProperty(const AlbumPropertyData& data) = 0;
};

class CFolderInfoTask
{
public:
    CFolderInfoTask();
    virtual ~CFolderInfoTask();

    // TRUE when the figures are complete; FALSE after a cancel of the progress
    // dialog or when the album database cannot be opened (the figures are then
    // partial).
    virtual bool Collect(const QString& albumRoot, int albumKind, const DesktopEntry& entry, int albumNo,
        int nodeKind, const QString& target);
    // Shows the album property dialog with the figures (mode 0 properties,
    // mode 1 the CD/DVD confirmation, where IDOK writes); its result.
    virtual int ShowDialog(int mode);
    // Empties the folder and file lists.
    virtual void Clear();

    QString m_strAlbumRoot;
    QString m_strTarget;
    int m_nAlbumKind = 0;
    int m_nNodeKind = 0;
    DesktopEntry m_entry;
    int m_nAlbumNo = 0;
    // Path of every counted folder row; path of every counted file relative to
    // the album folder.
    QStringList m_folderList;
    QStringList m_fileList;
    int m_nFolderCount = 0; // the target's sub-folders
    quint64 m_nDataSize = 0;
    int m_nFileCount = 0;
    qint64 m_nDatabaseSize = 0;
    quint64 m_nOriginalsSize = 0;
};
