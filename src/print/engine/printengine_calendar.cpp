// The calendar page: background, year title and the month blocks beside or below
// the one picture.
#include "platform/imaging/leadex.h"
#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"
#include "store/system/userfolders.h"

#include <QDate>
#include <QPainter>
#include <algorithm>

namespace {

// The upper bound of the size-fitting loops, in points.
constexpr int kMaxFitSize = 2000;

// The entries are indexed by PrintCalBCSel, so the 0 to 4 check in DrawCalendarPage must change
// along with the length of this table.
const char* const kBackgrounds[5]
    = {"bg_blue.gif", "bg_green.gif", "bg_orange.gif", "bg_pink.gif", "bg_purple.gif"};

} // namespace

// Styles 0 to 4 are the portrait layouts and 5 to 9 the same month counts in landscape, which is
// why callers add 5 for landscape. A style outside the range gives 0, so the month loop draws
// nothing.
int CalendarMonthCount(int effectiveStyle)
{
    static const int counts[10] = {12, 6, 3, 2, 1, 12, 6, 3, 2, 1};
    return effectiveStyle >= 0 && effectiveStyle <= 9 ? counts[effectiveStyle] : 0;
}

// Centres a block of the given size in its grid cell. For style 0, month 5 falls in column 1, row
// 1. An invalid month leaves x and y untouched, so the caller must initialise them.
void GetCalendarCellPos(int style, int month, double cellWidth, double cellHeight, double blockWidth,
    double blockHeight, double originX, double originY, double* x, double* y)
{
    if (month < 0 || month >= CalendarMonthCount(style))
        return;
    int column = 0, row = 0;
    switch (style) {
    case 0:
        column = month % 4;
        row = month / 4;
        break;
    case 1:
    case 5:
        column = month % 3;
        row = month / 3;
        break;
    case 2:
    case 3:
        column = month;
        break;
    case 6:
        column = month % 2;
        row = month / 2;
        break;
    case 7:
    case 8:
        row = month;
        break;
    default:
        break;
    }
    // The added 100 is half of the 200 that DrawCalendarPage takes off the area before dividing it
    // into cells, so the grid sits in the middle of that area.
    const double dx = (cellWidth - blockWidth) * 0.5, dy = (cellHeight - blockHeight) * 0.5;
    *x = originX + column * cellWidth + dx + 100;
    *y = originY + row * cellHeight + dy + 100;
}

void CPrintEngine::DrawCalendarPage(CVSPrinter& control)
{
    const CalendarValues& c = m_cal;
    control.PageSetup().SetPhysicalPage(false);
    const double W = control.PageSetup().PageWidth(), H = control.PageSetup().PageHeight();
    const double L = m_dMarginLeft, T = m_dMarginTop, R = m_dMarginRight, B = m_dMarginBottom;
    const bool landscape = m_settings.PrintOrientation == 1;

    // 1. Background.
    bool pictured = false;
    if (c.PrintCalBCFlg && c.PrintCalBCSel >= 0 && c.PrintCalBCSel <= 4) {
        CLeadEx scratch;
        if (scratch.LoadImageGuarded(
                g_ProgramDir + QStringLiteral("HTML/") + QLatin1String(kBackgrounds[c.PrintCalBCSel]), 0, 1,
                1, 1)
            == 0) {
            const QImage bitmap = scratch.ToImage();
            if (!bitmap.isNull()) {
                control.DrawPicture(bitmap, L, T, W - L - R, H - T - B, PA_TILE);
                pictured = true;
            }
        }
    }
    // The plain colour is drawn when no picture was chosen. A chosen picture that fails to load
    // leaves the page without a background.
    if (!pictured && !c.PrintCalBCFlg) {
        control.SetPenStyle(0);
        control.SetFillStyle(0);
        control.SetPenColor(quint32(c.PrintCalBC));
        control.SetFillColor(quint32(c.PrintCalBC));
        // DrawRectangle takes the right and bottom edges, unlike DrawPicture above, which takes a
        // width and a height.
        control.DrawRectangle(L, T, W - R, H - B);
    }

    // 2. Font.
    PrintFont font;
    font.name = c.PrintCalFontName;
    font.charset = 128;
    font.size = 1;
    control.SetFont(font);
    control.SetTextMargins(0, 0, 0, 0);
    control.SetTextAlign(0);

    // 3. Area.
    const double Aw = W - L - R, Ah = H - T - B;
    // The calendar takes the right half of the page in landscape and the lower half in portrait;
    // the other half is left for the picture.
    const double Cw = landscape ? Aw * 0.5 : Aw;
    const double Ch = landscape ? Ah : Ah * 0.5;
    const double tb = Ch * 0.1;
    double cellW = 0, cellH = 0;
    ComputeCellSize(control, &cellW, &cellH, true, Cw - 200, Ch - tb - 200);

    // 4. Day size.
    const QString week = QStringLiteral("日 月 火 水 木 金 土");
    int fitted = 0;
    // Eight lines must fit the cell: the month, the weekday names and up to six weeks. The search
    // stops at the first size that is too large.
    for (int size = 1; size <= kMaxFitSize; ++size) {
        font.size = size;
        control.SetFont(font);
        if (!(control.TextWidth(week) <= cellW && 8 * control.TextHeight(week) <= cellH))
            break;
        fitted = size;
    }
    int s = std::max(1, fitted);
    // Takes 2, 3 or 4 points off the largest fitting size: a fitted 12 gives 10, 9 or 8.
    s -= c.PrintCalFontSize == 0 ? 2 : c.PrintCalFontSize == 1 ? 3 : 4;
    s = std::max(1, s);
    font.size = s;
    control.SetFont(font);
    const double bw = control.TextWidth(week), bh = 8 * control.TextHeight(week);

    // 5. Title.
    int year = c.PrintStartYear + 2004;
    int month = c.PrintStartMonth + 1;
    const int effective = c.PrintCalStyle + (landscape ? 5 : 0);
    const int n = CalendarMonthCount(effective);
    QString title = QString::number(year) + QStringLiteral("年");
    // Twelve months from April give 4 + 12 - 1 = 15, which runs into the next year, so the title
    // names both years.
    if (month + n - 1 > 12)
        title += QStringLiteral(" - ") + QString::number(year + 1) + QStringLiteral("年");
    int titleFit = 0;
    for (int size = 1; size <= kMaxFitSize; ++size) {
        font.size = size;
        control.SetFont(font);
        if (!(control.TextWidth(title) <= Cw && control.TextHeight(title) <= tb))
            break;
        titleFit = size;
    }
    // The title stays two points under its own limit and is never larger than the day numbers.
    font.size = std::min(s, std::max(1, titleFit - 2));
    control.SetFont(font);
    const double tw = control.TextWidth(title), th = control.TextHeight(title);
    double originX = 0, originY = 0;
    if (landscape) {
        control.SetCurrentX((Cw - tw) * 0.5 + L + Aw * 0.5);
        control.SetCurrentY((tb - th) * 0.5 + T);
        originX = L + Aw * 0.5;
        originY = T + tb;
    } else {
        control.SetCurrentX((Cw - tw) * 0.5 + L);
        control.SetCurrentY((tb - th) * 0.5 + T + Ah * 0.5);
        originX = L;
        originY = T + Ah * 0.5 + tb;
    }
    control.SetTextColor(0);
    control.WriteText(title);
    // Back to the day size, because bw and bh were measured with it.
    font.size = s;
    control.SetFont(font);

    // 6. Holidays.
    if (m_holidays.isEmpty())
        (void)LoadHolidayCsv(m_owner, m_holidays);

    // 7. The months.
    const quint32 sunday = quint32(c.PrintCalSun), saturday = quint32(c.PrintCalSatur),
                  weekday = quint32(c.PrintCalWD);
    for (int i = 0; i < n; ++i) {
        if (month > 12) {
            ++year;
            month = 1;
        }
        double x = 0, y = 0;
        GetCalendarCellPos(effective, i, cellW, cellH, bw, bh, originX, originY, &x, &y);
        control.SetCurrentX(x);
        control.SetCurrentY(y);
        control.SetTextColor(0);
        control.WriteLine(QStringLiteral("        ") + QString::number(month) + QStringLiteral("月      "));
        // X is set again after each finished line, so the next one starts at the left edge of the
        // block.
        control.SetCurrentX(x);
        control.SetTextColor(sunday);
        control.WriteText(QStringLiteral("日 "));
        control.SetTextColor(weekday);
        control.WriteText(QStringLiteral("月 火 水 木 金 "));
        control.SetTextColor(saturday);
        control.WriteLine(QStringLiteral("土"));
        control.SetCurrentX(x);
        bool first = true;
        for (int day = 1; day <= 31; ++day) {
            const QDate date(year, month, day);
            // Skips days the month does not have, such as 30 February.
            if (!date.isValid())
                continue;
            const int dow = date.dayOfWeek() % 7; // 0 Sunday .. 6 Saturday
            QString text;
            if (first) {
                // A day column is three characters wide, so a month starting on a Wednesday (3) is
                // indented by nine spaces.
                text = QString(3 * dow, u' ');
                first = false;
            }
            if (day < 10)
                text += u' ';
            text += QString::number(day);
            if (dow != 6)
                text += u' ';
            const bool holiday = IsHoliday(m_holidays, year, month, day);
            // A holiday is tested before Saturday, so a holiday on a Saturday takes the Sunday
            // colour.
            control.SetTextColor(dow == 0 || holiday ? sunday : dow == 6 ? saturday : weekday);
            if (dow == 6) {
                control.WriteLine(text);
                control.SetCurrentX(x);
            } else {
                control.WriteText(text);
            }
        }
        ++month;
    }
}
