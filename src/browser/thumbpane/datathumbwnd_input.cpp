// The thumbnail view's selection, keys, mouse, rubber band, drag feedback,
// context menus and commands.
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/filterkind.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "pipeline/transfer/clipboardblock.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/menutable.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/debugcommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>

namespace {

bool IsRootOrNone(int kind)
{
    return kind == NK_NONE || kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

// Background menu command ids.
constexpr int kEditSelected = 32994;
constexpr int kCorrectSelected = 32999;
constexpr int kModeMixed = 32845;
constexpr int kModeListThumbs = 32848;

QAction* AddCommand(QMenu& menu, int id, const QString& text)
{
    QAction* a = menu.addAction(text);
    a->setData(id);
    return a;
}

QAction* FindCommand(QMenu& menu, int id)
{
    for (QAction* a : menu.actions())
        if (a->data().toInt() == id && !a->isSeparator())
            return a;
    return nullptr;
}

void Enable(QMenu& menu, int id, bool on)
{
    if (QAction* a = FindCommand(menu, id))
        a->setEnabled(on);
}

void Check(QMenu& menu, int id)
{
    if (QAction* a = FindCommand(menu, id)) {
        a->setCheckable(true);
        a->setChecked(true);
    }
}

} // namespace

// ---- selection ----

int CDataThumbWnd::GetSelectedIndices(int* out, int capacity) const
{
    for (int i = 0; i < capacity; ++i)
        out[i] = -1;
    int count = 0;
    const int n = int(std::min<qsizetype>(g_ItemArray.GetSize(), qsizetype(m_active.size())));
    for (int i = 0; i < n; ++i) {
        if (!m_active[size_t(i)]->IsSelected())
            continue;
        if (count >= capacity)
            return -1;
        out[count++] = i;
    }
    return count;
}

std::vector<int> CDataThumbWnd::SelectedIndices() const
{
    std::vector<int> out;
    const int n = int(std::min<qsizetype>(g_ItemArray.GetSize(), qsizetype(m_active.size())));
    for (int i = 0; i < n; ++i)
        if (m_active[size_t(i)]->IsSelected())
            out.push_back(i);
    return out;
}

int CDataThumbWnd::GetFirstSelected() const
{
    const std::vector<int> selected = SelectedIndices();
    return selected.empty() ? -1 : selected.front();
}

void CDataThumbWnd::SelectAll()
{
    for (CThumbCell* cell : m_active)
        cell->SetSelected(true);
}

void CDataThumbWnd::SelectNone()
{
    for (CThumbCell* cell : m_active)
        cell->SetSelected(false);
}

void CDataThumbWnd::SelectOnly(int index)
{
    m_focusTimer.stop();
    for (size_t i = 0; i < m_active.size(); ++i)
        m_active[i]->SetSelected(int(i) == index);
    if (Cell(index)) {
        m_focusTimer.start();
        m_nFocusIndex = index;
    }
}

void CDataThumbWnd::OnFocusTimer()
{
    m_focusTimer.stop();
    if (CPreviewPane* preview = m_pane.Preview())
        preview->SelectItem(false, -1);
}

int CDataThumbWnd::IsSelectedOfKind(unsigned mask) const
{
    std::vector<const ItemEntry*> entries;
    for (int i : SelectedIndices())
        entries.push_back(g_ItemArray.GetAt(i));
    return CountSelectedOfKind(entries, mask, [this](const ItemEntry& e) {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i) == &e)
                return m_pane.IsPrintableItem(int(i));
        return false;
    });
}

// ---- keys ----

void CDataThumbWnd::OnKey(int pressOrRelease, int key)
{
    if (m_pane.Frame().Settings().m_bCalendarView) {
        int count = 0;
        if (!g_DesktopManager.m_db.CountFilterItems(m_pane.CalendarDayFilter(), count) || count == 0)
            return;
    } else if (g_ItemArray.GetSize() == 0) {
        return;
    }
    if (pressOrRelease == 2) {
        if (key == Qt::Key_Delete && !m_bBandActive)
            m_pane.PostDataCommand(DC_DELETE, 0);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_bBandActive)
            return;
        const int first = GetFirstSelected();
        if (first < 0)
            return;
        m_pane.Frame().m_nViewerMode = 1;
        m_pane.OpenItemWithPassword(first);
        return;
    }
    if (key != Qt::Key_End && key != Qt::Key_Home && key != Qt::Key_Left && key != Qt::Key_Up
        && key != Qt::Key_Right && key != Qt::Key_Down)
        return;
    const int n = int(m_active.size());
    if (n == 0)
        return;
    const int c = GetFirstSelected();
    if (c < 0) {
        ScrollIntoView(0);
        SelectOnly(0);
        return;
    }
    int target = -1;
    switch (key) {
    case Qt::Key_End:
        target = n > 1 ? n - 1 : -1;
        break;
    case Qt::Key_Home:
        target = n > 1 ? 0 : -1;
        break;
    case Qt::Key_Left:
        target = c > 0 ? c - 1 : -1;
        break;
    case Qt::Key_Right:
        target = c < n - 1 ? c + 1 : -1;
        break;
    default: {
        // The nearest cell below (above) within the cone where the vertical
        // distance exceeds the horizontal one.
        const bool down = key == Qt::Key_Down;
        const QPoint ac = m_active[size_t(c)]->GetAnchor();
        int best = 70000;
        for (int j = 0; j < n; ++j) {
            if (j == c)
                continue;
            const QPoint aj = m_active[size_t(j)]->GetAnchor();
            const int dy = down ? aj.y() - ac.y() : ac.y() - aj.y();
            const int dx = std::abs(aj.x() - ac.x());
            if (dy <= 0 || dy <= dx)
                continue;
            const int distance = int(std::sqrt(double(dx) * dx + double(dy) * dy));
            if (distance < best) {
                best = distance;
                target = j;
            }
        }
        break;
    }
    }
    if (target < 0)
        return;
    ScrollIntoView(target);
    SelectOnly(target);
}

void CDataThumbWnd::MoveSelectionBy(int key)
{
    const int n = int(m_active.size());
    if (n == 0)
        return;
    const int c = GetFirstSelected();
    int target = 0;
    if (c >= 0) {
        switch (key) {
        case Qt::Key_Right:
            target = std::min(c + 1, n - 1);
            break;
        case Qt::Key_Left:
            target = std::max(c - 1, 0);
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = n - 1;
            break;
        default:
            return;
        }
    }
    ScrollIntoView(target);
    SelectOnly(target);
}

void CDataThumbWnd::keyPressEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        OnKey(1, event->key());
    event->accept();
}

void CDataThumbWnd::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        OnKey(2, event->key());
    event->accept();
}

// ---- mouse ----

void CDataThumbWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    const int index = HitCell(p);
    if (event->button() == Qt::LeftButton) {
        if (index >= 0) {
            CellLeftPress(index, p);
            return;
        }
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        if (IsRootOrNone(node.Kind))
            return;
        // The band adds to the selection; it does not clear it.
        m_bBandActive = true;
        m_bandAnchor = p + ScrollOffset();
        m_bandPoint = p;
        viewport()->update();
        return;
    }
    if (event->button() == Qt::RightButton && index >= 0) {
        CThumbCell* cell = m_active[size_t(index)];
        if (IsDebugClickAlt(MouseKeyState(*event))) {
            cell->SetSelected(true);
            if (IsSelectedOfKind(FK_ANY_TWO) < 2) {
                QMenu menu(this);
                QAction* convert = AddCommand(menu, 32813, QStringLiteral("画像フォーマットの変換(&F)..."));
                const ItemEntry* e = cell->Entry();
                convert->setEnabled(e && e->Item.ItemType == IT_PICTURE && m_pane.HasCommand(35));
                AddCommand(menu, 32829, QStringLiteral("デバッグ用詳細の表示(&D)"))
                    ->setEnabled(m_pane.HasCommand(29));
                const int cellIndex = index;
                connect(&menu, &QMenu::triggered, this, [this, cellIndex](QAction* a) {
                    m_pane.PostDataCommand(a->data().toInt() == 32813 ? 35 : 29, cellIndex);
                });
                m_runMenu(menu, event->globalPosition().toPoint());
            }
            return;
        }
        if (cell->m_nMouseState != 1) {
            cell->m_nMouseState = 2;
            m_nRightCell = index;
        }
    }
}

void CDataThumbWnd::CellLeftPress(int index, const QPoint& point)
{
    CThumbCell* cell = m_active[size_t(index)];
    if (cell->m_nMouseState == 2)
        return;
    cell->m_nMouseState = 1;
    cell->RememberSelection();
    cell->SetSelected(true);
    if (CPreviewPane* preview = m_pane.Preview())
        preview->SelectItem(false, index);
    viewport()->repaint(cell->ContentRect().translated(-ScrollOffset()));
    m_nPressCell = index;
    m_pressPoint = point;
    m_bDragStarted = false;
    m_nDragEffect = 0;
}

void CDataThumbWnd::CellLeftRelease(int index)
{
    CThumbCell* cell = Cell(index);
    m_nPressCell = -1;
    if (!cell)
        return;
    // Nothing dropped: a plain click toggles the cell.
    if ((m_bDragStarted ? m_nDragEffect : 0) == 0)
        cell->SetSelected(!cell->WasSelectedBeforeClick());
    cell->m_nMouseState = 0;
    cell->m_nLastPressIndex = index;
    if (!m_pane.View().IsPreviewPaneShown())
        m_pane.ShowItemStatus(index);
}

void CDataThumbWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_nPressCell >= 0 && (event->buttons() & Qt::LeftButton) && !m_bDragStarted
        && (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        m_bDragStarted = true;
        m_nDragEffect = BeginCellDrag(m_pressPoint.x(), m_pressPoint.y());
        return;
    }
    if (m_bBandActive)
        BandMove(p);
}

void CDataThumbWnd::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_nPressCell >= 0)
            CellLeftRelease(m_nPressCell);
        else if (m_bBandActive)
            BandEnd();
        return;
    }
    if (event->button() == Qt::RightButton) {
        const int held = m_nRightCell;
        m_nRightCell = -1;
        if (CThumbCell* cell = Cell(held); cell && cell->m_nMouseState == 2) {
            cell->m_nMouseState = 0;
            if (HitCell(p) == held)
                CellRightRelease(held, event->globalPosition().toPoint());
            return;
        }
        if (HitCell(p) < 0 && !m_bBandActive)
            ShowPaneMenu(event->globalPosition().toPoint());
    }
}

void CDataThumbWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const int index = HitCell(p);
    CThumbCell* cell = Cell(index);
    if (!cell)
        return;
    if (cell->m_nLastPressIndex == index && !cell->IsSelected())
        CellLeftPress(index, p);
    if (cell->m_nMouseState != 2)
        QMetaObject::invokeMethod(
            this, [this, index] { OpenItem(index); }, Qt::QueuedConnection);
}

// ---- rubber band ----

QRect CDataThumbWnd::BandRect() const
{
    if (!m_bBandActive)
        return {};
    return QRect(m_bandAnchor - ScrollOffset(), m_bandPoint).normalized();
}

void CDataThumbWnd::BandMove(const QPoint& point)
{
    const QRect client = viewport()->rect();
    int hStep = 0, vStep = 0;
    if (point.x() > client.right())
        hStep = -kThumbLineStep;
    else if (point.x() < client.left())
        hStep = kThumbLineStep;
    if (point.y() > client.bottom())
        vStep = -kThumbLineStep;
    else if (point.y() < client.top())
        vStep = kThumbLineStep;
    // Each step stays within its bar.
    auto limit = [](QScrollBar* bar, bool shown, int step) {
        if (!shown || step == 0)
            return 0;
        const int to = std::clamp(bar->value() - step, bar->minimum(), bar->maximum());
        return bar->value() - to;
    };
    hStep = limit(horizontalScrollBar(), horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, hStep);
    vStep = limit(verticalScrollBar(), verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, vStep);
    m_bandPoint = point;
    if (hStep != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hStep);
    if (vStep != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - vStep);
    viewport()->update();
}

void CDataThumbWnd::BandEnd()
{
    const QRect band = BandRect();
    m_bBandActive = false;
    const QPoint offset = ScrollOffset();
    for (CThumbCell* cell : m_active) {
        if (!cell->IsShown() || !cell->Entry())
            continue;
        const QRect section = cell->TitleRect().isEmpty() ? cell->PictureSectionRect() : cell->TitleRect();
        if (section.translated(cell->ContentRect().topLeft() - offset).intersects(band))
            cell->SetSelected(true);
    }
    viewport()->update();
}

// ---- drag ----

int CDataThumbWnd::BeginCellDrag(int x, int y)
{
    m_feedback.clear();
    for (const CThumbCell* cell : m_active)
        if (cell->IsSelected())
            m_feedback.push_back(cell->GetPictureRect());
    m_dragOrigin = QPoint(x, y);
    m_bFeedbackShown = false;
    m_nDropTarget = -1;
    const int effect = m_pane.StartItemDrag();
    m_bFeedbackShown = false;
    m_feedback.clear();
    if (CThumbCell* target = Cell(m_nDropTarget))
        target->InvalidatePicture();
    m_nDropTarget = -1;
    viewport()->update();
    return effect;
}

int CDataThumbWnd::DragOver(const QPoint& clientPoint)
{
    const int cell = CellFromPoint(clientPoint);
    if (cell != m_nDropTarget) {
        if (CThumbCell* old = Cell(m_nDropTarget))
            old->InvalidatePicture();
        m_nDropTarget = cell;
        if (CThumbCell* now = Cell(cell))
            now->InvalidatePicture();
    }
    m_bFeedbackShown = true;
    m_feedbackPoint = clientPoint;
    viewport()->update();
    return 0;
}

void CDataThumbWnd::DragLeave()
{
    m_bFeedbackShown = false;
    if (CThumbCell* target = Cell(m_nDropTarget))
        target->InvalidatePicture();
    m_nDropTarget = -1;
    viewport()->update();
}

// ---- opening and re-filtering ----

void CDataThumbWnd::OpenItem(int index)
{
    const ItemEntry* e = g_ItemArray.GetAt(index);
    if (!e)
        return;
    switch (e->Item.ItemType) {
    case IT_PICTURE:
    case IT_ENCRYPTED_PICTURE:
        m_pane.Frame().m_nViewerMode = 1;
        m_pane.OpenItemWithPassword(index);
        break;
    case IT_VIDEO:
        if (m_pane.View().IsPreviewPaneShown() && !(e->Item.ExtFlag & 1))
            m_pane.PlayVideoInPreview(index);
        break;
    default:
        break;
    }
}

void CDataThumbWnd::Refilter(int kind)
{
    ParkAllCells();
    Relayout(kind, true);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    m_pane.RedisplayItems(node, 0, 0, false, 0, nullptr);
}

void CDataThumbWnd::SetSimilarityValue(int value)
{
    if (value < 85 || value > 100 || value == m_nSimilarityValue)
        return;
    m_nSimilarityValue = value;
    QMetaObject::invokeMethod(
        this, [this] { Refilter(TS_SIMILARITY); }, Qt::QueuedConnection);
}

void CDataThumbWnd::SetStrengthValue(int value)
{
    if (value < 0 || value > 12 || value == m_nStrengthValue)
        return;
    m_nStrengthValue = value;
    QMetaObject::invokeMethod(
        this, [this] { Refilter(TS_STRENGTH); }, Qt::QueuedConnection);
}

// ---- menus and commands ----

std::unique_ptr<QMenu> CDataThumbWnd::BuildPaneMenu()
{
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    if (m_bBandActive || albumKind == 0)
        return nullptr;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const bool nodeSet = !IsRootOrNone(node.Kind) && (node.Kind & 7) != 1;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    const bool readOnly = nodeSet && entry && entry->ReadOnly;
    const MainFrameSettings& s = m_pane.Frame().Settings();
    const bool search = node.Kind == NK_SEARCH_RESULT;

    auto menu = std::make_unique<QMenu>(this);
    QMenu& m = *menu;
    AddCommand(m, cmd::SortTitleUp, QStringLiteral("タイトルの昇順(&T)"));
    AddCommand(m, cmd::SortTitleDown, QStringLiteral("タイトルの降順(&G)"));
    AddCommand(m, cmd::SortDateOld, QStringLiteral("日時の古い順(&O)"));
    AddCommand(m, cmd::SortDateNew, QStringLiteral("日時の新しい順(&N)"));
    AddCommand(m, cmd::SortSimilarity, QStringLiteral("類似度の順(&I)"));
    AddCommand(m, cmd::SortBlur, QStringLiteral("手ぶれ・ピンぼけの強い順(&C)"));
    m.addSeparator();
    AddCommand(m, cmd::SelectAll, QStringLiteral("全てを選択(&A)"));
    AddCommand(m, cmd::SelectNone, QStringLiteral("全ての選択を解除(&R)"));
    m.addSeparator();
    AddCommand(m, cmd::Paste, QStringLiteral("貼り付け(&P)"));
    m.addSeparator();
    AddCommand(m, kModeMixed, QStringLiteral("サムネイル表示 混在"));
    AddCommand(m, cmd::ModeSmall, QStringLiteral("サムネイル表示 小"));
    AddCommand(m, cmd::ModeMedium, QStringLiteral("サムネイル表示 中"));
    AddCommand(m, cmd::ModeLarge, QStringLiteral("サムネイル表示 大"));
    AddCommand(m, cmd::ModeExtraLarge, QStringLiteral("サムネイル表示 特大"));
    AddCommand(m, kModeListThumbs, QStringLiteral("サムネイル付きリスト表示"));
    AddCommand(m, cmd::ModeList, QStringLiteral("リスト表示"));
    m.addSeparator();
    AddCommand(m, kEditSelected, QStringLiteral("選択アイテムを編集(&E)"));
    AddCommand(m, kCorrectSelected, QStringLiteral("選択アイテムを修整(&H)"));

    const int mode = m_pane.DisplayMode();
    if (nodeSet) {
        if (mode >= DM_SMALL && mode <= DM_EXTRA_LARGE) {
            int sort = s.LastSort;
            if (search && s.SearchProcType == 2)
                sort = TS_SIMILARITY;
            else if (search && s.SearchProcType == 3)
                sort = TS_STRENGTH;
            const int sortId = sort == 2 ? cmd::SortTitleDown
                : sort == 7              ? cmd::SortDateOld
                : sort == 8              ? cmd::SortDateNew
                : sort == 10             ? cmd::SortSimilarity
                : sort == 11             ? cmd::SortBlur
                                         : cmd::SortTitleUp;
            Check(m, sortId);
            Check(m,
                mode == DM_SMALL        ? cmd::ModeSmall
                    : mode == DM_MEDIUM ? cmd::ModeMedium
                    : mode == DM_LARGE  ? cmd::ModeLarge
                                        : cmd::ModeExtraLarge);
        }
    } else {
        for (int id : {kModeMixed, cmd::ModeSmall, cmd::ModeMedium, cmd::ModeLarge, cmd::ModeExtraLarge,
                 kModeListThumbs, cmd::ModeList})
            Enable(m, id, false);
    }
    // Modes without a view are not offered.
    for (int id : {kModeMixed, kModeListThumbs})
        Enable(m, id, false);
    if (m_active.empty()) {
        Enable(m, cmd::SelectAll, false);
        Enable(m, cmd::SelectNone, false);
    }
    if (m_active.size() < 2) {
        for (int id : {cmd::SortTitleUp, cmd::SortTitleDown, cmd::SortDateOld, cmd::SortDateNew,
                 cmd::SortSimilarity, cmd::SortBlur})
            Enable(m, id, false);
    } else if (search && s.SearchProcType == 2) {
        for (int id :
            {cmd::SortTitleUp, cmd::SortTitleDown, cmd::SortDateOld, cmd::SortDateNew, cmd::SortBlur})
            Enable(m, id, false);
    } else if (search && s.SearchProcType == 3) {
        for (int id :
            {cmd::SortTitleUp, cmd::SortTitleDown, cmd::SortDateOld, cmd::SortDateNew, cmd::SortSimilarity})
            Enable(m, id, false);
    } else {
        Enable(m, cmd::SortSimilarity, false);
        Enable(m, cmd::SortBlur, false);
    }
    if (IsRootOrNone(node.Kind) || (node.Kind & 7) == 1) {
        Enable(m, cmd::SelectAll, false);
        Enable(m, cmd::SelectNone, false);
    }
    const bool albumFolder = !IsRootOrNone(node.Kind) && !search && (node.Kind & 0x3F00) == NK_ALBUM_CLASS;
    Enable(
        m, cmd::Paste, m_pane.HasCommand(17) && GetPasteClipboardFormat() != 0 && albumFolder && !readOnly);

    int pictures = 0, picture = -1;
    const std::vector<int> selected = SelectedIndices();
    for (int i : selected)
        if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemType == IT_PICTURE) {
            ++pictures;
            picture = i;
        }
    if (pictures == 1) {
        m_nFocusIndex = picture;
        if (CPreviewPane* preview = m_pane.Preview())
            preview->SelectItem(true, picture);
    } else {
        Enable(m, kEditSelected, false);
    }
    if (selected.empty() || IsNotYetBuilt(cmd::Correction))
        Enable(m, kCorrectSelected, false);
    return menu;
}

void CDataThumbWnd::ShowPaneMenu(const QPoint& globalPoint)
{
    std::unique_ptr<QMenu> menu = BuildPaneMenu();
    if (!menu)
        return;
    connect(menu.get(), &QMenu::triggered, this, [this](QAction* a) {
        const int id = a->data().toInt();
        QMetaObject::invokeMethod(
            this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    });
    m_runMenu(*menu, globalPoint);
}

void CDataThumbWnd::ReloadForSort(bool withCalendarFilter)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (withCalendarFilter && m_pane.Frame().Settings().m_bCalendarView) {
        const ItemFilterData filter = m_pane.CalendarDayFilter();
        m_pane.RedisplayItems(node, 0, 0, false, -1, &filter);
    } else {
        m_pane.RedisplayItems(node, 0, 0, false, -1, nullptr);
    }
}

void CDataThumbWnd::OnCommand(int id)
{
    MainFrameSettings& s = m_pane.Frame().Settings();
    auto sortBy = [&](int kind, bool keepLastSort) {
        Relayout(kind, true);
        if (!keepLastSort)
            s.LastSort = kind;
        ReloadForSort(!keepLastSort);
    };
    switch (id) {
    case cmd::SortTitleUp:
        sortBy(TS_TITLE_UP, false);
        break;
    case cmd::SortTitleDown:
        sortBy(TS_TITLE_DOWN, false);
        break;
    case cmd::SortDateOld:
        sortBy(TS_DATE_OLD, false);
        break;
    case cmd::SortDateNew:
        sortBy(TS_DATE_NEW, false);
        break;
    case cmd::SortSimilarity:
        sortBy(TS_SIMILARITY, true);
        break;
    case cmd::SortBlur:
        sortBy(TS_STRENGTH, true);
        break;
    case cmd::SelectAll:
        m_pane.PostDataCommand(DC_SELECT_ALL, 0);
        break;
    case cmd::SelectNone:
        m_pane.PostDataCommand(DC_SELECT_NONE, 0);
        break;
    case cmd::Paste:
        m_pane.PostDataCommand(17, 0);
        break;
    case kModeMixed:
    case cmd::ModeSmall:
    case cmd::ModeMedium:
    case cmd::ModeLarge:
    case cmd::ModeExtraLarge:
    case cmd::ModeList: {
        CMainView* view = &m_pane.View();
        QMetaObject::invokeMethod(
            view, [view, id] { view->OnCmdMsg(id); }, Qt::QueuedConnection);
        break;
    }
    case kEditSelected:
        OpenItem(m_nFocusIndex);
        break;
    case kCorrectSelected: {
        CMainFrame* frame = &m_pane.Frame();
        QMetaObject::invokeMethod(
            frame, [frame] { frame->OnCommand(cmd::Correction); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

std::unique_ptr<QMenu> CDataThumbWnd::BuildCellMenu(int index, int* target)
{
    *target = index;
    auto menu = std::make_unique<QMenu>(this);
    QMenu& m = *menu;
    struct Entry {
        int id;
        const char* text;
        int code; // operation code, 0 for the frame's and the opening commands
    };
    static const Entry entries[]{{32776, "コピー(&C)", 16}, {32814, "削除(&D)", 1},
        {32823, "タイトルの変更(&R)", 13}, {33010, "タイトルの一括変更(&A)", 0}, {0, nullptr, 0},
        {32818, "複製(&M)", 11}, {32826, "左９０度(&L)", 30}, {32825, "１８０度(&C)", 31},
        {32827, "右９０度(&R)", 32}, {0, nullptr, 0}, {32819, "エクスポート(&X)...", 7},
        {32861, "サムネイルの更新(&N)", 34}, {0, nullptr, 0}, {32886, "暗号化(&G)...", 39},
        {32887, "暗号化の解除(&K)...", 40}, {0, nullptr, 0}, {32890, "似たもの検索(&I)...", 41},
        {32954, "壁紙作成(&W)...", 43}, {0, nullptr, 0}, {32993, "選択アイテムを編集(&E)", 0},
        {33000, "選択アイテムを修整(&H)", 0}, {0, nullptr, 0}, {33024, "コメントを編集(&L)", 19},
        {32821, "プロパティ(&P)", 8}};
    for (const Entry& e : entries) {
        if (!e.text) {
            m.addSeparator();
            continue;
        }
        QAction* a = AddCommand(m, e.id, QString::fromUtf8(e.text));
        // An operation whose command is not part of the program yet is greyed.
        if (e.code && !m_pane.HasCommand(e.code))
            a->setEnabled(false);
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const bool search = node.Kind == NK_SEARCH_RESULT;
    if (search) {
        QAction* goTo = new QAction(QStringLiteral("フォルダに移動"), &m);
        goTo->setData(32869);
        goTo->setEnabled(m_pane.HasCommand(25));
        m.insertAction(m.actions().value(5), goTo);
    }
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    const DesktopEntry* desktop = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    const bool readOnly = desktop && desktop->ReadOnly;
    if (readOnly)
        for (int id : {32814, 32823, 33010, 32827, 32825, 32826, 32886, 32887, 32993, 33000})
            Enable(m, id, false);
    if (IsSelectedOfKind(FK_ANY_TWO) >= 2)
        for (int id : {32823, 32890, 32954, 32821, 33024, 32869})
            Enable(m, id, false);
    if (IsSelectedOfKind(FK_ONE_PICTURE) == 0)
        for (int id : {32890, 32954})
            Enable(m, id, false);
    if (search || readOnly || m_pane.Frame().Settings().m_bCalendarView)
        Enable(m, 32818, false);
    if (!m_pane.ShowFlag(SF_TITLE))
        Enable(m, 32823, false);
    if (IsSelectedOfKind(FK_ENCRYPTED | FK_STOP_AT_ONE) == 0)
        Enable(m, 32887, false);
    if (IsSelectedOfKind((FK_ALL_KINDS & ~FK_ENCRYPTED) | FK_STOP_AT_ONE) == 0)
        for (int id : {32886, 32827, 32825, 32826, 32861})
            Enable(m, id, false);
    int pictures = 0, picture = -1;
    for (int i : SelectedIndices())
        if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemType == IT_PICTURE) {
            ++pictures;
            picture = i;
        }
    if (pictures != 1)
        Enable(m, 32993, false);
    if (IsNotYetBuilt(cmd::Correction))
        Enable(m, 33000, false);
    if (IsNotYetBuilt(cmd::BulkTitle))
        Enable(m, 33010, false);
    if (pictures == 1) {
        if (CPreviewPane* preview = m_pane.Preview())
            preview->SelectItem(true, picture);
        *target = picture;
    }
    return menu;
}

void CDataThumbWnd::CellRightRelease(int index, const QPoint& globalPoint)
{
    CThumbCell* cell = Cell(index);
    if (!cell)
        return;
    cell->SetSelected(true);
    if (CPreviewPane* preview = m_pane.Preview())
        preview->SelectItem(false, index);
    int target = index;
    std::unique_ptr<QMenu> menu = BuildCellMenu(index, &target);
    static const std::pair<int, int> codes[]{{32776, 16}, {32814, 1}, {32823, 13}, {32826, 30}, {32825, 31},
        {32827, 32}, {32818, 11}, {32821, 8}, {32819, 7}, {32861, 34}, {33024, 19}, {32869, 25}, {32886, 39},
        {32887, 40}, {32890, 41}, {32954, 43}};
    connect(menu.get(), &QMenu::triggered, this, [this, target](QAction* a) {
        const int id = a->data().toInt();
        for (const auto& [command, code] : codes)
            if (command == id) {
                // The selection commands carry no index.
                const bool withIndex = code == 13 || code == 30 || code == 31 || code == 32 || code == 11
                    || code == 8 || code == 19 || code == 25 || code == 41 || code == 43;
                m_pane.PostDataCommand(code, withIndex ? target : 0);
                return;
            }
        if (id == 32993) {
            OpenItem(target);
        } else if (id == 33000 || id == 33010) {
            CMainFrame* frame = &m_pane.Frame();
            const int frameCommand = id == 33000 ? cmd::Correction : cmd::BulkTitle;
            QMetaObject::invokeMethod(
                frame, [frame, frameCommand] { frame->OnCommand(frameCommand); }, Qt::QueuedConnection);
        }
    });
    m_runMenu(*menu, globalPoint);
}
