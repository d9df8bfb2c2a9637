/*
 * Lists pages for reordering by drag and hands back the resulting order as indices, leaving the
 * pages themselves as they are. RunPageSortDialog is the way in: it copies the pages into the
 * dialog, OnInitDialog makes one row for each, and OnOK reads the row order into m_result.
 */
#include "browser/dialogs/dlgpagesort.h"

#include "browser/listpane/datalistmodel.h"
#include "browser/listpane/itemkindimages.h"
#include "shell/controls/sortlistctrl.h"
#include "store/files/itempath.h"
#include "store/services/mainframe.h"

#include <QVBoxLayout>

CDlgPageSort::CDlgPageSort(QWidget* owner)
    : CDialogBase(owner)
    , m_list(new CSortListCtrl(this))
{
    setWindowTitle(QStringLiteral("頁並べ替え"));
    SetDlgCtrlID(m_list, IDC_LIST);
    m_list->setHeaderLabels({QStringLiteral("タイトル")});
    m_list->setMinimumSize(300, 260);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
}

int PageImageOf(const ItemData& page)
{
    // Tested before the type, so an encrypted stack gets no image either.
    if (page.ExtFlag & 1)
        return -1;
    if (page.ItemType == IT_STACK)
        return 0;
    return CDataListModel::ImageOf(page.ItemType, page.Ext);
}

bool CDlgPageSort::OnInitDialog()
{
    const bool withExt = MainFrame().Settings().KankyoShowExtMode != 0;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const ItemData& page = m_pages[i];
        const QString text = withExt ? ItemFileName(page) : page.Title;
        // The row carries its page's index, which stays with it when it is dragged. Pages A, B, C
        // reordered to C, A, B come back as 2, 0, 1.
        m_list->AddRow(text, ItemKindImage(PageImageOf(page)), int(i));
    }
    m_list->setFocus();
    return true;
}

void CDlgPageSort::OnOK()
{
    m_result = m_list->RowOrder();
    CDialogBase::OnOK();
}

bool RunPageSortDialog(const std::vector<ItemData>& pages, std::vector<int>* order)
{
    CDlgPageSort dlg;
    dlg.m_pages = pages;
    // A result that doesn't name as many rows as there were pages counts as a cancel; in both
    // cases *order is left untouched.
    if (dlg.DoModal() != IDOK || dlg.m_result.size() != pages.size())
        return false;
    *order = dlg.m_result;
    return true;
}
