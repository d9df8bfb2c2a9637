/*
 * Ends a criteria sheet through either of two buttons that share Press, which checks the active
 * page, records the scope and has the pages store their values. The static functions reduce tree
 * nodes to a plain album kind and number, so that the selected node, the last search and the file
 * page's choice can be compared. The second button is set from the current album at the start and
 * again whenever the file page reports another album.
 */
#include "search/sheet/dlgsearchpropertysheet.h"

#include "shell/preferences/kankyopage.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"

#include <QDialogButtonBox>
#include <QPushButton>

CDlgSearchPropertySheet::CDlgSearchPropertySheet(
    const QString& caption, const QString& searchText, QWidget* owner)
    : CDlgKankyoPropSheet(caption, owner)
{
    setObjectName(QStringLiteral("SearchPropertySheet"));
    QPushButton* ok = GetDlgItem<QPushButton>(IDOK);
    QPushButton* cancel = GetDlgItem<QPushButton>(IDCANCEL);
    auto* box = qobject_cast<QDialogButtonBox*>(ok->parentWidget());
    // OK leaves the button box, which would show it again, and stays a hidden
    // control of the sheet.
    if (box)
        box->removeButton(ok);
    ok->setParent(this);
    ok->hide();
    m_search = new QPushButton(searchText);
    m_again = new QPushButton(QStringLiteral("再検索"));
    SetDlgCtrlID(m_search, kSearchButton);
    SetDlgCtrlID(m_again, kSearchAgainButton);
    m_search->setFont(ok->font());
    m_again->setFont(ok->font());
    if (box) {
        box->removeButton(cancel);
        // A button with ActionRole neither accepts nor rejects the dialog by itself, so these two
        // close the sheet only through Press.
        box->addButton(m_search, QDialogButtonBox::ActionRole);
        box->addButton(m_again, QDialogButtonBox::ActionRole);
        box->addButton(cancel, QDialogButtonBox::RejectRole);
    }
    m_search->setDefault(true);
    m_search->setAutoDefault(true);
    ok->setDefault(false);
    setTabOrder(m_search, m_again);
    setTabOrder(m_again, cancel);
    connect(m_search, &QPushButton::clicked, this, [this] { Press(1); });
    connect(m_again, &QPushButton::clicked, this, [this] { Press(2); });
}

// Bits 0x70 tell the album group, and the result is always the album node's own kind: a folder
// kind 0x123 has group 0x20 and gives 0x122, a calendar kind 0x1010 gives 0x112. Kind 0x121 gives
// none, because its low three bits are 1. Both pointers must be valid.
void CDlgSearchPropertySheet::AlbumOfNode(int kind, int number, int* albumKind, int* albumNo)
{
    *albumKind = 0;
    *albumNo = 0;
    int group = 0;
    if ((kind & 0x1000) != 0)
        group = kind & 0x70; // a calendar day of an album
    else if ((kind & 0x3F00) == 0x100 && (kind & 7) != 1)
        group = kind & 0x70; // the album node or one of its folders
    if (group != 0x10 && group != 0x20 && group != 0x40)
        return;
    *albumKind = 0x100 | group | 2;
    *albumNo = number;
}

void CDlgSearchPropertySheet::CurrentAlbum(int* albumKind, int* albumNo)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    AlbumOfNode(node.Kind, node.DesktopNo, albumKind, albumNo);
    if (*albumKind != 0 || node.Kind != NK_SEARCH_RESULT)
        return;
    // Every search ends on its results: a search started from there goes on in
    // the album they came from, not in whichever album happens to be first.
    int kind = 0, number = 0;
    g_DesktopManager.GetSearchDesktop(&kind, &number);
    if (kind == 0)
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
    AlbumOfNode(kind, number, albumKind, albumNo);
    // The remembered album counts only while the desktop manager still has an entry for it.
    if (*albumKind != 0 && !g_DesktopManager.GetDesktopEntry(*albumKind, *albumNo)) {
        *albumKind = 0;
        *albumNo = 0;
    }
}

void CDlgSearchPropertySheet::EnableSearchAgain(int albumKind, int albumNo)
{
    int searchKind = 0, searchNo = 0;
    g_DesktopManager.GetSearchDesktop(&searchKind, &searchNo);
    int kind = 0, number = 0;
    AlbumOfNode(albumKind, albumNo, &kind, &number);
    int lastKind = 0, lastNo = 0;
    AlbumOfNode(searchKind, searchNo, &lastKind, &lastNo);
    // Both sides were reduced to albums, so a search made in a folder matches its album. The test
    // for 0 is needed because two nodes without an album would otherwise compare equal.
    m_again->setEnabled(kind != 0 && kind == lastKind && number == lastNo);
}

bool CDlgSearchPropertySheet::OnInitDialog()
{
    int kind = 0, number = 0;
    CurrentAlbum(&kind, &number);
    EnableSearchAgain(kind, number);
    return CDlgKankyoPropSheet::OnInitDialog();
}

void CDlgSearchPropertySheet::Press(int scope)
{
    // A page that refuses keeps the sheet open, with m_nScope unchanged and no page's OnOK run.
    CKankyoPage* current = GetActivePage();
    if (current && !current->OnKillActive())
        return;
    m_nScope = scope;
    // A page not yet initialised has unfilled controls, and reading them would overwrite its
    // starting values: the word page would get similarity -1 from its empty field.
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->IsInitialized())
            GetPage(i)->OnOK();
    EndDialog(IDOK);
}
