/*
 * Lets the user choose the month the calendar starts with and edit the holidays shown for one year
 * at a time. Combo boxes, calendar and the edit buttons lead to ShowDate, which brings the
 * calendar, the year label, the list and the button states into line. Edits go straight into the
 * engine's m_holidays, while the start month waits in m_nYear and m_nMonth until OK. m_guard is
 * set while code changes the controls, so that their signals do not come back as user input.
 */
#include "print/dialogs/dlgholiday.h"

#include "platform/ui/messagebox.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/holidays/japaneseholidays.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// holidayChanged is kept as a reference and written while the dialog is open, so the caller's
// variable must outlive the dialog.
CDlgHoliday::CDlgHoliday(CDlgPrint& dialog, CVSPrinter& control, bool& holidayChanged, QWidget* owner)
    : CDialogBase(owner)
    , m_dlg(dialog)
    , m_control(control)
    , m_changed(holidayChanged)
{
    setWindowTitle(QStringLiteral("日付・休日設定"));
    auto* start = new QGroupBox(QStringLiteral("開始年月設定"), this);
    m_years = new QComboBox(start);
    SetDlgCtrlID(m_years, 1410);
    for (int y = kFirstCalendarYear; y <= LastCalendarYear(); ++y)
        m_years->addItem(QString::number(y));
    m_months = new QComboBox(start);
    SetDlgCtrlID(m_months, 1411);
    for (int m = 1; m <= 12; ++m)
        m_months->addItem(QString::number(m));
    auto* sl = new QHBoxLayout(start);
    sl->addWidget(m_years);
    sl->addWidget(new QLabel(QStringLiteral("年"), start));
    sl->addWidget(m_months);
    sl->addWidget(new QLabel(QStringLiteral("月"), start));
    sl->addStretch(1);

    m_calendar = new QCalendarWidget(this);
    SetDlgCtrlID(m_calendar, 1405);
    m_calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_yearLabel = new QLabel(this);
    SetDlgCtrlID(m_yearLabel, 1412);
    m_list = new QListWidget(this);
    SetDlgCtrlID(m_list, 1406);
    // Rows are sorted by their text, whatever the order in m_holidays, where OnAdd appends at the
    // end.
    m_list->setSortingEnabled(true);
    m_list->setMinimumWidth(170);
    auto* add = MakeButton(QStringLiteral("追加"), 1324);
    auto* remove = MakeButton(QStringLiteral("削除"), 1407);
    auto* reset = MakeButton(QStringLiteral("休日初期化"), 1414);

    auto* listBox = new QGroupBox(QStringLiteral("休日リスト"), this);
    auto* ll = new QVBoxLayout(listBox);
    ll->addWidget(m_yearLabel);
    ll->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    ll->addLayout(buttons);
    ll->addWidget(reset);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_calendar);
    middle->addWidget(listBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(start);
    layout->addLayout(middle);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("キャンセル")));

    // Connected only after everything is built: filling an empty combo box selects its first item
    // and emits this signal, and ShowDate would then use m_calendar before it exists. The index
    // counts from 2004, so index 6 with m_nMonth 4 shows 1 May 2010; kFirstCalendarYear must agree
    // with that number.
    connect(m_years, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_guard)
            return;
        m_nYear = i;
        ShowDate(2004 + i, m_nMonth + 1, 1);
    });
    connect(m_months, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_guard)
            return;
        m_nMonth = i;
        ShowDate(2004 + m_nYear, i + 1, 1);
    });
    // Picking a day can change the listed year but leaves m_nYear and m_nMonth alone. A day
    // outside the year range is moved back to the nearest end by ShowDate.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_guard)
            return;
        const QDate d = m_calendar->selectedDate();
        ShowDate(d.year(), d.month(), d.day());
    });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
}

QString CDlgHoliday::DateText(int year, int month, int day)
{
    // Month and day are padded with a blank to two places. OnDelete cuts the text at fixed
    // positions, and the exact search in ShowDate needs the same padding in the rows built from
    // m_holidays.
    return QStringLiteral("%1年%2月%3日").arg(year).arg(month, 2).arg(day, 2);
}

bool CDlgHoliday::OnInitDialog()
{
    m_changed = false;
    const CalendarValues& c = m_dlg.Engine().m_cal;
    // A stored index outside the lists selects nothing; the date shown is clamped.
    m_nYear = c.PrintStartYear;
    m_nMonth = c.PrintStartMonth;
    // Without the guard, selecting -1 for a stored month of 12 would run the handler and overwrite
    // m_nMonth, and OK would then store the wrong value.
    m_guard = true;
    m_years->setCurrentIndex(m_nYear >= 0 && m_nYear < m_years->count() ? m_nYear : -1);
    m_months->setCurrentIndex(m_nMonth >= 0 && m_nMonth <= 11 ? m_nMonth : -1);
    m_guard = false;
    HolidayList& list = m_dlg.Engine().m_holidays;
    // Copied before an empty list is filled from the file, so Cancel brings back the empty list
    // too.
    m_copy = list;
    if (list.isEmpty())
        (void)LoadHolidayCsv(this, list);
    m_listedYear.clear();
    // A stored month of 12 gives 13 and is shown as December, -1 gives 0 and is shown as January.
    // The year needs no clamp here because ShowDate deals with years outside the range.
    ShowDate(2004 + m_nYear, std::clamp(m_nMonth + 1, 1, 12), 1);
    return true;
}

// Selects the date and refills the list when the year differs from the one listed. A year outside
// the range only moves the calendar to the nearest end; label and rows stay as they are.
void CDlgHoliday::ShowDate(int year, int month, int day)
{
    const QString text = DateText(year, month, day);
    m_guard = true;
    const int last = LastCalendarYear();
    if (year >= kFirstCalendarYear && year <= last) {
        m_calendar->setSelectedDate(QDate(year, month, day));
        m_yearLabel->setText(QString::number(year) + QStringLiteral("年"));
        const QString y = QString::number(year);
        // Moving within a year keeps the rows and the selected one. Code that changes m_holidays
        // without updating the rows itself must clear m_listedYear first, or the old rows stay.
        if (y != m_listedYear) {
            m_list->clear();
            m_listedYear = y;
            for (const QString& h : m_dlg.Engine().m_holidays)
                if (h.left(4) == y && h.size() >= 8)
                    m_list->addItem(h.left(4) + QStringLiteral("年") + h.mid(4, 2) + QStringLiteral("月")
                        + h.mid(6, 2) + QStringLiteral("日"));
            if (m_list->count() > 0)
                m_list->setCurrentRow(0);
        }
    } else if (year > last) {
        m_calendar->setSelectedDate(QDate(last, 12, 31));
    } else {
        m_calendar->setSelectedDate(QDate(kFirstCalendarYear, 1, 1));
    }
    m_guard = false;
    GetDlgItem(1407)->setEnabled(m_list->count() > 0);
    // Adding is possible only for a date not yet listed, which keeps duplicates out of the list.
    GetDlgItem(1324)->setEnabled(m_list->findItems(text, Qt::MatchExactly).isEmpty());
}

void CDlgHoliday::OnAdd()
{
    // Kept as text, not as an item pointer, because the refill below deletes the items.
    const QString remembered = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    const QDate d = m_calendar->selectedDate();
    const QString text = DateText(d.year(), d.month(), d.day());
    m_list->addItem(text);
    m_dlg.Engine().m_holidays.append(HolidayText(d.year(), d.month(), d.day()));
    // Forces ShowDate to rebuild the rows from m_holidays although the year is the same. That
    // selects the first row, so the remembered one is looked up again afterwards.
    m_listedYear.clear();
    ShowDate(d.year(), d.month(), d.day());
    GetDlgItem(1324)->setEnabled(false);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    if (!remembered.isEmpty())
        if (const auto found = m_list->findItems(remembered, Qt::MatchExactly); !found.isEmpty())
            m_list->setCurrentItem(found.front());
    ShowDate(d.year(), d.month(), d.day());
    m_changed = true;
}

void CDlgHoliday::OnDelete()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // "2010年 5月 5日": year, month and day stand at characters 0-3, 5-6, 8-9.
    const QString line = m_list->item(row)->text();
    // The example gives "2010 5 5", blanks included, the form in which m_holidays is searched.
    const QString key = line.mid(0, 4) + line.mid(5, 2) + line.mid(8, 2);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    HolidayList& list = m_dlg.Engine().m_holidays;
    if (const qsizetype at = list.indexOf(key); at >= 0)
        list.removeAt(at);
    m_changed = true;
    // The selection stays at the same place, or moves to the new last row: deleting row 3 of rows
    // 0 to 3 selects row 2.
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    const QDate d = m_calendar->selectedDate();
    // The year is unchanged, so this only refreshes the buttons: the deleted date can be added
    // again, and an empty list switches deletion off.
    ShowDate(d.year(), d.month(), d.day());
}

void CDlgHoliday::OnReset()
{
    if (ShowMessage(QStringLiteral("休日情報が初期化されます。\nよろしいですか？"),
            QStringLiteral("日付・休日設定"), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    QFile::remove(HolidayCsvPath());
    HolidayList& list = m_dlg.Engine().m_holidays;
    list.clear();
    (void)LoadHolidayCsv(this, list);
    // The year shown is the same as before, so without this the old rows would remain.
    m_listedYear.clear();
    const QDate d = m_calendar->selectedDate();
    ShowDate(d.year(), d.month(), d.day());
    m_changed = true;
}

void CDlgHoliday::OnOK()
{
    CalendarValues& c = m_dlg.Engine().m_cal;
    // Without a change the page is not redrawn. If StartDoc fails, the new start month is still
    // kept and only the redraw is left out.
    if (c.PrintStartYear != m_nYear || c.PrintStartMonth != m_nMonth || m_changed) {
        c.PrintStartYear = m_nYear;
        c.PrintStartMonth = m_nMonth;
        if (m_control.StartDoc()) {
            m_dlg.Engine().RedrawPage(m_control, 1, DM_LAYOUT);
            (void)m_control.EndDoc();
        }
    }
    CDialogBase::OnOK();
}

void CDlgHoliday::OnCancel()
{
    // Only the list needs putting back, since the start month reaches the engine in OnOK alone.
    m_dlg.Engine().m_holidays = m_copy;
    CDialogBase::OnCancel();
}
