// Opening a month-long log in the offscreen viewer: 15 points, one sample
// every 5 s for 31 days, beside a reference made apart from the viewer, in
// alternating rounds. Each figure comes from its own child process, so its
// peak resident memory is its own:
//   - the reference: the file's rows read raw from SQLite (one prepared
//     SELECT), the same values added to bare chart graphs drawing their
//     lines as the viewer does, and one replot; Recstore reading the file
//     alone beside the raw read;
//   - the viewer's main window opening and drawing the file up to its full
//     view, and one replot of the opened month.
// Then as many values spread over many points: a log of 10,000 points (the
// log library's limit) with one value each, opened beside a log of 15
// points with the same number of values in all; the wide one should take at
// most 3 times as long (the point lists are filled once, not once a point);
// beside it half as many points, which should take half as long. Each open
// reports the memory pages it touched for the first time, as a fresh page
// costs the kernel a fault and a cleared page, however little is in it.
//   trend_logview_bench [LOG_FILE]   (made when missing; default /tmp/trend_logview_bench.otr)
#include <QApplication>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ChartTime.h"
#include "Log.h"
#include "LogViewing.h"
#include "Main.h"
#include "RawLogReader.h"
#include "TrendChart.h"
#include "platform/DateTime.h"
#include "qcustomplot.h"

namespace {

constexpr int kPoints = 15;
constexpr int kCycles = 31 * 86400 / 5;
constexpr double kValueBytes = 16.0;   // a drawn value: time and value as doubles

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Value(int point, int cycle) {
    return 20 + 10 * std::sin(cycle * 0.001 + point) + 3 * std::sin(cycle * 0.037 * (point + 1));
}

bool Generate(const std::string& path, int points = kPoints, int cycles = kCycles) {
    CLog log;
    log.SetLogFile(path);
    log.ClearPoints();
    for (int i = 0; i < points; ++i)
        log.AddPoint("Kattila(QM-410)", "Mittaus " + std::to_string(i + 1), "C", i + 1 < points);
    if (!log.Open(omCreate)) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), log.GetErrorText().c_str());
        return false;
    }
    const platform::TDateTime start = platform::EncodeDateTime(2026, 10, 1, 0, 0, 0);
    std::vector<TMeasData> samples(points);
    TMeasDataList list;
    for (TMeasData& s : samples) list.push_back(&s);
    for (int c = 0; c < cycles; ++c) {
        for (int i = 0; i < points; ++i) samples[i] = TMeasData{Value(i, c), start + c * 5.0 / 86400.0, false};
        if (!log.WriteValues(list)) return false;
    }
    log.Close();
    return true;
}

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Pages the process has touched for the first time: each costs the kernel
// a fault and a cleared page.
double MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_minflt);
}

QCustomPlot* NewChart() {
    auto* chart = new QCustomPlot;
    chart->resize(1200, 600);
    chart->show();
    return chart;
}

// Runs f in a child process; its figures come back through a pipe.
std::vector<double> InChild(const std::function<std::vector<double>()>& f) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::vector<double> out = f();
        const ssize_t n = write(fds[1], out.data(), out.size() * sizeof(double));
        _exit(n < 0 ? 1 : 0);
    }
    close(fds[1]);
    std::vector<double> out(16);
    const ssize_t n = read(fds[0], out.data(), out.size() * sizeof(double));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.resize(n > 0 ? static_cast<size_t>(n) / sizeof(double) : 0);
    return out;
}

// Recstore reading the file alone; the raw read of the same rows; the
// values added to bare graphs; their first replot, and one more as the
// viewer's replot of the opened month is. The axis times are converted
// outside the timings.
std::vector<double> Reference(const std::string& path, int argc, char** argv) {
    QApplication app(argc, argv);
    double sum = 0;
    const auto t0 = Clock::now();
    {
        CLog log;
        log.SetLogFile(path);
        if (!log.Open(omRead)) return {};
        if (!log.ReadValues(
                [&](int, const std::vector<TMeasDataList>& lists, int) {
                    for (const TMeasDataList& l : lists)
                        for (const TMeasData* v : l) sum += v->value;
                },
                0, 0))
            return {};
    }
    const double recstore = Seconds(Clock::now() - t0);
    std::vector<std::vector<TMeasData>> samples(kPoints);
    std::string error;
    const auto t1 = Clock::now();
    if (!benchsupport::RawReadSamples(
            path, kPoints, [&](std::int64_t, std::size_t point, const TMeasData& v) { samples[point].push_back(v); },
            error))
        return {};
    const double raw = Seconds(Clock::now() - t1);
    std::vector<std::vector<double>> keys(kPoints);
    for (int i = 0; i < kPoints; ++i)
        for (const TMeasData& v : samples[i]) keys[i].push_back(ToAxisTime(v.time));
    QCustomPlot* chart = NewChart();
    UseViewerLineDrawing(*chart);
    std::vector<QCPGraph*> graphs;
    for (int i = 0; i < kPoints; ++i) graphs.push_back(chart->addGraph());
    const auto t2 = Clock::now();
    for (int i = 0; i < kPoints; ++i)
        for (size_t k = 0; k < keys[i].size(); ++k) graphs[i]->addData(keys[i][k], samples[i][k].value);
    const double add = Seconds(Clock::now() - t2);
    chart->rescaleAxes();
    const auto t3 = Clock::now();
    chart->replot();
    const double firstReplot = Seconds(Clock::now() - t3);
    const auto t4 = Clock::now();
    chart->replot();
    const double replot = Seconds(Clock::now() - t4);
    return {recstore, raw, add, firstReplot, replot, sum};
}

// The viewer's window opening the file up to its full view, then one replot.
std::vector<double> Viewer(const std::string& path, int argc, char** argv);

// The wide log beside the narrow one, each opened by the viewer in a child
// of its own, in alternating rounds.
int ManyPoints(int argc, char** argv) {
    constexpr int kWidePoints = 10000;
    constexpr int kNarrowCycles = (kWidePoints + kPoints - 1) / kPoints;
    const std::string wide = "/tmp/trend_logview_bench_wide.otr";
    const std::string half = "/tmp/trend_logview_bench_half.otr";
    const std::string narrow = "/tmp/trend_logview_bench_narrow.otr";
    if (!std::filesystem::exists(wide) && !Generate(wide, kWidePoints, 1)) return 1;
    if (!std::filesystem::exists(half) && !Generate(half, kWidePoints / 2, 1)) return 1;
    if (!std::filesystem::exists(narrow) && !Generate(narrow, kPoints, kNarrowCycles)) return 1;
    std::vector<double> ratios;
    for (int round = 1; round <= 3; ++round) {
        const std::vector<double> n = InChild([&] { return Viewer(narrow, argc, argv); });
        const std::vector<double> w = InChild([&] { return Viewer(wide, argc, argv); });
        const std::vector<double> h = InChild([&] { return Viewer(half, argc, argv); });
        if (n.size() < 6 || w.size() < 6 || h.size() < 6) {
            std::fprintf(stderr, "a measurement failed\n");
            return 1;
        }
        ratios.push_back(w[0] / n[0]);
        std::printf("round %d: %d points x 1 value (%.0f drawn) opened in %.3f s; %d points x %d values (%.0f drawn) "
                    "in %.3f s = %.2f x (goal <= 3)\n",
                    round, kWidePoints, w[4], w[0], kPoints, kNarrowCycles, n[4], n[0], w[0] / n[0]);
        // Twice the points, twice the time: the open grows in proportion.
        std::printf("  %d points x 1 value in %.3f s: %d points take %.2f x as long\n", kWidePoints / 2, h[0],
                    kWidePoints, w[0] / h[0]);
        std::printf("  new memory pages first touched by the open: %.0f for %d points, %.0f for %d points\n", w[5],
                    kWidePoints, n[5], kPoints);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("many points: %.2f x the few (median of 3 rounds; worst %.2f)\n", ratios[1], ratios.back());
    return 0;
}

std::vector<double> Viewer(const std::string& path, int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string folder = std::filesystem::temp_directory_path() / ("trend_logview_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    TViewerOptions options;
    options.programFolder = folder;
    options.programPath = folder + "/Plotwatch";
    options.args = {options.programPath};
    double open = 0, replot = 0, before = 0, drawn = 0, pages = 0;
    {
        TMainTrendiForm window(options);
        window.show();
        QApplication::processEvents();
        before = PeakRssMb();
        const double faults = MinorFaults();
        const auto t0 = Clock::now();
        window.OpenLogFile(path);
        window.Chart->replot();   // the full view drawn
        open = Seconds(Clock::now() - t0);
        pages = MinorFaults() - faults;
        for (QCPGraph* g : window.Series()) drawn += g->dataCount();
        const auto t1 = Clock::now();
        window.Chart->replot();
        replot = Seconds(Clock::now() - t1);
    }
    std::filesystem::remove_all(folder);
    return {open, replot, PeakRssMb(), before, drawn, pages};
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string path = argc > 1 ? argv[1] : "/tmp/trend_logview_bench.otr";
    if (!std::filesystem::exists(path)) {
        std::printf("writing %s: %d points x %d cycles...\n", path.c_str(), kPoints, kCycles);
        std::fflush(stdout);
        const auto t = Clock::now();
        if (!Generate(path)) return 1;
        std::printf("  written in %.1f s\n", Seconds(Clock::now() - t));
    }
    if (const int failed = ManyPoints(argc, argv)) return failed;
    constexpr int kRounds = 3;
    const double values = static_cast<double>(kPoints) * kCycles;
    const double seriesMb = values * kValueBytes / (1024.0 * 1024.0);
    std::vector<double> openRatios;
    for (int round = 1; round <= kRounds; ++round) {
        const std::vector<double> ref = InChild([&] { return Reference(path, argc, argv); });
        const std::vector<double> view = InChild([&] { return Viewer(path, argc, argv); });
        if (ref.size() < 5 || view.size() < 6) {
            std::fprintf(stderr, "a measurement failed\n");
            return 1;
        }
        const double reference = ref[1] + ref[2] + ref[3];
        openRatios.push_back(view[0] / reference);
        std::printf("round %d: values %.0f (drawn %.0f), series data %.1f MB\n", round, values, view[4], seriesMb);
        std::printf("  read: Recstore %.2f s, raw SQLite %.2f s = Recstore at %.2f of raw\n", ref[0], ref[1],
                    ref[1] / ref[0]);
        std::printf("  reference: raw read %.2f s + bare graphs adding %.2f s + first replot %.2f s = %.2f s\n", ref[1],
                    ref[2], ref[3], reference);
        std::printf("  viewer open to full view: %.2f s = %.2f x the reference (goal <= 1.3)\n", view[0],
                    view[0] / reference);
        std::printf("  peak RSS: %.1f MB = %.2f x the series data (goal <= 2.5); the empty window %.1f MB\n",
                    view[2], view[2] / seriesMb, view[3]);
        std::printf("  replot of the month: viewer %.0f ms, bare %.0f ms = %.2f x (goal < 1.5)\n", view[1] * 1000,
                    ref[4] * 1000, view[1] / ref[4]);
    }
    std::sort(openRatios.begin(), openRatios.end());
    std::printf("viewer open to full view: %.2f x the reference (median of %d rounds; worst %.2f)\n",
                openRatios[openRatios.size() / 2], kRounds, openRatios.back());
    return 0;
}
