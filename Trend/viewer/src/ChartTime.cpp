/*
 * Converts between the program's date-time values and the Unix seconds used on the chart axis,
 * also for tick labels.
 */
#include "ChartTime.h"

double ToAxisTime(platform::TDateTime dt) { return platform::ToUnixSeconds(dt); }

platform::TDateTime FromAxisTime(double axisSeconds) { return platform::FromUnixSeconds(axisSeconds); }

QString TDateTimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(platform::FormatDateTime(m_Format, FromAxisTime(tick)));
}
