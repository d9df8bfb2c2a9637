#pragma once
// The camera-card import dialog "自動取り込み": brings the pictures and videos of
// a camera memory card (a volume whose root holds a "DCIM" folder with one
// sub-folder per batch of shots) into an album folder.
//
// Two modes, chosen by the frame's KankyoImportCamwardenMode:
//  - standard (1): the card's folders are shown one at a time as a grid of
//    thumbnails; the user marks files, picks a destination and presses "コピー";
//    the dialog stays open until "閉じる".
//  - simple (0): the dialog never shows itself; a one-shot timer asks for the
//    destination and a confirmation, imports every file of every folder and ends.
//
// Which card files reach the album is decided in three steps: the listing keeps
// every ordinary file; the thumbnail pass drops, as it reaches them, the files
// that are neither JPEG pictures with an EXIF block nor videos of the known kinds;
// the copy applies the same test to marked files whose thumbnails were never made.
//
// The card files, check marks, loaded marks and thumbnail records are indexed
// alike, and every operation keeps the four in step.
#include "platform/ui/dialogbase.h"
#include "shell/cardimport/importdestowner.h"
#include "shell/cardimport/importfilelist.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

class CDlgImportProgress;
class QLabel;
class QLineEdit;
class QPushButton;

// Results of LoadFolderThumbnails.
enum CardThumbsResult : int {
    CARD_THUMBS_FAILED = 0,
    CARD_THUMBS_OK = 1,
    CARD_THUMBS_DROPPED = 2, // at least one file was removed from the list
};

// Results of CopySelectedFiles.
enum CardCopyResult : int {
    CARD_COPY_CANCELLED = 0,
    CARD_COPY_DONE = 1, // every accepted file was imported
    CARD_COPY_NO_DESTINATION = 2, // the destination folder does not exist
    CARD_COPY_SOME_FAILED = 3, // some file was not imported, or none was accepted
};

class CDlgAutoImport : public CDialogBase, public IImportDestOwner
{
public:
    // The frame's m_strAutoImportDrive must hold the card's root path, with its trailing
    // "/", for the whole run.
    explicit CDlgAutoImport(QWidget* owner = nullptr);
    ~CDlgAutoImport() override;

    // DoModal: 1 after the simple-mode run, 3 when the card offers nothing (after
    // the message), IDCANCEL when the user closed the standard mode.

    // ---- what the destination dialog reads and writes ----
    QString DestinationPath() const override { return m_strDestPath; }
    void SetDestinationPath(const QString& path) override { m_strDestPath = path; }
    QString DestinationText() const override;
    void SetDestinationText(const QString& text) override;

    // ---- what the file list shows ----
    const QStringList& CardFiles() const { return m_grid.files; }
    QByteArray& CheckMarks() { return m_grid.checkMarks; }
    const QByteArray& LoadedMarks() const { return m_grid.loadedMarks; }
    const QList<ImportFileThumb*>& Thumbs() const { return m_grid.thumbs; }
    int Columns() const { return m_grid.columns; }
    int Rows() const { return m_nRows; }
    int VisibleRows() const { return m_nVisibleRows; }
    bool FirstDisplay() const { return m_bFirstDisplay; }
    // The last thumbnail pass placed at least one file.
    bool Placed() const { return m_bPlaced; }
    CImportFileList* FileList() const { return m_list; }

    // ---- the card ----
    QStringList CardFolders() const { return m_cardFolders; }
    int CurrentFolderIndex() const { return m_nCurFolder; }
    // Card root + its camera folder ("DCIM" in any case) + "/".
    QString DcimPath() const;

    bool CollectCardFolders();
    // direction 0: the current folder; +1 / -1: the caller has just moved the
    // index forward / back. Folders found empty or gone are dropped on the way.
    bool ListFolderFiles(int direction, bool reload);
    // Simple mode: the full paths of the files of every folder.
    bool CollectAllCardFiles();
    bool ShowFolder();
    bool ChangeFolder(int delta, bool reload);
    void EnableControls(bool enable);

    // ---- thumbnails ----
    void AllocThumbnails();
    void FreeThumbnails();
    bool BlocksAllocated() const { return m_bBlocks; }
    void PlaceCells();
    void LayoutList();
    // Makes the thumbnails of the files in view that have none yet (CardThumbsResult).
    int LoadFolderThumbnails();

    // ---- copy ----
    int CopySelectedFiles();
    bool ImportCardFile(const QString& sourcePath);
    // The progress dialog of the copy running now; null otherwise.
    CDlgImportProgress* ImportProgress() const { return m_progress.get(); }

    // ---- handlers ----
    void OnSelectAll();
    void OnClearAll();
    void OnPrevFolder();
    void OnNextFolder();
    void OnDestination();
    void OnCopy();

    // "閉じる", Escape and the close box.
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    // The simple mode runs without showing the dialog.
    void RunModalLoop() override;
    void done(int result) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The three blocks of one listed file, allocated zero-filled together.
    struct ThumbBlocks {
        ImportFileThumb record;
        std::vector<unsigned char> header = std::vector<unsigned char>(kCardHeaderBlockSize, 0);
        std::vector<unsigned char> pixels = std::vector<unsigned char>(kCardPixelBlockSize, 0);
    };

    void OnTimer(int id);
    // What the file list reports: a click on a cell toggles the file's mark; a
    // scroll makes the thumbnails that came into view.
    void OnListCellClicked(int index);
    void OnListScrolled(int row);
    bool SimpleMode() const;
    QString CardRoot() const;
    // The kept files of one card folder, sorted by name; false when the folder is
    // not (or no longer) a folder of the card.
    bool ListCardFolder(const QString& folder, QStringList* names) const;
    void SetAllMarks(char value);
    // Removes file i with its marks and record; the cells stay with the indexes.
    void DropFile(int index);
    // Fills record i from the file's picture; false when the file is to be dropped.
    bool MakeFileThumb(int index, const QString& workFolder);
    // The destination in the form the field shows it.
    static QString DisplayPath(const QString& path);
    bool AcceptForCopy(int index, const QString& name, const QString& folder) const;

    QLabel* m_folderName = nullptr;
    QLineEdit* m_destEdit = nullptr;
    CImportFileList* m_list = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_destButton = nullptr;
    QPushButton* m_prevButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_selectAllButton = nullptr;
    QPushButton* m_clearAllButton = nullptr;
    QPushButton* m_copyButton = nullptr;

    QString m_strDestPath;
    QStringList m_cardFolders;
    // The folder's files, marks and thumbnail records, as the file list shows them.
    ImportFileGrid m_grid;
    bool m_bPlaced = false;
    bool m_bBlocks = false;
    bool m_bFirstDisplay = true;
    int m_nCurFolder = 0;
    std::vector<std::unique_ptr<ThumbBlocks>> m_blocks;
    int m_nRows = 0;
    int m_nVisibleRows = 0;

    std::unique_ptr<CDlgImportProgress> m_progress;
    int m_nTimerId = 0;
    // A scroll of the list while the thumbnails are being made waits for them.
    bool m_bLoadingThumbs = false;
};
