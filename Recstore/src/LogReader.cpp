#include "LogReader.h"

#include <algorithm>
#include <limits>

#include "FileOps.h"
#include "platform/DateTime.h"

namespace recstore {

namespace {

constexpr int kDefaultBatchCycles = 5000;

}  // namespace

bool LogReader::Fail(const std::string& error) {
    m_Error = error;
    return false;
}

bool LogReader::Damaged(const std::string& why) { return Fail(m_Path + ": damaged log file (" + why + ")"); }

bool LogReader::Open(const std::string& path) {
    Close();
    m_Error.clear();
    m_Path = path;
    // A FIFO or a device would hold the open, or the reading, for good.
    if (IsSpecialFile(path)) return Fail(path + ": not a regular file");
    if (!m_Db.Open(path, SQLITE_OPEN_READONLY)) return Fail(m_Db.Error());
    std::string error;
    if (!CheckLogFile(m_Db, path, error)) {
        m_Db.Close();
        return Fail(path + ": " + error);
    }
    if (!LoadPoints(m_Db, m_Points, error)) {
        Close();
        return Fail(path + ": " + error);
    }
    return true;
}

bool LogReader::Check() { return Read(0, nullptr); }

void LogReader::Close() {
    m_Db.Close();
    m_Points.clear();
}

bool LogReader::Read(int batchCycles, const BatchFn& batch) {
    if (!m_Db.IsOpen()) return Fail("the log is not open for reading");
    if (batchCycles <= 0) batchCycles = kDefaultBatchCycles;
    // One snapshot for the whole read, while a writer may go on.
    if (!m_Db.Exec("BEGIN")) return Fail(m_Db.Error());
    struct EndRead {
        SqliteDb& db;
        ~EndRead() { db.Rollback(); }
    } endRead{m_Db};

    bool empty = false;
    std::int64_t first = 0, last = 0;
    {
        // min and max come from the key's ends, each in a query of its own:
        // both in one aggregate would scan the whole table.
        SqliteStmt range;
        if (!range.Prepare(m_Db, "SELECT (SELECT min(cycle) FROM samples), (SELECT max(cycle) FROM samples)") ||
            range.Step() != SQLITE_ROW)
            return Fail(m_Db.Error());
        empty = range.ColumnIsNull(0);
        if (!empty && (range.ColumnType(0) != SQLITE_INTEGER || range.ColumnType(1) != SQLITE_INTEGER))
            return Damaged("cycle numbers of the wrong type");
        first = range.ColumnInt(0);
        last = range.ColumnInt(1);
    }
    std::vector<std::vector<TMeasData>> lists(m_Points.size());
    if (empty) {
        if (batch) batch(lists, 100);
        return true;
    }
    if (first < 1 || last < first || last > kMaxCycle) return Damaged("cycle numbers out of range");
    // A point's id is its position from 1 (checked at Open).
    const auto pointCount = static_cast<std::int64_t>(m_Points.size());
    SqliteStmt rows;
    if (!rows.Prepare(m_Db, "SELECT cycle, point, time, value, error FROM samples ORDER BY cycle, point"))
        return Fail(m_Db.Error());
    const double span = static_cast<double>(last - first + 1);
    std::int64_t end = first + batchCycles;   // this batch: cycles below end
    std::int64_t previousCycle = 0, previousPoint = 0;
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        // Every field is checked before it is used: a damaged or crafted
        // file fails the read and never steers where a value goes.
        sqlite3_value* const cycleField = rows.ColumnValue(0);
        sqlite3_value* const pointField = rows.ColumnValue(1);
        sqlite3_value* const timeField = rows.ColumnValue(2);
        sqlite3_value* const valueField = rows.ColumnValue(3);
        sqlite3_value* const errorField = rows.ColumnValue(4);
        const int valueType = sqlite3_value_type(valueField);
        if (sqlite3_value_type(cycleField) != SQLITE_INTEGER || sqlite3_value_type(pointField) != SQLITE_INTEGER ||
            sqlite3_value_type(timeField) != SQLITE_FLOAT || sqlite3_value_type(errorField) != SQLITE_INTEGER ||
            (valueType != SQLITE_FLOAT && valueType != SQLITE_NULL))
            return Damaged("a value of the wrong type");
        const std::int64_t cycle = sqlite3_value_int64(cycleField);
        const std::int64_t point = sqlite3_value_int64(pointField);
        const std::int64_t error = sqlite3_value_int64(errorField);
        if (cycle < first || cycle > last) return Damaged("cycle numbers out of range");
        if (cycle < previousCycle || (cycle == previousCycle && point <= previousPoint))
            return Damaged("cycles out of order");
        if (point < 1 || point > pointCount) return Damaged("a value of an unknown point");
        if (error != 0 && error != 1) return Damaged("a bad error mark");
        const double time = sqlite3_value_double(timeField);
        // Only a time the viewer can show converts without overflow.
        if (!platform::IsShownDateTime(time)) return Damaged("a time that cannot be shown");
        previousCycle = cycle;
        previousPoint = point;
        if (!batch) continue;
        if (cycle >= end) {
            batch(lists, std::clamp(static_cast<int>(static_cast<double>(end - first) * 100.0 / span), 0, 100));
            for (auto& list : lists) list.clear();
            end = cycle + batchCycles;
        }
        TMeasData sample;
        sample.time = time;
        sample.value = valueType == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                : sqlite3_value_double(valueField);
        sample.error = error != 0;
        lists[static_cast<size_t>(point - 1)].push_back(sample);
    }
    if (rc != SQLITE_DONE) return Fail(m_Db.Error());
    if (batch) batch(lists, 100);
    return true;
}

}  // namespace recstore
