#pragma once
// The layout of a log file (".otr"): an SQLite database with the tables
// points, samples and meta, marked by its application id and carrying its
// format version in user_version.
#include <cstdint>
#include <string>
#include <vector>

#include "Sqlite.h"

namespace recstore {

constexpr std::int64_t kApplicationId = 0x4F54524C;   // "OTRL"
constexpr std::int64_t kFormatVersion = 1;

// One point of the file; id is its position, counted from 1.
struct LogPoint {
    std::int64_t id = 0;
    std::string device;
    std::string name;
    std::string unit;
};

bool SamePoint(const LogPoint& a, const LogPoint& b);

// Makes the tables in an empty database and stores the points, in one
// transaction.
bool CreateSchema(SqliteDb& db, const std::vector<LogPoint>& points);

// Checks that the database at path is a log of a format this program reads;
// reads nothing else. The reason goes to error.
bool CheckLogFile(SqliteDb& db, const std::string& path, std::string& error);

// The most points a log holds; a file claiming more is damaged.
constexpr std::int64_t kMaxLogPoints = 10000;
// Cycle numbers run from 1; a larger one is damage (and would overflow the
// next cycle's number).
constexpr std::int64_t kMaxCycle = std::int64_t{1} << 53;

// The file's points in id order. False when a point is not what the writer
// stores (ids 1, 2, ... in order, texts as texts), with the reason in error.
bool LoadPoints(SqliteDb& db, std::vector<LogPoint>& out, std::string& error);
bool InsertPoint(SqliteDb& db, const LogPoint& point);

// The meta value of key, "" when absent.
bool ReadMeta(SqliteDb& db, const char* key, std::string& value);

constexpr const char* kMetaPeriod = "period";

}  // namespace recstore
