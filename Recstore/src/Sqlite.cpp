/*
 * Wraps an SQLite connection and its prepared statements so that handles are released by
 * destructors and failures leave a readable message. A statement remembers the SqliteDb it was
 * prepared on and reports its step errors there, so that object must outlive the statement's use
 * and stay in place. The query helpers prepare a temporary statement, take the first row and
 * finalize it on return.
 */
#include "Sqlite.h"

#include <utility>

namespace recstore {

SqliteDb::~SqliteDb() { Close(); }

bool SqliteDb::Open(const std::string& path, int flags) {
    Close();
    m_Error.clear();
    sqlite3* db = nullptr;
    // NOMUTEX drops SQLite's own locking of the connection, so two threads must not use it at the
    // same time.
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        m_Error = "open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    m_Db = db;
    sqlite3_extended_result_codes(m_Db, 1);
    // Another process may hold the file for a moment (a reader while we write).
    sqlite3_busy_timeout(m_Db, 2000);
    return true;
}

void SqliteDb::Close() {
    if (m_Db) {
        sqlite3_close_v2(m_Db);
        m_Db = nullptr;
    }
}

void SqliteDb::Fail(const std::string& what) {
    m_Error = what + ": " + (m_Db ? sqlite3_errmsg(m_Db) : "no database open");
}

bool SqliteDb::Exec(const char* sql) {
    if (sqlite3_exec(m_Db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail(sql);
        return false;
    }
    return true;
}

void SqliteDb::Rollback() {
    // SQLite ends the transaction itself on some errors, hence the autocommit test. Exec is
    // bypassed because it could overwrite m_Error.
    if (m_Db && !sqlite3_get_autocommit(m_Db)) sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteDb::FirstRow(SqliteStmt& stmt, const char* sql) {
    if (!stmt.Prepare(*this, sql)) return false;
    int rc = stmt.Step();
    if (rc == SQLITE_ROW) return true;
    // Other codes were already recorded by Step.
    if (rc == SQLITE_DONE) Fail(std::string(sql) + ": no row");
    return false;
}

bool SqliteDb::QueryInt(const char* sql, std::int64_t& out) {
    SqliteStmt stmt;
    if (!FirstRow(stmt, sql)) return false;
    // NULL reads as 0 here; on failure out keeps its value.
    out = stmt.ColumnInt(0);
    return true;
}

bool SqliteDb::QueryText(const char* sql, std::string& out) {
    SqliteStmt stmt;
    if (!FirstRow(stmt, sql)) return false;
    out = stmt.ColumnText(0);
    return true;
}

SqliteStmt::~SqliteStmt() { Finalize(); }

SqliteStmt::SqliteStmt(SqliteStmt&& other) noexcept
    : m_Db(std::exchange(other.m_Db, nullptr)), m_Stmt(std::exchange(other.m_Stmt, nullptr)) {}

SqliteStmt& SqliteStmt::operator=(SqliteStmt&& other) noexcept {
    if (this != &other) {
        Finalize();
        m_Db = std::exchange(other.m_Db, nullptr);
        m_Stmt = std::exchange(other.m_Stmt, nullptr);
    }
    return *this;
}

bool SqliteStmt::Prepare(SqliteDb& db, const char* sql) {
    Finalize();
    m_Db = &db;
    if (sqlite3_prepare_v3(db.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &m_Stmt, nullptr) !=
        SQLITE_OK) {
        db.Fail(std::string("prepare ") + sql);
        m_Stmt = nullptr;
        return false;
    }
    return true;
}

void SqliteStmt::Finalize() {
    if (m_Stmt) {
        sqlite3_finalize(m_Stmt);
        m_Stmt = nullptr;
    }
}

void SqliteStmt::BindInt(int index, std::int64_t value) { sqlite3_bind_int64(m_Stmt, index, value); }
void SqliteStmt::BindDouble(int index, double value) { sqlite3_bind_double(m_Stmt, index, value); }
void SqliteStmt::BindNull(int index) { sqlite3_bind_null(m_Stmt, index); }
void SqliteStmt::BindText(int index, const std::string& value) {
    // TRANSIENT makes SQLite copy the text, so value may go away before the statement runs.
    sqlite3_bind_text(m_Stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

int SqliteStmt::Step() {
    int rc = sqlite3_step(m_Stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_Db->Fail(sqlite3_sql(m_Stmt));
    return rc;
}

bool SqliteStmt::Run() {
    int rc = Step();
    // Reset makes the statement ready for new bindings and ends its hold on the database.
    sqlite3_reset(m_Stmt);
    return rc == SQLITE_DONE;
}

std::string SqliteStmt::ColumnText(int index) const {
    const unsigned char* text = sqlite3_column_text(m_Stmt, index);
    // The size is asked for after the text, since fetching the text may convert the value and
    // change its length.
    int size = sqlite3_column_bytes(m_Stmt, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                : std::string();
}

}  // namespace recstore
