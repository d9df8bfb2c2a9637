#pragma once
// The month calendar of the current album: the days that hold items are bold,
// and each gets a light-green bar at the bottom of its cell that grows with the
// number of its items (thirty or more fill the cell). Choosing a day shows its
// items: the album's kind becomes its calendar-day kind and the data pane gets a
// date filter for the day.
//
// The shown range is the 42 days of the month page, the neighbouring months'
// days included. Item days are read once per range with one query, and the
// bars' item counts once per range too; painting only draws what is kept.
#include "platform/datetime/oledatetime.h"

#include <QCalendarWidget>
#include <QHash>
#include <QList>

class IBrowserFrame;
class CMainView;

class CCalendarCtrl : public QCalendarWidget
{
    Q_OBJECT
public:
    CCalendarCtrl(CMainView& view, IBrowserFrame& frame, QWidget* parent = nullptr);
    ~CCalendarCtrl() override;

    // Reads the album's item days and makes those of the shown range bold; without
    // force nothing happens while the range is unchanged. 1 when the range was
    // unchanged or the selected day holds items; 0 when the album's database
    // cannot be opened or the selected day holds none.
    int UpdateDayStates(bool force, bool clearShades);
    // Shows the selected day's items; without force only when the day changed.
    void ShowSelectedDay(bool force);
    // Counts the day's items again: its bar follows, or goes at 0. A day without a
    // bar gets one only when the bars are made again.
    void UpdateDayShade(const COleDateTime& day);
    void ClearShades();
    // Forgets the range and the day, so that the next updates read them anew.
    void ClearRemembered();

    // The first and last day of the shown range.
    QDate FirstShownDay() const;
    QDate LastShownDay() const;
    // The height of a bar in a cell of that height for that many items.
    static int BarHeight(int cellHeight, int items);
    // Where the day's cell was painted last (viewport coordinates); empty when it
    // was not.
    QRect CellRect(const QDate& day) const { return m_cellRects.value(day); }
    // The item count of a day's bar; 0 when the day has no bar.
    int ShadeCount(const QDate& day) const { return m_shades.value(day); }
    // The widget the day cells are painted on.
    QWidget* CellArea() const;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSelectionChanged();
    // Counts the items of each item day in the shown range.
    void makeShades();
    bool countDay(const QDate& day, int* count) const;

    CMainView& m_view;
    IBrowserFrame& m_frame;
    QDate m_rangeFirst, m_rangeLast; // remembered; null when cleared
    QDate m_selectedDay; // remembered; null when cleared
    bool m_bShown = false;
    bool m_bPositioning = true;
    bool m_bButtonDown = false;
    QList<quint32> m_itemDays;
    QHash<QDate, int> m_shades; // the items of each day that has a bar
    bool m_bShadesMade = false;
    mutable QHash<QDate, QRect> m_cellRects;
};
