#include "browser/dialogs/dlgpagesort.h"

#include "browser/listpane/datalistmodel.h"
#include "browser/listpane/itemkindimages.h"
#include "shell/controls/sortlistctrl.h"
#include "store/desktop/desktopmanager.h"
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

bool RunPageSortDialog(qint32 stackNo, int pageCount, std::vector<int>* order)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    CDlgPageSort dlg;
    if (!db.FirstStackPage(stackNo)) {
        ShowMessage(QStringLiteral("エラーが発生しました。ReorderStack"), QString(), MB_OK);
        return false;
    }
    for (int i = 0; i < pageCount; ++i) {
        ItemData page;
        bool end = false;
        if (!db.NextItem(page, end) || end)
            break;
        dlg.m_pages.push_back(page);
    }
    (void)db.EndItem(); // closing a read cursor
    const int count = int(dlg.m_pages.size());
    if (dlg.DoModal() != IDOK || int(dlg.m_result.size()) != count)
        return false;
    // new[old position of the page at place j] = j + 1
    std::vector<qint32> newNumbers(size_t(count), 0);
    for (int j = 0; j < count; ++j) {
        const int old = dlg.m_result[size_t(j)];
        if (old < 0 || old >= count)
            return false;
        newNumbers[size_t(old)] = j + 1;
    }
    if (!db.ReorderStackPages(stackNo, count, newNumbers.data()))
        return false;
    if (order)
        *order = dlg.m_result;
    return true;
}
