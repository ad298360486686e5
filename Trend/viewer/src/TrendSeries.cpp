/*
 * Turns each poll's values into points on the chart's graphs and keeps the axes, the cursor index
 * map and the answer counters in step with them. HandleOnlineMeasValues takes a poll and passes
 * its values one by one to AddMeasValue, which appends, drops old points over the limit and moves
 * the time axis. A measuring point finds its graph through the seriesIndex of its drawing
 * settings. The cursor map, m_SampleCounter and the points' cursor offsets share one numbering of
 * polls, so they are trimmed and reset together.
 */
#include "TrendSeries.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ChartTime.h"
#include "Debug.h"
#include "Log.h"
#include "TrendChart.h"
#include "qcustomplot.h"

const std::array<int, 15> DEFAULT_PEN_COLORS = {
    0xFFFFFF, 0x00FFFF, 0x00FF00, 0x0080FF, 0xFF8CFF, 0x51A2A2, 0xC0C0C0, 0x8000FF,
    0xA3A352, 0x80FF80, 0x8080FF, 0x00AA00, 0xFF8080, 0xCCCCFF, 0xFF8080,
};

int DefaultPenColor(int index) {
    if (index >= 0 && index < static_cast<int>(DEFAULT_PEN_COLORS.size())) return DEFAULT_PEN_COLORS[index];
    return 0xFF0000;   // pure blue
}

// Red is in the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
QColor FromTColor(int color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// Packs the fields from year down to second, so keys of the years 2000 to 2031 compare as ints in
// time order; milliseconds are lost. 2000-01-02 03:04:05 gives 4194304 + 262144 + 12288 + 256 + 5
// = 4468997.
int MakeTimeKey(platform::TDateTime dt) {
    const platform::DateTimeParts p = platform::DecodeDateTime(dt);
    const unsigned key = (static_cast<unsigned>(p.year - 2000) << 26) | (static_cast<unsigned>(p.month) << 22) |
                         (static_cast<unsigned>(p.day) << 17) | (static_cast<unsigned>(p.hour) << 12) |
                         (static_cast<unsigned>(p.minute) << 6) | static_cast<unsigned>(p.second);
    return static_cast<int>(key);
}

namespace {

// The pen styles the properties dialog offers: solid, dash, dot, dash-dot,
// dash-dot-dot and small dots (one on, two off); anything else is solid.
void SetPenStyle(QPen& pen, int penStyle) {
    switch (penStyle) {
        case 1: pen.setStyle(Qt::DashLine); break;
        case 2: pen.setStyle(Qt::DotLine); break;
        case 3: pen.setStyle(Qt::DashDotLine); break;
        case 4: pen.setStyle(Qt::DashDotDotLine); break;
        case 5: pen.setDashPattern({1, 2}); break;
        default: pen.setStyle(Qt::SolidLine); break;
    }
}

// Removes exactly count points from the front. removeBefore keeps points
// whose key equals its bound, so the bound is the first point that stays.
void DropOldest(QCPGraph* series, int count) {
    auto data = series->data();
    // Also keeps first + count below inside the data.
    if (data->size() <= count) {
        data->clear();
        return;
    }
    const auto first = data->constBegin();
    const double bound = (first + count)->key;
    // With keys 1, 2, 2, 3 and a count of 2 the bound is 2, and removeBefore would take only the
    // first point; such a cut goes to the copy below.
    if ((first + count - 1)->key < bound) {
        data->removeBefore(bound);
        return;
    }
    // Equal keys at the cut: keep the rest by copying it.
    QVector<QCPGraphData> rest(first + count, data->constEnd());
    // True tells the container that the points are already sorted by key.
    data->set(rest, true);
}

// The marker copies the pen's colour and width, so it must be applied again after each change of
// pen.
void ApplyMarker(QCPGraph* series, bool shown) {
    if (!shown) {
        series->setScatterStyle(QCPScatterStyle());
        return;
    }
    const QColor c = series->pen().color();
    series->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(c), QBrush(c),
                                            series->pen().width() + 2));
}

}  // namespace

TTrendSeries::TTrendSeries(TTrendLinks links) : m_Links(links), m_Log(links.chart) {
    UseViewerLineDrawing(*m_Links.chart);
}

void TTrendSeries::SetAnswerPanels(QLabel* faulty, QLabel* accepted) {
    m_FaultyPanel = faulty;
    m_AcceptedPanel = accepted;
}

void TTrendSeries::ShowAnswerCounters() {
    if (m_FaultyPanel) m_FaultyPanel->setText(QString::fromUtf8("Virheelliset vasteet:%1").arg(m_FaultyAnswers));
    if (m_AcceptedPanel)
        m_AcceptedPanel->setText(QString::fromUtf8("Hyväksytyt vasteet:%1").arg(m_AcceptedAnswers));
}

void TTrendSeries::SetMarkersShown(bool shown) {
    m_MarkersShown = shown;
    for (QCPGraph* s : m_Links.series) ApplyMarker(s, shown);
}

void TTrendSeries::SetValueAxisAutomatic(bool automatic) {
    m_ValueAxisAutomatic = automatic;
    if (!automatic) return;
    RescaleValueAxis();
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendSeries::RescaleValueAxis() {
    bool found = false;
    QCPRange span = m_ValueRanges.Span(m_Links.series, found);
    // No visible graph has a finite value: the axis stays as it is.
    if (!found) return;
    QCPAxis* y = m_Links.chart->yAxis;
    // All values alike: keep the axis's size, centred on them.
    if (!QCPRange::validRange(span)) {
        // With all values 5 and an axis from 0 to 20, the new axis runs from -5 to 15.
        const double centre = (span.lower + span.upper) / 2;
        span = QCPRange(centre - y->range().size() / 2, centre + y->range().size() / 2);
    }
    y->setRange(span);
}

void TTrendSeries::AppendSeries(int count) {
    for (QCPGraph* s : AddLineSeries(*m_Links.chart, count)) {
        // A new series has no markers.
        if (m_MarkersShown) ApplyMarker(s, true);
        m_Links.series.push_back(s);
    }
}

// Null when the point's index names no graph; callers skip such a point.
QCPGraph* TTrendSeries::SeriesOf(CMeasurePoint* point) const {
    const int i = point->GetDrawingSettings()->seriesIndex;
    if (i < 0 || i >= static_cast<int>(m_Links.series.size())) return nullptr;
    return m_Links.series[i];
}

void TTrendSeries::HandleOnlineMeasValues(int, TMeasDataList* values) {
    if (!values) return;
    DEBUG_TRACE("HandleOnlineMeasValues measValues->Count=%d", static_cast<int>(values->size()));
    // Marks the first value of this poll that reaches a graph. AddMeasValue clears it there, so
    // the sample counter rises once a poll, however many points are polled.
    m_NewCycle = true;
    bool anyDropped = false;
    TMeasPointList* points = m_Links.points;
    // Values and points are paired by position; a surplus on either side is neither drawn nor
    // counted.
    const size_t n = points ? std::min(values->size(), points->size()) : 0;
    for (size_t i = 0; i < n; ++i) {
        const TMeasData* v = (*values)[i];
        bool dropped = false;
        AddMeasValue(*v, (*points)[i], &dropped);
        anyDropped = anyDropped || dropped;
        if (v->error)
            ++m_FaultyAnswers;
        else
            ++m_AcceptedAnswers;
    }
    ShowAnswerCounters();
    // Runs after the loop, because the cut depends on the earliest point left in all the graphs.
    if (anyDropped) TrimCursorIndexMap();
    m_Log.Write(*values);
    if (m_ValueAxisAutomatic) RescaleValueAxis();
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendSeries::AddMeasValue(const TMeasData& sample, CMeasurePoint* point, bool* dropped) {
    if (dropped) *dropped = false;
    if (!point) return;
    QCPGraph* s = SeriesOf(point);
    if (!s) return;
    const TDrawingSettings* ds = point->GetDrawingSettings();
    auto data = s->data();

    // Dead band: a value within d of the previous one repeats it.
    double kept = sample.value;
    if (!data->isEmpty()) {
        // The graph holds values with the offset added; taking it off compares measured values
        // with each other.
        const double p = (data->constEnd() - 1)->value - ds->shiftFactor;
        const double d = ds->differenceArea;
        // With a previous value of 20 and a differenceArea of 0.5, both 19.5 and 20.5 are drawn as
        // 20, while 20.6 is drawn as itself. The comparison is with the last drawn value, so a
        // slow drift still shows once it leaves the band. After a gap p is not a number, the
        // second test fails and the sample is taken unchanged.
        if (!(p - d > sample.value) && p + d >= sample.value) kept = p;
    }
    // Sample times are to the millisecond; rounding keeps whole seconds whole on the axis.
    const double key = std::round(ToAxisTime(sample.time) * 1000.0) / 1000.0;
    // An infinite value (a log edited by hand, an offset beyond the doubles)
    // is drawn as a gap, as "not a number" is: a line to infinity draws
    // nothing, and the value axis is spanned by the finite values alone.
    double drawn = kept + ds->shiftFactor;
    if (!std::isfinite(drawn)) drawn = std::numeric_limits<double>::quiet_NaN();
    data->add(QCPGraphData(key, drawn));
    // Must follow each single add directly: the stored span is extended only if the graph has
    // grown by exactly one point.
    m_ValueRanges.Appended(s);

    const int count = data->size();
    if (count >= 2) {
        const double a = (data->constEnd() - 2)->key;
        const double b = (data->constEnd() - 1)->key;
        // When m_SampleCounter is 2, the stretch between the last two keys is filled with the
        // indexes 1 and 2. Later values of the same poll find m_NewCycle cleared and leave the map
        // alone.
        if (m_SampleCounter > 0 && m_NewCycle) m_CursorIndexMap.FillBetween(a, b, m_SampleCounter - 1, m_SampleCounter);
    }

    if (!m_LogViewMode && count > m_Links.maxPointsPerPen) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The order matters: this looks at the points about to go, and AfterDrop records the ones
        // that stay.
        m_ValueRanges.BeforeDrop(s, POINT_DROP_COUNT);
        DropOldest(s, POINT_DROP_COUNT);
        m_ValueRanges.AfterDrop(s);
        if (dropped) *dropped = true;
        QApplication::restoreOverrideCursor();
    }

    // The size is read again because the drop may have left fewer than two points.
    if (data->size() >= 2) FollowTimeAxis(key, (data->constEnd() - 2)->key);

    // The statistics get the sample as measured, without dead band or offset.
    point->UpdateStatistics(&sample);

    if (m_NewCycle) {
        ++m_SampleCounter;
        m_NewCycle = false;
    }
}

void TTrendSeries::FollowTimeAxis(double sampleKey, double previousKey) {
    // A view scrolled back so that the previous sample is beyond the right edge stays put.
    QCPAxis* x = m_Links.chart->xAxis;
    const QCPRange r = x->range();
    if (r.upper < previousKey) return;
    // The right edge ends up AXIS_FOLLOW_MARGIN past the sample. With an axis from 0 to 100 and a
    // sample at 105, both ends move by 5 plus the margin, so the zoom is kept.
    const double h = sampleKey - r.upper + AXIS_FOLLOW_MARGIN;
    if (h > 0) x->setRange(r.lower + h, r.upper + h);
}

void TTrendSeries::TrimCursorIndexMap() {
    // The current time serves as the limit when no graph has a point left.
    double t = ToAxisTime(platform::Now());
    if (m_Links.points) {
        for (CMeasurePoint* p : *m_Links.points) {
            QCPGraph* s = SeriesOf(p);
            if (s && !s->data()->isEmpty()) t = std::min(t, s->data()->constBegin()->key);
        }
    }
    t -= 1.0;
    // The seconds before the earliest remaining sample lead to dropped samples.
    const int c = m_CursorIndexMap.EraseBackFrom(t);
    if (c <= 0) return;
    if (m_Links.points) {
        // Offsets move down with the numbering but stop at 0: an offset of 30 with 40 indexes
        // erased becomes 0.
        for (CMeasurePoint* p : *m_Links.points) p->SetCursorIndexOffset(std::max(0L, p->GetCursorIndexOffset() - c));
    }
    // Map, offsets and counter must all fall by the same c, or the next FillBetween would continue
    // from a wrong index.
    m_CursorIndexMap.LowerIndexes(c);
    m_SampleCounter -= c;
}

void TTrendSeries::ResetCursorIndexMap() {
    m_CursorIndexMap.Clear();
    m_SampleCounter = 0;
    if (m_Links.points) {
        for (CMeasurePoint* p : *m_Links.points) p->SetCursorIndexOffset(0);
    }
}

void TTrendSeries::ApplyDrawingSettings() {
    if (!m_Links.points) return;
    for (CMeasurePoint* p : *m_Links.points) {
        QCPGraph* s = SeriesOf(p);
        if (!s) continue;
        const TDrawingSettings* ds = p->GetDrawingSettings();
        QPen pen(FromTColor(ds->penColor));
        pen.setWidth(ds->penWidth);
        SetPenStyle(pen, ds->penStyle);
        s->setPen(pen);
        ApplyMarker(s, m_MarkersShown);
        // A hidden graph goes on collecting points, but the automatic value axis leaves it out.
        s->setVisible(!ds->hidden);
    }
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendSeries::RecolourValues(CMeasurePoint* point) {
    QCPGraph* s = SeriesOf(point);
    if (!s) return;
    // Starting from the graph's own pen keeps its width and style.
    QPen pen = s->pen();
    pen.setColor(FromTColor(point->GetDrawingSettings()->penColor));
    s->setPen(pen);
    ApplyMarker(s, m_MarkersShown);
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendSeries::KuvaajanTyhjentaminenMainMenuClick() {
    // The value ranges need no call here: their stored point counts no longer match, which leads
    // to a new scan.
    for (QCPGraph* s : m_Links.series) s->data()->clear();
    ResetCursorIndexMap();
    m_Links.chart->replot(QCustomPlot::rpQueuedReplot);
}
