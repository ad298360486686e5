// Figures of the log library: writing cycles of 15 points, and reading a
// file of 15 points x 1,000,000 cycles through ReadValues beside a raw
// SQLite reader of the same rows.
// Usage: RecstoreBench [cycles-to-read (default 1000000)] [folder (default: temp)]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Log.h"
#include "RawLogReader.h"

namespace {

using Clock = std::chrono::steady_clock;
// The writer, both readers and the count check in TimedRead share this number, so a complete read
// of N cycles must give exactly N * 15 values.
constexpr int kPoints = 15;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Peak resident memory since the last reset, in MiB.
double PeakMiB() {
    // The kernel gives the figure in kB after padding. atof skips the blanks and stops at the
    // unit, so "VmHWM:   51200 kB" comes out as 50.0 MiB. The result is -1 when the file can't be
    // read or has no such line.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// Writing 5 here makes Linux drop the peak mark to the present resident size. The temporary stream
// closes at the end of the statement, so the reset has taken effect before the caller goes on.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::vector<TMeasData> Cycle(long n) {
    std::vector<TMeasData> samples(kPoints);
    for (int p = 0; p < kPoints; ++p)
        samples[p] = TMeasData{20.0 + (n % 1000) * 0.01 + p, 46000.0 + n * 5.0 / 86400.0 + p * 1e-7, n % 97 == p};
    return samples;
}

// Both callers run this between SetLogFile and Open(omCreate), so the points are known when the
// file is created. The last argument is true for the first 14 points and false for the last one.
void Header(CLog& log) {
    for (int p = 0; p < kPoints; ++p)
        log.AddPoint("Lämpökeskus (TX200)", "Mittaus " + std::to_string(p + 1), "°C", p + 1 < kPoints);
}

bool Write(CLog& log, long n) {
    std::vector<TMeasData> samples = Cycle(n);
    TMeasDataList list;
    // The list holds addresses into samples, so that vector must neither grow nor go out of scope
    // before WriteValues returns.
    for (TMeasData& s : samples) list.push_back(&s);
    return log.WriteValues(list);
}

bool BenchWrite(const std::string& path) {
    CLog log;
    log.SetLogFile(path);
    Header(log);
    if (!log.Open(omCreate)) return false;
    const int cycles = 20000;
    std::vector<double> us(cycles);
    const auto start = Clock::now();
    for (int n = 0; n < cycles; ++n) {
        // The time of a cycle includes building its samples, since Write does both.
        const auto t0 = Clock::now();
        if (!Write(log, n)) {
            std::fprintf(stderr, "write failed: %s\n", log.GetErrorText().c_str());
            return false;
        }
        us[n] = Seconds(Clock::now() - t0) * 1e6;
    }
    const double total = Seconds(Clock::now() - start);
    std::sort(us.begin(), us.end());
    // With 20000 sorted times the median is us[10000], the 99% figure us[19800] and the maximum
    // the last one. The mean comes from the total instead, so it also carries the loop's own clock
    // calls.
    std::printf("write: %d cycles of %d points in %.2f s: %.0f cycles/s, per cycle mean %.1f us,"
                " median %.1f us, 99%% %.1f us, max %.1f us\n",
                cycles, kPoints, total, cycles / total, total / cycles * 1e6, us[cycles / 2],
                us[cycles * 99 / 100], us.back());
    return true;
}

// The file is made by the library, its samples put in by one bulk
// transaction (writing a million cycles one by one would take minutes).
bool Generate(const std::string& path, long cycles) {
    {
        // The inner scope destroys the log object before SQLite opens the same file for the bulk
        // insert.
        CLog log;
        log.SetLogFile(path);
        Header(log);
        if (!log.Open(omCreate)) return false;
    }
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    // Opening without the create flag makes a missing file an error rather than an empty database.
    // A failure at any link leaves insert null, which sqlite3_finalize accepts.
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO samples(point, cycle, time, value, error) VALUES(?1, ?2, ?3, ?4, ?5)",
                                 -1, &insert, nullptr) == SQLITE_OK;
    for (long n = 0; ok && n < cycles; ++n) {
        const std::vector<TMeasData> samples = Cycle(n);
        for (int p = 0; ok && p < kPoints; ++p) {
            // Points and cycles are stored counting from 1, so n = 0 and p = 0 become point 1,
            // cycle 1.
            sqlite3_bind_int(insert, 1, p + 1);
            sqlite3_bind_int64(insert, 2, n + 1);
            sqlite3_bind_double(insert, 3, samples[p].time);
            sqlite3_bind_double(insert, 4, samples[p].value);
            sqlite3_bind_int(insert, 5, samples[p].error ? 1 : 0);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // The reset readies the statement for the next row. Bindings survive it, but all five
            // are set anew each time.
            sqlite3_reset(insert);
        }
    }
    // The statement has to go before sqlite3_close, which refuses to close a connection that still
    // has one. After a failure there is no COMMIT, and closing rolls the open transaction back.
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "generating failed: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    if (!ok) return false;
    std::printf("generated %ld cycles in %.1f s (%.1f MiB file)\n", cycles, Seconds(Clock::now() - start),
                double(std::filesystem::file_size(path)) / (1024.0 * 1024.0));
    return true;
}

// What a read hands on: the count of values and a checksum, so neither
// reader's work can be left out.
struct ReadResult {
    long values = 0;
    double check = 0;
};

// Recstore's ReadValues, batches of its default size.
bool RecstoreRead(const std::string& path, ReadResult& out, std::string& error) {
    CLog log;
    log.SetLogFile(path);
    // The chain stops at the first call that fails, and the error text is then fetched while the
    // log still exists. The checksum takes just the last value of each list, which keeps its cost
    // small beside the read.
    const bool ok = log.Open(omRead) && log.GetPoints() &&
                    log.ReadValues(
                        [&](int, const std::vector<TMeasDataList>& lists, int) {
                            for (const TMeasDataList& list : lists) {
                                out.values += long(list.size());
                                if (!list.empty()) out.check += list.back()->value;
                            }
                        },
                        0, 0);
    error = log.GetErrorText();
    return ok;
}

// The same rows read raw into lists per point, handed on in batches of
// 5,000 cycles as Recstore does.
bool RawRead(const std::string& path, ReadResult& out, std::string& error) {
    constexpr long kBatchCycles = 5000;
    std::vector<std::vector<TMeasData>> lists(kPoints);
    // clear() keeps the capacity of the lists, so later batches reuse the memory of the first.
    auto handOn = [&] {
        for (auto& list : lists) {
            out.values += long(list.size());
            if (!list.empty()) out.check += list.back().value;
            list.clear();
        }
    };
    long end = 1 + kBatchCycles;
    const bool ok = benchsupport::RawReadSamples(
        path, kPoints,
        [&](std::int64_t cycle, std::size_t point, const TMeasData& sample) {
            // end is the first cycle beyond the current batch. Cycles 1 to 5000 collect until
            // cycle 5001 arrives, which hands them on and moves end to 10001.
            if (cycle >= end) {
                handOn();
                end = long(cycle) + kBatchCycles;
            }
            lists[point].push_back(sample);
        },
        error);
    // No later row follows the last batch to push it out, so it is handed on here.
    handOn();
    return ok;
}

using Reader = bool (*)(const std::string&, ReadResult&, std::string&);

// Seconds of one read, or a negative number when it failed.
double TimedRead(Reader reader, const std::string& path, long cycles, double& peakMiB) {
    ResetPeak();
    ReadResult result;
    std::string error;
    const auto start = Clock::now();
    const bool ok = reader(path, result, error);
    const double total = Seconds(Clock::now() - start);
    peakMiB = PeakMiB();
    // Every generated value is at least 20, so a read that delivered samples has a positive sum.
    // The negated comparison also rejects NaN, and a run of 0 cycles fails here because its sum
    // stays 0.
    if (!ok || result.values != cycles * kPoints || !(result.check > 0)) {
        std::fprintf(stderr, "read failed: %s (%ld values)\n", error.c_str(), result.values);
        return -1;
    }
    return total;
}

// Recstore and the raw reader in alternating rounds, each round's figures
// side by side.
bool BenchRead(const std::string& path, long cycles) {
    constexpr int kRounds = 5;
    const double values = double(cycles) * kPoints;
    const double before = PeakMiB();
    std::vector<double> ratios;
    for (int round = 1; round <= kRounds; ++round) {
        double rawPeak = 0, recPeak = 0;
        const double raw = TimedRead(RawRead, path, cycles, rawPeak);
        const double rec = TimedRead(RecstoreRead, path, cycles, recPeak);
        if (raw < 0 || rec < 0) return false;
        // Raw time over Recstore time: 1.8 s against 2.0 s gives 0.90, and above 1 Recstore is the
        // faster. After the ascending sort the worst round is therefore at the front.
        ratios.push_back(raw / rec);
        std::printf("read round %d: Recstore %.0f values in %.2f s = %.2f million values/s (peak %.1f MiB);"
                    " raw SQLite %.2f s = %.2f million values/s (peak %.1f MiB); Recstore at %.2f of raw"
                    " (goal >= 0.9)\n",
                    round, values, rec, values / rec / 1e6, recPeak, raw, values / raw / 1e6, rawPeak,
                    raw / rec);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("read: Recstore at %.2f of raw SQLite (median of %d rounds; worst %.2f); resident before"
                " the reads %.1f MiB\n",
                ratios[ratios.size() / 2], kRounds, ratios.front(), before);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long cycles = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string folder;
    if (argc > 2) {
        folder = argv[2];
    } else {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and tmpl
        // then holds the real folder name.
        std::string tmpl = (std::filesystem::temp_directory_path() / "recstore-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return 1;
        folder = tmpl;
    }
    const std::string writePath = folder + "/write.otr";
    const std::string readPath = folder + "/read.otr";
    const bool ok = BenchWrite(writePath) && Generate(readPath, cycles) && BenchRead(readPath, cycles);
    // Just the folder made here is removed, whether or not the figures succeeded; one named by the
    // caller keeps its files.
    if (argc <= 2) std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
