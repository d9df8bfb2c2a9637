// The left pane while no album tree is registered (the browser's own tests): two
// tabs over captions, and the tree's substitute, whose selections reach the view
// as the tree's would.
#include "browser/mainview/folderpane.h"
#include "browser/mainview/mainview.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktoptreesubstitute.h"

#include <QLabel>
#include <QTabWidget>

namespace {

// Each selection in this tree ends in CMainView::OnTreeSelChanged, so the view's own selection
// handling runs even though no real tree exists.
class MainViewTreeSubstitute final : public CDesktopTreeSubstitute
{
public:
    explicit MainViewTreeSubstitute(CMainView& view)
        : CDesktopTreeSubstitute(view)
        , m_view(view)
    {
    }

protected:
    // The node is read back from the tree at this moment, so the view gets whatever the tree then
    // holds as selected.
    void AfterSelection() override { m_view.OnTreeSelChanged(SelectedTreeNode()); }

private:
    CMainView& m_view;
};

// Tab 0 is the tree and tab 1 the calendar. The constructor, ShowTab and LeaveCalendar count on
// that order of the addTab calls.
class SubstituteFolderPane final : public IFolderPane
{
public:
    SubstituteFolderPane(CMainView& view, IBrowserFrame& frame)
        : m_frame(frame)
        , m_tabs(new QTabWidget(&view))
        , m_tree(view)
    {
        m_tabs->setObjectName(QStringLiteral("FolderTabCtrl"));
        m_tabs->addTab(new QLabel(QStringLiteral("アルバムツリー")), QStringLiteral("フォルダ"));
        m_tabs->addTab(new QLabel(QStringLiteral("カレンダー")), QStringLiteral("カレンダー"));
        m_tabs->setCurrentIndex(frame.Settings().m_bCalendarView ? 1 : 0);
    }
    // The pane must go before the view deletes its child widgets, or m_tabs would dangle. Deleting
    // the tabs here also takes them off the view's child list.
    ~SubstituteFolderPane() override { delete m_tabs; }
    QWidget* Widget() override { return m_tabs; }
    IDesktopTree* Tree() override { return &m_tree; }
    void ShowFolderTree() override { m_tabs->setCurrentIndex(0); }
    void ShowTab(bool calendar) override { m_tabs->setCurrentIndex(calendar ? 1 : 0); }
    void LeaveCalendar() override
    {
        // The flag is cleared along with the tab, because the view and the refresh commands ask
        // the flag and not the tab.
        m_frame.Settings().m_bCalendarView = 0;
        m_tabs->setCurrentIndex(0);
    }
    // No calendar, no days to mark.
    void UpdateDayStates(bool, bool) override { }
    void UpdateDayShade(const COleDateTime&) override { }

private:
    IBrowserFrame& m_frame;
    QTabWidget* m_tabs;
    MainViewTreeSubstitute m_tree;
};

class SubstituteFactory final : public IFolderPaneFactory
{
public:
    std::unique_ptr<IFolderPane> Create(CMainView& view, IBrowserFrame& frame) override
    {
        return std::make_unique<SubstituteFolderPane>(view, frame);
    }
};

} // namespace

IFolderPaneFactory& IFolderPaneFactory::Substitute()
{
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static SubstituteFactory factory;
    return factory;
}
