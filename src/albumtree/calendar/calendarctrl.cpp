#include "albumtree/calendar/calendarctrl.h"

#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <utility>

namespace {

// 0x00BBGGRR 0xA3EBA0 and 0x135311.
const QColor kBarFill(0xA0, 0xEB, 0xA3);
const QColor kBarOutline(0x11, 0x53, 0x13);

QDate dateOfDayNumber(quint32 day)
{
    return QDate(1899, 12, 30).addDays(qint64(day));
}

ItemFilterData dayFilter(const QDate& day)
{
    ItemFilterData filter;
    filter.mode = ItemFilterData::DateRange;
    filter.from = COleDateTime(day.year(), day.month(), day.day(), 0, 0, 0);
    filter.to = COleDateTime(day.year(), day.month(), day.day(), 23, 59, 59);
    return filter;
}

} // namespace

CCalendarCtrl::CCalendarCtrl(CMainView& view, IBrowserFrame& frame, QWidget* parent)
    : QCalendarWidget(parent)
    , m_view(view)
    , m_frame(frame)
{
    setObjectName(QStringLiteral("2007"));
    setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    // No mark on today: only the item days stand out.
    QTextCharFormat plain;
    setDateTextFormat(QDate(), plain);
    if (QWidget* cells = CellArea())
        cells->installEventFilter(this);
    // The month arrows keep Qt's own pictures, whenever the calendar is made:
    // made before the desktop's icon theme was chosen, it had those, and the
    // theme's would change its look.
    for (const auto& [button, picture] :
        {std::pair{"qt_calendar_prevmonth", "left"}, std::pair{"qt_calendar_nextmonth", "right"}}) {
        auto* arrow = findChild<QToolButton*>(QLatin1String(button));
        QIcon icon;
        for (int size : {16, 32, 128})
            icon.addFile(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                             .arg(QLatin1String(picture))
                             .arg(size),
                QSize(size, size));
        if (arrow && !icon.isNull())
            arrow->setIcon(icon);
    }
    connect(this, &QCalendarWidget::selectionChanged, this, &CCalendarCtrl::onSelectionChanged);
    connect(this, &QCalendarWidget::currentPageChanged, this, [this](int, int) { onSelectionChanged(); });
}

CCalendarCtrl::~CCalendarCtrl()
{
    ClearShades();
}

QWidget* CCalendarCtrl::CellArea() const
{
    auto* table = findChild<QTableView*>();
    return table ? table->viewport() : nullptr;
}

QDate CCalendarCtrl::FirstShownDay() const
{
    // The page starts with the week that holds the first of the month, or the
    // week before when the month begins the week: some days of the month before
    // are always shown.
    const QDate first(yearShown(), monthShown(), 1);
    int offset = (first.dayOfWeek() - int(firstDayOfWeek()) + 7) % 7;
    if (offset == 0)
        offset = 7;
    return first.addDays(-offset);
}

QDate CCalendarCtrl::LastShownDay() const
{
    return FirstShownDay().addDays(41);
}

int CCalendarCtrl::BarHeight(int cellHeight, int items)
{
    const int base = cellHeight - 2 >= 1 ? 2 : 1;
    const int h = base + int(qint64(cellHeight - base) * items / 30);
    return qBound(1, h, qMax(1, cellHeight));
}

void CCalendarCtrl::ClearRemembered()
{
    m_rangeFirst = m_rangeLast = QDate();
    m_selectedDay = QDate();
}

void CCalendarCtrl::ClearShades()
{
    m_shades.clear();
    m_bShadesMade = false;
}

int CCalendarCtrl::UpdateDayStates(bool force, bool clearShades)
{
    const QDate first = FirstShownDay(), last = LastShownDay();
    if (!force && first == m_rangeFirst && last == m_rangeLast)
        return 1;
    if (clearShades)
        ClearShades();
    m_rangeFirst = first;
    m_rangeLast = last;

    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    CDesktopDBAccess access;
    if (!kind || access.Open(kind, number) != 0)
        return 0;
    m_itemDays.clear();
    // An album without items reads no days.
    (void)access.GetDatabase()->GetItemDates(
        COleDateTime(100, 1, 1, 0, 0, 0), COleDateTime(9999, 12, 31, 23, 59, 59), &m_itemDays);

    int result = 0;
    const QDate selected = selectedDate();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    setDateTextFormat(QDate(), QTextCharFormat());
    for (const quint32 dayNo : std::as_const(m_itemDays)) {
        const QDate day = dateOfDayNumber(dayNo);
        if (day == selected)
            result = 1;
        if (day >= first && day <= last)
            setDateTextFormat(day, bold);
    }
    if (!m_bShadesMade)
        makeShades();
    update();
    return result;
}

bool CCalendarCtrl::countDay(const QDate& day, int* count) const
{
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    CDesktopDBAccess access;
    *count = 0;
    return kind && access.Open(kind, number) == 0
        && access.GetDatabase()->CountFilterItems(dayFilter(day), *count);
}

void CCalendarCtrl::makeShades()
{
    m_shades.clear();
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    CDesktopDBAccess access;
    if (!kind || access.Open(kind, number) != 0)
        return;
    // The whole range in one read: the days' counts, as each day's own count
    // would give them.
    QHash<quint32, int> counts;
    const COleDateTime from(m_rangeFirst.year(), m_rangeFirst.month(), m_rangeFirst.day(), 0, 0, 0);
    const COleDateTime to(m_rangeLast.year(), m_rangeLast.month(), m_rangeLast.day(), 23, 59, 59);
    if (!access.GetDatabase()->CountItemsPerDay(from, to, &counts))
        return; // counts that cannot be read give no bars
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > 0)
            m_shades.insert(dateOfDayNumber(it.key()), it.value());
    m_bShadesMade = true;
}

void CCalendarCtrl::UpdateDayShade(const COleDateTime& when)
{
    const QDate day(when.GetYear(), when.GetMonth(), when.GetDay());
    if (!m_shades.contains(day))
        return;
    int count = 0;
    if (!countDay(day, &count) || count == 0)
        m_shades.remove(day);
    else
        m_shades.insert(day, count);
    update();
    if (QWidget* cells = CellArea())
        cells->update();
}

void CCalendarCtrl::ShowSelectedDay(bool force)
{
    const QDate day = selectedDate();
    if (!force && day == m_selectedDay)
        return;
    m_selectedDay = day;
    int kind = 0, number = 0;
    bool search = false;
    search = g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!entry)
        return;
    const int dayKind = (kind & 0x1000) ? kind : 0x1000 | (kind & 0xFF);
    FolderData folder;
    folder.FolderNo = 0;
    folder.MediaID = entry->MediaID;
    folder.Kind = dayKind;
    folder.DesktopNo = number;
    // The day's kind stands for the album too: after the first day shown the
    // current kind is a day's, and the album's flags must come with every day.
    if ((kind & NK_ALBUM_CLASS) || (kind & 0xF000) == 0x1000) {
        folder.Desktop = true;
        folder.ReadOnly = entry->ReadOnly != 0;
        if ((kind & NK_GROUP_MASK) == NK_REMOVABLE)
            folder.Label = entry->Volume;
    }
    const ItemFilterData filter = dayFilter(day);
    g_DesktopManager.SetCurrentDesktop(dayKind, number, search);
    m_view.SetCalendarSelectedDay(day);
    m_view.DataPane()->RedisplayItems(folder, 1, 0, false, -1, &filter);
    m_view.LayoutPanes(m_view.width(), m_view.height(), true);
}

void CCalendarCtrl::onSelectionChanged()
{
    if (parentWidget())
        parentWidget()->update();
    if (m_frame.Settings().m_bCalendarView) {
        (void)UpdateDayStates(false, true); // an album that cannot be read keeps the days shown
        ShowSelectedDay(false);
    }
}

void CCalendarCtrl::showEvent(QShowEvent* event)
{
    QCalendarWidget::showEvent(event);
    if (m_bPositioning) {
        // One month is shown: today's, with today selected.
        const QSignalBlocker quiet(this);
        const QDate today = QDate::currentDate();
        setSelectedDate(today);
        setCurrentPage(today.year(), today.month());
        m_bPositioning = false;
    }
    m_bShown = true;
    if (m_frame.Settings().m_bCalendarView) {
        (void)UpdateDayStates(false, true); // as above
        ShowSelectedDay(false);
    }
}

void CCalendarCtrl::resizeEvent(QResizeEvent* event)
{
    QCalendarWidget::resizeEvent(event);
    // The cells change size: the bars are measured again at the next paint.
    m_cellRects.clear();
}

bool CCalendarCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CellArea()) {
        // No bars while the button is held, so that dragging stays quick.
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_bButtonDown = true;
        else if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_bButtonDown = false;
            CellArea()->update();
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void CCalendarCtrl::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
    m_cellRects.insert(date, rect);
    if (m_bButtonDown)
        return;
    const int count = m_shades.value(date);
    if (count <= 0)
        return;
    const int height = BarHeight(rect.height(), count);
    const QRect bar(rect.left(), rect.top() + rect.height() - height, rect.width(), height);
    painter->save();
    // Combined with what is there, so that the day's number shows through.
    painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter->fillRect(bar, kBarFill);
    painter->setPen(QPen(kBarOutline, 1));
    painter->drawLine(bar.left(), bar.bottom(), bar.left(), bar.top());
    painter->drawLine(bar.left(), bar.top(), bar.right(), bar.top());
    painter->drawLine(bar.right(), bar.top(), bar.right(), bar.bottom());
    painter->restore();
}
