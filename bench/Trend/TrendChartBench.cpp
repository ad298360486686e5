// Time to add one polling cycle and redraw with 15 series of 70,000 points
// (the online maximum): the viewer's chart with 1- and 3-pixel pens, each
// beside a bare chart given the same data and drawing its lines as the
// viewer does. Then, with the automatic value axis at a million points a
// series, one polling cycle beside its redraw alone (and a full rescan of
// the values, which the cycle avoids).
//   trend_chart_bench [CYCLES] [--axis-points N]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ChartTime.h"
#include "TrendChart.h"
#include "TrendSeries.h"
#include "qcustomplot.h"

namespace {

constexpr int kSeries = 15;
constexpr int kPoints = 70000;
constexpr double kStep = 5.0;   // seconds between samples

double Value(int series, int i) { return 20 + 10 * std::sin(i * 0.01 + series) + 3 * std::sin(i * 0.37 * (series + 1)); }

QVector<QCPGraphData> History(int series, double lastKey, int points = kPoints) {
    QVector<QCPGraphData> data(points);
    for (int i = 0; i < points; ++i) data[i] = QCPGraphData(lastKey - (points - 1 - i) * kStep, Value(series, i));
    return data;
}

QCustomPlot* NewChart() {
    auto* chart = new QCustomPlot;
    chart->resize(1200, 600);
    chart->show();
    return chart;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The viewer's chart: samples go through the intake, the redraw is its queued one.
struct ViewerChart {
    QCustomPlot* chart = NewChart();
    std::vector<QCPGraph*> series;
    std::vector<std::unique_ptr<CMeasurePoint>> store;
    TMeasPointList points;
    TMeasPointList* pointsLink = &points;
    TDeviceList* devices = nullptr;
    CBaseOnlineConnection* connection = nullptr;
    COnlineManager* manager = nullptr;
    int maxPoints;
    std::unique_ptr<TTrendSeries> trend;
    platform::TDateTime next;

    ViewerChart(platform::TDateTime start, int penWidth, int perSeries = kPoints) : maxPoints(perSeries), next(start) {
        trend = std::make_unique<TTrendSeries>(
            TTrendLinks{chart, series, pointsLink, devices, connection, manager, maxPoints, nullptr});
        for (int s = 0; s < kSeries; ++s) {
            trend->AppendSeries(1);
            QCPGraph* g = series.back();
            g->data()->set(History(s, ToAxisTime(start) - kStep, perSeries), true);
            store.push_back(std::make_unique<CMeasurePoint>());
            TDrawingSettings* ds = store.back()->GetDrawingSettings();
            ds->seriesIndex = s;
            ds->penWidth = static_cast<std::uint8_t>(penWidth);
            ds->penColor = DefaultPenColor(s);
            points.push_back(store.back().get());
        }
        trend->ApplyDrawingSettings();
        chart->rescaleAxes();
        trend->SetValueAxisAutomatic(true);   // the viewer's default value axis
        chart->replot();
    }
    ~ViewerChart() { delete chart; }

    void Cycle(int i) {
        std::vector<TMeasData> samples(kSeries);
        TMeasDataList list;
        for (int s = 0; s < kSeries; ++s) {
            samples[s] = TMeasData{Value(s, maxPoints + i), next, false};
            list.push_back(&samples[s]);
        }
        next += kStep / 86400.0;
        trend->HandleOnlineMeasValues(1, &list);
        QCoreApplication::processEvents();   // the queued redraw
    }
};

// A bare chart: the same data added straight to its graphs, drawn as the
// viewer draws its lines, one redraw a cycle.
struct BareChart {
    QCustomPlot* chart = NewChart();
    double nextKey;

    BareChart(platform::TDateTime start, int penWidth) : nextKey(ToAxisTime(start)) {
        UseViewerLineDrawing(*chart);
        for (int s = 0; s < kSeries; ++s) {
            QCPGraph* g = chart->addGraph();
            g->data()->set(History(s, nextKey - kStep), true);
            QPen pen(FromTColor(DefaultPenColor(s)));
            pen.setWidth(penWidth);
            g->setPen(pen);
        }
        chart->rescaleAxes();
        chart->replot();
    }
    ~BareChart() { delete chart; }

    void Cycle(int i) {
        for (int s = 0; s < kSeries; ++s) {
            auto data = chart->graph(s)->data();
            data->add(QCPGraphData(nextKey, Value(s, kPoints + i)));
            if (data->size() > kPoints) data->removeBefore((data->constBegin() + 10)->key);
        }
        nextKey += kStep;
        chart->replot(QCustomPlot::rpQueuedReplot);
        QCoreApplication::processEvents();
    }
};

template <class Chart>
double MeanCycleMs(Chart& chart, int cycles) {
    chart.Cycle(0);   // warm-up
    const auto t0 = Clock::now();
    for (int i = 1; i <= cycles; ++i) chart.Cycle(i);
    return Ms(Clock::now() - t0) / cycles;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    int cycles = 30;
    int axisPoints = 1000000;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--axis-points" && i + 1 < argc)
            axisPoints = std::max(kPoints, std::atoi(argv[++i]));
        else
            cycles = std::max(1, std::atoi(argv[i]));
    }
    const platform::TDateTime start = platform::Now();

    std::printf("15 series x %d points, one cycle added and redrawn (%d cycles, mean):\n", kPoints, cycles);
    double viewer1 = 0, viewer3 = 0, bare1 = 0, bare3 = 0;
    {
        BareChart bare(start, 1);
        bare1 = MeanCycleMs(bare, cycles);
    }
    {
        ViewerChart viewer(start, 1);
        viewer1 = MeanCycleMs(viewer, cycles);
    }
    {
        BareChart bare(start, 3);
        bare3 = MeanCycleMs(bare, cycles);
    }
    {
        ViewerChart viewer(start, 3);
        viewer3 = MeanCycleMs(viewer, cycles);
    }
    std::printf("  bare chart,   1-pixel pens: %8.2f ms\n", bare1);
    std::printf("  viewer chart, 1-pixel pens: %8.2f ms  (%.2f x bare, goal <= 1.3)\n", viewer1, viewer1 / bare1);
    std::printf("  bare chart,   3-pixel pens: %8.2f ms\n", bare3);
    std::printf("  viewer chart, 3-pixel pens: %8.2f ms  (%.2f x bare, %.2f x its 1-pixel pens, goal <= 3)\n",
                viewer3, viewer3 / bare3, viewer3 / viewer1);

    // The automatic value axis at many points: a cycle (intake, the axis, the
    // queued redraw; drops every tenth cycle included) beside its redraw alone.
    {
        ViewerChart viewer(start, 1, axisPoints);
        const double cycle = MeanCycleMs(viewer, cycles);
        auto t0 = Clock::now();
        for (int i = 0; i < cycles; ++i) viewer.chart->replot();
        const double replot = Ms(Clock::now() - t0) / cycles;
        t0 = Clock::now();
        for (int i = 0; i < cycles; ++i) {
            bool any = false;
            for (QCPGraph* g : viewer.series) {
                g->rescaleValueAxis(any);
                any = true;
            }
        }
        const double rescan = Ms(Clock::now() - t0) / cycles;
        std::printf("15 series x %d points, automatic value axis (%d cycles, mean):\n", axisPoints, cycles);
        std::printf("  redraw alone:               %8.2f ms\n", replot);
        std::printf("  one polling cycle:          %8.2f ms  (%.2f x its redraw, goal <= 1.1)\n", cycle,
                    cycle / replot);
        std::printf("  a full rescan of the values:%8.2f ms  (what every cycle spent before)\n", rescan);
    }
    return 0;
}
