/*
 * Keeps a thumbnail grid scrolled by whole rows and paints it from records that belong to someone
 * else. ImportListStops turns scroll bar values into rows, and the row is stored as m_nScrollPos
 * and m_nFirstVisible, which painting and hit testing read. User scrolling and ScrollToRow reach
 * OnScrolled through the bar's valueChanged, while ResetScroll and SetScrollInfo set m_bSettingBar
 * so that their own changes send no signal. The grid's rows, columns and visibleRows must be up to
 * date before SetScrollInfo, because the stops are computed from them.
 */
#include "shell/cardimport/importfilelist.h"

#include "shell/controls/thumbicons.h"
#include "store/services/mainframe.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

// With 10 rows, 3 of them fitting, a client height of 390 gives 8 stops (rows 0 to 7). At 380 the
// third row is cut off, so there are 9 stops and row 8 can come first.
ImportListStops ImportListStopsFor(int rows, int visibleRows, int clientHeight, int limit)
{
    ImportListStops s;
    const int hidden = std::max(0, rows - visibleRows);
    // A last visible row that is cut off makes one stop more.
    s.count = clientHeight < visibleRows * kCardCellPitchY ? hidden + 2 : hidden + 1;
    s.limit = std::max(0, limit);
    s.step = s.count > 1 ? s.limit / (s.count - 1) : 0;
    return s;
}

int ImportListStops::Value(int k) const
{
    if (count <= 1)
        return 0;
    // The last stop returns limit itself because step is rounded down: with limit 107 and 9 stops,
    // step is 13 and 8 * 13 would end at 104.
    return k >= count - 1 ? limit : k * step;
}

// Neighbouring reaches overlap and the lower stop wins: with step 12, stop 1 covers 5 to 19 and
// stop 2 covers 17 to 31, so 18 is stop 1. With limit 107 and 9 stops, 99 lies between the reach
// of stop 7 (up to 98) and of stop 8 (from 100) and goes to the last stop.
int ImportListStops::Of(int pos) const
{
    for (int k = 0; k < count; ++k) {
        const int v = Value(k);
        if (v - step / 2 - 1 <= pos && pos <= v + step / 2 + 1)
            return k;
    }
    // Past every stop's reach (a limit that does not divide): the nearest end.
    return pos <= 0 ? 0 : std::max(0, count - 1);
}

CImportFileList::CImportFileList(const ImportFileGrid* grid, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_grid(grid)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kCardCellPitchY);
    connect(
        verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) { OnBarAction(action); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { OnScrolled(value); });
}

void CImportFileList::ResetScroll()
{
    m_nFirstVisible = 0;
    m_nScrollPos = 0;
    m_bSettingBar = true;
    verticalScrollBar()->setValue(0);
    m_bSettingBar = false;
}

// Measured inside the frame rather than on the viewport, so the result does not depend on whether
// the bar is shown at the moment.
QSize CImportFileList::ClientSizeWithoutBar() const
{
    return contentsRect().size();
}

int CImportFileList::ClientWidthWithBar() const
{
    return contentsRect().width() - verticalScrollBar()->sizeHint().width();
}

ImportListStops CImportFileList::Stops() const
{
    return ImportListStopsFor(
        m_grid->rows, m_grid->visibleRows, viewport()->height(), verticalScrollBar()->maximum());
}

void CImportFileList::SetScrollInfo(bool shown, int maximum, int page, int pos)
{
    m_bSettingBar = true;
    QScrollBar* bar = verticalScrollBar();
    if (shown) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The bar's range ends where the last page starts.
        const int top = std::max(0, maximum - page + 1);
        // The range must be set before Stops(), which takes its limit from the bar's maximum. For
        // maximum 1299 and page 380 the range ends at 920.
        bar->setRange(0, top);
        bar->setPageStep(page);
        const ImportListStops stops = Stops();
        const int stop = stops.Of(std::clamp(pos, 0, top));
        bar->setValue(stops.Value(stop));
        // The bar's value and the drawing offset are different measures: 10 rows with 9 stops over
        // a range of 920 put the last stop at 920, but the list is drawn from 8 * 130 = 1040.
        m_nScrollPos = stop * kCardCellPitchY;
        m_nFirstVisible = stop * std::max(1, m_grid->columns);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bar->setRange(0, 0);
        m_nScrollPos = 0;
        m_nFirstVisible = 0;
    }
    m_bSettingBar = false;
}

// Out-of-range rows are clamped to the first or last stop. The fields change in OnScrolled, and
// only if the bar's value changes.
void CImportFileList::ScrollToRow(int row)
{
    const ImportListStops stops = Stops();
    verticalScrollBar()->setValue(stops.Value(std::clamp(row, 0, std::max(0, stops.count - 1))));
}

void CImportFileList::scrollContentsBy(int, int)
{
    // Drawing follows m_nScrollPos, which moves by whole rows in OnScrolled.
}

// Runs before Qt passes the new slider position on to the value, so value() is still the old
// position and setSliderPosition replaces the target. Actions not handled here keep Qt's own
// target.
void CImportFileList::OnBarAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    const ImportListStops stops = Stops();
    if (stops.count <= 1)
        return;
    const int pos = bar->value();
    int target;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        // Page actions move like line actions. The extra pixel carries the target past the
        // rounding of step: with step 12, going down from 0 gives 13, which Of counts as stop 1.
        target = std::max(pos - stops.step - 1, bar->minimum());
        break;
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        target = std::min(pos + stops.step + 1, bar->maximum());
        break;
    case QAbstractSlider::SliderMove:
        // The thumb snaps to the row stop it is nearest to.
        target = std::min(stops.Value(stops.Of(bar->sliderPosition())), bar->maximum());
        break;
    default:
        return;
    }
    bar->setSliderPosition(target);
}

void CImportFileList::OnScrolled(int value)
{
    if (m_bSettingBar)
        return;
    const int row = Stops().Of(std::max(0, value));
    // Small moves within the reach of the present stop neither repaint nor signal.
    if (row * kCardCellPitchY == m_nScrollPos)
        return;
    m_nScrollPos = row * kCardCellPitchY;
    m_nFirstVisible = row * std::max(1, m_grid->columns);
    viewport()->repaint();
    emit Scrolled(row);
}

void CImportFileList::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units. Turning away from the user is positive and goes up: from
    // offset 390, a delta of 120 leads to row 2.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0 && verticalScrollBar()->isVisible())
        ScrollToRow(m_nScrollPos / kCardCellPitchY - steps);
    event->accept();
}

// Taking the shortest of the four lists keeps an index below this count valid in each of them.
int CImportFileList::FileCount() const
{
    return int(std::min({m_grid->files.size(), m_grid->thumbs.size(), m_grid->loadedMarks.size(),
        m_grid->checkMarks.size()}));
}

QImage CImportFileList::CellImage(int index) const
{
    if (index < 0 || index >= m_grid->thumbs.size())
        return {};
    const ImportFileThumb* t = m_grid->thumbs.at(index);
    if (!t->pixels || t->width <= 0 || t->height <= 0)
        return {};
    // This QImage only wraps the record's memory, with rows of width * 4 bytes and no padding. The
    // picture is therefore copied or flipped before it is returned.
    const QImage rows(t->pixels, t->width, t->height, t->width * 4, QImage::Format_RGB32);
    // A DIB's rows run bottom-up unless the record says otherwise.
    return t->topDown ? rows.copy() : rows.mirrored(false, true);
}

// The rectangle is in viewport coordinates, whereas a record's cell must first be moved up by
// m_nScrollPos.
void CImportFileList::RepaintNow(const QRect& rect)
{
    viewport()->repaint(rect);
}

void CImportFileList::paintEvent(QPaintEvent*)
{
    // The list is the camera-watch tool's standard mode's; in its other mode the
    // window stays unpainted.
    if (MainFrame().Settings().KankyoImportCamwardenMode != 1)
        return;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    const int n = FileCount();
    const int columns = std::max(1, m_grid->columns);
    const int first = m_nFirstVisible;
    // One row more than fits is included for the cut-off row at the bottom: 3 visible rows of 4
    // columns draw up to 16 files.
    const int last = first + std::max(1, m_grid->visibleRows + 1) * columns;
    const auto& thumbs = m_grid->thumbs;
    for (int i = first; i < std::min(n, last); ++i) {
        // Until its loaded mark is set, a cell stays blank, without name or red frame.
        if (!m_grid->loadedMarks.at(i))
            continue;
        const QRect cell = thumbs.at(i)->cell.translated(0, -m_nScrollPos);
        const QImage image = CellImage(i);
        if (!image.isNull()) {
            p.drawImage(cell.topLeft(), image);
            if (thumbs.at(i)->video)
                DrawThumbIcon(&p, kThumbIconNotPicture, QPoint(cell.left() + 125, cell.top() + 85));
        } else {
            p.setPen(palette().text().color());
            p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                fontMetrics().elidedText(m_grid->files.at(i), Qt::ElideRight, cell.width()));
        }
        if (m_grid->checkMarks.at(i)) {
            // A red frame 3 pixels wide along the cell's edges.
            p.setPen(QPen(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
        }
    }
}

int CImportFileList::CellAt(const QPoint& point) const
{
    const QPoint at = point + QPoint(0, m_nScrollPos);
    const int n = FileCount();
    for (int i = 0; i < n; ++i) {
        const QRect& c = m_grid->thumbs.at(i)->cell;
        // Strictly inside: the frame line itself does not count.
        const int right = c.left() + c.width(), bottom = c.top() + c.height();
        // A cell at left 10 and width 160 is hit from x 11 to 169. Points in the gaps between
        // cells give -1.
        if (at.x() > c.left() && at.x() < right && at.y() > c.top() && at.y() < bottom)
            return i;
    }
    return -1;
}

void CImportFileList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = CellAt(event->position().toPoint());
    if (index >= 0)
        emit CellClicked(index);
}
