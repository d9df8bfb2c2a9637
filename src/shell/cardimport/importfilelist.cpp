#include "shell/cardimport/importfilelist.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

CImportFileList::CImportFileList(const ImportFileGrid* grid, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_grid(grid)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kCardCellPitchY);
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

QSize CImportFileList::ClientSizeWithoutBar() const
{
    return contentsRect().size();
}

int CImportFileList::ClientWidthWithBar() const
{
    return contentsRect().width() - verticalScrollBar()->sizeHint().width();
}

void CImportFileList::SetScrollInfo(bool shown, int maximum, int page, int pos)
{
    m_bSettingBar = true;
    QScrollBar* bar = verticalScrollBar();
    if (shown) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The bar's range ends where the last page starts.
        const int top = std::max(0, maximum - page + 1);
        bar->setRange(0, top);
        bar->setPageStep(page);
        const int row = std::clamp(pos, 0, top) / kCardCellPitchY;
        bar->setValue(row * kCardCellPitchY);
        m_nScrollPos = row * kCardCellPitchY;
        m_nFirstVisible = row * std::max(1, m_grid->columns);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bar->setRange(0, 0);
        m_nScrollPos = 0;
        m_nFirstVisible = 0;
    }
    m_bSettingBar = false;
}

void CImportFileList::ScrollToRow(int row)
{
    verticalScrollBar()->setValue(std::max(0, row) * kCardCellPitchY);
}

void CImportFileList::scrollContentsBy(int, int)
{
    // Drawing follows m_nScrollPos, which moves by whole rows in OnScrolled.
}

void CImportFileList::OnScrolled(int value)
{
    if (m_bSettingBar)
        return;
    const int row = std::max(0, value) / kCardCellPitchY;
    if (row * kCardCellPitchY != value) {
        m_bSettingBar = true;
        verticalScrollBar()->setValue(row * kCardCellPitchY);
        m_bSettingBar = false;
    }
    m_nScrollPos = row * kCardCellPitchY;
    m_nFirstVisible = row * std::max(1, m_grid->columns);
    viewport()->update();
    emit Scrolled(row);
}

void CImportFileList::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0 && verticalScrollBar()->isVisible())
        ScrollToRow(m_nScrollPos / kCardCellPitchY - steps);
    event->accept();
}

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
    const QImage rows(t->pixels, t->width, t->height, t->width * 4, QImage::Format_RGB32);
    // A DIB's rows run bottom-up unless the record says otherwise.
    return t->topDown ? rows.copy() : rows.mirrored(false, true);
}

void CImportFileList::RepaintNow(const QRect& rect)
{
    viewport()->repaint(rect);
}

void CImportFileList::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    const int n = FileCount();
    const auto& thumbs = m_grid->thumbs;
    const QByteArray& loaded = m_grid->loadedMarks;
    const QByteArray& checks = m_grid->checkMarks;
    const QStringList& names = m_grid->files;
    for (int i = 0; i < n; ++i) {
        if (!loaded.at(i))
            continue;
        const QRect cell = thumbs.at(i)->cell.translated(0, -m_nScrollPos);
        if (!cell.intersects(viewport()->rect()))
            continue;
        const QImage image = CellImage(i);
        if (!image.isNull()) {
            const QPoint at(cell.left() + (cell.width() - image.width()) / 2,
                cell.top() + (cell.height() - image.height()) / 2);
            p.drawImage(at, image);
        } else {
            p.setPen(palette().text().color());
            p.drawText(cell, Qt::AlignCenter | Qt::TextWrapAnywhere, names.at(i));
        }
        p.setPen(QPen(palette().mid().color(), 1));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        if (checks.at(i)) {
            // A tick in the top left corner.
            p.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath tick;
            tick.moveTo(cell.left() + 6, cell.top() + 14);
            tick.lineTo(cell.left() + 12, cell.top() + 20);
            tick.lineTo(cell.left() + 24, cell.top() + 6);
            p.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(tick);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

void CImportFileList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint() + QPoint(0, m_nScrollPos);
    const int n = FileCount();
    for (int i = 0; i < n; ++i) {
        if (m_grid->thumbs.at(i)->cell.contains(at)) {
            emit CellClicked(i);
            return;
        }
    }
}
