/*
 * Switches the left pane between the album tree and the calendar, and puts the earlier album back
 * when the calendar goes. The m_bCalendarView setting says which of the two is wanted; m_bCalendar
 * says that showCalendar saved an album which is still to be put back. A click on a tab arrives in
 * onTabChanged, which runs showCalendar to save the album and selection, or restoreSavedAlbum to
 * hand them back to the desktop manager and the view. ShowFolderTree, ShowTab and LeaveCalendar
 * serve callers outside the tab bar and move the tab with its signals blocked, so that
 * onTabChanged does not run as well.
 */
#include "albumtree/tabpane/foldertabctrl.h"

#include "albumtree/calendar/calendarctrl.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/nodeimages.h"
#include "browser/mainview/mainview.h"
#include "platform/imaging/colorref.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/paintgradient.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"

#include <QLineEdit>
#include <QPainter>
#include <QTabBar>

namespace {

// The calendar tab's picture: a page with a red top.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0xD0, 0x30, 0x30));
    p.setPen(QColor(0x40, 0x40, 0x40));
    // Twelve dots for the days: rows 8, 10 and 12, columns 3, 6, 9 and 12, all inside the page's
    // outline.
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

} // namespace

CFolderTabCtrl::CFolderTabCtrl(CMainView& view, IBrowserFrame& frame, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_frame(frame)
    , m_tabs(new QTabBar(this))
    , m_tree(new CDesktopTreeCtrl(this))
    , m_pathEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("FolderTabCtrl"));
    m_tree->setObjectName(QStringLiteral("2002"));
    m_tree->SetBrowser(&m_view, &m_frame);
    m_pathEdit->setObjectName(QStringLiteral("2010"));
    m_pathEdit->setReadOnly(true);
    m_pathEdit->setFont(m_tree->font());
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setIconSize(QSize(16, 16));
    CNodeImages images;
    m_tabs->addTab(images.Image(CNodeImages::ImageIndex(3, 0, false)), QStringLiteral("フォルダ"));
    m_tabs->addTab(calendarIcon(), QStringLiteral("カレンダー"));
    m_tree->hide();
    m_pathEdit->hide();

    connect(m_tree, &CDesktopTreeCtrl::selectionChanged, &m_view, &CMainView::OnTreeSelChanged);
    connect(m_tree, &CDesktopTreeCtrl::folderCheckChanged, &m_view, &CMainView::SetFolderCheck);
    RegisterCommands();

    // The tab is set before currentChanged is connected, so onTabChanged does not run for it.
    // m_bCalendar stays false on this path, and a later ShowFolderTree only swaps the widgets.
    if (m_frame.Settings().m_bCalendarView) {
        m_tabs->setCurrentIndex(1);
        m_pathEdit->show();
        Calendar()->show();
    } else {
        m_tree->show();
    }
    connect(m_tabs, &QTabBar::currentChanged, this, &CFolderTabCtrl::onTabChanged);
}

CFolderTabCtrl::~CFolderTabCtrl()
{
    // The view is going: a selection change on the way out reaches nobody.
    m_tree->disconnect(&m_view);
}

IDesktopTree* CFolderTabCtrl::Tree()
{
    return m_tree;
}

CCalendarCtrl* CFolderTabCtrl::Calendar()
{
    if (!m_calendar) {
        // The pointer is set before layoutChildren runs, which places the calendar only once it
        // exists. The explicit hide keeps it from appearing together with the pane; the callers
        // decide when it shows.
        m_calendar = new CCalendarCtrl(m_view, m_frame, this);
        m_calendar->hide();
        // Keyboard focus goes from the calendar to the folder line, as when
        // the calendar was made with the pane.
        setTabOrder(m_calendar, m_pathEdit);
        layoutChildren();
    }
    return m_calendar;
}

void CFolderTabCtrl::layoutChildren()
{
    const QRect client = rect();
    m_tabs->setGeometry(0, 0, qMin(client.width(), m_tabs->sizeHint().width()), m_tabs->sizeHint().height());
    const int h = m_tabs->tabRect(0).bottom() + 1;
    const int y0 = qMax(0, h + client.top()) + 10;
    // QRect's right and bottom are the last pixel inside, hence the +1 here and the -1 at the
    // corners below. In a 300 x 500 pane with h = 24, y0 is 34, left 10, right 290 and bottom 490:
    // the tree gets 280 x 456 pixels, the folder line takes the tree's place at the top, and the
    // calendar starts at 34 + 24 + 10 = 68.
    const int left = client.left() + 10, right = client.right() + 1 - 10, bottom = client.bottom() + 1 - 10;
    m_tree->setGeometry(QRect(QPoint(left, y0), QPoint(right - 1, bottom - 1)));
    m_pathEdit->setGeometry(left, y0, qMax(0, right - left), h);
    if (m_calendar)
        m_calendar->setGeometry(QRect(QPoint(left, y0 + h + 10), QPoint(right - 1, bottom - 1)));
}

void CFolderTabCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void CFolderTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The pane's frame below the tab row, and the strip beside the tabs in the
    // panes' background colour.
    const int h = m_tabs->tabRect(0).bottom() + 1;
    p.fillRect(rect().adjusted(0, h, 0, 0), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws one pixel beyond the rectangle's size, so the -1 keeps the right and
    // bottom edges inside the pane. The top edge lies on the last row of the tabs.
    p.drawRect(rect().adjusted(0, h - 1, -1, -1));
    const QRect second = m_tabs->tabRect(1).translated(m_tabs->pos());
    const int x = second.right() + 1 + 2;
    p.fillRect(QRect(x, 0, qMax(0, width() - x), qMax(0, second.height())),
        ColorOfRef(unsigned(m_frame.Settings().KankyoColorGradient1)));
    // The tabs and the folder line take over the tree's font here, so a change of that font
    // reaches them with the next repaint.
    m_tabs->setFont(m_tree->font());
    m_pathEdit->setFont(m_tree->font());
}

void CFolderTabCtrl::restoreSavedAlbum()
{
    g_DesktopManager.SetCurrentDesktop(m_savedKind, m_savedNumber, m_savedSearch);
    m_view.RedisplayItems(m_savedSelection);
    m_view.LayoutPanes(m_view.width(), m_view.height(), true);
    // The saved album is used up: a second ShowFolderTree must not bring it back over a newer
    // choice.
    m_bCalendar = false;
}

void CFolderTabCtrl::ShowFolderTree()
{
    m_tree->show();
    m_pathEdit->hide();
    if (m_calendar)
        m_calendar->hide();
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(0);
    }
    // Only a switch made by showCalendar left an album to return to. The m_bCalendarView setting
    // is not touched here; FinishAlbumRegistration clears it before it calls.
    if (m_bCalendar)
        restoreSavedAlbum();
}

// Changes only what is visible: the setting, m_bCalendar and the saved album stay as they are, so
// the caller has to keep them in step.
void CFolderTabCtrl::ShowTab(bool calendar)
{
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(calendar ? 1 : 0);
    }
    m_tree->setVisible(!calendar);
    m_pathEdit->setVisible(calendar);
    // Hiding must not create a calendar that nobody has asked for yet.
    if (calendar || m_calendar)
        Calendar()->setVisible(calendar);
}

// Unlike ShowFolderTree, this drops the saved album without restoring it: the current album stays
// whatever it is now.
void CFolderTabCtrl::LeaveCalendar()
{
    m_frame.Settings().m_bCalendarView = 0;
    m_bCalendar = false;
    ShowTab(false);
}

void CFolderTabCtrl::UpdateDayStates(bool force, bool clearShades)
{
    // A calendar not made yet reads its days when it is first shown.
    if (m_calendar)
        (void)m_calendar->UpdateDayStates(force, clearShades); // an album that cannot be read keeps its days
}

void CFolderTabCtrl::UpdateDayShade(const COleDateTime& day)
{
    if (m_calendar)
        m_calendar->UpdateDayShade(day);
}

void CFolderTabCtrl::showCalendar()
{
    m_frame.Settings().m_bCalendarView = 1;
    Calendar()->ClearRemembered();
    // Saved before the calendar is shown, because the current album is switched to its
    // calendar-day kind while the calendar is up.
    g_DesktopManager.GetSelection(&m_savedSelection, nullptr);
    m_savedSearch = g_DesktopManager.GetCurrentDesktop(&m_savedKind, &m_savedNumber);
    m_tree->hide();
    QString folder;
    // The line stays empty when there is no single album folder to name: no album, a group's root
    // node, a search result, or a registration that is gone.
    if ((m_savedKind & NK_ALBUM_CLASS) && (m_savedKind & 7) != NK_GROUP_ROOT
        && m_savedSelection.Kind != NK_SEARCH_RESULT)
        if (const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(m_savedKind, m_savedNumber))
            folder = AlbumFolderOf(entry->Path);
    m_pathEdit->setText(folder);
    m_bCalendar = true;
    m_pathEdit->show();
    m_calendar->show();
}

void CFolderTabCtrl::onTabChanged(int index)
{
    if (index == 0) {
        // With the setting already clear the tree is the view in use, and a restore would hand
        // back an outdated album.
        if (!m_frame.Settings().m_bCalendarView)
            return;
        m_frame.Settings().m_bCalendarView = 0;
        m_tree->show();
        m_pathEdit->hide();
        if (m_calendar)
            m_calendar->hide();
        restoreSavedAlbum();
    } else if (index == 1 && !m_frame.Settings().m_bCalendarView) {
        if (m_view.AlbumSelected()) {
            showCalendar();
        } else {
            {
                // The tree was not hidden yet, so putting the tab back is enough. It happens
                // before the message opens, so that the tabs match the tree while the user reads
                // it.
                const QSignalBlocker quiet(m_tabs);
                m_tabs->setCurrentIndex(0);
            }
            AfxMessageBox(
                QStringLiteral("アルバムが選択されていない為、カレンダー表示にすることができません。"));
        }
    }
}

// The pane is the view's child and is also owned by the returned pointer. Deleting it through the
// pointer takes it off the view's child list, so the pointer has to go before the view deletes its
// children.
std::unique_ptr<IFolderPane> CFolderTabFactory::Create(CMainView& view, IBrowserFrame& frame)
{
    return std::make_unique<CFolderTabCtrl>(view, frame, &view);
}
