/*
 * Copies an album's folder rows into the parallel lists m_paths and m_folderNos, then builds the
 * tree from them by recursion over path prefixes. Each item carries its folder number in
 * Qt::UserRole. A change of the current item stores that number, and OnOK turns it back into a
 * path through the lists, whose entries must therefore stay in the same order.
 */
#include "albumtree/dialogs/dlgselectfolder.h"

#include "albumtree/model/nodeimages.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CDlgSelectFolder::CDlgSelectFolder(QWidget* owner)
    : CDialogBase(owner)
    , m_tree(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("フォルダ指定"));
    SetDlgCtrlID(m_tree, 1037);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setDragEnabled(false);
    m_tree->setMinimumSize(360, 300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelChanged(current); });
}

bool CDlgSelectFolder::OnInitDialog()
{
    bool readOnly = false;
    {
        // The block ends the life of the access object before the tree is built; from there on
        // only the copied lists are used. If Open fails they stay empty and the tree shows just
        // the album.
        CDesktopDBAccess access;
        if (access.Open(m_nDesktopKind, m_nDesktopNo) == 0) {
            CdbDatabase* db = access.GetDatabase();
            bool first = true;
            (void)db->ForEachFolder([&](const FolderData& row) {
                // The first row's flag stands for the whole album, which relies on the album's own
                // row being delivered first.
                if (first)
                    readOnly = row.ReadOnly;
                first = false;
                m_paths << QLatin1Char('/') + row.Path;
                m_folderNos << row.FolderNo;
                return true;
            });
        }
    }
    CNodeImages images;
    QString text;
    int image = 0;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(m_nDesktopKind, m_nDesktopNo);
    switch (m_nDesktopKind & NK_GROUP_MASK) {
    case NK_REMOVABLE:
        text = entry ? entry->Volume : QString();
        image = CNodeImages::ImageIndex(readOnly ? 9 : 8, 0, false);
        break;
    case NK_NETWORK:
        text = entry ? AlbumFolderOf(entry->Path) : QString();
        image = CNodeImages::ImageIndex(5, 0, false);
        break;
    default:
        text = entry ? AlbumFolderOf(entry->Path) : QString();
        image = CNodeImages::ImageIndex(2, 0, false);
        break;
    }
    auto* album = new QTreeWidgetItem(QStringList(text));
    album->setIcon(0, images.Image(image));
    // Number 0 marks the album itself; OnOK looks up no path for it, so the result stays empty.
    album->setData(0, Qt::UserRole, 0);
    m_tree->addTopLevelItem(album);
    // The album's own row, stored as "/", is no longer than this prefix and is skipped, so it does
    // not appear below itself.
    AddChildFolders(album, QStringLiteral("/"));
    album->setExpanded(true);
    // Reset after the filling, so that a change of the current item during it does not count as a
    // choice.
    m_strResult.clear();
    m_nSelectedFolderNo = 0;
    return true;
}

// Scans the whole list for each parent, so the order of the rows does not matter for nesting. With
// prefix "/Trip/", "/Trip/Day1" is added here, while "/Trip/Day1/A" waits for the call with
// "/Trip/Day1/". A folder whose parent has no row is not reached. The recursion ends because the
// prefix grows with each level.
void CDlgSelectFolder::AddChildFolders(QTreeWidgetItem* parent, const QString& prefix)
{
    CNodeImages images;
    QIcon icon;
    icon.addPixmap(images.Image(CNodeImages::ImageIndex(3, 0, false)).pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(images.Image(CNodeImages::ImageIndex(3, 0, true)).pixmap(16, 16), QIcon::Selected);
    for (int i = 0; i < m_paths.size(); ++i) {
        const QString& path = m_paths[i];
        // Exactly below the prefix, one level down: names differing only in case
        // are different folders.
        if (path.size() <= prefix.size() || !path.startsWith(prefix)
            || path.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
            continue;
        auto* item = new QTreeWidgetItem(QStringList(path.mid(prefix.size())));
        item->setIcon(0, icon);
        item->setData(0, Qt::UserRole, m_folderNos[i]);
        // Sorted by text.
        int at = 0;
        for (; at < parent->childCount(); ++at) {
            const QString other = parent->child(at)->text(0);
            const int c = QString::compare(item->text(0), other, Qt::CaseInsensitive);
            // Names equal but for case are ordered by character code: "Trip" goes before an
            // existing "trip".
            if (c < 0 || (c == 0 && item->text(0) < other))
                break;
        }
        parent->insertChild(at, item);
        AddChildFolders(item, path + QLatin1Char('/'));
    }
}

void CDlgSelectFolder::OnSelChanged(QTreeWidgetItem* current)
{
    m_nSelectedFolderNo = current ? current->data(0, Qt::UserRole).toInt() : 0;
}

void CDlgSelectFolder::OnOK()
{
    if (m_nSelectedFolderNo != 0 && !m_folderNos.isEmpty()) {
        const int at = m_folderNos.indexOf(m_nSelectedFolderNo);
        if (at >= 0)
            m_strResult = m_paths[at];
    }
    CDialogBase::OnOK();
}
