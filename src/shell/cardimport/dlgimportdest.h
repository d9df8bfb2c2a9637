#pragma once
// The destination folder of a camera-card import: the registered local and
// network albums with their sub-folder trees, read from the disk.
#include "platform/ui/dialogbase.h"

#include <QCollator>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <vector>

class IImportDestOwner;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgImportDest : public CDialogBase
{
    Q_OBJECT
public:
    // The owner's destination is preselected and, on OK, replaced. The card
    // dialog names no window: the dialog belongs to the one in front.
    explicit CDlgImportDest(IImportDestOwner* owner, QWidget* ownerWindow = nullptr);
    ~CDlgImportDest() override;

    // DoModal: IDOK when a destination was handed over, IDCANCEL otherwise.

    // Hands the chosen folder over, or offers the albums again when it is gone.
    void OnOK() override;

protected:
    // Builds the tree; false (and the owner told so) when no album can be offered.
    bool OnInitDialog() override;

private:
    enum AlbumKind { LocalAlbum = 0, NetworkAlbum = 1 };

    bool FillAlbumTree();
    // Reads the registered albums of one kind into the text and folder lists.
    void ReadAlbums(AlbumKind kind);
    // Every sub-folder below the album folder, breadth first.
    void ListAlbumSubfolders(const QString& albumFolder);
    void InsertAlbumTree(const QString& text, AlbumKind kind, int album, const QString& albumFolder);
    void AddFolderItem(QTreeWidgetItem* parent, const QString& relativePath, const QString& name, int index,
        const QString& albumFolder);

    // The text as the user sees it: the documents folder at its start shown by
    // its familiar name.
    QString DisplayText(const QString& path) const;
    // Selects and expands the node when it stands for the owner's destination.
    void MatchDestination(QTreeWidgetItem* node, const QString& folder);
    void ClearAlbumLists();

    IImportDestOwner* m_owner;
    // Closed folder, open folder, local album, network album.
    QIcon m_images[4];
    QIcon m_folderIcon;

    // The album being inserted: its sub-folders relative to the album folder
    // ("/a", "/a/b" ...), and for every position (0 = the album folder itself,
    // p = sub-folder p - 1) the positions of its direct sub-folders.
    QStringList m_subfolders;
    std::vector<std::vector<int>> m_children;

    QStringList m_localTexts;
    QStringList m_networkTexts;
    QStringList m_localFolders;
    QStringList m_networkFolders;

    bool m_firstAlbum = true;
    QTreeWidgetItem* m_selectNode = nullptr;
    bool m_expandSelected = false;
    QString m_ownerPath;
    QString m_documentsDir;
    QCollator m_collator;

    QTreeWidget* m_tree = nullptr;
};
