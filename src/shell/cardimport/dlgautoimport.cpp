/*
 * Runs the card import from the first listing to the copy, in a standard mode with a window and a
 * simple mode driven by a timer. OnInitDialog collects the folders, then the files, and then
 * either starts the timer or shows the first folder. A change of folder runs through ChangeFolder,
 * ListFolderFiles and ShowFolder, which refill m_grid, the state the list widget shares by
 * pointer. Handlers for marks, folders and copying switch the controls off while they work;
 * switching them on again also works out which buttons apply. When no folder with files is left,
 * the run ends with 3.
 */
#include "shell/cardimport/dlgautoimport.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/cardimport/cameracards.h"
#include "shell/cardimport/cardthumbnail.h"
#include "shell/cardimport/dlgimportdest.h"
#include "shell/cardimport/importfilelist.h"
#include "shell/progress/dlgimportprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

const QString kCaption = QStringLiteral("自動取り込み");
const QString kNoFolders = QStringLiteral("取り込み元のフォルダが存在しません。");
const QString kNoFiles = QStringLiteral("取り込み元のファイルが存在しません。");
const QString kNothingDetected = QStringLiteral("このフォルダに検出できるファイルが存在しません。");
const QString kChooseDestination = QStringLiteral("取り込み先を選択してください");
const QString kConfirmCopy = QStringLiteral("指定した取り込み先にファイルをコピーします。よろしいですか？");
const QString kMyDocuments = QStringLiteral("マイ ドキュメント");

// The messages of a listing that meets an empty or vanished folder: [case][gone].
const QString kEndEmpty = QStringLiteral("すべてのフォルダにファイルが存在しないので処理を終了します。");
const QString kEndGone = QStringLiteral("フォルダが存在しないので処理を終了します。");
const QString kPrevEmpty
    = QStringLiteral("前のフォルダにファイルが存在しません。ファイルが存在するフォルダまで移動します。");
const QString kPrevGone
    = QStringLiteral("前のフォルダは存在しません。ファイルが存在するフォルダまで移動します。");
const QString kNextEmpty
    = QStringLiteral("次のフォルダにファイルが存在しません。ファイルが存在するフォルダまで移動します。");
const QString kNextGone
    = QStringLiteral("次のフォルダは存在しません。ファイルが存在するフォルダまで移動します。");
const QString kThisEmpty
    = QStringLiteral("このフォルダにファイルが存在しません。ファイルが存在するフォルダまで移動します。");
const QString kThisGone
    = QStringLiteral("このフォルダは存在しません。ファイルが存在するフォルダまで移動します。");
const QString kFirstEmpty
    = QStringLiteral("最初のフォルダにファイルが存在しません。ファイルが存在するフォルダまで移動します。");

// Short, because the timer only moves the work out of OnInitDialog and into the event loop.
constexpr int kSimpleModeDelayMs = 10;

// The message for a folder passed over while listing; empty for none.
QString SkipMessage(int direction, bool reload, bool gone)
{
    // The direction decides first; reload matters only when the index has not moved. A first
    // folder that has vanished, with direction 0 and no reload, is passed over without a message.
    if (direction < 0)
        return gone ? kPrevGone : kPrevEmpty;
    if (direction > 0)
        return gone ? kNextGone : kNextEmpty;
    if (reload)
        return gone ? kThisGone : kThisEmpty;
    return gone ? QString() : kFirstEmpty;
}

QPushButton* MakeCardButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

CDlgAutoImport::CDlgAutoImport(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(kCaption);

    auto* top = new QVBoxLayout(this);
    top->addWidget(
        new QLabel(QStringLiteral("取り込みたい画像を選択し、コピーボタンを押してください。"), this));

    auto* destRow = new QHBoxLayout;
    destRow->addWidget(new QLabel(QStringLiteral("取り込み先："), this));
    m_destEdit = new QLineEdit(this);
    m_destEdit->setObjectName(QStringLiteral("destEdit"));
    m_destEdit->setReadOnly(true);
    destRow->addWidget(m_destEdit, 1);
    m_destButton = MakeCardButton(QStringLiteral("取り込み先"), "destButton", this);
    destRow->addWidget(m_destButton);
    top->addLayout(destRow);

    auto* folderRow = new QHBoxLayout;
    m_prevButton = MakeCardButton(QStringLiteral("前のフォルダ"), "prevButton", this);
    m_nextButton = MakeCardButton(QStringLiteral("次のフォルダ"), "nextButton", this);
    folderRow->addWidget(m_prevButton);
    folderRow->addWidget(m_nextButton);
    folderRow->addWidget(new QLabel(QStringLiteral("フォルダ名："), this));
    m_folderName = new QLabel(this);
    m_folderName->setObjectName(QStringLiteral("folderName"));
    folderRow->addWidget(m_folderName, 1);
    top->addLayout(folderRow);

    // Four columns of cells fit beside the scroll bar.
    m_list = new CImportFileList(&m_grid, this);
    // The list was given the address of m_grid, so a change to the marks needs no hand-over, just
    // a repaint of the viewport.
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setFixedSize(720, 420);
    top->addWidget(m_list);

    auto* buttonRow = new QHBoxLayout;
    m_selectAllButton = MakeCardButton(QStringLiteral("すべて選択"), "selectAllButton", this);
    m_clearAllButton = MakeCardButton(QStringLiteral("すべて解除"), "clearAllButton", this);
    m_copyButton = MakeCardButton(QStringLiteral("コピー"), "copyButton", this);
    m_closeButton = MakeCardButton(QStringLiteral("閉じる"), "closeButton", this);
    buttonRow->addWidget(m_selectAllButton);
    buttonRow->addWidget(m_clearAllButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_copyButton);
    buttonRow->addWidget(m_closeButton);
    top->addLayout(buttonRow);

    connect(m_selectAllButton, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(m_clearAllButton, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(m_prevButton, &QPushButton::clicked, this, [this] { OnPrevFolder(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { OnNextFolder(); });
    connect(m_destButton, &QPushButton::clicked, this, [this] { OnDestination(); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_list, &CImportFileList::CellClicked, this, [this](int index) { OnListCellClicked(index); });
    connect(m_list, &CImportFileList::Scrolled, this, [this](int row) { OnListScrolled(row); });
}

CDlgAutoImport::~CDlgAutoImport()
{
    // done() frees the thumbnails as well, so FreeThumbnails has to bear a second call; this one
    // covers a dialog destroyed without having ended.
    FreeThumbnails();
}

QString CDlgAutoImport::DestinationText() const
{
    return m_destEdit->text();
}

void CDlgAutoImport::SetDestinationText(const QString& text)
{
    m_destEdit->setText(text);
}

bool CDlgAutoImport::SimpleMode() const
{
    // Read afresh at each call. Start-up and the modal loop both ask, so the setting must keep its
    // value during a run.
    return MainFrame().Settings().KankyoImportCamwardenMode == 0;
}

QString CDlgAutoImport::CardRoot() const
{
    // An empty setting stays empty; adding the slash would turn it into the root of the whole file
    // system.
    QString root = MainFrame().Settings().m_strAutoImportDrive;
    if (!root.isEmpty() && !root.endsWith(u'/'))
        root += u'/';
    return root;
}

QString CDlgAutoImport::DcimPath() const
{
    const QString root = CardRoot();
    // Looked up at every call, so the path follows the spelling found on the card. Without a
    // camera folder the plain name is used, and listing that path yields no folders.
    const QString name = FindDcimFolder(root);
    return root + (name.isEmpty() ? QStringLiteral("DCIM") : name) + u'/';
}

// With "/home/u/Documents" as the documents folder, "/home/u/Documents/Trip" is shown as "マイ
// ドキュメント/Trip". The result is for display only; m_strDestPath keeps the real path.
QString CDlgAutoImport::DisplayPath(const QString& path)
{
    QString docs;
    if (GetSpecialFolderPath(CSIDL_PERSONAL, &docs) && !docs.isEmpty()) {
        // Trailing slashes go because one is added for the comparison below; the size test leaves
        // a lone "/" intact.
        while (docs.size() > 1 && docs.endsWith(u'/'))
            docs.chop(1);
        // Only a whole leading folder counts: "Documents2" is not inside "Documents".
        if (path == docs || path.startsWith(docs + u'/'))
            return kMyDocuments + path.mid(docs.size());
    }
    return path;
}

// ---- the modal run ----

void CDlgAutoImport::RunModalLoop()
{
    if (!SimpleMode()) {
        CDialogBase::RunModalLoop();
        return;
    }
    // The simple mode never shows the dialog: its timer runs in a loop of its
    // own until the run ends it.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // The run may have ended before this point, and finished would then not come again to stop the
    // loop.
    if (!IsEnded())
        loop.exec();
}

void CDlgAutoImport::done(int result)
{
    // The id is reset to 0, which stands for no timer, so a second call does not kill it again.
    if (m_nTimerId) {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
    FreeThumbnails();
    CDialogBase::done(result);
}

// The close button's enabled state serves as the busy flag: EnableControls(false) clears it and
// EnableControls(true) always sets it. Outside a modal run the flag is not consulted.
void CDlgAutoImport::OnCancel()
{
    // While a handler works every control is disabled; the key that closes the
    // dialog must wait as the button does.
    if (InModalRun() && !m_closeButton->isEnabled())
        return;
    EndDialog(IDCANCEL);
}

bool CDlgAutoImport::OnInitDialog()
{
    // Start values are set here as well as in the class, so a further run of the same object does
    // not begin with the state of the last one.
    m_bPlaced = false;
    m_bBlocks = false;
    m_strDestPath.clear();
    m_grid.columns = m_nRows = m_nVisibleRows = 0;
    m_bFirstDisplay = true;

    if (!CollectCardFolders()) {
        Warn(kNoFolders, kCaption);
        EndDialog(3);
        return false;
    }

    m_nCurFolder = 0;
    // The two modes fill the list differently: the simple mode stores full paths from all folders,
    // the standard mode bare names that belong to the folder at m_nCurFolder.
    const bool listed = SimpleMode() ? CollectAllCardFiles() : ListFolderFiles(0, false);
    if (!listed) {
        Warn(kNoFiles, kCaption);
        EndDialog(3);
        return false;
    }
    m_grid.loadedMarks = QByteArray(m_grid.files.size(), 0);
    if (!SimpleMode())
        m_grid.checkMarks = QByteArray(m_grid.files.size(), 0);

    // The folder selected in the main window is the first destination offered.
    QString selected = g_DesktopManager.GetSelectedFolderDir(false);
    // The size test keeps a destination of "/" from being cut down to nothing.
    while (selected.size() > 1 && selected.endsWith(u'/'))
        selected.chop(1);
    if (!selected.isEmpty()) {
        // The real path and the text shown are kept apart. Without a selected folder the field
        // shows a prompt while m_strDestPath stays empty, and EnableControls therefore keeps the
        // copy button off.
        m_strDestPath = selected;
        m_destEdit->setText(DisplayPath(selected));
    } else {
        m_destEdit->setText(kChooseDestination);
    }

    // The simple mode stops here: no geometry, thumbnails or button states are prepared for a
    // dialog that is not shown.
    if (SimpleMode()) {
        m_nTimerId = startTimer(kSimpleModeDelayMs);
        return true;
    }

    m_destEdit->deselect();
    m_destEdit->setCursorPosition(m_destEdit->text().size());
    // The layout is brought up to date first, so that adjustSize and the width and height used for
    // centring reflect the final contents.
    if (layout())
        layout()->activate();
    adjustSize();
    // The empty branch is intended: the screen is used only when CenterOver reports false. A
    // dialog 760 wide on a screen of 1920 then starts at (1920 - 760) / 2 = 580, and never left of
    // or above 0.
    if (CenterOver(MainWindow())) {
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(
            std::max(0, r.x() + (r.width() - width()) / 2), std::max(0, r.y() + (r.height() - height()) / 2));
    }
    if (!ShowFolder()) {
        EndDialog(3);
        return false;
    }
    // Comes after ShowFolder, since the thumbnail pass can remove files and the buttons depend on
    // what remains.
    EnableControls(true);
    m_bFirstDisplay = false;
    return true;
}

// ---- the card's folders and files ----

bool CDlgAutoImport::CollectCardFolders()
{
    m_cardFolders = ListCardFolders(DcimPath());
    return !m_cardFolders.isEmpty();
}

bool CDlgAutoImport::ListCardFolder(const QString& folder, QStringList* names) const
{
    // The leading "::" selects the free function; without it the method would call itself without
    // end.
    return ::ListCardFolder(DcimPath() + folder, names);
}

// Looks for the nearest folder with files, starting at m_nCurFolder. Each failed pass removes one
// folder from the list, so the loop ends either with files or with an empty list. On success
// m_nCurFolder is the index of the folder listed.
bool CDlgAutoImport::ListFolderFiles(int direction, bool reload)
{
    m_grid.files.clear();
    bool messageShown = false;
    for (;;) {
        if (m_cardFolders.isEmpty())
            return false;
        // Keeps the index valid when the caller stepped past an end or the list has become
        // shorter.
        m_nCurFolder = std::clamp(m_nCurFolder, 0, int(m_cardFolders.size()) - 1);
        QStringList names;
        const bool present = ListCardFolder(m_cardFolders.at(m_nCurFolder), &names);
        if (present && !names.isEmpty()) {
            m_grid.files = names;
            return true;
        }
        // Removed for the rest of the run, so the folder buttons no longer lead to it.
        m_cardFolders.removeAt(m_nCurFolder);
        if (m_cardFolders.isEmpty()) {
            Warn(present ? kEndEmpty : kEndGone, kCaption);
            return false;
        }
        // One message at most per call, however many folders are passed over. A case without text
        // does not use it up, so a later folder can still be reported.
        if (!messageShown) {
            const QString text = SkipMessage(direction, reload, !present);
            if (!text.isEmpty()) {
                Warn(text, kCaption);
                messageShown = true;
            }
        }
        // With folders A, B, C and B empty at index 1, removal moves C to index 1. Going forward
        // therefore stays put and finds C, while going back steps to 0 and finds A. An empty last
        // folder going forward falls back to the one before it.
        if (direction < 0) {
            if (m_nCurFolder != 0)
                --m_nCurFolder;
        } else if (m_nCurFolder == m_cardFolders.size()) {
            --m_nCurFolder;
        }
    }
}

bool CDlgAutoImport::CollectAllCardFiles()
{
    m_grid.files.clear();
    for (const QString& folder : std::as_const(m_cardFolders)) {
        QStringList names;
        // A folder that has vanished is passed over silently; the others still count.
        if (!ListCardFolder(folder, &names))
            continue;
        for (const QString& name : std::as_const(names))
            m_grid.files.append(DcimPath() + folder + u'/' + name);
    }
    return !m_grid.files.isEmpty();
}

// The order matters: records and marks are sized to the new file list before the cells are laid
// out, and loading comes last because it can drop files again. Callers must have filled
// m_grid.files first.
bool CDlgAutoImport::ShowFolder()
{
    AllocThumbnails();
    m_grid.checkMarks = QByteArray(m_grid.files.size(), 0);
    m_grid.loadedMarks = QByteArray(m_grid.files.size(), 0);
    m_list->ResetScroll();
    m_folderName->setText(m_cardFolders.value(m_nCurFolder));
    LayoutList();
    PlaceCells();
    if (LoadFolderThumbnails() == CARD_THUMBS_FAILED)
        return false;
    // Nothing placed is no failure: the dialog stays open, so the user can go on to another
    // folder.
    if (!m_bPlaced)
        Warn(kNothingDetected, kCaption);
    return true;
}

// A delta of 0 lists the same folder again. After false the grid is empty, and the callers end the
// dialog.
bool CDlgAutoImport::ChangeFolder(int delta, bool reload)
{
    FreeThumbnails();
    // Emptied before ListFolderFiles, which may show a message: a repaint of the list behind it
    // then finds no files of the old folder.
    m_grid.files.clear();
    m_grid.checkMarks.clear();
    m_grid.loadedMarks.clear();
    m_nCurFolder += delta;
    if (!ListFolderFiles(delta, reload))
        return false;
    m_bFirstDisplay = true;
    m_folderName->clear();
    if (!ShowFolder())
        return false;
    m_bFirstDisplay = false;
    return true;
}

void CDlgAutoImport::EnableControls(bool enable)
{
    if (enable) {
        m_list->setEnabled(true);
        m_closeButton->setEnabled(true);
        m_destButton->setEnabled(true);
        m_prevButton->setEnabled(m_nCurFolder != 0);
        // With three folders the button is on at indexes 0 and 1 and off at 2.
        m_nextButton->setEnabled(m_nCurFolder < m_cardFolders.size() - 1);
        const bool files = !m_grid.files.isEmpty();
        m_selectAllButton->setEnabled(files);
        m_clearAllButton->setEnabled(files);
        const bool chosen = m_grid.checkMarks.contains(char(1));
        // Copying needs files, at least one mark and a real destination path; the slash test rules
        // out the empty path left when nothing has been chosen.
        m_copyButton->setEnabled(files && m_strDestPath.contains(u'/') && chosen);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_closeButton),
                 static_cast<QWidget*>(m_destButton), static_cast<QWidget*>(m_prevButton),
                 static_cast<QWidget*>(m_nextButton), static_cast<QWidget*>(m_selectAllButton),
                 static_cast<QWidget*>(m_clearAllButton), static_cast<QWidget*>(m_copyButton)})
            w->setEnabled(false);
    }
    // Takes effect only when the controls have just been enabled, since a disabled button does not
    // accept the focus.
    m_closeButton->setFocus();
}

// ---- handlers ----

void CDlgAutoImport::SetAllMarks(char value)
{
    EnableControls(false);
    // Passing the size also resizes the array, so there is one mark for each file afterwards.
    m_grid.checkMarks.fill(value, m_grid.files.size());
    m_list->viewport()->update();
    EnableControls(true);
}

void CDlgAutoImport::OnSelectAll()
{
    SetAllMarks(1);
}

void CDlgAutoImport::OnClearAll()
{
    SetAllMarks(0);
}

void CDlgAutoImport::OnPrevFolder()
{
    EnableControls(false);
    if (!ChangeFolder(-1, false)) {
        // Ends the run directly, because OnCancel would refuse while the controls are disabled.
        // OnNextFolder and OnCopy do the same.
        EndDialog(3);
        return;
    }
    EnableControls(true);
}

void CDlgAutoImport::OnNextFolder()
{
    EnableControls(false);
    if (!ChangeFolder(+1, false)) {
        EndDialog(3);
        return;
    }
    EnableControls(true);
}

void CDlgAutoImport::OnDestination()
{
    // The wait cursor covers only the building of the dialog and is taken away before the user has
    // to work in it.
    std::optional<WaitCursor> wait(std::in_place);
    CDlgImportDest dest(this, nullptr);
    wait.reset();
    dest.DoModal();
    // The destination dialog writes its choice through the owner interface, so its result is not
    // needed here; the copy button is judged again by the new path.
    EnableControls(true);
}

void CDlgAutoImport::OnCopy()
{
    EnableControls(false);
    // Any other result, a cancelled copy included, leaves the list and its marks as they are.
    if (CopySelectedFiles() == CARD_COPY_SOME_FAILED) {
        // Files may have gone from the card: list the folder again.
        if (!ChangeFolder(0, true)) {
            EndDialog(3);
            return;
        }
    }
    EnableControls(true);
}

void CDlgAutoImport::OnListCellClicked(int index)
{
    // Rejects a click that belongs to no file, so the mark access below stays in range.
    if (index < 0 || index >= m_grid.checkMarks.size())
        return;
    m_grid.checkMarks[index] = m_grid.checkMarks.at(index) ? 0 : 1;
    m_list->viewport()->update();
    // A toggled mark may be the first one set or the last one cleared, which switches the copy
    // button.
    EnableControls(true);
}

void CDlgAutoImport::OnListScrolled(int row)
{
    // Loading can drop files and so move the list again; a scroll reported meanwhile must not
    // start a second pass over the same records.
    if (m_bLoadingThumbs)
        return;
    m_bLoadingThumbs = true;
    const int result = LoadFolderThumbnails();
    // Cleared before ScrollToRow, or a scroll reported from there would be ignored and the earlier
    // row would get no thumbnails.
    m_bLoadingThumbs = false;
    // Everything that came into view was dropped: go one row back, where
    // something is left to see.
    if (result == CARD_THUMBS_DROPPED && !m_bPlaced && row > 0)
        m_list->ScrollToRow(row - 1);
    EnableControls(true);
}

void CDlgAutoImport::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nTimerId) {
        OnTimer(event->timerId());
        return;
    }
    CDialogBase::timerEvent(event);
}

void CDlgAutoImport::OnTimer(int id)
{
    if (id != m_nTimerId)
        return;
    // Qt timers repeat, and the dialogs below run event loops of their own. Left alive, the timer
    // would open the destination dialog again every 10 ms.
    killTimer(m_nTimerId);
    m_nTimerId = 0;
    CDlgImportDest dest(this, nullptr);
    if (dest.DoModal() == IDOK) {
        BringMainWindowToFront();
        if (ShowMessage(kConfirmCopy, kCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            CopySelectedFiles();
    }
    // Reached on every path: a cancelled destination, a refused confirmation and a copy with any
    // result all end the run with 1.
    EndDialog(1);
}
