/*
 * Handles the four import buttons of the navigator, each of which ends with the dialog closed. The
 * card button only sets a flag; AfterClose then searches for cards and either imports from one or,
 * through NoCardFound, arranges to wait for one. The scanner and file buttons check the current
 * folder and post a command, and the album button posts its command unchecked. The camera watch
 * enters later through ImportFromCards, on a navigator object made just for that.
 */
#include "output/navigators/dlgnaviinput.h"

#include "browser/context/itembrowser.h"
#include "output/navigators/camerawatch.h"
#include "output/navigators/camwarden.h"
#include "output/navigators/carddrives.h"
#include "output/navigators/dlgselectdrive.h"
#include "shell/cardimport/dlgautoimport.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/systeminfo.h"

#include <utility>

namespace {

const QString kCardCaption = QStringLiteral("デジカメから取り込む");
const QString kNaviCaption = QStringLiteral("入力ナビ");
const QString kCalendarShown = QStringLiteral("カレンダー表示の為、ファイルを取り込むことができません。");
const QString kConnectHint = QStringLiteral(
    "デジタルカメラまたはメディアが挿入されているカードリーダを\nUSBケーブルでパソコンと接続してください。");

bool IsLocalOrNetworkFolder(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_LOCAL_FOLDER || kind == NK_NETWORK_ALBUM
        || kind == NK_NETWORK_FOLDER;
}

} // namespace

CDlgNaviInput::CDlgNaviInput(IBrowserFrame& frame, IItemBrowser& view, QWidget* owner)
    : CNaviDialog(312, owner)
    , m_frame(frame)
    , m_view(view)
{
}

void CDlgNaviInput::OnButton(int id)
{
    switch (id) {
    case IDC_CARD:
        OnImportFromCard();
        break;
    case IDC_SCANNER:
        OnScanner();
        break;
    case IDC_FILES:
        OnImportFiles();
        break;
    case IDC_ALBUM:
        OnAddAlbum();
        break;
    default:
        break;
    }
}

// Refuses the calendar view first, then any folder that is not a local or network one. Unlike
// ImportToFolder, it does not accept removable folders.
bool CDlgNaviInput::CardDestinationAccepted()
{
    if (m_frame.Settings().m_bCalendarView) {
        ShowMessage(kCalendarShown, kCardCaption, MB_OK);
        return false;
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (!IsLocalOrNetworkFolder(node.Kind)) {
        ShowMessage(QStringLiteral("ファイルを取り込むことができるフォルダが選択されていません。\n"
                                   "ローカルアルバムのフォルダを選択してください。"),
            kCardCaption, MB_OK);
        return false;
    }
    return true;
}

void CDlgNaviInput::OnImportFromCard()
{
    if (!CardDestinationAccepted()) {
        EndDialog(IDCANCEL);
        return;
    }
    // The search and the import run once the navigator is gone.
    m_bCardImport = true;
    EndDialog(IDOK);
}

void CDlgNaviInput::AfterClose()
{
    // The flag is cleared as it is read, so a further AfterClose does not start the import again.
    // The import runs before the base class does its own part of the closing.
    if (std::exchange(m_bCardImport, false))
        ImportFromCard();
    CNaviDialog::AfterClose();
}

void CDlgNaviInput::ImportFromCard()
{
    const QStringList cards = FindCardDrives();
    if (cards.isEmpty()) {
        NoCardFound();
        return;
    }
    ImportFromCards(cards);
}

// Asks, picks one card and runs the import on it. The list must not be empty, because its first
// entry is taken below; ImportFromCard checks this before the call. Each way out leaves
// m_saCardDrives empty, while m_strDrive keeps the last choice.
void CDlgNaviInput::ImportFromCards(const QStringList& cards)
{
    m_saCardDrives = cards;
    if (ShowMessage(QStringLiteral("DCF規格に準ずるリムーバブルメディアが見つかりました。\n"
                                   "ここからファイルを取り込みますか？"),
            kNaviCaption, MB_OKCANCEL)
        != IDOK) {
        m_saCardDrives.clear();
        return;
    }
    if (m_saCardDrives.size() > 1) {
        // The dialog works on m_saCardDrives itself and cuts it down to the chosen drive. With
        // "/run/media/u/A/" and "/run/media/u/B/" listed and the second chosen, only B is left, so
        // first() below gives B. A single card skips the dialog and is first() anyway.
        CDlgSelectDrive choice(m_saCardDrives, m_frame.Window());
        if (choice.DoModal() != IDOK) {
            m_saCardDrives.clear();
            return;
        }
    }
    m_strDrive = m_saCardDrives.first();
    m_saCardDrives.clear();

    // The drive stands in the settings only while the import dialog exists; the inner block
    // destroys the dialog before the setting is cleared again.
    m_frame.Settings().m_strAutoImportDrive = m_strDrive;
    {
        CDlgAutoImport import(m_frame.Window());
        (void)import.DoModal();
    }
    m_frame.Settings().m_strAutoImportDrive.clear();

    // The display is refreshed whatever the import dialog returned, as its result is dropped. The
    // selection is read anew here, after the import.
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    m_view.RedisplayItems(node);
    m_view.RelayoutPanes();
    SelectCurrentFolderNode();
}

// Compares each child's SubPath with the path of the current folder and selects the first match.
// Without a tree, a selected node or a match, the selection stays as it is.
void CDlgNaviInput::SelectCurrentFolderNode()
{
    IDesktopTree* tree = m_view.Tree();
    const TreeNode parent = m_view.SelectedNode();
    if (!tree || !parent)
        return;
    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    for (const TreeNode child : tree->ChildNodes(parent)) {
        ResolvedNode resolved;
        if (tree->ResolveNode(child, &resolved) != 0)
            return;
        // Compared exactly: "Photos" and "photos" are two folders here.
        if (resolved.SubPath == current.Path) {
            (void)tree->SelectNode(child); // the view follows the tree's selection
            return;
        }
    }
}

void CDlgNaviInput::NoCardFound()
{
    // With this version code the user only gets instructions; neither the tool nor the program's
    // own watch is started.
    if (GetWindowsVersionCode() == 10) {
        ShowMessage(
            QStringLiteral("デジタルカメラまたはメディアが挿入されているカードリーダをUSBケーブルでパソコン"
                           "と接続してください。\nUSB接続を行うと”Windows "
                           "が実行する動作を選んでください。”というリストが出てきます。\nリストの中から”"
                           "Orrindav.2.0”を選択し、”OK”ボタンを押してください。"),
            kNaviCaption, MB_OK);
        return;
    }
    // The maker's tool when it is installed; otherwise the program watches for
    // the camera itself and opens the import when one is connected.
    if (!IsCamwardenRunning() && !CCameraWatch::Instance().IsRunning()
        && StartCamwarden() != CamwardenStart::Started)
        CCameraWatch::Instance().Start([&frame = m_frame, &view = m_view](const QStringList& cards) {
            // The callback can run long after this dialog is gone, so it holds the frame and the
            // view themselves and not the dialog. Both must outlive the watch. The navigator made
            // here is never shown; it only lends its methods, and the destination is checked again
            // because the folder may have changed since.
            CDlgNaviInput import(frame, view);
            if (import.CardDestinationAccepted())
                import.ImportFromCards(cards);
        });
    ShowMessage(kConnectHint, kNaviCaption, MB_OK);
}

void CDlgNaviInput::OnScanner()
{
    ImportToFolder(QStringLiteral("スキャナから取り込む"), cmd::Scan);
}

void CDlgNaviInput::OnImportFiles()
{
    ImportToFolder(QStringLiteral("画像ファイルを取り込む"), cmd::Import);
}

// Each refusal closes the navigator with IDCANCEL and posts nothing. The command is posted only
// once the destination is accepted.
void CDlgNaviInput::ImportToFolder(const QString& caption, int command)
{
    if (m_frame.Settings().m_bCalendarView) {
        ShowMessage(kCalendarShown, caption, MB_OK);
        EndDialog(IDCANCEL);
        return;
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    bool accepted = IsLocalOrNetworkFolder(node.Kind);
    if (node.Kind == NK_REMOVABLE_ALBUM || node.Kind == NK_REMOVABLE_FOLDER) {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        // The entry is looked up under the album kind even when the node is a folder, as it is the
        // desktop's entry that tells whether it is read-only. A missing entry falls through to the
        // message that no folder is selected.
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number);
        if (entry && entry->ReadOnly) {
            ShowMessage(QStringLiteral("取り込み先が書き込み可能ではありません。"), caption, MB_OK);
            EndDialog(IDCANCEL);
            return;
        }
        accepted = entry != nullptr;
    }
    if (!accepted) {
        ShowMessage(QStringLiteral("取り込み先のフォルダが選択されていません。"), caption, MB_OK);
        EndDialog(IDCANCEL);
        return;
    }
    Post(command);
    EndDialog(IDOK);
}

void CDlgNaviInput::OnAddAlbum()
{
    Post(cmd::RegisterAlbum);
    EndDialog(IDOK);
}
