#pragma once
// The chart's time axis holds seconds since the Unix epoch (what the chart
// component's date ticker expects); the viewer works in TDateTime days.
// This is the one place that converts between them.
#include <QString>

#include "qcustomplot.h"
#include "platform/DateTime.h"

double ToAxisTime(platform::TDateTime dt);
platform::TDateTime FromAxisTime(double axisSeconds);

// Tick labels in the class library's date-time format codes.
class TDateTimeTicker : public QCPAxisTickerDateTime {
public:
    void SetFormat(const QString& format) { m_Format = format.toStdString(); }
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
private:
    std::string m_Format;
};
