#include "browser/datapane/datashowpane.h"

#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/datapane/datapanedroptarget.h"
#include "browser/datapane/datapanelistowner.h"
#include "browser/datapane/itemcommand.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/preview/previewpane.h"
#include "browser/rename/itemrename.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "platform/ui/waitcursor.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>
#include <utility>

CDataShowPane::CDataShowPane(
    IBrowserFrame& frame, IDataPaneHost& host, bool autoSort, int captionFontSize, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_host(host)
    , m_modes(std::make_unique<CDisplayModeSwitch>(*this))
    , m_saved(std::make_unique<CSavedSelection>(*this))
    , m_bAutoSort(autoSort)
    , m_nCaptionFontSize(captionFontSize)
{
    setObjectName(QStringLiteral("DataShowPane"));
    setFocusPolicy(Qt::ClickFocus);
    // The pane starts in a thumbnail mode, so the thumbnail view is the shown
    // one: a later SetDisplayMode to the same mode changes nothing.
    m_thumbWnd = new CDataThumbWnd(*this, this);
    m_listOwner = std::make_unique<CDataPaneListOwner>(*this);
    m_listCtrl = new CDataListCtrl(*m_listOwner, this);
    m_listCtrl->SetFollowsItems(false);
    m_listCtrl->hide();
    SetCaptionFontSize(captionFontSize);

    // Files dropped from the shell come in through the pane.
    new CDataPaneDropTarget(*this);
    // Entries an item command added or removed take their places in the order
    // shown, and the count follows. Places the command gave hold in the
    // thumbnail view: it is arranged by where its cells stand instead.
    // Entries that only went leave the others in their order: the views close
    // the gaps without the folder's order being read again, which reads every
    // row of the folder.
    connect(&Context(), &CBrowserContext::entriesAddedOrRemoved, this, [this](const ItemChanges& changes) {
        const bool onlyRemoved = changes.inserted.empty() && changes.changed.empty()
            && changes.pictureChanged.isEmpty() && changes.places.empty();
        if (!changes.places.empty() && IsThumbnailViewActive())
            m_thumbWnd->ArrangeAtPlaces(changes.places, changes.placeUnplaced);
        else
            (void)ArrangeItemViews(onlyRemoved ? ArrangeKeepOrder : 0, 1);
    });
    // The list view draws the context's selection as well, whoever wrote it.
    // A selection the list itself wrote is left alone: its mouse and keys may
    // be in the middle of extending it.
    connect(&Context(), &CBrowserContext::selectionChanged, this, [this] {
        if (!IsListViewActive())
            return;
        std::vector<int> wanted = Context().SelectedIndices();
        std::vector<int> shown = m_listCtrl->SelectedIndices();
        std::sort(wanted.begin(), wanted.end());
        std::sort(shown.begin(), shown.end());
        if (wanted != shown)
            m_listCtrl->ShowSelection(wanted);
    });
}

CDataShowPane::~CDataShowPane()
{
    // The list goes before the owner it calls.
    delete m_listCtrl;
    m_listCtrl = nullptr;
}

CPreviewPane* CDataShowPane::Preview() const
{
    return m_host.Preview();
}

bool CDataShowPane::IsPreviewPaneShown() const
{
    return m_host.IsPreviewPaneShown();
}

CBrowserContext& CDataShowPane::Context() const
{
    return m_host.Context();
}

void CDataShowPane::SetCaptionFontSize(int size)
{
    m_nCaptionFontSize = size;
    m_thumbWnd->SetCaptionFonts(size);
}

int CDataShowPane::DisplayMode() const
{
    return m_modes->DisplayMode();
}

bool CDataShowPane::ShowFlag(int flag) const
{
    return m_modes->ShowFlag(flag);
}

void CDataShowPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_thumbWnd->setGeometry(rect());
    m_listCtrl->setGeometry(rect());
}

void CDataShowPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (IsThumbnailViewActive())
        m_thumbWnd->setFocus();
    else if (IsListViewActive())
        m_listCtrl->setFocus();
}

// ---- services over the active view ----

int CDataShowPane::GetSelectedIndices(int* out, int capacity) const
{
    for (int i = 0; i < capacity; ++i)
        out[i] = -1;
    int count = 0;
    for (const int index : SelectedIndices()) {
        if (count >= capacity)
            return -1;
        out[count++] = index;
    }
    return count;
}

std::vector<int> CDataShowPane::SelectedIndices() const
{
    // The context's selection, in the order the shown view lists it.
    if (IsThumbnailViewActive())
        return m_thumbWnd->Input().SelectedIndices();
    if (!IsListViewActive())
        return {};
    const CDataListModel& rows = m_listCtrl->Model();
    std::vector<std::pair<int, int>> byRow;
    for (const int index : Context().SelectedIndices())
        if (const int row = rows.FindRow(index); row >= 0)
            byRow.emplace_back(row, index);
    std::sort(byRow.begin(), byRow.end());
    std::vector<int> out;
    out.reserve(byRow.size());
    for (const auto& [row, index] : byRow)
        out.push_back(index);
    return out;
}

int CDataShowPane::GetFocusedIndex() const
{
    if (IsListViewActive()) {
        const QModelIndex current = m_listCtrl->currentIndex();
        return current.isValid() ? m_listCtrl->Model().ItemIndexOfRow(current.row()) : -1;
    }
    return IsThumbnailViewActive() ? m_thumbWnd->Input().FocusIndex() : -1;
}

int CDataShowPane::IsSelectedOfKind(unsigned mask) const
{
    // What the shown view draws selected; without a view nothing is.
    std::vector<const ItemEntry*> entries;
    for (int i : SelectedIndices())
        entries.push_back(g_ItemArray.GetAt(i));
    return CountSelectedOfKind(entries, mask, [this](const ItemEntry& e) {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i) == &e)
                return IsPrintableItem(int(i));
        return false;
    });
}

bool CDataShowPane::IsPrintableItem(int index) const
{
    const ItemEntry* e = g_ItemArray.GetAt(index);
    if (!e)
        return false;
    if (e->Item.ItemType == IT_PICTURE)
        return true;
    const QString key = QStringLiteral(".%1|").arg(e->Item.Ext).toLower();
    return m_frame.Settings().KankyoThumbExt.toLower().contains(key);
}

void CDataShowPane::ShowItem(int index, bool select)
{
    if (IsListViewActive()) {
        m_listCtrl->EnsureVisible(index);
        if (select)
            m_listCtrl->SelectOnly(index);
        return;
    }
    if (!IsThumbnailViewActive())
        return;
    WaitCursor wait;
    m_thumbWnd->Layout().ScrollIntoView(index);
    if (select)
        m_thumbWnd->Input().SelectOnly(index);
}

void CDataShowPane::RemoveAllItemViews()
{
    if (IsThumbnailViewActive())
        m_thumbWnd->ParkAllCells();
    else if (IsListViewActive())
        m_listCtrl->DeleteAllRows();
}

int CDataShowPane::AddItemView(
    int index, const ThumbData* thumb, int width, int height, int x, int y, int flag)
{
    if (IsListViewActive())
        return m_listCtrl->AddRow(index);
    if (!IsThumbnailViewActive())
        return -1;
    return m_thumbWnd->AddCell(index, thumb, width, height, x, y, flag);
}

int CDataShowPane::ArrangeItemViews(int flags, int showCount)
{
    const bool keepOrder = (flags & ArrangeKeepOrder) != 0;
    if (IsThumbnailViewActive())
        m_thumbWnd->Layout().Relayout(keepOrder ? TS_NONE : TS_CURRENT, (flags & ArrangeResetScroll) != 0);
    else if (IsListViewActive() && !keepOrder)
        m_listCtrl->SortByColumn(-1);
    if (showCount == 1) {
        int count = 0;
        if (IsThumbnailViewActive())
            count = m_thumbWnd->CellCount();
        else if (IsListViewActive())
            count = m_listCtrl->Model().rowCount();
        ShowItemCount(count);
    }
    return 1;
}

void CDataShowPane::ShowItemStatus(int index)
{
    m_frame.ShowItemStatus(index);
}

void CDataShowPane::ShowItemCount(int count)
{
    m_frame.ShowItemCount(count);
}

// ---- the commands the views start ----

void CDataShowPane::RunItemCommand(int id, int index)
{
    (void)QueueItemCommandOfId(*this, id, index); // an id of no item command does nothing
}

int CDataShowPane::RenameItem(int index, const QString& newText, const QString& oldText)
{
    // The entry takes the new name and every view follows; the preview reads
    // its item from the renamed file.
    return RenameItemTitle(Context(), index, newText, oldText, m_frame.Settings().KankyoShowExtMode != 0);
}

void CDataShowPane::DeleteSelectedItems()
{
    // The Delete keys run the menus' delete row.
    (void)QueueItemCommandOfId(*this, cmd::Delete, -1);
}
