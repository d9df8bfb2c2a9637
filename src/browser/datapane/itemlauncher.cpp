// Handing items to other applications: a row of the launcher table (its program
// started with the files as arguments, pictures converted to BMP copies in "tmp"
// when the row asks so), the built-in destinations, and the word processor.
// Album files are handed on unchanged; encrypted items never.
#include "browser/datapane/itemlauncher.h"

#include "browser/launch/featureservices.h"
#include "browser/launch/missingfiles.h"
#include "browser/operations/itemchanges.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "shell/office/officetransfer.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/items/officeapps.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace {

// The kind number of a launcher row steers the code here: zero queues the settings command, -15,
// -16 and -17 are rewritten as flag sets, other negative kinds go to SendToBuiltIn, and positive
// ones are read as flags. For a program, the rows are read again from the album database, then
// turned into file paths or BMP copies, and only then is a process started. The word processor and
// HTML routes build their paths from the node selected in the desktop manager instead. Work
// folders are cleared before copies are written, so the order of those steps matters.
const QString kLaunchCaption = QStringLiteral("アプリケーションの起動");
const QString kNotFound = QStringLiteral("ファイルが見つかりません。\n");

// Launch flags of a launcher row.
enum LaunchFlag : int {
    LF_ALONE = 0x1,
    LF_ONE_FILE = 0x2,
    LF_EACH_FILE = 0x4,
    LF_ALL_FILES = 0x8,
    LF_AS_IS = 0x100,
    LF_BMP = 0x200,
    LF_BW_BMP = 0x400,
};

// BMP as the imaging layer numbers it.
constexpr short kBmpFormat = 6;

// A source with either number can be copied byte for byte by BmpCopy instead of being encoded
// again.
bool IsBmpFormat(short format)
{
    return format == 6 || format == 84;
}

// The folder a program starts in: its own, "/" for a program at the top.
QString WorkingFolderOf(const QString& program)
{
    const int slash = int(program.lastIndexOf(u'/'));
    if (slash < 0)
        return QString();
    // "/opt/viewer/run" has its last slash at 11 and gives "/opt/viewer". For "/run" the slash is
    // at 0 and left(0) would be empty, hence the separate case.
    return slash == 0 ? QStringLiteral("/") : program.left(slash);
}

// The disk path of the item's folder, without a trailing "/"; false when it
// cannot be found (the desktop manager has said why).
bool ItemFolderPath(const ItemData& item, QString* path)
{
    FolderData folder;
    // An item carries only its folder's number, so the folder record is completed from that number
    // before its path is asked for.
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    return g_DesktopManager.GetFolderPath(folder, path, true) == FP_OK;
}

void LaunchFailed()
{
    ShowMessage(QStringLiteral("アプリケーションの起動に失敗しました。"));
}

// A BMP copy of the picture in the work folder for a row with 0x200 (its own
// depth) or 0x400 (black and white); empty when it cannot be made.
QString BmpCopy(const QString& source, const ItemData& item, int flags)
{
    ItemData named = item;
    named.Ext = QStringLiteral("bmp");
    QString target = ItemFilePath(g_DesktopManager.GetTmpDir(), named);
    if (target.isEmpty())
        return QString(); // the work folder's copy keeps to the work folder
    // Two pictures with the same title, or one title with two extensions, would both become the
    // same ".bmp" name; the second gets a name of its own, so the first copy stays as it is.
    if (QFileInfo::exists(target))
        target = MakeUniqueFileName(target);
    if (target.isEmpty())
        return QString();
    CLeadEx image;
    // A header that cannot be read does not end the attempt: format and bits stay 0, the picture
    // is still loaded, and its depth is then taken from the loaded picture.
    const bool known = image.Info().ReadFileInfo(source, 0, 0) == 0;
    const short format = known ? image.Info().InfoFormat() : 0;
    const short bits = known ? image.Info().InfoBits() : 0;
    // The own-depth flag wins when both are set: 0x600 gives a copy in the picture's own depth.
    const bool bw = (flags & LF_BW_BMP) && !(flags & LF_BMP);
    // No new encoding is needed for a BMP unless black and white is asked for and it has more than
    // one bit: under 0x400 a 1-bit BMP is copied, a 24-bit one is loaded and saved at depth 1.
    if (IsBmpFormat(format) && (!bw || bits == 1))
        return QFile::copy(source, target) ? target : QString();
    if (image.LoadImageGuarded(source, 0, 1, 1, 1) != 0) {
        ShowMessage(QStringLiteral("エラーが発生しました。\nファイル「%1」は壊れています。").arg(source));
        return QString();
    }
    short depth = 1;
    if (!bw) {
        const short own = known ? bits : image.PictureBits();
        // Depths outside this set are saved as 8: 24 stays 24, while 12 becomes 8.
        depth = (own == 1 || own == 4 || own == 8 || own == 16 || own == 24 || own == 32) ? own : 8;
    }
    return image.SaveImageFixTiff(target, kBmpFormat, depth, 0, 0) == 0 ? target : QString();
}

} // namespace

// The rows are moved into a const member, so a launcher works on the items it was made with, even
// if the selection changes while a dialog is open.
CItemLauncher::CItemLauncher(
    IBrowserFrame& frame, QWidget* parent, std::vector<ItemData> items, std::function<int(unsigned)> ofKind)
    : m_frame(frame)
    , m_parent(parent)
    , m_items(std::move(items))
    , m_ofKind(std::move(ofKind))
{
}

void CItemLauncher::SendToApplication(int row)
{
    m_frame.ClearLauncherHotButton();
    if (row < 0 || row >= m_frame.LauncherCount())
        return;
    // A copy, because the kinds -15 to -17 are rewritten below and the rest of the method reads
    // the result as plain flags.
    int flags = m_frame.LauncherKind(row);
    const QString program = m_frame.LauncherPath(row);
    // The command is queued so that it runs after this call has returned. It captures the frame
    // and not this, so it does not depend on the launcher still existing by then.
    if (flags == 0) {
        IBrowserFrame* frame = &m_frame;
        QMetaObject::invokeMethod(
            frame->Window(), [frame] { frame->OnCommand(cmd::LauncherSettings); }, Qt::QueuedConnection);
        return;
    }
    const std::vector<ItemData>& selected = m_items;
    for (const ItemData& item : selected) {
        // One encrypted item refuses the whole request. The test stands before the kinds are told
        // apart, so it also covers the built-in destinations reached from here.
        if (item.ExtFlag & 0x1) {
            ShowMessage(QStringLiteral("暗号化されたファイルは他のアプリケーションに渡せません。"),
                kLaunchCaption, MB_OK);
            return;
        }
    }
    // These must be rewritten before the test for negative kinds, or SendToBuiltIn would drop them
    // in its default case. -15 and -16 become 0x108, -17 becomes 0x104.
    if (flags == -15 || flags == -16) {
        flags = LF_AS_IS | LF_ALL_FILES;
    } else if (flags == -17) {
        flags = LF_AS_IS | LF_EACH_FILE;
    } else if (flags < 0) {
        SendToBuiltIn(flags);
        return;
    }
    // A row with LF_ALONE starts its program without files, so neither an empty nor a multiple
    // selection matters to it.
    if (!(flags & LF_ALONE)) {
        if (selected.empty()) {
            ShowMessage(QStringLiteral("データを選択してください"), kLaunchCaption, MB_OK);
            return;
        }
        if (selected.size() > 1 && (flags & LF_ONE_FILE)) {
            ShowMessage(QStringLiteral("このアプリケーションは複数のファイルに対応していません"),
                kLaunchCaption, MB_OK);
            return;
        }
    }
    const QString workingFolder = WorkingFolderOf(program);
    if (flags & LF_ALONE) {
        if (!workingFolder.isEmpty() && !QProcess::startDetached(program, {}, workingFolder))
            LaunchFailed();
        return;
    }

    // This has to come before BmpCopy fills the work folder; cleared later, the copies named in
    // the arguments would be gone.
    g_DesktopManager.ClearWorkDirs();
    std::vector<ItemData> records;
    for (const ItemData& shown : selected) {
        ItemData item;
        item.ItemNo = shown.ItemNo;
        // Only the item number is taken from the given rows. Every record is read before the first
        // conversion, so a failed read ends the run with nothing written or started.
        if (!CurrentAlbumAccess(false).db.GetItem(item)) {
            ShowMessage(
                QStringLiteral("エラーが発生しました。\n処理を中止します。\n(DSPSA:02)"), kLaunchCaption);
            return;
        }
        records.push_back(item);
    }
    // Each file is one argument of its own, whatever characters its name holds;
    // a picture that could not be converted is left out.
    QStringList arguments;
    for (const ItemData& item : records) {
        QString folder;
        if (!ItemFolderPath(item, &folder))
            return;
        const QString source = ItemFilePath(folder, item);
        QString argument;
        // LF_AS_IS wins over the BMP flags, and files other than pictures are passed unchanged
        // whatever the flags say.
        if (item.ItemType != IT_PICTURE || (flags & LF_AS_IS))
            argument = source;
        else if (flags & (LF_BMP | LF_BW_BMP))
            argument = BmpCopy(source, item, flags);
        if (!argument.isEmpty())
            arguments << argument;
    }

    // Three files mean three processes here. The first failed start ends the loop, so the message
    // appears once and not for each file.
    if (flags & LF_EACH_FILE) {
        for (const QString& argument : arguments) {
            if (!QProcess::startDetached(program, {argument}, workingFolder)) {
                LaunchFailed();
                break;
            }
        }
        return;
    }
    if (!workingFolder.isEmpty() && !QProcess::startDetached(program, arguments, workingFolder))
        LaunchFailed();
}

// Printing and the PDF file are queued as frame commands, while mail and the word processor run
// within this call. Kinds without a case are ignored.
void CItemLauncher::SendToBuiltIn(int flags)
{
    if (m_items.empty()) {
        ShowMessage(QStringLiteral("データを選択してください。"), kLaunchCaption);
        return;
    }
    IBrowserFrame* frame = &m_frame;
    switch (flags) {
    case -1:
        if (m_ofKind(0x10001FF1) == 0)
            ShowMessage(QStringLiteral("印刷する対象のファイルがありません。"), QStringLiteral("印刷"));
        else
            QMetaObject::invokeMethod(
                frame->Window(), [frame] { frame->OnCommand(cmd::Print); }, Qt::QueuedConnection);
        break;
    case -3:
        SendMail();
        break;
    case -5:
        if (m_ofKind(0x81) == 0)
            ShowMessage(QStringLiteral("画像がありません。"), QStringLiteral("PDFファイルを作成"));
        else
            QMetaObject::invokeMethod(
                frame->Window(), [frame] { frame->OnCommand(cmd::MakePdf); }, Qt::QueuedConnection);
        break;
    case -11:
        if (m_ofKind(0x81) == 0)
            ShowMessage(QStringLiteral("画像がありません。"), QStringLiteral("画像をMS Wordに転送"));
        else
            TransferToWord();
        break;
    // This kind skips the count made for -11; with no pictures among the items,
    // CollectPicturePaths returns false and nothing is transferred.
    case -9021:
        TransferToWord();
        break;
    default:
        break;
    }
}

void CItemLauncher::TransferToWord()
{
    // The program is looked for first, so no message about missing files appears when there is
    // nothing to receive them.
    if (FindWordExecutable().isEmpty()) {
        ShowMessage(QStringLiteral("Word を発見できませんでした。"), QStringLiteral("画像の転送"));
        return;
    }
    QStringList paths;
    if (CollectPicturePaths(paths))
        (void)TransferImagesToOffice(1, paths); // every failure has been shown
}

bool CItemLauncher::CollectPicturePaths(QStringList& paths)
{
    paths.clear();
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_NONE || (node.Kind & 7) == 1)
        return false;
    QString nodePath;
    // Where the low three bits of the kind are 2 or 4, one path found up front serves all items;
    // for other nodes each item's own folder is looked up in the loop.
    const bool folderNode = (node.Kind & 7) == 2 || (node.Kind & 7) == 4;
    if (folderNode && g_DesktopManager.GetFolderPath(node, &nodePath, true) != FP_OK)
        return false;
    for (const ItemData& item : m_items) {
        if (item.ItemType != IT_PICTURE)
            continue;
        QString folder = nodePath;
        // An unknown folder gives up the whole list, and paths is emptied so the caller gets no
        // partial result. A missing file below costs only that item.
        if (!folderNode && !ItemFolderPath(item, &folder)) {
            paths.clear();
            return false;
        }
        const QString path = ItemFilePath(folder, item);
        if (!QFileInfo(path).isFile()) {
            ShowMessage(kNotFound + path, kLaunchCaption);
            continue;
        }
        paths << path;
    }
    return !paths.isEmpty();
}

void CItemLauncher::StartHtmlAlbum()
{
    const QString caption = QStringLiteral("HTMLの作成");
    g_DesktopManager.ClearWorkDirs();
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_NONE || (node.Kind & 7) == 1)
        return;
    // In the calendar view and for a search result each item's own folder is used, even if the
    // node's low bits would name a folder.
    const bool folderNode = !m_frame.Settings().m_bCalendarView && node.Kind != NK_SEARCH_RESULT
        && ((node.Kind & 7) == 2 || (node.Kind & 7) == 4);
    QString nodePath;
    if (folderNode && g_DesktopManager.GetFolderPath(node, &nodePath, true) != FP_OK)
        return;
    HtmlAlbumItems items;
    QStringList missing;
    for (const ItemData& item : m_items) {
        if (item.ItemType != IT_PICTURE && item.ItemType != IT_VIDEO)
            continue;
        QString folder = nodePath;
        if (!folderNode && !ItemFolderPath(item, &folder))
            return;
        const QString path = ItemFilePath(folder, item);
        if (!QFileInfo(path).isFile()) {
            missing << path;
            continue;
        }
        // The lists run in parallel: entry n of each belongs to the same item, so nothing may skip
        // an item between these appends. A date goes out as "2024/05/03".
        items.paths << path;
        items.dates << QString::asprintf("%d/%02d/%02d", item.ItemDateTime.GetYear(),
            item.ItemDateTime.GetMonth(), item.ItemDateTime.GetDay());
        items.creators << item.Creator;
        items.comments << item.Comment;
        items.types.push_back(item.ItemType);
        items.itemNos.push_back(item.ItemNo);
    }
    // Missing files are gathered and shown in one message; the items that were found still go on
    // to the album.
    if (!missing.isEmpty())
        ShowMessage(MissingFilesMessage(missing), caption, MB_OK);
    if (items.paths.isEmpty()) {
        ShowMessage(QStringLiteral("選択したアイテムの中に画像または動画のデータがありません。\n"), caption);
        return;
    }
    Seam<IHtmlAlbumMaker>().MakeHtmlAlbum(items);
}
