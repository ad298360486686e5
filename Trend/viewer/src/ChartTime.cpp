#include "ChartTime.h"

double ToAxisTime(platform::TDateTime dt) { return platform::ToUnixSeconds(dt); }

platform::TDateTime FromAxisTime(double axisSeconds) { return platform::FromUnixSeconds(axisSeconds); }

double TDateTimeTicker::getTickStep(const QCPRange& range) {
    const double step = QCPAxisTickerDateTime::getTickStep(range);
    if (step >= m_SmallestUnit) return step;
    // Whole days and more stay on the local midnights, as the base's do.
    mDateStrategy = m_SmallestUnit >= 86400 ? dsUniformTimeInDay : dsNone;
    return m_SmallestUnit;
}

QString TDateTimeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(platform::FormatDateTime(m_Format, FromAxisTime(tick)));
}
