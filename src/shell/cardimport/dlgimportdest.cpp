#include "shell/cardimport/dlgimportdest.h"

#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/cardimport/importdestowner.h"
#include "store/sidefiles/sidefolderrule.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("自動取り込み");
const QString kDocumentsName = QStringLiteral("マイ ドキュメント");

// Item data of a node: the sub-folder's position in its album's list (0 for an
// album node), and for album nodes which registered album they stand for.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kAlbumRole = Qt::UserRole + 2;

enum ImageIndex { ImageFolderClosed = 0, ImageFolderOpen = 1, ImageLocalAlbum = 2, ImageNetworkAlbum = 3 };

QString browserKey()
{
    return QStringLiteral("Software\\Tavrenco\\") + AppTitle() + QStringLiteral("\\Browser");
}

// True when `prefix` is the whole leading part of `path` up to a separator: the
// folder "/a/b" leads "/a/b" and "/a/b/c", not "/a/bc".
bool leadsPath(const QString& path, const QString& prefix)
{
    if (prefix.isEmpty() || !path.startsWith(prefix))
        return false;
    return path.size() == prefix.size() || prefix.endsWith(u'/') || path.at(prefix.size()) == u'/';
}

// A destination written with a trailing separator names the same folder.
QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

CDlgImportDest::CDlgImportDest(IImportDestOwner* owner, QWidget* ownerWindow)
    : CDialogBase(ownerWindow)
    , m_owner(owner)
{
    setWindowTitle(kCaption);
    setModal(true);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSortingEnabled(false);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->header()->setStretchLastSection(true);

    auto* label = new QLabel(QStringLiteral("取り込み先を指定してください。"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_tree, 1);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
    resize(320, 400);

    // The program's own locale, whatever the process was started with, so the
    // order is the same on every machine.
    m_collator = QCollator(QLocale(QLocale::Japanese, QLocale::Japan));
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

CDlgImportDest::~CDlgImportDest() = default;

bool CDlgImportDest::OnInitDialog()
{
    m_firstAlbum = true;
    ClearAlbumLists();

    // The folder icon shows open while its node is selected; albums keep theirs.
    QStyle* st = style();
    m_images[ImageFolderClosed] = st->standardIcon(QStyle::SP_DirClosedIcon);
    m_images[ImageFolderOpen] = st->standardIcon(QStyle::SP_DirOpenIcon);
    m_images[ImageLocalAlbum] = st->standardIcon(QStyle::SP_DriveHDIcon);
    m_images[ImageNetworkAlbum] = st->standardIcon(QStyle::SP_DriveNetIcon);
    m_folderIcon = QIcon();
    m_folderIcon.addPixmap(m_images[ImageFolderClosed].pixmap(16, 16), QIcon::Normal);
    m_folderIcon.addPixmap(m_images[ImageFolderOpen].pixmap(16, 16), QIcon::Selected);

    if (!FillAlbumTree())
        return false;

    CenterOver(MainWindow());
    m_tree->setFocus();
    return true;
}

void CDlgImportDest::ClearAlbumLists()
{
    m_localTexts.clear();
    m_networkTexts.clear();
    m_localFolders.clear();
    m_networkFolders.clear();
}

void CDlgImportDest::ReadAlbums(AlbumKind kind)
{
    const QString key = browserKey();
    const QString prefix = kind == LocalAlbum ? QStringLiteral("Local") : QStringLiteral("Network");
    QStringList& texts = kind == LocalAlbum ? m_localTexts : m_networkTexts;
    QStringList& folders = kind == LocalAlbum ? m_localFolders : m_networkFolders;
    for (int n = 0;; ++n) {
        const QString number = QString::number(n);
        const QString volume
            = RegReadString(HKEY_CURRENT_USER, key, prefix + QStringLiteral("DesktopVolume") + number);
        const QString path
            = RegReadString(HKEY_CURRENT_USER, key, prefix + QStringLiteral("DesktopPath") + number);
        if (path.isEmpty())
            break;
        // A database directly in the root folder would make the whole file
        // system the album; such a registration and one whose database is gone
        // are not offered.
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0 || !QFileInfo::exists(path))
            continue;
        texts.append(volume);
        folders.append(path.left(slash));
    }
}

bool CDlgImportDest::FillAlbumTree()
{
    ReadAlbums(LocalAlbum);
    ReadAlbums(NetworkAlbum);

    if (m_localFolders.isEmpty() && m_networkFolders.isEmpty()) {
        ShowMessage(QStringLiteral(
                        "ファイルをコピーするアルバムが存在しません。\nアルバム登録の追加をしてください。"),
            kCaption, MB_OK | MB_ICONEXCLAMATION);
        if (m_owner)
            m_owner->SetDestinationText(QStringLiteral("取り込み先を選択してください"));
        return false;
    }

    m_documentsDir.clear();
    QString documents;
    if (GetSpecialFolderPath(CSIDL_PERSONAL, &documents) && documents != QLatin1String("/"))
        m_documentsDir = documents;
    m_ownerPath = m_owner ? withoutTrailingSeparator(m_owner->DestinationPath()) : QString();
    m_selectNode = nullptr;
    m_expandSelected = false;

    for (int i = 0; i < m_localFolders.size(); ++i) {
        ListAlbumSubfolders(m_localFolders.at(i));
        InsertAlbumTree(DisplayText(m_localTexts.at(i)), LocalAlbum, i, m_localFolders.at(i));
    }
    for (int i = 0; i < m_networkFolders.size(); ++i) {
        ListAlbumSubfolders(m_networkFolders.at(i));
        InsertAlbumTree(DisplayText(m_networkTexts.at(i)), NetworkAlbum, i, m_networkFolders.at(i));
    }
    m_subfolders.clear();
    m_children.clear();

    if (m_selectNode) {
        m_tree->setCurrentItem(m_selectNode);
        if (m_expandSelected) {
            for (QTreeWidgetItem* up = m_selectNode->parent(); up; up = up->parent())
                up->setExpanded(true);
            m_selectNode->setExpanded(true);
        } else {
            m_selectNode->setExpanded(false);
        }
        m_tree->scrollToItem(m_selectNode);
    }
    return true;
}

void CDlgImportDest::ListAlbumSubfolders(const QString& albumFolder)
{
    m_subfolders.clear();
    m_children.assign(1, {});
    // Breadth first: position 0 is the album folder, position p the sub-folder
    // p - 1, so the list grows behind the walk until no folder has children left.
    // Links are never followed (a link back up would never end) and hidden
    // folders and the album's own side folders are no destinations.
    for (size_t p = 0; p < m_children.size(); ++p) {
        const QString relative = p == 0 ? QString() : m_subfolders.at(qsizetype(p) - 1);
        const QFileInfoList entries
            = QDir(albumFolder + relative)
                  .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            if (entry.isSymLink() || !IsItemCandidate(entry.fileName(), true))
                continue;
            m_subfolders.append(relative + u'/' + entry.fileName());
            m_children[p].push_back(int(m_subfolders.size() - 1));
            m_children.emplace_back();
        }
    }
}

void CDlgImportDest::MatchDestination(QTreeWidgetItem* node, const QString& folder)
{
    if (!m_ownerPath.isEmpty() && m_ownerPath == folder) {
        m_selectNode = node;
        m_expandSelected = true;
    }
}

void CDlgImportDest::InsertAlbumTree(
    const QString& text, AlbumKind kind, int album, const QString& albumFolder)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setIcon(0, m_images[kind == LocalAlbum ? ImageLocalAlbum : ImageNetworkAlbum]);
    node->setData(0, kIndexRole, 0);
    node->setData(0, kKindRole, int(kind));
    node->setData(0, kAlbumRole, album);
    m_tree->addTopLevelItem(node);

    if (m_firstAlbum) {
        m_selectNode = node;
        m_expandSelected = false;
        m_firstAlbum = false;
    }
    MatchDestination(node, albumFolder);

    for (int child : m_children.front()) {
        const QString& relative = m_subfolders.at(child);
        AddFolderItem(node, relative, relative.mid(1), child, albumFolder);
    }
}

void CDlgImportDest::AddFolderItem(QTreeWidgetItem* parent, const QString& relativePath, const QString& name,
    int index, const QString& albumFolder)
{
    // Sorted by name as a reader expects: case does not matter and numbers go
    // by value ("9" before "10"); names equal that way keep a fixed order.
    int at = 0;
    for (int hi = parent->childCount(); at < hi;) {
        const int mid = (at + hi) / 2;
        const QString other = parent->child(mid)->text(0);
        int c = m_collator.compare(other, name);
        if (c == 0)
            c = other.compare(name);
        if (c < 0)
            at = mid + 1;
        else
            hi = mid;
    }
    auto* node = new QTreeWidgetItem(QStringList{name});
    node->setIcon(0, m_folderIcon);
    node->setData(0, kIndexRole, index);
    parent->insertChild(at, node);

    MatchDestination(node, albumFolder + relativePath);

    for (int child : m_children.at(size_t(index) + 1)) {
        const QString& sub = m_subfolders.at(child);
        AddFolderItem(node, sub, sub.mid(relativePath.size() + 1), child, albumFolder);
    }
}

QString CDlgImportDest::DisplayText(const QString& path) const
{
    if (leadsPath(path, m_documentsDir))
        return kDocumentsName + path.mid(m_documentsDir.size());
    return path;
}

void CDlgImportDest::OnOK()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node)
        return;
    QString path = node->text(0);
    while (node->parent()) {
        node = node->parent();
        path = node->text(0) + u'/' + path;
    }

    // A network album is shown by its label: the folder behind it is the
    // album's own, whatever other albums' labels or paths look like.
    if (node->data(0, kKindRole).toInt() == NetworkAlbum) {
        const int album = node->data(0, kAlbumRole).toInt();
        if (album >= 0 && album < m_networkFolders.size())
            path = m_networkFolders.at(album) + path.mid(node->text(0).size());
    }

    const QString display = path;
    if (!m_documentsDir.isEmpty() && leadsPath(path, kDocumentsName))
        path = m_documentsDir + path.mid(kDocumentsName.size());

    if (QFileInfo(path).isDir()) {
        if (m_owner) {
            m_owner->SetDestinationText(display);
            m_owner->SetDestinationPath(path);
        }
        EndDialog(IDOK);
        return;
    }

    ShowMessage(QStringLiteral("指定したフォルダが存在しません。再度、フォルダを指定してください。"),
        kCaption, MB_OK | MB_ICONEXCLAMATION);
    m_tree->clear();
    ClearAlbumLists();
    m_firstAlbum = true;
    if (!FillAlbumTree())
        EndDialog(IDCANCEL);
}
