#include "LogWriter.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "CopyNames.h"
#include "FileOps.h"
#include "LogReader.h"
#include "platform/Clock.h"

namespace recstore {

namespace {

// In WAL mode NORMAL keeps every committed cycle when the process dies and
// the file sound when the power goes; a flush per cycle (FULL) would cost
// milliseconds a cycle. A checkpoint now and then flushes what came before,
// so a power cut takes at most the cycles of the last seconds.
const char* const kWritePragmas = "PRAGMA synchronous = NORMAL";
constexpr auto kFlushInterval = std::chrono::seconds(10);

// Deleting the oldest values a chunk at a time keeps the file under the
// limit without a delete in every cycle.
std::int64_t DeleteChunk(int maxValues) {
    // A limit of 1000 gives chunks of 10; a limit of 50 gives 0 by division and is raised to 1; a
    // limit of 5000000 is held to 10000, which bounds the work of one cycle.
    return std::clamp<std::int64_t>(maxValues / 100, 1, 10000);
}

// Ids must be 1, 2, ... without gaps, because LoadPoints rejects a file where the n-th point has
// another id.
std::vector<LogPoint> Renumbered(std::vector<LogPoint> points) {
    for (size_t i = 0; i < points.size(); ++i) points[i].id = static_cast<std::int64_t>(i) + 1;
    return points;
}

}  // namespace

LogWriter::LogWriter(platform::Clock& clock) : m_Clock(clock) {}

LogWriter::~LogWriter() { Close(); }

bool LogWriter::Fail(const std::string& error) {
    m_Error = error;
    return false;
}

bool LogWriter::FailDb() { return Fail(m_Db.Error()); }

// On success the caller owns the file at tempPath and must rename or remove it. On failure nothing
// is left behind and m_Error is set.
bool LogWriter::BuildFile(const std::vector<LogPoint>& points, std::string& tempPath) {
    std::string error;
    tempPath = CreateTempBeside(m_Path, error);
    if (tempPath.empty()) return Fail(error);
    SqliteDb db;
    bool ok = db.Open(tempPath, SQLITE_OPEN_READWRITE) && CreateSchema(db, points);
    if (!ok) error = db.Error();
    // Closed before the caller renames the file, so no connection is left on the temporary name.
    db.Close();
    if (!ok) {
        ::unlink(tempPath.c_str());
        RemoveJournalFiles(tempPath);
        return Fail(error);
    }
    return true;
}

bool LogWriter::Create(const std::string& path, const std::vector<LogPoint>& header,
                       const WriterSettings& settings) {
    Close();
    m_Path = path;
    m_Settings = settings;
    RemoveStaleTemps(path);
    std::string temp;
    // Until the new file is complete, a failure here leaves the old log at path as it was.
    if (!BuildFile(Renumbered(header), temp)) return false;
    // The old file's journal must not be applied to the new file.
    RemoveJournalFiles(path);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // unlink may change errno, so the reason of the failed rename is kept first.
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return Fail("cannot replace " + path + ": " + std::strerror(saved));
    }
    SyncFolderOf(path);
    if (!OpenDb() || !LoadState() || !MapHeader(header)) {
        CloseDb();
        return false;
    }
    return true;
}

bool LogWriter::Append(const std::string& path, const std::vector<LogPoint>& header,
                       const WriterSettings& settings) {
    // An empty file (as touch leaves it) holds no log yet, and a FIFO or a
    // device none at all: a new one takes its place, without opening it.
    if (!PathExists(path) || IsEmptyFile(path) || IsSpecialFile(path)) return Create(path, header, settings);
    Close();
    m_Path = path;
    m_Settings = settings;
    RemoveStaleTemps(path);
    {
        // Only a file that reads whole is continued: cycles added to a
        // damaged one could never be read back.
        LogReader check;
        if (!check.Open(path) || !check.Check()) return Fail(check.Error());
    }
    if (!OpenDb() || !LoadState() || !MapHeader(header)) {
        CloseDb();
        return false;
    }
    return true;
}

bool LogWriter::OpenDb() {
    if (!m_Db.Open(m_Path, SQLITE_OPEN_READWRITE)) return FailDb();
    m_Identity = IdentityOf(m_Path);
    std::string mode;
    if (!m_Db.QueryText("PRAGMA journal_mode = WAL", mode)) return FailDb();
    if (mode != "wal") return Fail(m_Path + ": cannot use write-ahead logging (" + mode + ")");
    if (!m_Db.Exec(kWritePragmas)) return FailDb();
    if (!m_Insert.Prepare(m_Db, "INSERT INTO samples(point, cycle, time, value, error)"
                                " VALUES(?1, ?2, ?3, ?4, ?5)") ||
        !m_DeleteOldest.Prepare(m_Db, "DELETE FROM samples WHERE point = ?1 AND cycle <"
                                      " (SELECT cycle FROM samples WHERE point = ?1"
                                      " ORDER BY cycle LIMIT 1 OFFSET ?2)") ||
        !m_SetMeta.Prepare(m_Db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)") ||
        !m_DeleteMeta.Prepare(m_Db, "DELETE FROM meta WHERE key = ?1"))
        return FailDb();
    return true;
}

// Statements are finalized before the connection closes; with one still alive, sqlite3_close_v2
// would only defer the close and keep the file open.
void LogWriter::CloseDb() {
    m_Insert.Finalize();
    m_DeleteOldest.Finalize();
    m_SetMeta.Finalize();
    m_DeleteMeta.Finalize();
    if (m_Db.IsOpen()) {
        // A closed log is one self-contained file, ready to be copied. When
        // another connection still has it open it stays in WAL mode, which
        // is just as sound.
        std::string mode;
        m_Db.QueryText("PRAGMA journal_mode = DELETE", mode);
    }
    m_Db.Close();
}

void LogWriter::Close() {
    CloseDb();
    m_FilePoints.clear();
    m_Header.clear();
    m_Columns.clear();
}

// Takes the points, the period key and the last cycle number from the file, so that a continued
// log carries on where it ended.
bool LogWriter::LoadState() {
    std::string error;
    if (!LoadPoints(m_Db, m_FilePoints, error)) return Fail(m_Path + ": " + error);
    if (!ReadMeta(m_Db, kMetaPeriod, m_PeriodKey)) return FailDb();
    std::string lastType;
    std::int64_t last = 0;
    // max(cycle) of an empty table is NULL, which QueryInt reads as 0: the next cycle is then 1
    // and the file counts as empty. With a last cycle of 41 the next is 42. The type is asked for
    // separately because text would also be converted to a number without an error.
    if (!m_Db.QueryText("SELECT typeof(max(cycle)) FROM samples", lastType) ||
        !m_Db.QueryInt("SELECT max(cycle) FROM samples", last))
        return FailDb();
    // The next cycle continues the file's; a damaged number would collide or overflow.
    if ((lastType != "null" && lastType != "integer") || last < 0 || last >= kMaxCycle)
        return Fail(m_Path + ": damaged log file (cycle numbers out of range)");
    m_NextCycle = last + 1;
    m_HasValues = last > 0;
    return true;
}

// Gives each header point its id in the file. If the file holds A (1) and B (2) and the header is
// A, A, B, the first A gets 1, the second A finds its match taken and is added as 3, and B gets 2.
bool LogWriter::MapHeader(const std::vector<LogPoint>& header) {
    m_Header = header.empty() ? m_FilePoints : header;
    m_Columns.assign(m_Header.size(), Column{});
    std::vector<bool> taken(m_FilePoints.size(), false);
    std::vector<LogPoint> added;
    for (size_t i = 0; i < m_Header.size(); ++i) {
        // The n-th header point of a kind continues the n-th file point of that kind.
        auto match = std::find_if(m_FilePoints.begin(), m_FilePoints.end(), [&](const LogPoint& p) {
            return !taken[&p - m_FilePoints.data()] && SamePoint(p, m_Header[i]);
        });
        if (match != m_FilePoints.end()) {
            taken[match - m_FilePoints.begin()] = true;
            m_Header[i].id = match->id;
        } else {
            // New ids follow the file's last one, counting the points already waiting in added, so
            // ids stay equal to positions.
            m_Header[i].id = static_cast<std::int64_t>(m_FilePoints.size() + added.size()) + 1;
            added.push_back(m_Header[i]);
        }
        m_Columns[i].pointId = m_Header[i].id;
    }
    if (!added.empty()) {
        if (!m_Db.Exec("BEGIN IMMEDIATE")) return FailDb();
        for (const LogPoint& point : added) {
            if (!InsertPoint(m_Db, point)) {
                m_Db.Rollback();
                return FailDb();
            }
        }
        if (!m_Db.Exec("COMMIT")) {
            m_Db.Rollback();
            return FailDb();
        }
        // m_FilePoints grows only after the commit, so it does not list points the file lacks.
        m_FilePoints.insert(m_FilePoints.end(), added.begin(), added.end());
    }
    // Counts matter only with a limit, so the scan over all samples is left out without one. Two
    // columns cannot share an id, and file points outside the header match no column.
    if (m_Settings.maxValues > 0) {
        SqliteStmt count;
        if (!count.Prepare(m_Db, "SELECT point, count(*) FROM samples GROUP BY point")) return FailDb();
        int rc;
        while ((rc = count.Step()) == SQLITE_ROW) {
            for (Column& column : m_Columns)
                if (column.pointId == count.ColumnInt(0)) column.count = count.ColumnInt(1);
        }
        if (rc != SQLITE_DONE) return FailDb();
    }
    return true;
}

bool LogWriter::Write(const TMeasDataList& values) {
    if (!m_Db.IsOpen()) return Fail("the log is not open for writing");
    if (values.size() != m_Columns.size())
        return Fail("a cycle of " + std::to_string(values.size()) + " values for " +
                    std::to_string(m_Columns.size()) + " points");
    m_Error.clear();
    const platform::TDateTime now = m_Clock.LocalNow();
    const std::string periodKey = PeriodKey(m_Settings.period, now);
    std::string copyError;
    // A failed copy leaves the values in the log; it is tried again next cycle.
    if (!periodKey.empty() && !m_PeriodKey.empty() && periodKey != m_PeriodKey && m_HasValues) {
        if (!SetAsideAndClear(m_PeriodKey)) copyError = m_Error;
    }
    if (m_Db.IsOpen() && m_Settings.maxValues > 0 && m_Settings.fullOperation == ffoCopyAndClear) {
        bool full = false;
        for (size_t i = 0; i < values.size(); ++i)
            full = full || (values[i] && m_Columns[i].count >= m_Settings.maxValues);
        if (full && !SetAsideAndClear(FullCopyTag(now))) copyError = m_Error;
    }
    if (!m_Db.IsOpen()) return false;
    if (!StoreCycle(values, periodKey)) return false;
    // A file removed (its folder with it) or replaced under the writer still
    // takes every cycle, into nothing anyone can read: the cycle counts as
    // lost and the log closes, to be made again where it was.
    if (IdentityOf(m_Path) != m_Identity) {
        CloseDb();
        return Fail(m_Path + ": the log file is no longer in its place (removed or replaced)");
    }
    m_Error = copyError;
    const auto steadyNow = m_Clock.SteadyNow();
    if (steadyNow - m_LastFlush >= kFlushInterval) {
        m_Db.Exec("PRAGMA wal_checkpoint(PASSIVE)");
        m_LastFlush = steadyNow;
    }
    return true;
}

// Writes the period key and the samples in one transaction, so the key in the file matches the
// values beside it. Counts, cycle number and key in memory change only after the commit; a
// rollback leaves them matching the file.
bool LogWriter::StoreCycle(const TMeasDataList& values, const std::string& periodKey) {
    if (!m_Db.Exec("BEGIN IMMEDIATE")) return FailDb();
    std::vector<std::int64_t> deleted(values.size(), 0);
    auto fail = [&] {
        m_Db.Rollback();
        return FailDb();
    };
    if (periodKey != m_PeriodKey) {
        SqliteStmt& stmt = periodKey.empty() ? m_DeleteMeta : m_SetMeta;
        stmt.BindText(1, kMetaPeriod);
        if (!periodKey.empty()) stmt.BindText(2, periodKey);
        if (!stmt.Run()) return fail();
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const TMeasData* sample = values[i];
        if (!sample) continue;
        if (m_Settings.maxValues > 0 && m_Settings.fullOperation == ffoDeleteOldest &&
            m_Columns[i].count >= m_Settings.maxValues && !DeleteOldest(m_Columns[i], deleted[i]))
            return fail();
        // Resetting a statement keeps its old bindings, so all five parameters are bound anew for
        // each row.
        m_Insert.BindInt(1, m_Columns[i].pointId);
        m_Insert.BindInt(2, m_NextCycle);
        m_Insert.BindDouble(3, sample->time);
        // SQLite keeps NaN as NULL; bind it so explicitly and read it back as NaN.
        if (std::isnan(sample->value))
            m_Insert.BindNull(4);
        else
            m_Insert.BindDouble(4, sample->value);
        m_Insert.BindInt(5, sample->error ? 1 : 0);
        if (!m_Insert.Run()) return fail();
    }
    if (!m_Db.Exec("COMMIT")) return fail();
    // A column at 1000 that lost 10 old values and gained one ends at 991.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]) m_Columns[i].count += 1 - deleted[i];
    // The number moves on even when all samples were null, so the file may have gaps in its
    // cycles.
    ++m_NextCycle;
    m_HasValues = m_HasValues || std::any_of(values.begin(), values.end(), [](auto* v) { return v; });
    m_PeriodKey = periodKey;
    return true;
}

bool LogWriter::DeleteOldest(Column& column, std::int64_t& deleted) {
    // With limit and count both 1000, keep is 990 and deleted is 10: OFFSET 10 finds the point's
    // 11th oldest cycle, and the 10 before it go. If the limit was lowered and the count is 1500,
    // 510 go at once.
    const std::int64_t keep = std::max<std::int64_t>(0, m_Settings.maxValues - DeleteChunk(m_Settings.maxValues));
    deleted = column.count - keep;
    m_DeleteOldest.BindInt(1, column.pointId);
    m_DeleteOldest.BindInt(2, deleted);
    if (!m_DeleteOldest.Run()) return false;
    // The file's word, should the count be off (another writer?).
    deleted = sqlite3_changes(m_Db.Handle());
    return true;
}

// Gives the current log a copy name and puts an empty file with the header points in its place.
// The new file is built first, so a failure there leaves the open log untouched.
bool LogWriter::SetAsideAndClear(const std::string& tag) {
    const std::vector<LogPoint> header = Renumbered(m_Header);
    std::string temp;
    if (!BuildFile(header, temp)) return false;
    auto dropTemp = [&] {
        ::unlink(temp.c_str());
        RemoveJournalFiles(temp);
    };
    // Everything must be in the main file before it changes its name.
    std::string mode;
    if (!m_Db.Exec("PRAGMA wal_checkpoint(TRUNCATE)") ||
        !m_Db.QueryText("PRAGMA journal_mode = DELETE", mode) || mode != "delete") {
        // An empty mode means a statement failed and left its message in the database; another
        // mode means SQLite kept the old one.
        std::string error = mode.empty() || mode == "delete" ? m_Db.Error() : "the log is in use elsewhere";
        dropTemp();
        m_Db.QueryText("PRAGMA journal_mode = WAL", mode);
        return Fail("cannot copy " + m_Path + ": " + error);
    }
    CloseDb();
    std::string copy, error;
    bool moved = false, named = false;
    // Tries numbered names until one is free; an error other than a name already in use ends the
    // search.
    for (int n = 1; n < 1000 && !named; ++n) {
        copy = CopyPath(m_Path, tag, n);
        named = SetAside(m_Path, copy, moved, error);
        if (!named && errno != EEXIST) break;
    }
    if (named && ::rename(temp.c_str(), m_Path.c_str()) != 0) {
        error = "cannot replace " + m_Path + ": " + std::strerror(errno);
        // If the log itself was moved, it goes back to its path; otherwise it is still there and
        // only the copy is removed.
        if (moved)
            ::rename(copy.c_str(), m_Path.c_str());
        else
            ::unlink(copy.c_str());
        named = false;
    }
    if (!named) {
        dropTemp();
        // Carry on with the full file rather than lose values.
        if (!OpenDb()) return false;
        return Fail(error);
    }
    SyncFolderOf(m_Path);
    // Points the old file held outside the header are not carried over, and ids restart: header
    // ids 3, 1 become 1, 2.
    m_FilePoints = header;
    m_Header = header;
    for (size_t i = 0; i < m_Columns.size(); ++i) m_Columns[i] = Column{header[i].id, 0};
    m_NextCycle = 1;
    m_HasValues = false;
    // With the key cleared, StoreCycle sees a difference and writes a non-empty period key into
    // the new file.
    m_PeriodKey.clear();
    return OpenDb();
}

}  // namespace recstore
