/*
 * Runs a tabbed sheet whose pages are set up on first display and checked when left. Tab changes
 * arrive in OnTabChanged after Qt has already switched, so a refused change is undone there.
 * m_nActive holds the page the sheet regards as current, and m_bSwitching mutes the handler while
 * the sheet itself moves the tabs.
 */
#include "shell/preferences/dlgkankyopropsheet.h"

#include "shell/preferences/kankyopage.h"

#include <QMouseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

CDlgKankyoPropSheet::CDlgKankyoPropSheet(const QString& caption, QWidget* owner)
    : CDialogBase(owner)
{
    setObjectName(QStringLiteral("KankyoPropSheet"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));
    connect(m_tabs, &QTabWidget::currentChanged, this, &CDlgKankyoPropSheet::OnTabChanged);
}

void CDlgKankyoPropSheet::AddPage(CKankyoPage* page)
{
    m_pages.push_back(page);
    // Adding the first tab makes it current and emits currentChanged; unmuted, that would
    // initialize the page already here instead of in OnInitDialog.
    m_bSwitching = true;
    m_tabs->addTab(page, page->Caption());
    m_bSwitching = false;
}

CKankyoPage* CDlgKankyoPropSheet::GetPage(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

int CDlgKankyoPropSheet::GetActiveIndex() const
{
    return m_nActive;
}

bool CDlgKankyoPropSheet::SetActivePage(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        return false;
    m_tabs->setCurrentIndex(index);
    // The handler has run by the time setCurrentIndex returns, so m_nActive tells whether the
    // current page let go.
    return m_nActive == index;
}

bool CDlgKankyoPropSheet::OnInitDialog()
{
    if (m_pages.empty())
        return true;
    m_bSwitching = true;
    m_tabs->setCurrentIndex(0);
    m_bSwitching = false;
    // Set by hand because the muted handler did not do it.
    m_nActive = 0;
    m_pages.front()->EnsureInitialized();
    return true;
}

void CDlgKankyoPropSheet::OnTabChanged(int index)
{
    if (m_bSwitching || index == m_nActive)
        return;
    CKankyoPage* current = GetPage(m_nActive);
    if (current && !current->OnKillActive()) {
        // Without the guard, going back would re-enter this handler.
        m_bSwitching = true;
        m_tabs->setCurrentIndex(m_nActive);
        m_bSwitching = false;
        return;
    }
    m_nActive = index;
    if (CKankyoPage* page = GetPage(index))
        page->EnsureInitialized();
}

void CDlgKankyoPropSheet::OnOK()
{
    CKankyoPage* current = GetActivePage();
    if (current && !current->OnKillActive())
        return;
    for (CKankyoPage* page : m_pages) {
        // Pages not yet displayed have unfilled controls, and storing those would overwrite their
        // values. The others passed their check when they were left.
        if (page->IsInitialized())
            page->OnOK();
    }
    EndDialog(IDOK);
}

void CDlgKankyoPropSheet::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    CDialogBase::mousePressEvent(event);
}

void CDlgKankyoPropSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    CDialogBase::mouseReleaseEvent(event);
}
