// The card dialog's copy step: the chosen card files are tested once more and
// imported one by one into the destination folder, which becomes the folder
// selected in the main window.
#include "pipeline/import/importfile.h"
#include "pipeline/import/registerfile.h"
#include "platform/imaging/exifthumb.h"
#include "platform/ui/messagebox.h"
#include "shell/cardimport/cardthumbnail.h"
#include "shell/cardimport/dlgautoimport.h"
#include "shell/progress/dlgimportprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace {

// Checks the destination, then takes the ticked files of the grid, or in simple mode the whole
// list, one at a time behind a progress window. AcceptForCopy decides whether a file goes on, and
// ImportCardFile finds the album it belongs to, opens it, selects the folder in g_DesktopManager
// and imports there. That selection is shared state: the import reads its target folder back from
// it, so selecting has to come first. A failed file does not stop the run; it only changes the
// warning and the code returned at the end.
const QString kCaption = QStringLiteral("自動取り込み");
const QString kNoDestination
    = QStringLiteral("取り込み先のパスが実在しません。\n取り込み先を指定しなおしてください。");
const QString kSomeFailed
    = QStringLiteral("アプリケーションへコピーできないファイルがありました。\n"
                     "メディアが正確にセットされ、ドライブが正確にPCと接続されているか確認してください。");

// A path inside the folder: the folder itself, or the folder followed by "/".
// "/photos/album2" does not lie inside "/photos/album".
bool LiesIn(const QString& path, const QString& folder)
{
    // An empty folder has to be refused: with it the prefix would be just "/", and every absolute
    // path would count as inside.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'));
}

bool IsRegularFile(const QString& path)
{
    // QFileInfo::isFile is also true for a link that points to a file, so links need their own
    // test.
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

void Wait100ms()
{
    // Lets the full bar be seen before the dialog goes.
    QThread::msleep(100);
}

} // namespace

// False means the file is passed over without counting as a failure. The cheap answers come first,
// and only what is left has its Exif data read from the card.
bool CDlgAutoImport::AcceptForCopy(int index, const QString& name, const QString& folder) const
{
    // LoadFolderThumbnails sets this mark once the file has passed MakeFileThumb, so the file is
    // not opened for a second test.
    if (index >= 0 && index < m_grid.loadedMarks.size() && m_grid.loadedMarks.at(index))
        return true;
    const int dot = name.lastIndexOf(u'.');
    // A name without an extension cannot be sorted by kind here; the import itself decides.
    if (dot < 0)
        return true;
    const QString ext = name.mid(dot);
    if (IsCardVideoExtension(ext))
        return !NeedsVideoLayer(ext) || VideoLayerNewEnough();
    QString unused;
    QString date;
    const int r = ExtractExifThumbToBmp(folder + name, name, unused, date, EXIF_MODE_TEST);
    // Only a file of a kind the card import does not take is passed over. One
    // that cannot be opened (pulled from the card, unreadable) was chosen and
    // is not copied: it goes on to the copy, which fails and says so, or the
    // user would format the card believing it safe.
    return r != EXIF_NOT_EXIF && r != EXIF_BAD_BYTE_ORDER;
}

// Returns CARD_COPY_DONE only when at least one import was attempted and none failed. An empty
// choice, or one in which every file was passed over, therefore ends with the warning too.
int CDlgAutoImport::CopySelectedFiles()
{
    if (!QFileInfo(m_strDestPath).isDir()) {
        Warn(kNoDestination, kCaption);
        return CARD_COPY_NO_DESTINATION;
    }

    // In simple mode there is no choice by tick: every entry is taken, and the entries are full
    // paths instead of names in the current card folder.
    const bool simple = SimpleMode();
    QList<int> chosen;
    for (int i = 0; i < m_grid.files.size(); ++i)
        if (simple || (i < m_grid.checkMarks.size() && m_grid.checkMarks.at(i)))
            chosen.append(i);
    const int n = int(chosen.size());

    m_progress = std::make_unique<CDlgImportProgress>();
    m_progress->Create(this);
    if (QWidget* frame = MainWindow()) {
        const QRect r = frame->frameGeometry();
        // Centred on the main window but never left of or above 0. A frame at x 100, 800 wide,
        // with a 300 wide dialog gives 100 + 500 / 2 = 350.
        m_progress->move(std::max(0, r.x() + (r.width() - m_progress->width()) / 2),
            std::max(0, r.y() + (r.height() - m_progress->height()) / 2));
    }
    m_progress->CheckCancel();
    m_progress->SetRange(0, n);
    m_progress->SetPos(0);
    bool allImported = true;
    bool attempted = false;

    // Both ways out of the loop go through here, so the progress window is gone before a warning
    // is shown or the caller gets the result.
    auto finish = [this, n] {
        m_progress->SetPos(n);
        Wait100ms();
        m_progress->DestroyWindow();
        m_progress.reset();
    };

    for (int k = 0; k < n; ++k) {
        const int index = chosen.at(k);
        QString folder;
        QString name;
        if (simple) {
            const QString& full = m_grid.files.at(index);
            // "/card/a/b.jpg" splits into "/card/a/" and "b.jpg". The folder keeps its slash
            // because folder and name are simply joined below.
            const int slash = full.lastIndexOf(u'/');
            folder = full.left(slash + 1);
            name = full.mid(slash + 1);
        } else {
            folder = DcimPath() + m_cardFolders.value(m_nCurFolder) + u'/';
            name = m_grid.files.at(index);
        }
        const QString full = folder + name;

        m_progress->m_nFileIndex = k + 1;
        m_progress->m_nFileTotal = n;
        m_progress->SetFileName(name);

        if (AcceptForCopy(index, name, folder)) {
            // The destination is tested again for each file, since a drive or network folder can
            // vanish during a long run.
            if (IsRegularFile(full) && QFileInfo(m_strDestPath).isDir()) {
                attempted = true;
                if (!ImportCardFile(full))
                    allImported = false;
            } else {
                allImported = false;
            }
        }

        // Asked only after a file is finished, so no import is cut off halfway. Files already
        // imported stay, and a cancelled run shows no warning even if some failed.
        if (m_progress->CheckCancel()) {
            finish();
            return CARD_COPY_CANCELLED;
        }
        m_progress->SetPos(k + 1);
    }
    finish();

    if (allImported && attempted)
        return CARD_COPY_DONE;
    Warn(kSomeFailed, kCaption);
    return CARD_COPY_SOME_FAILED;
}

// Selects the target folder as a side effect, then either registers the file where it lies or
// copies it into the selected folder. False counts as a failed file in CopySelectedFiles.
bool CDlgAutoImport::ImportCardFile(const QString& sourcePath)
{
    IMainView* view = MainFrame().GetMainView();
    QString source = sourcePath;
    ExpandToLongPathName(source);
    const QString sourceFolder = source.left(source.lastIndexOf(u'/'));
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);

    // The album that holds the file, or else the destination: local albums first,
    // then network albums, whose folders the destination dialog offers as well.
    struct Kinds {
        int album;
        int folder;
    };
    bool matched = false;
    bool inPlace = false;
    for (const Kinds kinds :
        {Kinds{NK_LOCAL_ALBUM, NK_LOCAL_FOLDER}, Kinds{NK_NETWORK_ALBUM, NK_NETWORK_FOLDER}}) {
        const int count = g_DesktopManager.GetDesktopCount(kinds.album);
        // Album numbers start at 1. The first match ends both loops, so a network album is looked
        // at only when no local one fits.
        for (int number = 1; number <= count && !matched; ++number) {
            const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kinds.album, number);
            if (!entry)
                continue;
            QString albumFolder = entry->Path;
            ExpandToLongPathName(albumFolder);
            // Cuts the last part off the entry's path to get the album folder. A path such as
            // "/x.db" leaves an empty string, which LiesIn matches with nothing.
            albumFolder = albumFolder.left(albumFolder.lastIndexOf(u'/'));
            QString target;
            if (LiesIn(sourceFolder, albumFolder)) {
                inPlace = true;
                target = sourceFolder;
            } else if (LiesIn(m_strDestPath, albumFolder)) {
                target = m_strDestPath;
            } else {
                continue;
            }
            matched = true;
            // The album must be open before a folder in it is selected; if it cannot be opened,
            // the file fails and the selection is left alone.
            if (!g_DesktopManager.OpenDesktop(kinds.album, number, false))
                return false;
            // With album "/photos/album" (13 characters) and target "/photos/album/2024/may",
            // mid(14) gives "2024/may". When the target is the album folder itself the result is
            // empty, and the node below stands for the album instead of a sub-folder.
            const QString relative
                = target.size() > albumFolder.size() ? target.mid(albumFolder.size() + 1) : QString();
            FolderData node;
            node.MediaID = 0;
            node.Label.clear();
            node.Path = relative;
            node.Desktop = relative.isEmpty();
            node.ReadOnly = false;
            node.ExtFlag = 0;
            node.Kind = relative.isEmpty() ? kinds.album : kinds.folder;
            node.DesktopNo = number;
            g_DesktopManager.SetSelection(node, nullptr);
            if (view && view->Tree())
                view->Tree()->SelectFolderByPath(target);
        }
        if (matched)
            break;
    }

    // The file already lies inside an album, so it is registered in its own folder and not copied.
    // Only a full folder counts as a failure here.
    if (inPlace) {
        ItemData item;
        ThumbData thumb;
        return ImportFileToSelectedFolder(name, &item, &thumb) != REGISTER_FOLDER_FULL;
    }

    QString folderDir = g_DesktopManager.GetSelectedFolderDir(false);
    if (folderDir.isEmpty())
        return false;
    FolderData folder;
    // The import gets the folder's record as well as its path, and the clean-up below needs the
    // record's kind and album number.
    g_DesktopManager.GetSelection(&folder, nullptr);
    bool created = false;
    ItemData item;
    const int result = ImportFile(&g_DesktopManager.m_db, nullptr, &item, nullptr, source, folderDir, &name,
        nullptr, false, nullptr, &folder, &created, nullptr, false, false);
    if (result == IMPORT_DONE)
        return true;
    // Takes back a folder that was made for this import, so a failed file leaves no empty one
    // behind.
    if (created)
        RemoveEmptyImportFolder(folderDir, folder.Kind, folder.DesktopNo);
    return false;
}
