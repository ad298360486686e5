#pragma once
// The chart's time axis holds seconds since the Unix epoch (what the chart
// component's date ticker expects); the viewer works in TDateTime days.
// This is the one place that converts between them.
#include <QString>

#include "qcustomplot.h"
#include "platform/DateTime.h"

double ToAxisTime(platform::TDateTime dt);
platform::TDateTime FromAxisTime(double axisSeconds);

// Tick labels in the class library's date-time format codes. Ticks are never
// closer than the smallest unit the labels show (a format without seconds
// gets no ticks a few seconds apart), so no label repeats its neighbour.
class TDateTimeTicker : public QCPAxisTickerDateTime {
public:
    // smallestUnit: seconds of the finest field the format shows; 0 for none.
    void SetFormat(const QString& format, double smallestUnit = 0) {
        m_Format = format.toStdString();
        m_SmallestUnit = smallestUnit;
    }
protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
private:
    std::string m_Format;
    double m_SmallestUnit = 0;
};
