/*
 * Turns a position within a range into a percent and its text.
 */
#include "shell/progress/progresspercent.h"

std::optional<int> ProgressPercent(int low, int high, int pos)
{
    if (high == low)
        return std::nullopt;
    // Reversed ends work too: 30 in 100..0 gives -7000 / -100 = 70.
    const qint64 percent = (qint64(pos) - low) * 100 / (qint64(high) - low);
    return int(percent == 100 ? 100 : percent % 100);
}

QString ProgressPercentText(int percent)
{
    return QString::number(percent) + u'%';
}
