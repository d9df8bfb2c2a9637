#pragma once
// "頁並べ替え": the pages of a stack in a drag-reorder list. On OK the result
// holds, for each row from top to bottom, the index of its page in the array
// the caller filled.
#include "platform/ui/dialogbase.h"
#include "store/records/records.h"

#include <vector>

class CSortListCtrl;

class CDlgPageSort : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 10370, IDC_LIST = 10371 };

    explicit CDlgPageSort(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    CSortListCtrl* List() const { return m_list; }

    // In: the pages in page order. Out after OK: the new order as indices into it.
    std::vector<ItemData> m_pages;
    std::vector<int> m_result;

private:
    CSortListCtrl* m_list;
};

// The image number of a page in the title and page-order lists; -1 (no image)
// for an encrypted page.
int PageImageOf(const ItemData& page);

// Shows the stack's pages (in page order) in the page-order dialog; after OK the
// new order, as the old place of the page at each place. false when cancelled.
bool RunPageSortDialog(const std::vector<ItemData>& pages, std::vector<int>* order);
