#pragma once
// The baseline the benchmarks set a log's reading beside: its samples
// through one prepared SELECT straight from SQLite, nothing checked, opened
// as the log library opens it (read only, one thread, no mutex).
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "MeasData.h"

namespace benchsupport {

// Hands every sample row to take(cycle, point, sample) in cycle and point
// order, point counted from 0 (and folded into [0, points), so a file the
// benchmark did not make cannot index out of range). False with SQLite's
// message in error.
template <class Take>
bool RawReadSamples(const std::string& path, std::size_t points, Take&& take, std::string& error) {
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "SELECT cycle, point, time, value, error FROM samples ORDER BY cycle, point",
                                 -1, &rows, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
        const std::int64_t cycle = sqlite3_column_int64(rows, 0);
        const auto point = static_cast<std::size_t>(sqlite3_column_int64(rows, 1) - 1) % points;
        take(cycle, point,
             TMeasData{sqlite3_column_double(rows, 3), sqlite3_column_double(rows, 2), sqlite3_column_int(rows, 4) != 0});
    }
    ok = ok && rc == SQLITE_DONE;
    if (!ok) error = sqlite3_errmsg(db);
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return ok;
}

}  // namespace benchsupport
