// Crafted and damaged logs: every mutant of a valid log is read and
// appended to without a crash (the sanitizer builds check the memory), and
// every mutant that breaks what the writer stores fails with a reason.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LogTestSupport.h"

using namespace recstore_test;

namespace {

const std::vector<PointSpec> kPoints = {
    {"ABCD(QM-410)", "Meno", "°C"}, {"ABCD(QM-410)", "Paluu", "°C"}, {"ABCD(QM-410)", "Pumppu", ""}};

// Gives the mutants a known base: 40 cycles one minute apart, with three samples each. The second
// point holds NaN with the error flag set and the third alternates between 0 and 10, so missing
// values and flags are part of the valid log too. The WHERE clauses of the mutants count on these
// numbers: points 1 to 3 and cycles 1 to 40.
void MakeValidLog(const std::string& path) {
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, kPoints);
    ASSERT_TRUE(log.Open(omCreate));
    for (int n = 0; n < 40; ++n)
        ASSERT_TRUE(WriteCycle(log, {TMeasData{45.0 + n, 46000.0 + n / 1440.0, false},
                                     TMeasData{std::nan(""), 46000.0 + n / 1440.0, true},
                                     TMeasData{n % 2 * 10.0, 46000.0 + n / 1440.0, false}}));
}

// An UPDATE or DELETE that matches no row also returns SQLITE_OK, so a mutant whose WHERE clause
// misses passes here and leaves the log valid.
void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Shared by reading and appending: after AppendOnce, read tells whether the cycle was written.
struct Outcome {
    bool opened = false;
    bool read = false;
    std::string error;
};

// Opens for reading and reads every value, looking at each one handed out.
Outcome ReadWhole(const std::string& path) {
    Outcome out;
    CLog log;
    log.SetLogFile(path);
    out.opened = log.Open(omRead);
    if (out.opened) {
        // A log without a point list counts as zero points, and the callback must then get no
        // lists.
        const size_t points = log.GetPoints() ? log.GetPoints()->size() : 0;
        out.read = log.ReadValues(
            [&](int, const std::vector<TMeasDataList>& lists, int progress) {
                // There must be one list per point in every call, also for points without samples
                // in that part.
                EXPECT_EQ(lists.size(), points);
                EXPECT_GE(progress, 0);
                EXPECT_LE(progress, 100);
                // Using all three fields makes the program touch the memory behind each pointer,
                // so that a sanitizer build can report a bad one.
                for (const TMeasDataList& list : lists)
                    for (const TMeasData* s : list) (void)(s->value + s->time + s->error);
            },
            0, 7);
    }
    // Taken on success and failure alike, and copied out before the log goes away with this
    // function.
    out.error = log.GetErrorText();
    return out;
}

// Appends one cycle, unless the file is refused.
Outcome AppendOnce(const std::string& path) {
    Outcome out;
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, kPoints);
    out.opened = log.Open(omAppend);
    // Time 46001 lies after the last cycle of the valid log, which is 46000 + 39 / 1440, or about
    // 46000.03. The values stand in the order of kPoints.
    out.read = out.opened && WriteCycle(log, {TMeasData{1, 46001, false}, TMeasData{2, 46001, false},
                                              TMeasData{3, 46001, false}});
    out.error = log.GetErrorText();
    return out;
}

// One SQL change to a valid log. The name becomes part of the test name, so it must be unique and
// made of letters, digits and underscores.
struct SqlMutant {
    const char* name;
    const char* sql;
    bool readable;   // still a log the writer could have written
};

// Grouped by what they change: point rows, sample keys, times, values and flags, then missing
// rows. ManyPoints adds ids 4 to 20005 without a gap, so the number of points is the only thing
// wrong there. The time cases close in on the accepted range from both sides: 132219.99 passes and
// 146100.5 does not, -81081.99 passes and -81082.5 does not. Missing samples, even all of them,
// leave a readable log, but a missing point row does not.
const SqlMutant kSqlMutants[] = {
    {"PointIdZero", "UPDATE points SET id = 0 WHERE id = 1", false},
    {"PointIdNegative", "UPDATE points SET id = -1 WHERE id = 1", false},
    {"PointIdHuge", "UPDATE points SET id = 4611686018427387904 WHERE id = 3", false},
    {"PointIdGap", "UPDATE points SET id = 7 WHERE id = 3", false},
    {"PointRowMissing", "DELETE FROM points WHERE id = 2", false},
    {"LastPointRowMissing", "DELETE FROM points WHERE id = 3", false},
    {"AllPointsMissing", "DELETE FROM points", false},
    {"DeviceIsBlob", "UPDATE points SET device = x'00ff' WHERE id = 2", false},
    {"NameIsNumberText", "UPDATE points SET name = 12 WHERE id = 2", true},
    {"ManyPoints",
     "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 20005)"
     " INSERT INTO points SELECT i, 'd', 'p', '' FROM n",
     false},
    {"SamplePointZero", "UPDATE samples SET point = 0 WHERE cycle = 5 AND point = 1", false},
    {"SamplePointNegative", "UPDATE samples SET point = -3 WHERE cycle = 5 AND point = 1", false},
    {"SamplePointUnknown", "UPDATE samples SET point = 99 WHERE cycle = 5 AND point = 1", false},
    {"SamplePointHuge", "UPDATE samples SET point = 9223372036854775807 WHERE cycle = 5 AND point = 1", false},
    {"SamplePointText", "UPDATE samples SET point = 'x' WHERE cycle = 5 AND point = 1", false},
    {"CycleZero", "UPDATE samples SET cycle = 0 WHERE cycle = 1", false},
    {"CycleNegative", "UPDATE samples SET cycle = -9223372036854775807 WHERE cycle = 1", false},
    {"CycleHuge", "UPDATE samples SET cycle = 9223372036854775807 WHERE cycle = 40", false},
    {"CycleText", "UPDATE samples SET cycle = 'late' WHERE cycle = 40", false},
    {"CycleReal", "UPDATE samples SET cycle = 40.5 WHERE cycle = 40", false},
    {"TimeText", "UPDATE samples SET time = 'noon' WHERE cycle = 3", false},
    {"TimeBlob", "UPDATE samples SET time = x'0102' WHERE cycle = 3", false},
    {"ValueText", "UPDATE samples SET value = 'warm' WHERE cycle = 3", false},
    {"TimeAfterTheShownYears", "UPDATE samples SET time = 146100.5 WHERE cycle = 3", false},   // 2300
    {"TimeBeforeTheShownYears", "UPDATE samples SET time = -81082.5 WHERE cycle = 3", false},   // 1677
    {"TimeHuge", "UPDATE samples SET time = 1e300 WHERE cycle = 3", false},
    {"TimeHugeNegative", "UPDATE samples SET time = -1e300 WHERE cycle = 3", false},
    {"TimeInfinite", "UPDATE samples SET time = 9e999 WHERE cycle = 3", false},
    {"TimeNegativeInfinite", "UPDATE samples SET time = -9e999 WHERE cycle = 3", false},
    // NaN is kept as NULL; a table without the NOT NULL takes it.
    {"TimeNaN",
     "CREATE TABLE s2(point INTEGER, cycle INTEGER, time REAL, value REAL, error INTEGER,"
     " PRIMARY KEY(cycle, point)) WITHOUT ROWID;"
     " INSERT INTO s2 SELECT point, cycle, CASE cycle WHEN 3 THEN NULL ELSE time END, value, error FROM samples;"
     " DROP TABLE samples; ALTER TABLE s2 RENAME TO samples",
     false},
    {"TimeOnTheLastShownDay", "UPDATE samples SET time = 132219.99 WHERE cycle = 40", true},
    {"TimeOnTheFirstShownDay", "UPDATE samples SET time = -81081.99 WHERE cycle = 1", true},
    {"ErrorTwo", "UPDATE samples SET error = 2 WHERE cycle = 3", false},
    {"ErrorText", "UPDATE samples SET error = 'yes' WHERE cycle = 3", false},
    {"SampleRowsMissing", "DELETE FROM samples WHERE point = 2 AND cycle % 3 = 0", true},
    {"CycleGap", "DELETE FROM samples WHERE cycle BETWEEN 10 AND 30", true},
    {"NoSamples", "DELETE FROM samples", true},
    {"MetaIsBlob", "INSERT OR REPLACE INTO meta VALUES('period', x'00')", true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SqlMutant. Without it a failure would print the raw bytes of the struct.
void PrintTo(const SqlMutant& m, std::ostream* os) { *os << m.name; }

class LogMutantTest : public ::testing::TestWithParam<SqlMutant> {};

}  // namespace

TEST_P(LogMutantTest, ReadFailsWithAReasonOrReadsSoundValues) {
    TempDir dir;
    const std::string path = dir.File("mutant.otr");
    MakeValidLog(path);
    Sql(path, GetParam().sql);

    const Outcome out = ReadWhole(path);
    // Taken after the reading and before the append, so the comparison below covers the append
    // alone.
    const std::string bytes = ReadBytes(path);
    const Outcome appended = AppendOnce(path);
    if (GetParam().readable) {
        EXPECT_TRUE(out.opened && out.read) << out.error;
        EXPECT_TRUE(appended.read) << appended.error;
        // The file must still read as a whole after the new cycle went in behind the odd rows.
        EXPECT_TRUE(ReadWhole(path).read);
    } else {
        // The refusal may come from the open or from reading the values; the test accepts both.
        EXPECT_FALSE(out.opened && out.read);
        // The message has to name the file it is about.
        EXPECT_NE(out.error.find("mutant.otr"), std::string::npos) << out.error;
        // Appending refuses what reading refuses, with the same words, and
        // leaves the file as it was.
        EXPECT_FALSE(appended.opened);
        // The append must find the fault while opening, even when it sits in a sample far from the
        // end, such as a text value in cycle 3 of 40.
        EXPECT_EQ(appended.error, out.error);
        EXPECT_TRUE(ReadBytes(path) == bytes) << "the file changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogMutantTest, ::testing::ValuesIn(kSqlMutants),
                         [](const ::testing::TestParamInfo<SqlMutant>& info) { return info.param.name; });

// Single bytes changed all over the file: pages, cells, the header.
TEST(LogMutatedBytes, EveryMutantReadsOrFailsWithoutACrash) {
    TempDir dir;
    const std::string valid = dir.File("valid.otr");
    MakeValidLog(valid);
    const std::string bytes = ReadBytes(valid);
    // More than one page is needed, so that the loop also reaches pages behind the one with the
    // file header.
    ASSERT_GT(bytes.size(), 4096u);
    const std::string path = dir.File("mutant.otr");
    int failed = 0, mutants = 0;
    // The step of 37 does not divide the page size, so the offsets shift from page to page: the
    // first page is hit at 0, 37 and so on to 4070, the second from its byte 11.
    for (size_t at = 0; at < bytes.size(); at += 37) {
        // The masks flip the lowest bit, the highest bit and all bits: 0x41 becomes 0x40, 0xC1 and
        // 0xBE.
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            // Starts from the valid bytes each time, so exactly one byte differs and changes do
            // not add up.
            std::string mutant = bytes;
            mutant[at] = static_cast<char>(static_cast<unsigned char>(mutant[at]) ^ flip);
            WriteBytes(path, mutant);
            const Outcome out = ReadWhole(path);
            if (!(out.opened && out.read)) {
                ++failed;
                // A mutant may read well or fail, but a failure without a reason is an error.
                EXPECT_FALSE(out.error.empty()) << "byte " << at;
            }
            ++mutants;
        }
    }
    // Most bytes of a small log are free space; the header and cells are not.
    EXPECT_GT(failed, 0) << mutants << " mutants";
}

// A writer killed while it built a new file leaves it behind; the next open
// for writing removes it, and leaves alone what a running process may be building.
TEST(LogTempFiles, OpeningForWritingRemovesTheLeftoversOfEndedProcesses) {
    TempDir dir;
    const std::string path = dir.File("trend.otr");
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    // The child must be waited for: until then it remains as a zombie and its process id still
    // counts as in use.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = ".trend.otr.new-" + std::to_string(ended) + "-0";
    // The parent of the test process stands for a running writer, so a file with its id must be
    // kept.
    const std::string alive = ".trend.otr.new-" + std::to_string(getppid()) + "-3";
    // Covers the journal of a dead writer's file, which must go as well, and two names that must
    // stay: one belongs to another log, the other has no process id in it.
    for (const std::string& name : {dead, dead + "-journal", alive, std::string(".other.otr.new-1-0"),
                                    std::string(".trend.otr.new-x-0")})
        WriteBytes(dir.File(name), "left over");

    for (eOpenMode mode : {omCreate, omAppend}) {
        // The first round has removed this file, so it is put back for omAppend. By then trend.otr
        // exists, so the second round opens an existing log.
        WriteBytes(dir.File(dead), "left over");
        CLog log;
        log.SetLogFile(path);
        AddHeader(log, kPoints);
        ASSERT_TRUE(log.Open(mode)) << log.GetErrorText();
        log.Close();
        // Listed in byte order: the dot comes before letters, and the digits of a process id come
        // before the x.
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{".other.otr.new-1-0", alive, ".trend.otr.new-x-0",
                                                         "trend.otr"}))
            << "mode " << mode;
    }
}
