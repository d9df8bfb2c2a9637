/*
 * Builds the browser's main view and joins its parts: the tree or calendar, the item pane, the
 * preview and the source picture of a similarity search. They share the item list in g_ItemArray
 * and the current item and selection in the browser context, whose signals drive the preview and
 * the status bar. LayoutPanes places everything and hands over to the viewer switch in viewer
 * mode. Many methods only pass a call on to the pane concerned. The view's commands are registered
 * as rows, each with a rule that greys or ticks it and an action to run.
 */
#include "browser/mainview/mainview.h"

#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/launch/printservice.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/mainview/browsercommands.h"
#include "browser/mainview/folderpane.h"
#include "browser/mainview/folderrefresh.h"
#include "browser/mainview/viewermodeswitch.h"
#include "browser/operations/itemchanges.h"
#include "browser/preview/previewpane.h"
#include "browser/sourceimage/sourceimagepane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "browser/thumbpane/dlgsimrelsimilarity.h"
#include "browser/thumbpane/thumbcell.h"
#include "platform/datetime/oledatetime.h"
#include "platform/imaging/colorref.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/paintgradient.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/siderows.h"
#include "store/services/movieplayer.h"

#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

const QString kBrowser = QStringLiteral("Browser");

} // namespace

// A pane whose feature is not part of the program yet: it keeps the pane's
// place in the layout and says what will be there.
class CPanePlaceholder : public QWidget
{
public:
    CPanePlaceholder(const QString& name, const QString& caption, QWidget* parent)
        : QWidget(parent)
        , m_caption(caption)
    {
        setObjectName(name);
        setAutoFillBackground(true);
        setAttribute(Qt::WA_NoMousePropagation);
    }
    // Lines shown under the caption (the data pane lists its items' titles).
    void SetLines(QStringList lines)
    {
        m_lines = std::move(lines);
        update();
    }
    const QStringList& Lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        QRect r = rect().adjusted(8, 6, -8, -6);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, m_caption);
        const int line = fontMetrics().height();
        r.setTop(r.top() + line + 4);
        for (const QString& text : m_lines) {
            if (r.height() < line)
                break;
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
            r.setTop(r.top() + line);
        }
    }

private:
    QString m_caption;
    QStringList m_lines;
};

// The order of making counts. The context must exist before SetContext, and the preview before
// FollowContext connects to it. The threshold bars belong to the data pane's thumbnail window, so
// that pane comes before them. The viewer switch is made after the data pane and the preview;
// until then IsViewerMode answers false.
CMainView::CMainView(IBrowserFrame& frame, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_context(std::make_unique<CBrowserContext>(g_ItemArray))
    , m_panes(std::make_unique<CMainViewPanes>(*this, frame))
{
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);

    // The pane shows the tree or the calendar as the frame's calendar flag says.
    m_folderPane = Seam<IFolderPaneFactory>().Create(*this, m_frame);
    m_tabPane = m_folderPane->Widget();

    m_AutoSort = GetProfileInt(kBrowser, QStringLiteral("AutoSort"), 0);
    m_KankyoShowFontSize = GetProfileInt(kBrowser, QStringLiteral("KankyoShowFontSize"), 100);
    m_dataPane = new CDataShowPane(m_frame, *this, m_AutoSort != 0, m_KankyoShowFontSize, this);
    m_previewPane = new CPreviewPane(*this, this);
    m_previewPane->SetContext(*m_context);
    FollowContext();
    m_viewerSwitch = std::make_unique<CViewerModeSwitch>(*this, m_frame);
    m_sourceImagePane = new CSourceImagePane(this);

    m_tabPane->show();
    m_sourceImagePane->show();
    m_dataPane->show();
    m_previewPane->show();

    // These names must match those in SaveSettings, or a choice is written and never read back.
    // With nothing stored, titles, comments, dates and image sizes are shown and tag icons are
    // not.
    m_dataPane->Modes().SetDisplayMode(GetProfileInt(kBrowser, QStringLiteral("RightMode"), 4), false);
    m_dataPane->Modes().SetShowFlag(SF_TITLE, GetProfileInt(kBrowser, QStringLiteral("ShowTitle"), 1) != 0);
    m_dataPane->Modes().SetShowFlag(
        SF_COMMENT, GetProfileInt(kBrowser, QStringLiteral("ShowComment"), 1) != 0);
    m_dataPane->Modes().SetShowFlag(
        SF_DATETIME, GetProfileInt(kBrowser, QStringLiteral("ShowDateTime"), 1) != 0);
    m_dataPane->Modes().SetShowFlag(
        SF_IMAGESIZE, GetProfileInt(kBrowser, QStringLiteral("ShowImageSize"), 1) != 0);
    m_dataPane->Modes().SetShowFlag(
        SF_TAGICON, GetProfileInt(kBrowser, QStringLiteral("ShowTagIcon"), 0) != 0);

    // The thumbnail pane's threshold bars, children of the view, hidden until a
    // search result of their kind is shown.
    CDataThumbWnd* thumbs = m_dataPane->ThumbWnd();
    thumbs->SimilarityBar().Create(this);
    thumbs->SimilarityBar().SetSimilarity(GetProfileInt(kBrowser, QStringLiteral("SimrelSimilarityVal"), 85));
    thumbs->StrengthBar().Create(this);
    thumbs->StrengthBar().SetStrength(GetProfileInt(kBrowser, QStringLiteral("DeshakTebureVal"), 1));

    RegisterViewCommands();
    m_browserCommands = std::make_unique<CBrowserCommands>(*this, m_frame);
    m_browserCommands->Register();
    m_refresh = std::make_unique<CFolderRefresh>(*this, m_frame);
    m_refresh->Register();
    m_viewerSwitch->Register();
    // The first layout runs from the event loop, once the view has its size.
    QMetaObject::invokeMethod(
        this, [this] { LayoutPanes(width(), height(), true); }, Qt::QueuedConnection);
}

CMainView::~CMainView()
{
    // Has to run in the destructor's body, while the data pane still exists to be asked for its
    // mode and flags.
    SaveSettings();
    // Each bar writes its value as it goes.
    m_dataPane->ThumbWnd()->DestroyThresholdBars();
}

void CMainView::SaveSettings()
{
    // The values of the two threshold bars are not among these; they are written when the
    // destructor takes the bars down.
    m_panes->SaveSettings();
    (void)WriteProfileInt(kBrowser, QStringLiteral("RightMode"), m_dataPane->DisplayMode());
    (void)WriteProfileInt(kBrowser, QStringLiteral("AutoSort"), m_dataPane->AutoSort() ? 1 : 0);
    (void)WriteProfileInt(kBrowser, QStringLiteral("ShowTitle"), m_dataPane->ShowFlag(SF_TITLE));
    (void)WriteProfileInt(kBrowser, QStringLiteral("ShowComment"), m_dataPane->ShowFlag(SF_COMMENT));
    (void)WriteProfileInt(kBrowser, QStringLiteral("ShowDateTime"), m_dataPane->ShowFlag(SF_DATETIME));
    (void)WriteProfileInt(kBrowser, QStringLiteral("ShowImageSize"), m_dataPane->ShowFlag(SF_IMAGESIZE));
    (void)WriteProfileInt(kBrowser, QStringLiteral("ShowTagIcon"), m_dataPane->ShowFlag(SF_TAGICON));
}

QWidget* CMainView::TabPane() const
{
    return m_tabPane;
}
int CMainView::DisplayMode() const
{
    return m_dataPane->DisplayMode();
}
QWidget* CMainView::PreviewPane() const
{
    return m_previewPane;
}
QWidget* CMainView::SourceImagePane() const
{
    return m_sourceImagePane;
}
void CMainView::ShowSourceImage(const QString& path)
{
    m_sourceImagePane->SetImage(path, true);
}

void CMainView::LeaveCalendar()
{
    // The pointer is null until the factory's Create has returned in the constructor.
    if (m_folderPane)
        m_folderPane->LeaveCalendar();
}

// Acts only while the calendar is shown. The days are read with force, since the items have
// changed though the month on display may be the same. With selectedDayShade the bar of
// m_calendarDay is counted again too, the day being passed as its midnight.
void CMainView::RenewCalendarDays(bool clearShades, bool selectedDayShade)
{
    if (!m_frame.Settings().m_bCalendarView || !m_folderPane)
        return;
    m_folderPane->UpdateDayStates(true, clearShades);
    if (selectedDayShade)
        m_folderPane->UpdateDayShade(
            COleDateTime(m_calendarDay.year(), m_calendarDay.month(), m_calendarDay.day(), 0, 0, 0));
}

void CMainView::ApplyPreferences(const PreferenceChanges& changes)
{
    if (changes.movieSizeChanged) {
        // The size mode is set before the item is selected again, so the reload already uses it.
        // Only a video is reloaded; for another item type, or with no current item, the new mode
        // just waits for the next movie.
        m_previewPane->Movie().SetSizeMode(changes.movieSize);
        const int current = m_previewPane->GetCurrentItemIndex();
        const ItemEntry* entry = g_ItemArray.GetAt(current);
        if (entry && entry->Item.ItemType == IT_VIDEO)
            m_previewPane->SelectItem(true, current);
    }
    if (changes.fontSizeChanged)
        m_dataPane->SetCaptionFontSize(changes.fontSize);
    if (changes.redisplay) {
        m_dataPane->ReloadCurrent(m_frame.Settings().m_bCalendarView != 0, -1);
        RenewCalendarDays(true, false);
    }
    // Read anew, because the reload above may have changed the current item. A negative index
    // means there is none.
    const int current = m_previewPane->GetCurrentItemIndex();
    if (current >= 0)
        m_previewPane->SelectItem(false, current);
}

void CMainView::ShowFolderTree()
{
    m_folderPane->ShowFolderTree();
}

IDesktopTree* CMainView::Tree()
{
    return ActiveTree();
}

// A tree held in m_tree goes before the folder pane's own. Both remain owned where they are, so
// callers must not delete the result.
IDesktopTree* CMainView::ActiveTree() const
{
    return m_tree ? m_tree.get() : m_folderPane->Tree();
}

void CMainView::RedisplayItems(const FolderData& node)
{
    // A calendar day is its album's node with the day's filter: showing the
    // shown day again keeps the filter, or the whole album would come instead.
    FolderData current;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&current, &filter);
    // The mask looks at four bits of the kind: 0x1003 gives 0x1000 and passes, 0x2003 gives 0x2000
    // and does not. The node must also be the one on display, under a date-range filter; in all
    // other cases no filter is passed and the node is shown whole.
    const bool sameDay = (node.Kind & 0xF000) == 0x1000 && node.Kind == current.Kind
        && node.DesktopNo == current.DesktopNo && filter.mode == ItemFilterData::DateRange;
    m_dataPane->RedisplayItems(node, 0, 0, false, -1, sameDay ? &filter : nullptr);
    LayoutPanes(width(), height(), true);
}

// The selection has to be saved before RedisplayItems lists the items anew, and can be restored
// only afterwards. The focused item is then brought into view; a negative index means no item has
// the focus.
void CMainView::RedisplayItemsKeepingSelection(const FolderData& node)
{
    m_dataPane->Saved().SaveSelection();
    RedisplayItems(node);
    m_dataPane->Saved().RestoreSelection();
    const int focus = m_dataPane->GetFocusedIndex();
    if (focus >= 0)
        m_dataPane->ShowItem(focus, false);
}

void CMainView::FollowContext()
{
    // The preview shows the current item, whichever view chose it.
    connect(m_context.get(), &CBrowserContext::currentItemChanged, m_previewPane,
        [this](int index, qint32, bool reload) {
            // A negative index means there is no current item, so the preview is emptied rather
            // than left on the old picture.
            if (index < 0)
                m_previewPane->ClearPane();
            else
                m_previewPane->SelectItem(reload, index);
        });
    // The status bar: with the preview shown the preview tells it what it
    // could show; without, it follows the current item and the selection.
    auto status = [this] {
        if (!IsPreviewPaneShown())
            m_frame.ShowItemStatus(m_context->CurrentIndex());
    };
    // Both signals use the same function, which ignores their arguments and reads the current
    // index from the context, so a change of selection alone renews the status as well.
    connect(m_context.get(), &CBrowserContext::currentItemChanged, this, status);
    connect(m_context.get(), &CBrowserContext::selectionChanged, this, status);
    // The item count follows entries that come and go outside a reload. A big
    // folder listed a part at a time shows its whole count from the start:
    // each part it appends would count up to it again, and draw the status
    // bar anew each time.
    auto count = [this] {
        if (!g_ItemArray.IsLoading() && !m_dataPane->IsListingRest())
            m_frame.ShowItemCount(int(g_ItemArray.GetSize()));
    };
    // The list is global and may outlive the view. Naming this view as the receiver makes Qt drop
    // both connections when it is destroyed.
    connect(&g_ItemArray, &QAbstractItemModel::rowsRemoved, this, count);
    connect(&g_ItemArray, &QAbstractItemModel::rowsInserted, this, count);
}

void CMainView::entryChanged(qint32 itemNo)
{
    // The picture may have changed with the entry: every view reads it again.
    g_ItemArray.ItemChanged(itemNo);
}

void CMainView::entriesRemoved(const QList<qint32>&)
{
    // The views followed the list already.
    m_dataPane->ThumbWnd()->Layout().UpdateExtents(false);
    m_frame.ShowItemCount(int(g_ItemArray.GetSize()));
}

void CMainView::entriesAdded(const QList<qint32>& itemNos)
{
    // The new items join the shown list as a command's new items do; the views
    // follow the list.
    CdbDatabase& db = g_DesktopManager.m_db;
    ItemChanges added;
    for (qint32 no : itemNos) {
        ItemData item;
        item.ItemNo = no;
        // A number is passed over if it came twice, if the list has it already or if the database
        // has no such item. For 5, 5, 7 with 7 already listed, one row for 5 is inserted.
        const bool listed = std::any_of(added.inserted.begin(), added.inserted.end(),
            [no](const ItemData& row) { return row.ItemNo == no; });
        if (listed || g_ItemArray.IndexOfItemNo(no) >= 0 || !db.GetItem(item))
            continue;
        added.inserted.push_back(item);
    }
    if (added.inserted.empty())
        return;
    m_context->Apply(added);
    // The item added last is the one shown and selected.
    const int last = g_ItemArray.IndexOfItemNo(itemNos.last());
    // The last number may have had no item in the database; then nothing is chosen, even if others
    // were added. If it was in the list before, it is still shown and selected.
    if (last < 0)
        return;
    m_dataPane->ShowItem(last, true);
    m_context->ShowItem(itemNos.last());
}

// The result is a count and not a yes or no, in spite of the called method's name: the picture
// edit's rule compares it with 2.
int CMainView::SelectedCountOfKind(unsigned mask) const
{
    return m_dataPane->IsSelectedOfKind(mask);
}

std::vector<int> CMainView::SelectedIndices() const
{
    return m_dataPane->SelectedIndices();
}

void CMainView::ShowThresholdBars(bool similarity, bool strength)
{
    m_panes->ShowThresholdBars(similarity, strength);
}

void CMainView::LayoutPanes(int cx, int cy, bool bKeepPosition)
{
    // In viewer mode bKeepPosition plays no part, as the viewer's layout takes only the size.
    if (IsViewerMode())
        m_viewerSwitch->LayoutViewer(cx, cy);
    else
        m_panes->Layout(cx, cy, bKeepPosition);
}

void CMainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanes(width(), height(), true);
}

void CMainView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Must come first and cover everything, since Qt doesn't clear the area.
    p.fillRect(rect(), ColorOfRef(m_frame.GradientTop()));
    if (m_sourceImagePane->isVisible()) {
        QFont font(QStringLiteral("MS UI Gothic"));
        font.setPointSize(11);
        p.setFont(font);
        p.setPen(palette().color(QPalette::WindowText));
        // The caption's top lies 17 pixels above the source picture. drawText wants the baseline,
        // so the ascent is added: with the pane at 300 and an ascent of 12 the text is drawn at
        // 295.
        p.drawText(QPoint(8, m_sourceImagePane->y() - 17 + QFontMetrics(font).ascent()),
            QStringLiteral("似たもの検索の元画像"));
    }
}

bool CMainView::IsViewerMode() const
{
    // The layout may run while the panes are made, before the viewer is.
    return m_viewerSwitch && m_viewerSwitch->IsViewerMode();
}

bool CMainView::EnterViewerMode(int index, const QString& password)
{
    return m_viewerSwitch->EnterViewerMode(index, password);
}

void CMainView::ExitViewerMode()
{
    m_viewerSwitch->ExitViewerMode();
}

bool CMainView::OffersUndo() const
{
    return m_viewerSwitch->OffersUndo();
}

IViewerWindow* CMainView::Viewer() const
{
    // Null as well while the constructor has not yet made the switch, so callers must test the
    // result.
    return m_viewerSwitch ? m_viewerSwitch->Viewer() : nullptr;
}

int CMainView::PreviewCurrentItemIndex() const
{
    return m_previewPane->GetCurrentItemIndex();
}

// The result points into the list's own entry and is no copy, so it must not be kept across a
// change of the list. It is null for an index without an entry.
const ItemData* CMainView::ShownItem(int index) const
{
    const ItemEntry* entry = m_context->Items().GetAt(index);
    return entry ? &entry->Item : nullptr;
}

bool CMainView::PreviewHasImage() const
{
    return m_previewPane->HasImage();
}

int CMainView::PreviewToolMode() const
{
    return m_previewPane->ToolMode();
}

void CMainView::OnPreviewToolCommand(int id)
{
    m_previewPane->OnImageToolCommand(id);
}

int CMainView::PreviewZoomPercent() const
{
    return m_previewPane->ZoomPercent();
}

void CMainView::ReleasePreviewFile()
{
    m_previewPane->ReleaseFile();
}

void CMainView::ReleasePreviewMovie()
{
    (void)m_previewPane->Movie().Close();
    m_previewPane->Movie().Widget()->hide();
}

std::unique_ptr<QMenu> CMainView::ItemMenu(int index)
{
    return m_previewPane->BuildItemMenu(index, false);
}

int CMainView::OpenedItemIndex() const
{
    return m_dataPane->Saved().GetOpenedItemIndex();
}

void CMainView::SetOpenedItem(int index)
{
    m_dataPane->Saved().SetOpenedItemNo(index);
}

int CMainView::FirstSelectedIndex() const
{
    const std::vector<int> selected = m_dataPane->SelectedIndices();
    // -1 stands for an empty selection; otherwise it is the first in the order in which the data
    // pane reports the indices.
    return selected.empty() ? -1 : selected.front();
}

void CMainView::ShowItemStatus(int index)
{
    m_frame.ShowItemStatus(index);
}

void CMainView::SetZoomStatusText(const QString& text)
{
    m_frame.SetStatusPaneText(2104, text);
}

void CMainView::MoveThumbSelection(int key)
{
    // In the list view the key is ignored here.
    if (m_dataPane->IsThumbnailViewActive())
        m_dataPane->ThumbWnd()->Input().MoveSelectionBy(key);
}

bool CMainView::IsThumbBandActive() const
{
    return m_dataPane->IsThumbnailViewActive() && m_dataPane->ThumbWnd()->Input().IsBandActive();
}

void CMainView::DeleteSelectedItems()
{
    // The preview's Delete key runs the menus' delete row.
    (void)QueueItemCommandOfId(*m_dataPane, cmd::Delete, -1);
}

void CMainView::OpenItemForEditing(int index)
{
    // The mode is set before the item is opened, so that it is in force by the time the viewer
    // gets the item.
    m_frame.SetViewerMode(1);
    m_dataPane->OpenItemWithPassword(index);
}

void CMainView::SendItemsToApplication(int entry)
{
    m_dataPane->SendItemsToApplication(entry);
}

namespace {

// Gives 0 for an id that is no display mode. The registration loop passes only the seven ids
// listed here.
int ModeOfCommand(int id)
{
    switch (id) {
    case cmd::ModeSmall:
        return DM_SMALL;
    case cmd::ModeMedium:
        return DM_MEDIUM;
    case cmd::ModeLarge:
        return DM_LARGE;
    case cmd::ModeExtraLarge:
        return DM_EXTRA_LARGE;
    case cmd::ModeList:
        return DM_LIST;
    case cmd::ModeMixed:
        return DM_MIXED;
    case cmd::ModeListThumbs:
        return DM_LIST_THUMBS;
    default:
        return 0;
    }
}

// Gives -1 for other ids, unlike the mode and sort functions, which give 0.
int FlagOfCommand(int id)
{
    switch (id) {
    case cmd::ShowTitle:
        return SF_TITLE;
    case cmd::ShowComment:
        return SF_COMMENT;
    case cmd::ShowDateTime:
        return SF_DATETIME;
    case cmd::ShowImageSize:
        return SF_IMAGESIZE;
    case cmd::ShowTagIcon:
        return SF_TAGICON;
    default:
        return -1;
    }
}

// The numbers are those that the frame's LastSort setting holds, for OnUpdateSort compares the two
// to find the row to tick. It also tests 10 and 11 by value, so a change here must be made there
// too.
int SortOfCommand(int id)
{
    switch (id) {
    case cmd::SortTitleUp:
        return 1;
    case cmd::SortTitleDown:
        return 2;
    case cmd::SortDateOld:
        return 7;
    case cmd::SortDateNew:
        return 8;
    case cmd::SortSimilarity:
        return 10;
    case cmd::SortBlur:
        return 11;
    default:
        return 0;
    }
}

// The list view's command for one of the frame's four sorts; 0 for the others.
int ListSortCommand(int id)
{
    switch (id) {
    case cmd::SortTitleUp:
        return cmd::ListSortTitleUp;
    case cmd::SortTitleDown:
        return cmd::ListSortTitleDown;
    case cmd::SortDateOld:
        return cmd::ListSortDateOld;
    case cmd::SortDateNew:
        return cmd::ListSortDateNew;
    default:
        return 0;
    }
}

} // namespace

// The rules and actions run long after this method has returned, so they capture the id, mode or
// flag by value; a reference to a loop variable would dangle. The actions check some conditions
// for themselves, since a command can arrive without its rule having been asked.
void CMainView::RegisterViewCommands()
{
    std::vector<CommandDef> rows;
    // Display modes, caption flags and sorts belong to the browser; in viewer
    // mode they are greyed.
    for (int id : {cmd::ModeSmall, cmd::ModeMedium, cmd::ModeLarge, cmd::ModeExtraLarge, cmd::ModeList,
             cmd::ModeMixed, cmd::ModeListThumbs}) {
        const int mode = ModeOfCommand(id);
        rows.push_back({.id = id,
            .rule =
                [this, mode](CCmdUI& ui) {
                    if (IsViewerMode())
                        ui.Enable(false);
                    else
                        m_dataPane->Modes().OnUpdateDisplayMode(ui, mode);
                },
            .run =
                [this, mode] {
                    // The modes without a view are greyed; a stray command does nothing.
                    if ((mode >= DM_SMALL && mode <= DM_EXTRA_LARGE) || mode == DM_LIST)
                        m_dataPane->Modes().ChangeDisplayMode(mode);
                },
            .icon = mode == DM_LIST ? "view-list-details"
                : mode == DM_MEDIUM ? "view-list-icons"
                                    : nullptr});
    }
    for (int id :
        {cmd::ShowTitle, cmd::ShowComment, cmd::ShowDateTime, cmd::ShowImageSize, cmd::ShowTagIcon}) {
        const int flag = FlagOfCommand(id);
        rows.push_back({.id = id,
            .rule =
                [this, flag](CCmdUI& ui) {
                    if (IsViewerMode())
                        ui.Enable(false);
                    else
                        m_dataPane->Modes().OnUpdateShowFlag(ui, flag);
                },
            .run = [this, flag] { m_dataPane->Modes().ToggleShowFlag(flag); }});
    }
    for (int id : {cmd::SortTitleUp, cmd::SortTitleDown, cmd::SortDateOld, cmd::SortDateNew,
             cmd::SortSimilarity, cmd::SortBlur}) {
        rows.push_back({.id = id,
            .rule =
                [this](CCmdUI& ui) {
                    if (IsViewerMode())
                        ui.Enable(false);
                    else
                        OnUpdateSort(ui);
                },
            .run =
                [this, id] {
                    // The view on display does the sorting. The similarity and blur sorts have no
                    // list command, ListSortCommand gives 0 for them, and in the list view nothing
                    // happens.
                    if (m_dataPane->IsThumbnailViewActive()) {
                        CDataThumbWnd* thumbs = m_dataPane->ThumbWnd();
                        // Queued, so the sort starts from the event loop after the command's
                        // handler has returned. With the thumbnail window as the receiver, Qt
                        // drops the call if that window is gone by then.
                        QMetaObject::invokeMethod(
                            thumbs, [thumbs, id] { thumbs->Menus().OnCommand(id); }, Qt::QueuedConnection);
                    } else if (const int listId = ListSortCommand(id);
                               listId && m_dataPane->IsListViewActive()) {
                        // The list has its own ids for the same four sorts.
                        CDataListCtrl* list = m_dataPane->ListCtrl();
                        // Queued for the same reason, with the list as the receiver.
                        QMetaObject::invokeMethod(
                            list, [list, listId] { list->OnCommand(listId); }, Qt::QueuedConnection);
                    }
                },
            .icon = id == cmd::SortTitleUp ? "view-sort-ascending"
                : id == cmd::SortTitleDown ? "view-sort-descending"
                                           : nullptr});
    }
    for (int id : {cmd::SelectAll, cmd::SelectNone}) {
        rows.push_back({.id = id,
            .rule =
                [this](CCmdUI& ui) {
                    // Besides NK_NONE, kinds whose lowest three bits make 1 are left out: 9 & 7 is
                    // 1 and greys both commands, 10 & 7 is 2 and allows them. OnUpdateSort makes
                    // the same test.
                    FolderData node;
                    g_DesktopManager.GetSelection(&node, nullptr);
                    // Either view: the list selects and clears its rows as the cells do.
                    ui.Enable(!IsViewerMode() && g_ItemArray.GetSize() > 0 && node.Kind != NK_NONE
                        && (node.Kind & 7) != 1);
                },
            .run =
                [this, id] {
                    // The focus moves to the data pane, so that the keys pressed next act on the
                    // items just selected or cleared.
                    m_dataPane->setFocus();
                    QueueItemCommand(
                        *m_dataPane, id == cmd::SelectAll ? itemcmd::SelectAll : itemcmd::SelectNone, -1);
                },
            .icon = id == cmd::SelectAll ? "edit-select-all" : "edit-select-none"});
    }
    // The picture edit opens the one selected picture in the viewer's editing
    // mode, as a double click on its cell does.
    rows.push_back({.id = cmd::ImageEdit,
        .rule =
            [this](CCmdUI& ui) {
                // Two counts are needed: the first refuses a selection of two or more, the second
                // asks for a picture in it.
                ui.Enable(m_dataPane->IsSelectedOfKind(FK_ANY_TWO) < 2
                    && m_dataPane->IsSelectedOfKind(FK_ONE_PICTURE) > 0);
            },
        .run =
            [this] {
                // Tested again when the command runs, because the selection may have changed since
                // the rule was last asked. The item's own type is checked too, so a single video
                // is not opened for editing.
                const std::vector<int> selected = m_dataPane->SelectedIndices();
                if (IsViewerMode() || selected.size() != 1)
                    return;
                const ItemEntry* e = g_ItemArray.GetAt(selected.front());
                if (e && e->Item.ItemType == IT_PICTURE)
                    OpenItemForEditing(selected.front());
            }});
    rows.push_back({.id = cmd::ViewPreviewPane,
        .rule =
            [this](CCmdUI& ui) {
                ui.Enable(!IsViewerMode());
                ui.SetCheck(m_panes->IsPreviewPaneShown());
            },
        .run = [this] { m_panes->TogglePreviewPane(); },
        .icon = "view-preview"});
    rows.push_back({.id = cmd::Print,
        .rule =
            [this](CCmdUI& ui) {
                // One printable item is enough. The assignment inside the condition is meant:
                // printable keeps the last answer, so it ends false when no item qualifies or none
                // is selected. If the print dialog isn't available, the selection is not gone
                // through.
                bool printable = false;
                if (!IsViewerMode() && Seam<IPrintDialog>().IsAvailable())
                    for (const int index : m_dataPane->SelectedIndices())
                        if ((printable = m_dataPane->IsPrintableItem(index)))
                            break;
                ui.Enable(printable);
            },
        .run = [this] { OnPrint(); },
        .icon = "document-print"});
    Commands().Register(this, rows);
}

bool CMainView::OnUpdateSort(CCmdUI& ui) const
{
    const int sort = SortOfCommand(ui.m_nID);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const MainFrameSettings& s = m_frame.Settings();
    const bool search = node.Kind == NK_SEARCH_RESULT;
    const int mode = m_dataPane->DisplayMode();
    const bool thumbs = mode >= DM_SMALL && mode <= DM_EXTRA_LARGE;
    const bool many = g_ItemArray.GetSize() >= 2;
    // Sort 10 belongs to search results of type 2 and sort 11 to those of type 3, in the thumbnail
    // modes only. In a type 2 result with five items the similarity sort is enabled and ticked,
    // and the blur sort greyed. With a single item the row stays ticked but is greyed.
    if (sort == 10 || sort == 11) {
        const int kind = sort == 10 ? 2 : 3;
        ui.Enable(search && many && s.SearchProcType == kind && thumbs);
        ui.SetCheck(search && s.SearchProcType == kind && thumbs);
        return true;
    }
    const bool sortingView = thumbs || mode == DM_LIST;
    // The four ordinary sorts need two items or more and a view that can sort. Results of type 2
    // and 3 grey them; other search results keep them.
    ui.Enable(many && sortingView && !(search && (s.SearchProcType == 2 || s.SearchProcType == 3)));
    if (node.Kind != NK_NONE && (node.Kind & 7) != 1) {
        // Holds the number of the sort to tick. Normally LastSort decides, so 7 ticks SortDateOld.
        // A type 2 result sets 10 and a type 3 result sets 0; none of the four ordinary sorts has
        // either number, so all of them stay unticked.
        int inForce = s.LastSort;
        if (search && s.SearchProcType == 2)
            inForce = 10;
        else if (search && s.SearchProcType == 3)
            inForce = 0;
        ui.SetCheck(sortingView && inForce == sort);
    }
    return true;
}

void CMainView::SetWordWarningShown(bool shown)
{
    // The commands object is made near the end of the constructor, so this may be called only once
    // the view is built.
    m_browserCommands->SetWordWarningShown(shown);
}
