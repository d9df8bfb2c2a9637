#pragma once
// "日付・休日設定": the month the calendar starts with, and the holiday list,
// edited by dates picked on a month calendar. The list changes in place; Cancel
// puts back the list as it was at opening.
#include "platform/ui/dialogbase.h"
#include "print/holidays/holidaylist.h"

class CDlgPrint;
class CVSPrinter;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QListWidget;

class CDlgHoliday : public CDialogBase
{
    Q_OBJECT
public:
    CDlgHoliday(CDlgPrint& dialog, CVSPrinter& control, bool& holidayChanged, QWidget* owner);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ShowDate(int year, int month, int day);
    void OnAdd();
    void OnDelete();
    void OnReset();
    QCalendarWidget* Calendar() const { return m_calendar; }
    QListWidget* List() const { return m_list; }

    int m_nYear = 0;
    int m_nMonth = 0;

private:
    static QString DateText(int year, int month, int day);
    CDlgPrint& m_dlg;
    CVSPrinter& m_control;
    bool& m_changed;
    HolidayList m_copy;
    QString m_listedYear;
    QComboBox* m_years = nullptr;
    QComboBox* m_months = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_yearLabel = nullptr;
    QListWidget* m_list = nullptr;
    bool m_guard = false;
};
