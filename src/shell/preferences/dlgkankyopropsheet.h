#pragma once
// The preferences sheet "環境設定": its pages as tabs, OK and Cancel, no Apply.
// Leaving a page (another tab, or OK) runs the page's check first, and a page
// whose check fails stays in front. The sheet owns the pages added to it.
#include "platform/ui/dialogbase.h"

#include <vector>

class CKankyoPage;
class QTabWidget;

class CDlgKankyoPropSheet : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgKankyoPropSheet(const QString& caption, QWidget* owner = nullptr);

    void AddPage(CKankyoPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CKankyoPage* GetPage(int index) const;
    int GetActiveIndex() const;
    CKankyoPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Leaves the current page for that one; false when the current page's check
    // keeps the user there.
    bool SetActivePage(int index);
    QTabWidget* Tabs() const { return m_tabs; }

    bool OnInitDialog() override;
    void OnOK() override;

protected:
    // Right clicks on the sheet itself do nothing.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnTabChanged(int index);

    QTabWidget* m_tabs = nullptr;
    std::vector<CKankyoPage*> m_pages;
    int m_nActive = -1;
    bool m_bSwitching = false;
};
