// The services of the queued requests that bring files into the albums: a
// companion program's import request file, a download from an address, a camera
// card, and a list of files.
#include "pipeline/import/importfile.h"
#include "pipeline/import/importstack.h"
#include "pipeline/import/registerfile.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"
#include "platform/ui/messagebox.h"
#include "shell/cardimport/dlgautoimport.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/mainframe.h"
#include "shell/progress/dlgimportprogress.h"
#include "shell/requests/importrequestfile.h"
#include "shell/requests/urlfetch.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/system/mbstring.h"
#include "store/system/systeminfo.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kImportCaption = QStringLiteral("インポート");
const QString kCamwardenKey = QStringLiteral("SOFTWARE\\Tavrenco\\Camwarden\\CamwardenInfo");

// The name gets appended to a folder path, so whatever could lead out of that folder is refused.
// An embedded null character is refused as well, because a C string would end there.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

// The path inside the folder when the folder is a whole leading folder of it.
std::optional<QString> relativeInside(const QString& path, const QString& folder)
{
    // An empty folder stands for an album without a usable root. Without this test the comparison
    // with "/" below would match every absolute path.
    if (folder.isEmpty())
        return std::nullopt;
    // An empty text means the folder itself, and no value means outside it. Callers therefore have
    // to test the optional, not whether the text is empty.
    if (path == folder)
        return QString();
    // The added slash keeps a sibling with a longer name out: with the folder "/pics/album",
    // "/pics/album/a" gives "a", while "/pics/album2/a" gives no value.
    if (path.startsWith(folder + QLatin1Char('/')))
        return path.mid(folder.size() + 1);
    return std::nullopt;
}

// A path as the disk resolves it: links and ".." followed; the cleaned path when
// nothing is there.
QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// The album's root folder on disk, resolved as the file paths are.
QString albumRootOf(const DesktopEntry& entry)
{
    // The last name of the entry's path is cut off, so "/pics/album/x" gives "/pics/album". With
    // no slash, or only a leading one, the result is empty and relativeInside matches nothing for
    // that album.
    const int slash = entry.Path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? canonical(entry.Path.left(slash)) : QString();
}

// Builds the selection for a place inside an album. An empty relative path is the album itself and
// keeps its kind; otherwise the root bit is exchanged for the subfolder bit, the other bits
// staying, and Desktop is false. The number is the album's index, counted from 1.
FolderData folderNodeIn(int albumKind, int number, const QString& relative)
{
    FolderData node;
    node.Kind = relative.isEmpty() ? albumKind : ((albumKind & ~NK_ALBUM_ROOT) | NK_SUBFOLDER);
    node.Path = relative;
    node.Desktop = relative.isEmpty();
    node.DesktopNo = number;
    return node;
}

} // namespace

// ---- the import request file

void CExternalRequests::ServeKEZImportRequest()
{
    if (m_saKEZImportQueue.isEmpty())
        return;
    const QString importDir = g_UserDataDir + QStringLiteral("import");
    const QString request = m_saKEZImportQueue.takeFirst();

    // The first eight characters are dropped unchecked. What follows is a quoted name, read up to
    // its closing quote so that it may hold blanks, or a bare one that ends at the first blank.
    QString name = request.mid(8);
    if (name.startsWith(QLatin1Char('"'))) {
        name.remove(0, 1);
        const int quote = name.indexOf(QLatin1Char('"'));
        if (quote >= 0)
            name.truncate(quote);
    } else {
        const int blank = name.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            name.truncate(blank);
    }
    // The request file is one plain file of the import folder: a name that
    // would reach another folder is no request.
    const QString requestFile = importDir + QLatin1Char('/') + name;
    // This return comes before the frame turns modal and before the cleanup at the end, so the
    // import folder keeps its contents.
    if (!isPlainName(name) || !QFileInfo(requestFile).isFile()) {
        ShowMessage(QStringLiteral("インポート情報がありません。"), QString(), MB_OK);
        return;
    }
    CImportRequestFile file;
    const bool loaded = file.Load(requestFile);
    // A file that does not load counts as one with no objects: the loop is passed over, but the
    // progress window still comes and goes and the import folder is still emptied.
    const int objects = loaded ? file.Int(QStringLiteral("Command"), QStringLiteral("ImportObjCount"), 0) : 0;
    const int total = loaded ? file.Int(QStringLiteral("Command"), QStringLiteral("ImportItemTotal"), 0) : 0;

    m_frame.raise();
    m_frame.activateWindow();
    // No path returns between here and EndModalState. An exit added in between has to end the
    // modal state and close the progress window itself.
    m_frame.BeginModalState();
    auto dlg = std::make_unique<CDlgImportProgress>();
    dlg->Create(&m_frame);
    PumpDialogMessages(dlg.get());
    dlg->SetFileCount(0, total);

    FolderData node;
    // Taken once before the loop, because ImportRequestObject moves the selection to the folders
    // it makes. Every object thus starts from the folder the user had selected.
    g_DesktopManager.GetSelection(&node, nullptr);
    // Objects are numbered from 1 in the file. Any result but 0 ends the loop, even the 1 of an
    // object without items, and the objects after it are not imported.
    for (int n = 1; n <= objects; ++n) {
        if (ImportRequestObject(dlg.get(), node, importDir, requestFile, n) != 0)
            break;
    }

    // The frame comes back and is raised while the progress window still exists. Were that window
    // destroyed first, the window system could activate another program's window instead.
    m_frame.EndModalState();
    m_frame.raise();
    m_frame.activateWindow();
    dlg->DestroyWindow();
    // This has to stay last: the folder holds the request file, which ImportRequestObject loads
    // again for each object, and the pictures it names.
    DeleteFolderContents(importDir);
}

// Imports one object in batches, each into a new subfolder of the starting folder, so that no
// batch exceeds the folder limit. A failure ends the object at once, and nothing here takes back
// the batches already imported.
int CExternalRequests::ImportRequestObject(CDlgImportProgress* dlg, const FolderData& node,
    const QString& importDir, const QString& requestFile, int objectNo)
{
    CImportRequestFile file;
    if (!file.Load(requestFile))
        return 1;
    const QString section = QStringLiteral("ImportObj%1").arg(objectNo);
    const int count = file.Int(section, QStringLiteral("ItemCount"), 0);
    if (count <= 0)
        return 1;
    IMainView* view = m_frame.GetMainView();
    IDesktopTree* tree = view ? view->Tree() : nullptr;
    const QString stackTitle = file.String(section, QStringLiteral("StackTitle"));

    int next = 1;
    while (next <= count) {
        // The previous pass left its own new subfolder selected. Without going back to the
        // starting folder, the next subfolder would be made inside that one.
        g_DesktopManager.SetSelection(node, nullptr);
        QString name = QStringLiteral("KEZからのインポート");
        if (!tree || !tree->CreateSubfolder(name, true))
            return 6;
        FolderData target;
        // Directly under an album the new path is the bare name and the kind has to change from
        // album to subfolder. Below that the kind stays and the name is added to the parent's
        // path, as in "Trip/name".
        switch (node.Kind) {
        case NK_LOCAL_ALBUM:
        case NK_NETWORK_ALBUM:
        case NK_REMOVABLE_ALBUM:
            target.Kind = (node.Kind & ~NK_ALBUM_ROOT) | NK_SUBFOLDER;
            target.Path = name;
            break;
        default:
            target.Kind = node.Kind;
            target.Path = node.Path + QLatin1Char('/') + name;
            break;
        }
        target.DesktopNo = node.DesktopNo;
        target.MediaID = node.MediaID;
        target.Label.clear();
        if (g_DesktopManager.LookupFolder(nullptr, target, false))
            return 6;
        g_DesktopManager.SetSelection(target, nullptr);
        const QString destDir = g_DesktopManager.GetSelectedFolderDir(false);
        if (destDir.isEmpty())
            return 6;

        const int limit = m_frame.Settings().KankyoShowFolderMax2000;
        // With a limit of 0 or less, next would not move past its present value below and the loop
        // would not end.
        if (limit < 1) {
            ShowMessage(QStringLiteral("処理中に予期しないエラーが発生しました。"), QString(), MB_OK);
            return 5;
        }
        // With 1200 items and a limit of 500 the passes take items 1 to 500, 501 to 1000 and 1001
        // to 1200.
        const int last = qMin(count, next + limit - 1);
        QStringList files, names, attached;
        for (int k = next; k <= last; ++k) {
            const QString title = file.String(section, QStringLiteral("ItemTitle%1").arg(k));
            const QString ext = file.String(section, QStringLiteral("ItemExt%1").arg(k));
            const QString attachedExt = file.String(section, QStringLiteral("ItemAttachedExt%1").arg(k));
            const QString itemName = title + QLatin1Char('.') + ext;
            files << itemName;
            names << itemName;
            // An item without an attached file adds an empty text, which keeps the three lists the
            // same length and in step. For "a.jpg" with the attached extension "wav" the entry is
            // "a.jpg.wav".
            attached << (attachedExt.isEmpty() ? QString() : itemName + QLatin1Char('.') + attachedExt);
        }
        next = last + 1;
        FolderData folder;
        g_DesktopManager.GetSelection(&folder, nullptr);
        if (ImportFilesAsStack(&g_DesktopManager.m_db, dlg, stackTitle, importDir + QLatin1Char('/'), files,
                &attached, names, destDir, nullptr, false, &folder)
            == -1)
            return 6;
    }
    return 0;
}

// ---- a download

void CExternalRequests::ServeURLRequest()
{
    if (m_saURLImportQueue.isEmpty())
        return;
    const QString request = m_saURLImportQueue.takeFirst();
    QStringList tokens;
    if (SplitCommandLine(request, &tokens) != SPLIT_OK || tokens.size() < 2)
        return;
    const QString address = tokens.at(1);
    const int slash = address.lastIndexOf(QLatin1Char('/'));
    const int dot = address.lastIndexOf(QLatin1Char('.'));
    if (slash < 0 || dot < 0 || slash > dot)
        return;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const auto failed = [] {
        ShowMessage(QStringLiteral("ファイルのダウンロードに失敗しました。"), kImportCaption,
            MB_OK | MB_ICONEXCLAMATION);
    };
    // Only a web address is fetched: a local file or another scheme is no
    // download.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        failed();
        return;
    }

    const QString tmp = g_DesktopManager.GetTmpDir();
    const QString name = address.mid(slash + 1);
    // Only the last four characters count. "pic.jpg?x=1" ends in "?x=1" and "pic.jpeg" in "jpeg",
    // so both are saved untitled and get their extension from the file's content.
    const QString lowerEnd = name.right(4).toLower();
    const int nameDot = name.lastIndexOf(QLatin1Char('.'));
    const bool known = lowerEnd == QLatin1String(".png") || lowerEnd == QLatin1String(".gif")
        || lowerEnd == QLatin1String(".jpg");
    // A name that the album could not hold takes the untitled way.
    const bool usable
        = known && nameDot > 0 && CheckFileNameChars(name.left(nameDot), name.mid(nameDot + 1)) == 0;

    QString target = tmp + QLatin1Char('/') + (usable ? name : QStringLiteral("無題"));
    // Untitled downloads share one name, so what an earlier one left there is removed before the
    // fetch.
    QFile::remove(target);
    bool told = false;
    // When told comes back set, the box is not shown a second time.
    if (!FetchUrlToFile(url, target, m_nDownloadTimeoutMs, m_nDownloadMaxBytes, &told)) {
        if (!told)
            failed();
        return;
    }
    if (!usable) {
        CLead lead;
        QString ext;
        // The extension follows the format read from the content, not the address. A file that
        // cannot be read, or whose format is not listed, leaves it empty and counts as a failed
        // download.
        if (lead.Info().ReadFileInfo(target, 0, 0) == 0) {
            switch (lead.Info().InfoFormat()) {
            case 2:
                ext = QStringLiteral(".gif");
                break;
            case 3:
            case 17:
            case 85:
            case 86:
            case 87:
            case 88:
            case 93:
            case 94:
            case 95:
                ext = QStringLiteral(".tif");
                break;
            case 6:
            case 84:
                ext = QStringLiteral(".bmp");
                break;
            case 10:
            case 11:
            case 98:
            case 101:
                ext = QStringLiteral(".jpg");
                break;
            case 75:
                ext = QStringLiteral(".png");
                break;
            default:
                break;
            }
        }
        if (ext.isEmpty()) {
            QFile::remove(target);
            failed();
            return;
        }
        // QFile::rename does not replace an existing file, so one left under the final name has to
        // go first.
        QFile::remove(target + ext);
        if (!QFile::rename(target, target + ext)) {
            QFile::remove(target);
            failed();
            return;
        }
        target += ext;
    }
    // The download is handed on as a file list. The quotes keep a path with blanks in one piece
    // when ServeFileListRequest splits it.
    m_saCommandLineQueue.append(QLatin1Char('"') + target + QLatin1Char('"'));
    m_bURLDownloadRequest = 1;
}

// ---- a camera card

void CExternalRequests::ServeDCFRequest()
{
    if (m_saDCFImportQueue.isEmpty())
        return;
    const QString request = m_saDCFImportQueue.takeFirst();
    QStringList tokens;
    if (SplitCommandLine(request, &tokens) != SPLIT_OK || tokens.isEmpty()
        || !tokens.first().startsWith(QLatin1String("/D:")))
        return;
    // The rest of the switch's argument is the folder the card is mounted on.
    QString root = QDir::cleanPath(tokens.first().mid(3));
    // A relative path would be looked up from the program's current folder, so it is dropped
    // without a message.
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        return;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    bool hasDcim = false;
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries)
        hasDcim = hasDcim || e.fileName().compare(QLatin1String("DCIM"), Qt::CaseInsensitive) == 0;
    if (hasDcim) {
        // The drive is set before the dialog is built and cleared only after it is destroyed,
        // which the inner block ensures.
        m_frame.Settings().m_strAutoImportDrive = root;
        {
            CDlgAutoImport dlg(&m_frame);
            dlg.DoModal();
        }
        m_frame.Settings().m_strAutoImportDrive.clear();
        return;
    }
    // The box asks whether to end the program. A Yes starts the frame's timer 1 instead of closing
    // the frame from inside this service.
    if (ShowMessage(QStringLiteral("DCF規格外の為、自動取り込みができません。Orrindav.2.0を終了しますか？"),
            QStringLiteral("自動取り込み"), MB_YESNO)
        == IDYES)
        m_frame.StartFrameTimer(1);
}

// ---- a list of files

void CExternalRequests::ServeFileListRequest()
{
    if (m_saCommandLineQueue.isEmpty())
        return;
    const QString request = m_saCommandLineQueue.takeFirst();
    QStringList paths;
    if (SplitCommandLine(request, &paths) != SPLIT_OK)
        return;

    auto dlg = std::make_unique<CDlgImportProgress>();
    dlg->Create(&m_frame);
    PumpDialogMessages(dlg.get());
    dlg->SetRange(0, 100);
    dlg->SetPos(0);
    dlg->SetFileCount(0, int(paths.size()));

    // Where the camera-watch tool sends its pictures, and its date-folder mode.
    // The tool's own executable carries no version here, so its values are those
    // of the machine-wide settings.
    QString sendPath;
    int datePart = 0;
    // For a download the send folder stays empty, and an empty path lies inside no album. A file
    // outside the albums then goes to the folder already selected.
    if (!m_bURLDownloadRequest) {
        sendPath = RegReadString(HKEY_LOCAL_MACHINE, kCamwardenKey, QStringLiteral("SendPath"));
        datePart = int(RegReadDword(HKEY_LOCAL_MACHINE, kCamwardenKey, QStringLiteral("DatePart"), 0));
        if (!sendPath.isEmpty())
            sendPath = canonical(sendPath);
    }
    IMainView* view = m_frame.GetMainView();
    IDesktopTree* tree = view ? view->Tree() : nullptr;

    for (qsizetype i = 0; i < paths.size(); ++i) {
        QString path = paths.at(i);
        ExpandToLongPathName(path);
        path = canonical(path);
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        // A file directly under "/" has its only slash at 0, where cutting would leave an empty
        // folder.
        const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
        const QString name = path.mid(slash + 1);
        dlg->SetFileCount(int(i + 1), int(paths.size()));
        dlg->SetFileName(name);

        bool stop = false;
        bool registered = false;
        const int albums = g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM);
        // The first album that holds the file's own folder, or failing that the send folder, ends
        // the search. Only in the first case is the file registered where it lies; in the second
        // the album folder is merely selected as the target of the import below.
        for (int k = 1; k <= albums; ++k) {
            const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, k);
            if (!entry)
                continue;
            const QString root = albumRootOf(*entry);
            std::optional<QString> inside = relativeInside(folder, root);
            QString selectPath = folder;
            if (!inside) {
                inside = relativeInside(sendPath, root);
                selectPath = sendPath;
                if (!inside)
                    continue;
            } else {
                registered = true;
            }
            // When the album does not open, the file is no longer treated as registered and is
            // imported into whatever folder is selected.
            if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, k, false)) {
                registered = false;
                break;
            }
            g_DesktopManager.SetSelection(folderNodeIn(NK_LOCAL_ALBUM, k, *inside), nullptr);
            if (tree)
                tree->SelectFolderByPath(selectPath);
            // A full folder ends the whole list. Other results let the loop go on to the next
            // file.
            if (registered && ImportFileToSelectedFolder(name, nullptr, nullptr) == REGISTER_FOLDER_FULL)
                stop = true;
            break;
        }
        if (!registered && !stop) {
            QString folderPath = g_DesktopManager.GetSelectedFolderDir(false);
            FolderData node;
            g_DesktopManager.GetSelection(&node, nullptr);
            QString source = path;
            bool created = false;
            // Without a selected folder there is no target, so the import is not tried and the
            // list ends, as it does after a failed import.
            if (folderPath.isEmpty()
                || ImportFile(&g_DesktopManager.m_db, dlg.get(), nullptr, nullptr, source, folderPath,
                       nullptr, nullptr, false, nullptr, &node, &created, nullptr, true, datePart != 0)
                    == IMPORT_FAILED)
                stop = true;
        }
        // Cancel is looked at between files, so the file in progress is finished first.
        if (stop || dlg->CheckCancel())
            break;
    }
    dlg->DestroyWindow();
}
