#include "LogReader.h"

#include <algorithm>
#include <limits>

namespace recstore {

namespace {

constexpr int kDefaultBatchCycles = 5000;

}  // namespace

bool LogReader::Fail(const std::string& error) {
    m_Error = error;
    return false;
}

bool LogReader::Open(const std::string& path) {
    Close();
    m_Error.clear();
    if (!m_Db.Open(path, SQLITE_OPEN_READONLY)) return Fail(m_Db.Error());
    std::string error;
    if (!CheckLogFile(m_Db, path, error)) {
        m_Db.Close();
        return Fail(path + ": " + error);
    }
    if (!LoadPoints(m_Db, m_Points)) {
        error = m_Db.Error();
        Close();
        return Fail(error);
    }
    return true;
}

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

    std::int64_t first = 0, last = 0;
    if (!m_Db.QueryInt("SELECT min(cycle) FROM samples", first) ||
        !m_Db.QueryInt("SELECT max(cycle) FROM samples", last))
        return Fail(m_Db.Error());
    // Rows go to their point's list by the point's id.
    std::int64_t maxId = 0;
    for (const LogPoint& point : m_Points) maxId = std::max(maxId, point.id);
    std::vector<int> listOf(static_cast<size_t>(maxId) + 1, -1);
    for (size_t i = 0; i < m_Points.size(); ++i) listOf[static_cast<size_t>(m_Points[i].id)] = static_cast<int>(i);
    std::vector<std::vector<TMeasData>> lists(m_Points.size());
    SqliteStmt rows;
    if (!rows.Prepare(m_Db, "SELECT cycle, point, time, value, error FROM samples ORDER BY cycle, point"))
        return Fail(m_Db.Error());
    const double span = static_cast<double>(last - first + 1);
    std::int64_t end = first + batchCycles;   // this batch: cycles below end
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        const std::int64_t cycle = rows.ColumnInt(0);
        if (cycle >= end) {
            batch(lists, static_cast<int>(static_cast<double>(end - first) * 100.0 / span));
            for (auto& list : lists) list.clear();
            end = cycle + batchCycles;
        }
        const std::int64_t point = rows.ColumnInt(1);
        if (point < 0 || point > maxId || listOf[static_cast<size_t>(point)] < 0) continue;
        TMeasData sample;
        sample.time = rows.ColumnDouble(2);
        sample.value = rows.ColumnIsNull(3) ? std::numeric_limits<double>::quiet_NaN() : rows.ColumnDouble(3);
        sample.error = rows.ColumnInt(4) != 0;
        lists[static_cast<size_t>(listOf[static_cast<size_t>(point)])].push_back(sample);
    }
    if (rc != SQLITE_DONE) return Fail(m_Db.Error());
    batch(lists, 100);
    return true;
}

}  // namespace recstore
