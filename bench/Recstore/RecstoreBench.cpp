// Figures of the log library: writing cycles of 15 points, and reading a
// file of 15 points x 1,000,000 cycles through ReadValues.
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

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPoints = 15;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Peak resident memory since the last reset, in MiB.
double PeakMiB() {
    // The kernel gives this line in kB, so dividing by 1024 yields MiB. Skipping the 6 characters
    // of the label leaves atof the padded number, and it stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    // Marks a status file that can't be read or has no such line; real readings are never
    // negative.
    return -1;
}

// Writing 5 here makes Linux lower the process's peak resident size to its current size, so a
// later PeakMiB covers just what ran after this call.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Builds the samples of cycle n from n alone, so every run gets the same data. Times are in days:
// cycles lie 5 s apart and points within a cycle about 8.6 ms apart, which keeps times rising. One
// sample is flagged as an error when n % 97 is below 15: cycle 100 flags p = 3, cycle 50 none.
std::vector<TMeasData> Cycle(long n) {
    std::vector<TMeasData> samples(kPoints);
    for (int p = 0; p < kPoints; ++p)
        samples[p] = TMeasData{20.0 + (n % 1000) * 0.01 + p, 46000.0 + n * 5.0 / 86400.0 + p * 1e-7, n % 97 == p};
    return samples;
}

void Header(CLog& log) {
    for (int p = 0; p < kPoints; ++p)
        log.AddPoint("Lämpökeskus (TX200)", "Mittaus " + std::to_string(p + 1), "°C", p + 1 < kPoints);
}

bool Write(CLog& log, long n) {
    std::vector<TMeasData> samples = Cycle(n);
    TMeasDataList list;
    // The list holds pointers into samples, so the vector must neither be resized nor go away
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
        // The timed span covers building the samples and the list as well as the library's write.
        const auto t0 = Clock::now();
        if (!Write(log, n)) {
            std::fprintf(stderr, "write failed: %s\n", log.GetErrorText().c_str());
            return false;
        }
        us[n] = Seconds(Clock::now() - t0) * 1e6;
    }
    // Taken before the sort, so that sorting doesn't count towards the total.
    const double total = Seconds(Clock::now() - start);
    // The percentiles are read by position: with 20000 cycles the median is element 10000 and the
    // 99% figure element 19800.
    std::sort(us.begin(), us.end());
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
        // The inner block destroys this log before SQLite opens the same file for the bulk insert.
        CLog log;
        log.SetLogFile(path);
        Header(log);
        if (!log.Open(omCreate)) return false;
    }
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO samples(point, cycle, time, value, error) VALUES(?1, ?2, ?3, ?4, ?5)",
                                 -1, &insert, nullptr) == SQLITE_OK;
    for (long n = 0; ok && n < cycles; ++n) {
        const std::vector<TMeasData> samples = Cycle(n);
        for (int p = 0; ok && p < kPoints; ++p) {
            // Points and cycles are stored counting from 1, while p and n count from 0.
            sqlite3_bind_int(insert, 1, p + 1);
            sqlite3_bind_int64(insert, 2, n + 1);
            sqlite3_bind_double(insert, 3, samples[p].time);
            sqlite3_bind_double(insert, 4, samples[p].value);
            sqlite3_bind_int(insert, 5, samples[p].error ? 1 : 0);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A stepped statement must be reset before its parameters can be bound again for the
            // next row.
            sqlite3_reset(insert);
        }
    }
    // Finalizing comes before closing, since sqlite3_close refuses while a statement is alive; a
    // null statement is harmless here. After a failure COMMIT is skipped, and closing rolls the
    // open transaction back.
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "generating failed: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    if (!ok) return false;
    std::printf("generated %ld cycles in %.1f s (%.1f MiB file)\n", cycles, Seconds(Clock::now() - start),
                double(std::filesystem::file_size(path)) / (1024.0 * 1024.0));
    return true;
}

bool BenchRead(const std::string& path, long cycles) {
    // Clears the peak left by the writing and generating stages, so the final figure belongs to
    // the read.
    ResetPeak();
    const double before = PeakMiB();
    const auto start = Clock::now();
    CLog log;
    log.SetLogFile(path);
    if (!log.Open(omRead) || !log.GetPoints()) return false;
    long values = 0, batches = 0;
    double check = 0;
    const bool ok = log.ReadValues(
        [&](int, const std::vector<TMeasDataList>& lists, int) {
            ++batches;
            for (const TMeasDataList& list : lists) {
                values += long(list.size());
                // Uses a value from each non-empty list, and the sum reaches the output as 1 or 0.
                if (!list.empty()) check += list.back()->value;
            }
        },
        0, 0);
    const double total = Seconds(Clock::now() - start);
    // A read that reports success must also deliver every sample: 1,000,000 cycles need 15,000,000
    // values.
    if (!ok || values != cycles * kPoints) {
        std::fprintf(stderr, "read failed: %s (%ld values)\n", log.GetErrorText().c_str(), values);
        return false;
    }
    std::printf("read: %ld values in %ld batches in %.2f s: %.2f million values/s;"
                " peak resident memory %.1f MiB (%.1f MiB before the read) [%g]\n",
                values, batches, total, values / total / 1e6, PeakMiB(), before, check > 0 ? 1.0 : 0.0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long cycles = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string folder;
    if (argc > 2) {
        folder = argv[2];
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "recstore-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so tmpl holds the real folder name
        // afterwards.
        if (!::mkdtemp(tmpl.data())) return 1;
        folder = tmpl;
    }
    const std::string writePath = folder + "/write.otr";
    const std::string readPath = folder + "/read.otr";
    // The stages run in order and stop at the first failure; reading needs the file that Generate
    // made.
    const bool ok = BenchWrite(writePath) && Generate(readPath, cycles) && BenchRead(readPath, cycles);
    // Only the temporary folder made above is deleted; a folder given as an argument stays, with
    // both log files in it.
    if (argc <= 2) std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
