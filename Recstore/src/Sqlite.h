#pragma once
// A thin RAII layer over the SQLite C interface: one connection, prepared
// statements with bound parameters, and the error text of the last failure.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace recstore {

class SqliteStmt;

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // flags: SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE (never CREATE:
    // files are created by the caller so that nothing appears by accident).
    bool Open(const std::string& path, int flags);
    void Close();
    bool IsOpen() const { return m_Db != nullptr; }
    sqlite3* Handle() const { return m_Db; }

    // Runs SQL without parameters (schema, pragmas, transactions).
    bool Exec(const char* sql);
    // Rolls back an open transaction; keeps the error that caused it.
    void Rollback();
    // The first column of the first row of a query without parameters.
    bool QueryInt(const char* sql, std::int64_t& out);
    bool QueryText(const char* sql, std::string& out);

    // "what: SQLite's message" of the last failure.
    const std::string& Error() const { return m_Error; }
    // Records a failure of a call made through Handle().
    void Fail(const std::string& what);

private:
    bool FirstRow(SqliteStmt& stmt, const char* sql);

    sqlite3* m_Db = nullptr;
    std::string m_Error;
};

class SqliteStmt {
public:
    SqliteStmt() = default;
    ~SqliteStmt();
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;
    SqliteStmt(SqliteStmt&& other) noexcept;
    SqliteStmt& operator=(SqliteStmt&& other) noexcept;

    bool Prepare(SqliteDb& db, const char* sql);
    void Finalize();

    // Parameters count from 1.
    void BindInt(int index, std::int64_t value);
    void BindDouble(int index, double value);
    void BindNull(int index);
    void BindText(int index, const std::string& value);

    // SQLITE_ROW, SQLITE_DONE or an error code (recorded in the database).
    int Step();
    // Step() for statements without rows: true on SQLITE_DONE.
    bool Run();

    std::int64_t ColumnInt(int index) const { return sqlite3_column_int64(m_Stmt, index); }
    double ColumnDouble(int index) const { return sqlite3_column_double(m_Stmt, index); }
    bool ColumnIsNull(int index) const { return sqlite3_column_type(m_Stmt, index) == SQLITE_NULL; }
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int ColumnType(int index) const { return sqlite3_column_type(m_Stmt, index); }
    std::string ColumnText(int index) const;
    // The column's value itself, valid until the next Step: reading its type
    // and contents through it costs one call a column, not one a look.
    sqlite3_value* ColumnValue(int index) const { return sqlite3_column_value(m_Stmt, index); }

private:
    SqliteDb* m_Db = nullptr;
    sqlite3_stmt* m_Stmt = nullptr;
};

}  // namespace recstore
