// Samples into the chart's series: dead band and offset, the cursor index
// map, the point limit, the following time axis, faulty samples, clearing.
#include <QApplication>

#include "ChartTime.h"
#include <cmath>
#include <limits>
#include <utility>

#include "TrendRig.h"

namespace {

using TrendSeriesTest = TrendRig;

// The seconds go through At, so a sample's time is its distance from the rig's fixed zero moment,
// and a negative or fractional value works too.
TMeasData Sample(double value, double seconds, bool error = false) { return TMeasData{value, At(seconds), error}; }

// The year counts from 2000, so 2026 gives 26, and the milliseconds (999 here) are cut off, not
// rounded up to second 31. Larger units lie in higher bits, so a later time has a larger key:
// month from bit 22, day from 17, hour from 12, minute from 6, second lowest.
TEST(TimeKey, PacksTheLocalFieldsToTheSecond) {
    const platform::TDateTime dt = platform::EncodeDateTime(2026, 12, 21, 13, 45, 30, 999);
    EXPECT_EQ(MakeTimeKey(dt), (26 << 26) | (12 << 22) | (21 << 17) | (13 << 12) | (45 << 6) | 30);
}

// One run of the dead band: values go in one per cycle, and drawn is what the series must hold
// afterwards. Both have the same length, because a sample inside the band still adds a point, with
// the previous drawn value repeated.
struct DeadBandCase {
    const char* name;
    double deadBand, offset;
    std::vector<double> values, drawn;
};

TEST_F(TrendSeriesTest, DeadBandAndOffset) {
    // First row: 20 + 5 gives 25, 20.3 is only 0.3 from 20 and repeats 25, 21 is 1 away and gives
    // 26. The second row shows that the comparison is with the last accepted value, not the last
    // sample: 19.5 is 0.5 from 20 but 1 from 20.5, and it still repeats. The border rows use
    // fractions that a double holds exactly, so "exactly d" is really equal.
    const DeadBandCase cases[] = {
        {"offset example", 0.5, 5, {20, 20.3, 21}, {25, 25, 26}},
        {"exactly d above and below repeat", 0.5, 0, {20, 20.5, 19.5}, {20, 20, 20}},
        {"beyond d is drawn", 0.5, 0, {20, 20.75, 19.5}, {20, 20.75, 19.5}},
        {"d = 0 repeats only an equal value", 0, 0, {20, 20, 20.25}, {20, 20, 20.25}},
        {"negative offset", 0.25, -10, {1, 1.25, 2}, {-9, -9, -8}},
    };
    for (const DeadBandCase& c : cases) {
        // The cases share one fixture and the times restart at zero, so points left from the
        // previous case would mix with the new ones in Values(0).
        m_Series[0]->data()->clear();
        CMeasurePoint* p = NewPoint("p", c.deadBand, c.offset);
        Draw({p});
        for (size_t i = 0; i < c.values.size(); ++i) Cycle({Sample(c.values[i], 5.0 * i)});
        EXPECT_EQ(Values(0), c.drawn) << c.name;
    }
}

// Series added in bulk are registered with the chart and its layer as
// addGraph registers them: after the chart's own, in order, and each can be
// found, drawn and removed.
TEST_F(TrendSeriesTest, SeriesAddedInBulkAreRegisteredAfterTheChartsOwn) {
    // The rig's 15 series are graphs 0 to 14, so this one takes index 15 and the bulk ones 16 to
    // 18. From here on a bulk series' graph index is one more than its index in m_Series.
    QCPGraph* own = m_Chart->addGraph();
    m_Trend->AppendSeries(3);
    ASSERT_EQ(m_Series.size(), 18u);
    ASSERT_EQ(m_Chart->graphCount(), 19);
    EXPECT_EQ(m_Chart->graph(15), own);
    const QList<QCPLayerable*> children = m_Chart->currentLayer()->children();
    // indexOf gives -1 for a missing child, so the strict comparison in the loop fails both for a
    // wrong order and for a series that never reached the layer.
    qsizetype previous = children.indexOf(own);
    for (int i = 0; i < 3; ++i) {
        QCPGraph* added = m_Series[15 + i];
        EXPECT_EQ(m_Chart->graph(16 + i), added) << i;
        EXPECT_EQ(m_Chart->plottable(16 + i), added) << i;
        EXPECT_EQ(added->layer(), m_Chart->currentLayer()) << i;
        EXPECT_EQ(added->name(), QString("Graph %1").arg(16 + i)) << i;
        EXPECT_GT(children.indexOf(added), previous) << i;
        previous = children.indexOf(added);
    }
    m_Series[16]->addData(1, 2);
    m_Chart->replot();
    // removeGraph deletes the graph, so m_Series[16] dangles from here. The check of the layer's
    // children uses just the pointer's value, and the erase takes it out of the list before
    // anything can follow it.
    EXPECT_TRUE(m_Chart->removeGraph(m_Series[16]));
    EXPECT_EQ(m_Chart->graphCount(), 18);
    EXPECT_FALSE(m_Chart->currentLayer()->children().contains(m_Series[16]));
    m_Series.erase(m_Series.begin() + 16);
    // After the removal graph 16 is still the first bulk series, and graph 17 is the former third
    // one, which the erase moved to m_Series[16].
    EXPECT_EQ(m_Chart->graph(16), m_Series[15]);
    EXPECT_EQ(m_Chart->graph(17), m_Series[16]);
}

// The map turns a whole second into the index of the nearest sample. It is filled for the gap
// between two samples of the first point, so a single cycle counts a sample but leaves the map
// empty.
TEST_F(TrendSeriesTest, CursorMapFollowsTheFirstPointAndSplitsAtTheMiddle) {
    Draw({NewPoint("a"), NewPoint("b")});
    Cycle({Sample(1, 0), Sample(2, 0.5)});
    EXPECT_TRUE(m_Trend->CursorIndexMap().Empty());
    EXPECT_EQ(m_Trend->SampleCounter(), 1);

    // The second point's times never enter the map.
    Cycle({Sample(1, 10), Sample(2, 13.5)});
    // The gap from 0 to 10 s gives ten keys, seconds 0 to 9. Seconds 0 to 4 belong to sample 0 and
    // 5 to 9 to sample 1. Had the second point's 13.5 s counted, there would be more than ten.
    ASSERT_EQ(m_Trend->CursorIndexMap().Size(), 10u);
    for (int s = 0; s < 10; ++s) {
        EXPECT_EQ(m_Trend->CursorIndexMap().Find(MakeTimeKey(At(s))), s < 5 ? 0 : 1) << s;
    }
    EXPECT_EQ(m_Trend->SampleCounter(), 2);

    m_Trend->ResetCursorIndexMap();
    EXPECT_TRUE(m_Trend->CursorIndexMap().Empty());
    EXPECT_EQ(m_Trend->SampleCounter(), 0);
}

// With the limit at 20, twenty samples fit and the twenty-first takes ten away: 20 - 10 + 1 = 11
// left. Every index that refers to a position in the series must then fall by ten, or the cursor
// would read the wrong sample.
TEST_F(TrendSeriesTest, FullSeriesLosesItsTenOldestAndTheMapIsRenumbered) {
    m_MaxPointsPerPen = 20;
    CMeasurePoint* late = NewPoint("late");
    Draw({NewPoint("a"), late});
    for (int s = 0; s < 20; ++s) Cycle({Sample(s, s), Sample(s, s)});
    late->SetCursorIndexOffset(15);
    EXPECT_EQ(m_Series[0]->dataCount(), 20);
    Cycle({Sample(20, 20), Sample(20, 20)});

    const std::vector<double> keys = Keys(0);
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_EQ(keys.size(), 11u);   // m_MaxPointsPerPen - 9
    EXPECT_DOUBLE_EQ(keys.front(), ToAxisTime(At(10)));
    // Ten samples left: the map and counters move down by ten.
    EXPECT_EQ(m_Trend->SampleCounter(), 11);
    EXPECT_EQ(late->GetCursorIndexOffset(), 5);
    // Second 9 belonged to a dropped sample and is no longer found. Second 10 moves from index 10
    // to 0, and second 19 from 19 to 9.
    EXPECT_EQ(m_Trend->CursorIndexMap().Find(MakeTimeKey(At(9))), -1);
    EXPECT_EQ(m_Trend->CursorIndexMap().Find(MakeTimeKey(At(10))), 0);
    EXPECT_EQ(m_Trend->CursorIndexMap().Find(MakeTimeKey(At(19))), 9);
}

// All thirteen samples share one time, so removing by time would take either none or all of them.
// Removing by count leaves 13 - 10 = 3, the newest ones.
TEST_F(TrendSeriesTest, DropRemovesExactlyTenAlsoWhenTimesAreEqual) {
    m_MaxPointsPerPen = 12;
    Draw({NewPoint("a")});
    for (int i = 0; i < 13; ++i) Cycle({Sample(i, 0)});
    EXPECT_EQ(m_Series[0]->dataCount(), 3);
    EXPECT_EQ(Values(0), (std::vector<double>{10, 11, 12}));
}

TEST_F(TrendSeriesTest, SeriesIsNeverCutWhileALogIsShown) {
    m_MaxPointsPerPen = 5;
    m_Trend->SetLogViewMode(true);
    Draw({NewPoint("a")});
    // Starts as true, so the final false proves that the call itself wrote the flag.
    bool dropped = true;
    for (int s = 0; s < 8; ++s) m_Trend->AddMeasValue(Sample(s, s), m_OwnPoints[0], &dropped);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(m_Series[0]->dataCount(), 8);
}

TEST_F(TrendSeriesTest, TimeAxisFollowsOnlyWhenNotScrolledBack) {
    Draw({NewPoint("a")});
    const double t0 = ToAxisTime(At(0));
    // The range is 105 s wide and ends after time zero, so the newest sample is in view and the
    // axis follows. The sample at 10 s moves the right edge to t0 + 20, and the kept width puts
    // the left one at t0 - 85.
    m_Chart->xAxis->setRange(t0 - 100, t0 + 5);
    Cycle({Sample(1, 0)});
    Cycle({Sample(1, 10)});
    // The newest sample stands 10 s left of the right edge.
    EXPECT_DOUBLE_EQ(m_Chart->xAxis->range().upper, t0 + 20);
    EXPECT_DOUBLE_EQ(m_Chart->xAxis->range().lower, t0 - 85);

    // This range ends 500 s before t0, as when the user looks at older data. A new sample must not
    // pull the view away.
    m_Chart->xAxis->setRange(t0 - 1000, t0 - 500);
    Cycle({Sample(1, 20)});
    EXPECT_DOUBLE_EQ(m_Chart->xAxis->range().upper, t0 - 500);
}

TEST_F(TrendSeriesTest, AutomaticValueAxisSpansTheShownValues) {
    CMeasurePoint* hidden = NewPoint("b");
    hidden->GetDrawingSettings()->hidden = true;
    Draw({NewPoint("a"), hidden});
    // Carries the hidden flag to the series' visibility. Without it the 500 and -500 of the second
    // point would stretch the axis.
    m_Trend->ApplyDrawingSettings();
    m_Trend->SetValueAxisAutomatic(true);
    Cycle({Sample(10, 0), Sample(500, 0)});
    Cycle({Sample(30, 5), Sample(-500, 5)});
    EXPECT_DOUBLE_EQ(m_Chart->yAxis->range().lower, 10);
    EXPECT_DOUBLE_EQ(m_Chart->yAxis->range().upper, 30);

    // In manual mode the range stays where it was, so 90 leaves the upper limit at 30.
    m_Trend->SetValueAxisAutomatic(false);
    Cycle({Sample(90, 10), Sample(0, 10)});
    EXPECT_DOUBLE_EQ(m_Chart->yAxis->range().upper, 30);
}

TEST_F(TrendSeriesTest, AutomaticValueAxisFollowsDroppedAndClearedPoints) {
    m_MaxPointsPerPen = 12;
    CMeasurePoint* a = NewPoint("a");
    CMeasurePoint* b = NewPoint("b");
    Draw({a, b});
    m_Trend->SetValueAxisAutomatic(true);
    auto span = [&] { return std::pair(m_Chart->yAxis->range().lower, m_Chart->yAxis->range().upper); };
    // The first sample of a holds its largest value, b stays between.
    Cycle({Sample(90, 0), Sample(20, 0)});
    // Twelve samples now fill each series up to the limit. The NaN values of b take up places but
    // move neither end of the axis.
    for (int n = 1; n <= 11; ++n) Cycle({Sample(10 + n, 5.0 * n), Sample(std::nan(""), 5.0 * n)});
    EXPECT_EQ(span(), std::pair(11.0, 90.0));
    // The thirteenth sample drops the first ten of each, a's largest and b's smallest among them.
    Cycle({Sample(30, 60), Sample(25, 60)});
    // The drop took a's 90 and 11 to 19, and b's 20. What is left is 20, 21 and 30 in a and 25 in
    // b, so both ends must be found anew from the remaining points.
    EXPECT_EQ(span(), std::pair(20.0, 30.0));
    // Hidden, a series no longer counts; emptied elsewhere, it starts anew.
    m_Series[a->GetDrawingSettings()->seriesIndex]->setVisible(false);
    Cycle({Sample(99, 65), Sample(24, 65)});
    EXPECT_EQ(span(), std::pair(24.0, 25.0));
    // Emptied directly in the series, past m_Trend, which has to notice it by itself. A remembered
    // 25 would show up in the last check: 23 to 25 has its centre at 24, not 23.
    m_Series[b->GetDrawingSettings()->seriesIndex]->data()->clear();
    m_Series[a->GetDrawingSettings()->seriesIndex]->setVisible(true);
    Cycle({Sample(40, 70), Sample(23, 70)});
    EXPECT_EQ(span(), std::pair(20.0, 99.0));
    m_Series[a->GetDrawingSettings()->seriesIndex]->setVisible(false);
    Cycle({Sample(40, 75), Sample(23, 75)});
    EXPECT_EQ(m_Chart->yAxis->range().center(), 23.0);   // all alike: centred, the size kept
}

TEST_F(TrendSeriesTest, InfiniteValuesAreGapsAndLeaveTheValueAxisToTheFiniteOnes) {
    const double inf = std::numeric_limits<double>::infinity();
    CMeasurePoint* a = NewPoint("a");
    CMeasurePoint* b = NewPoint("b");
    // An offset that overflows the drawn value is as infinite.
    b->GetDrawingSettings()->shiftFactor = 1e308;
    Draw({a, b});
    m_Trend->SetValueAxisAutomatic(true);
    // The second point gets NaN here, so its one number, the overflowing 1e308 + 1e308, is alone
    // in testing the offset.
    Cycle({Sample(10, 0), Sample(std::nan(""), 0)});
    Cycle({Sample(inf, 5), Sample(1e308, 5)});
    Cycle({Sample(-inf, 10), Sample(std::nan(""), 10)});
    Cycle({Sample(30, 15), Sample(std::nan(""), 15)});
    const std::vector<double> drawn = Values(0);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0], 10);
    // NaN is not equal even to itself, so the gaps are tested with isnan and not by comparing
    // whole vectors.
    EXPECT_TRUE(std::isnan(drawn[1]) && std::isnan(drawn[2])) << drawn[1] << " " << drawn[2];
    EXPECT_EQ(drawn[3], 30);
    EXPECT_TRUE(std::isnan(Values(1)[1])) << Values(1)[1];
    EXPECT_EQ(m_Chart->yAxis->range().lower, 10);
    EXPECT_EQ(m_Chart->yAxis->range().upper, 30);
    // The same from a whole pass over the series (it changed elsewhere).
    m_Series[a->GetDrawingSettings()->seriesIndex]->data()->add(QCPGraphData(ToAxisTime(At(20)), inf));
    Cycle({Sample(20, 25), Sample(std::nan(""), 25)});
    EXPECT_EQ(m_Chart->yAxis->range().lower, 10);
    EXPECT_EQ(m_Chart->yAxis->range().upper, 30);
}

TEST_F(TrendSeriesTest, FaultySamplesAreDrawnCountedAndInTheStatistics) {
    CMeasurePoint* p = NewPoint("a");
    Draw({p});
    Cycle({Sample(3, 0)});
    Cycle({Sample(99, 5, true)});
    EXPECT_EQ(Values(0), (std::vector<double>{3, 99}));
    EXPECT_DOUBLE_EQ(p->GetMaxValue().value, 99);
    // A faulty sample raises its own counter only: two samples give one faulty and one accepted,
    // though both are drawn and the faulty 99 becomes the maximum.
    EXPECT_EQ(m_Trend->FaultyAnswers(), 1);
    EXPECT_EQ(m_Trend->AcceptedAnswers(), 1);
    EXPECT_EQ(m_FaultyPanel->text(), QString("Virheelliset vasteet:1"));
    EXPECT_EQ(m_AcceptedPanel->text(), QString::fromUtf8("Hyväksytyt vasteet:1"));

    // Clearing empties the series and keeps the counters.
    m_Trend->KuvaajanTyhjentaminenMainMenuClick();
    EXPECT_EQ(m_Series[0]->dataCount(), 0);
    EXPECT_EQ(m_Trend->FaultyAnswers(), 1);
    EXPECT_EQ(m_AcceptedPanel->text(), QString::fromUtf8("Hyväksytyt vasteet:1"));
}

TEST_F(TrendSeriesTest, PensReachTheirSeries) {
    CMeasurePoint* p = NewPoint("a");
    CMeasurePoint* hidden = NewPoint("b");
    Draw({p, hidden});
    // A TColor keeps red in its lowest byte, so 0x0000FF must become QColor(255, 0, 0). Taken as
    // RGB it would be blue.
    p->GetDrawingSettings()->penColor = 0x0000FF;   // red as a TColor
    p->GetDrawingSettings()->penWidth = 3;
    // The stored style is one less than Qt's number: 2 means Qt::DotLine, which is 3 in Qt. A
    // plain cast would give a dashed line.
    p->GetDrawingSettings()->penStyle = 2;
    hidden->GetDrawingSettings()->hidden = true;
    m_Trend->SetMarkersShown(true);
    m_Trend->ApplyDrawingSettings();
    EXPECT_EQ(m_Series[0]->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(m_Series[0]->pen().width(), 3);
    EXPECT_EQ(m_Series[0]->pen().style(), Qt::DotLine);
    EXPECT_EQ(m_Series[0]->scatterStyle().size(), 5);
    EXPECT_TRUE(m_Series[0]->visible());
    EXPECT_FALSE(m_Series[1]->visible());
    EXPECT_TRUE(m_Chart->plottingHints().testFlag(QCP::phFastPolylines));
    EXPECT_TRUE(m_Chart->notAntialiasedElements().testFlag(QCP::aePlottables));
}

}  // namespace
