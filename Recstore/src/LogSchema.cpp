#include "LogSchema.h"

#include <sys/stat.h>

namespace recstore {

namespace {

// Kept in the README's format description; change both together.
const char* const kSchemaSql =
    "CREATE TABLE points("
    " id INTEGER PRIMARY KEY,"     // position in the file, from 1
    " device TEXT NOT NULL,"       // device label: name (model)
    " name TEXT NOT NULL,"
    " unit TEXT NOT NULL);"
    "CREATE TABLE samples("
    " point INTEGER NOT NULL REFERENCES points(id),"
    " cycle INTEGER NOT NULL,"     // polling cycle, rising in writing order
    " time REAL NOT NULL,"         // local time of the read, days since 1899-12-30
    " value REAL,"                 // NULL holds NaN
    " error INTEGER NOT NULL,"     // 1 when the read failed
    // A cycle's rows sit side by side: a cycle writes one page, and reading
    // runs through the file in writing order.
    " PRIMARY KEY(cycle, point)) WITHOUT ROWID;"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;";

}  // namespace

bool SamePoint(const LogPoint& a, const LogPoint& b) {
    return a.device == b.device && a.name == b.name && a.unit == b.unit;
}

bool InsertPoint(SqliteDb& db, const LogPoint& point) {
    SqliteStmt stmt;
    if (!stmt.Prepare(db, "INSERT INTO points(id, device, name, unit) VALUES(?1, ?2, ?3, ?4)"))
        return false;
    stmt.BindInt(1, point.id);
    stmt.BindText(2, point.device);
    stmt.BindText(3, point.name);
    stmt.BindText(4, point.unit);
    return stmt.Run();
}

bool CreateSchema(SqliteDb& db, const std::vector<LogPoint>& points) {
    // PRAGMA takes no bound parameters; the values are our own constants.
    const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kFormatVersion) + ";";
    if (!db.Exec("BEGIN IMMEDIATE")) return false;
    bool ok = db.Exec(kSchemaSql) && db.Exec(marks.c_str());
    for (size_t i = 0; ok && i < points.size(); ++i) ok = InsertPoint(db, points[i]);
    if (ok && db.Exec("COMMIT")) return true;
    db.Rollback();
    return false;
}

bool CheckLogFile(SqliteDb& db, const std::string& path, std::string& error) {
    std::int64_t appId = 0, version = 0;
    if (!db.QueryInt("PRAGMA application_id", appId)) {
        error = "not a log file (" + db.Error() + ")";
        return false;
    }
    if (appId != kApplicationId) {
        error = "not a log file";
        return false;
    }
    if (!db.QueryInt("PRAGMA user_version", version)) {
        error = "damaged log file (" + db.Error() + ")";
        return false;
    }
    if (version > kFormatVersion) {
        error = "log file format " + std::to_string(version) + " is newer than this program reads (" +
                std::to_string(kFormatVersion) + ")";
        return false;
    }
    if (version < 1) {
        error = "not a log file (format version " + std::to_string(version) + ")";
        return false;
    }
    // SQLite reads a cut last page as zeros; a log is whole pages.
    std::int64_t pageSize = 0;
    struct stat st {};
    if (!db.QueryInt("PRAGMA page_size", pageSize) || pageSize <= 0 || ::stat(path.c_str(), &st) != 0 ||
        st.st_size % pageSize != 0) {
        error = "damaged log file (cut short)";
        return false;
    }
    // Touches every table, so a damaged schema or a cut file shows here.
    SqliteStmt probe;
    if (!probe.Prepare(db, "SELECT (SELECT count(*) FROM points),"
                           " (SELECT count(*) FROM meta),"
                           " (SELECT max(cycle) FROM samples)") ||
        probe.Step() != SQLITE_ROW) {
        error = "damaged log file (" + db.Error() + ")";
        return false;
    }
    return true;
}

bool LoadPoints(SqliteDb& db, std::vector<LogPoint>& out, std::string& error) {
    out.clear();
    auto damaged = [&](const std::string& why) {
        out.clear();
        error = "damaged log file (" + why + ")";
        return false;
    };
    SqliteStmt stmt;
    if (!stmt.Prepare(db, "SELECT id, device, name, unit FROM points ORDER BY id")) {
        error = db.Error();
        return false;
    }
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        // Ids are positions: the n-th point has id n, so the values of a
        // point find their list by id alone.
        const std::int64_t expected = static_cast<std::int64_t>(out.size()) + 1;
        if (expected > kMaxLogPoints) return damaged("more than " + std::to_string(kMaxLogPoints) + " points");
        if (stmt.ColumnType(0) != SQLITE_INTEGER || stmt.ColumnInt(0) != expected)
            return damaged("point " + std::to_string(expected) + " has the id " + stmt.ColumnText(0));
        for (int c = 1; c <= 3; ++c)
            if (stmt.ColumnType(c) != SQLITE_TEXT)
                return damaged("point " + std::to_string(expected) + " has a field that is not text");
        out.push_back({expected, stmt.ColumnText(1), stmt.ColumnText(2), stmt.ColumnText(3)});
    }
    if (rc != SQLITE_DONE) {
        out.clear();
        error = db.Error();
        return false;
    }
    return true;
}

bool ReadMeta(SqliteDb& db, const char* key, std::string& value) {
    value.clear();
    SqliteStmt stmt;
    if (!stmt.Prepare(db, "SELECT value FROM meta WHERE key = ?1")) return false;
    stmt.BindText(1, key);
    int rc = stmt.Step();
    if (rc == SQLITE_ROW) value = stmt.ColumnText(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

}  // namespace recstore
