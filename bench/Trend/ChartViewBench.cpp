// The chart view's step and the value cursor's redraw on the online maximum
// (15 series of 70,000 points, 1-pixel pens), beside a bare chart given the
// same data, drawing its lines as the viewer does, and redrawn whole:
//   - one step right and left: the view's step with its redraw (cursor shown,
//     so the cursor list beside the chart is rewritten after every redraw)
//     against a bare replot of the same data, in alternating rounds;
//   - the cursor redraw (its layer, the strip of the chart it covers and the
//     list of 15 values) against a full replot of the viewer's chart, both
//     painted.
//   chart_view_bench [REPEATS]
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "ChartTime.h"
#include "ChartView.h"
#include "TrendChart.h"
#include "TrendSeries.h"
#include "ValueCursor.h"
#include "qcustomplot.h"

namespace {

constexpr int kSeries = 15;
constexpr int kPoints = 70000;
constexpr double kStep = 5.0;   // seconds between samples

double Value(int series, int i) { return 20 + 10 * std::sin(i * 0.01 + series) + 3 * std::sin(i * 0.37 * (series + 1)); }

using Clock = std::chrono::steady_clock;

double MeanMs(int repeats, const std::function<void()>& once) {
    once();   // warm-up
    const auto t0 = Clock::now();
    for (int i = 0; i < repeats; ++i) once();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / repeats;
}

// The viewer's chart with its series fed through the intake (so the cursor
// map is the real one), the chart view and the cursor with its list.
struct ViewerChart {
    QWidget window;
    QCustomPlot* chart = new TTrendChart(&window);
    // The controls of the view and the cursor sit beside the chart in the
    // viewer, never over it; here they are out of sight (stacked over the
    // chart they were painted again at every redraw, a third of a step).
    // The cursor list is shown beside the chart.
    QWidget* controls = new QWidget(&window);
    std::vector<QCPGraph*> series;
    std::vector<std::unique_ptr<CMeasurePoint>> store;
    TMeasPointList points;
    TMeasPointList* pointsLink = &points;
    TDeviceList* devices = nullptr;
    CBaseOnlineConnection* connection = nullptr;
    COnlineManager* manager = nullptr;
    int maxPoints = kPoints;
    std::unique_ptr<TTrendSeries> trend;
    std::unique_ptr<TChartView> view;
    std::unique_ptr<TValueCursor> cursor;
    QToolButton* cursorButton = new QToolButton(controls);
    QTreeWidget* list = new QTreeWidget(&window);
    QSpinBox* xStep = new QSpinBox(controls);

    explicit ViewerChart(platform::TDateTime start) {
        const TTrendLinks links{chart, series, pointsLink, devices, connection, manager, maxPoints, nullptr};
        trend = std::make_unique<TTrendSeries>(links);
        for (int s = 0; s < kSeries; ++s) {
            trend->AppendSeries(1);
            store.push_back(std::make_unique<CMeasurePoint>());
            TDrawingSettings* ds = store.back()->GetDrawingSettings();
            ds->seriesIndex = s;
            ds->penWidth = 1;
            ds->penColor = DefaultPenColor(s);
            store.back()->SetUnit("°C");
            points.push_back(store.back().get());
            new QTreeWidgetItem(list, QStringList{QString("point %1").arg(s), QString()});
        }
        list->setColumnCount(2);
        trend->ApplyDrawingSettings();
        chart->yAxis->setRange(0, 40);
        std::vector<TMeasData> samples(kSeries);
        TMeasDataList cycle;
        for (TMeasData& m : samples) cycle.push_back(&m);
        for (int i = 0; i < kPoints; ++i) {
            for (int s = 0; s < kSeries; ++s) samples[s] = TMeasData{Value(s, i), start + i * kStep / 86400.0, false};
            trend->HandleOnlineMeasValues(1, &cycle);
        }
        auto* pages = new QTabWidget(controls);
        for (int t = 0; t < 3; ++t) pages->addTab(new QWidget, "tab");
        auto check = [this] { return new QCheckBox(controls); };
        xStep->setRange(1, 1000);
        xStep->setValue(10);
        view = std::make_unique<TChartView>(
            links, *trend,
            TChartViewControls{check(), check(), check(), check(), check(), check(), new QSpinBox(controls), xStep,
                               new QRadioButton(controls), new QSpinBox(controls), new QSpinBox(controls),
                               new QSpinBox(controls), new QRadioButton(controls), new QRadioButton(controls),
                               new QSpinBox(controls), new QSpinBox(controls), new QPushButton(controls),
                               new QPushButton(controls), new QPushButton(controls), new QPushButton(controls),
                               new QTimer(controls), new QAction(controls), new QToolButton(controls),
                               new QWidget(controls), new QAction(controls), new QToolButton(controls),
                               new QWidget(controls)});
        cursor = std::make_unique<TValueCursor>(
            links, *trend, TValueCursorWidgets{cursorButton, pages, list, new QLabel(controls), new QLabel(controls)});
        QObject::connect(chart, &QCustomPlot::afterReplot, [this] { cursor->ChartAfterDraw(); });
        cursorButton->setCheckable(true);
        cursorButton->setChecked(true);
        cursor->SpeedButtonCursorClick();
        // The last hours in view, as collecting shows them.
        const double last = ToAxisTime(start) + (kPoints - 1) * kStep;
        chart->xAxis->setRange(last - 5 * 3600, last);
        window.resize(1500, 600);
        chart->setGeometry(0, 0, 1200, 600);
        list->setGeometry(1200, 0, 300, 600);
        controls->hide();
        window.show();
        chart->replot(QCustomPlot::rpImmediateRefresh);
    }

    // One step and its redraw, as a click on the step button runs it.
    void Step(bool right) {
        if (right)
            view->ScrollRightBitBtnClick();
        else
            view->ScrollLeftBitBtnClick();
        QCoreApplication::processEvents();   // the queued redraw
    }
};

// A bare chart: the same data, drawn with the viewer's line drawing, the
// whole chart redrawn.
struct BareChart {
    QCustomPlot chart;

    BareChart(const ViewerChart& like) {
        UseViewerLineDrawing(chart);
        for (int s = 0; s < kSeries; ++s) {
            QCPGraph* g = chart.addGraph();
            g->data()->set(*like.series[s]->data());
            QPen pen(FromTColor(DefaultPenColor(s)));
            pen.setWidth(1);
            g->setPen(pen);
        }
        chart.xAxis->setRange(like.chart->xAxis->range());
        chart.yAxis->setRange(like.chart->yAxis->range());
        chart.resize(1200, 600);
        chart.show();
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    const auto built = Clock::now();
    ViewerChart viewer(platform::Now() - kPoints * kStep / 86400.0);
    BareChart bare(viewer);
    std::printf("15 series x %d points, 1-pixel pens, 1200 x 600 (%d repeats, mean; set-up %.1f s):\n", kPoints,
                repeats, std::chrono::duration<double>(Clock::now() - built).count());

    // Rounds alternate between the two, so a load on the machine meets both.
    constexpr int kRounds = 5;
    bool right = true;
    std::vector<double> ratios;
    for (int round = 1; round <= kRounds; ++round) {
        const double step = MeanMs(repeats, [&] {
            viewer.Step(right);
            right = !right;
        });
        const double bareReplot = MeanMs(repeats, [&] { bare.chart.replot(QCustomPlot::rpImmediateRefresh); });
        ratios.push_back(step / bareReplot);
        std::printf("  round %d: step with its redraw (cursor shown) %6.2f ms, bare chart's whole replot %6.2f ms:"
                    " %.2f x\n",
                    round, step, bareReplot, step / bareReplot);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  step / bare replot: %.2f (median of %d rounds; worst %.2f; goal <= 1.1)\n", ratios[kRounds / 2],
                kRounds, ratios.back());

    // Both shown on the chart: the redraw is painted at the next event loop.
    const double cursorRedraw = MeanMs(repeats, [&] {
        viewer.cursor->RedrawCursor();
        viewer.cursor->ChartAfterDraw();
        QCoreApplication::processEvents();
    });
    const double fullReplot = MeanMs(repeats, [&] {
        viewer.chart->replot();
        QCoreApplication::processEvents();
    });
    std::printf("  cursor redraw with its 15 values:    %8.3f ms\n", cursorRedraw);
    std::printf("  viewer chart, whole replot:          %8.2f ms\n", fullReplot);
    std::printf("  cursor redraw / whole replot:        %8.3f   (goal <= 0.1)\n", cursorRedraw / fullReplot);
    return 0;
}
