/*
 * Builds one broken file per case and checks that the log refuses it without touching it. Each
 * DamageCase carries a function that makes the file at a given path, mostly by writing a valid log
 * and then cutting it or changing it through SQLite. The parameterized test runs that function,
 * takes a snapshot of the bytes and the folder, and tries both reading and appending. A separate
 * test damages a page inside a larger log, where the fault may show only while values are read.
 */
#include <sqlite3.h>

#include <functional>
#include <random>

#include "LogTestSupport.h"

using namespace recstore_test;

namespace {

void MakeLog(const std::string& path, int cycles) {
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, {{"Lämpökeskus (TX200)", "Meno", "°C"}, {"Lämpökeskus (TX200)", "Paluu", "°C"}});
    ASSERT_TRUE(log.Open(omCreate));
    for (int n = 0; n < cycles; ++n)
        ASSERT_TRUE(WriteCycle(log, {TMeasData{n * 1.0, 46000.0 + n, false}, TMeasData{-n * 1.0, 46000.0 + n, true}}));
}

// Works on the file behind the log's back. sqlite3_open creates a missing file, which the
// OtherDatabase case relies on, as no log is made there first.
void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string RandomBytes(size_t size) {
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Leaves size * fraction - minus bytes. A negative minus adds: fraction 0 with -50 leaves 50
// bytes, half of SQLite's 100-byte header, while 1.0 with 1 drops just the last byte.
void Truncated(const std::string& path, double fraction, long minus = 0) {
    MakeLog(path, 3000);
    const auto size = fs::file_size(path);
    fs::resize_file(path, static_cast<uintmax_t>(static_cast<double>(size) * fraction) - minus);
}

void CutPages(const std::string& path, int pages) {
    MakeLog(path, 3000);
    fs::resize_file(path, fs::file_size(path) - 4096u * pages);
}

const DamageCase kCases[] = {
    {"RandomBytes", [](const std::string& p) { WriteBytes(p, RandomBytes(65536)); }},
    {"TextFile", [](const std::string& p) { WriteBytes(p, "Aika;Meno;Paluu\n21.12.2026 10:00:00;45,5;30,1\n"); }},
    {"CutInTheHeader", [](const std::string& p) { Truncated(p, 0, -50); }},
    {"CutToHalf", [](const std::string& p) { Truncated(p, 0.5); }},
    {"LastByteMissing", [](const std::string& p) { Truncated(p, 1.0, 1); }},
    {"LastPageMissing", [](const std::string& p) { CutPages(p, 1); }},
    {"NewerFormat", [](const std::string& p) { MakeLog(p, 10); Sql(p, "PRAGMA user_version = 2"); }},
    {"OtherDatabase", [](const std::string& p) { Sql(p, "CREATE TABLE samples(x); INSERT INTO samples VALUES(1)"); }},
    {"TablesMissing", [](const std::string& p) { MakeLog(p, 10); Sql(p, "DROP TABLE samples"); }},
};

class LogDamagedFile : public ::testing::TestWithParam<DamageCase> {};

}  // namespace

TEST_P(LogDamagedFile, OpenFailsCleanlyAndWritesNothing) {
    TempDir dir;
    const std::string path = dir.File("damaged.otr");
    GetParam().make(path);
    const std::string bytes = ReadBytes(path);
    const auto names = dir.Names();

    for (eOpenMode mode : {omRead, omAppend}) {
        CLog log;
        log.SetLogFile(path);
        log.AddPoint("Lämpökeskus (TX200)", "Meno", "°C", false);
        EXPECT_FALSE(log.Open(mode)) << "mode " << mode;
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(log.GetErrorText().empty());
        EXPECT_EQ(log.GetPoints(), nullptr);
        EXPECT_FALSE(WriteCycle(log, {TMeasData{1, 46000, false}}));
    }
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the whole
    // binary content.
    EXPECT_TRUE(ReadBytes(path) == bytes) << "the file changed";
    // An unchanged list of names shows that the refused opens left no journal or temporary file
    // behind.
    EXPECT_EQ(dir.Names(), names);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogDamagedFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(LogDamagedPage, ReadingADamagedPageFailsAsAResult) {
    TempDir dir;
    const std::string path = dir.File("page.otr");
    MakeLog(path, 5000);
    std::string bytes = ReadBytes(path);
    // The size check makes sure that the page overwritten below, bytes 40960 to 45055, lies well
    // inside the file.
    ASSERT_GT(bytes.size(), 20u * 4096);
    std::fill(bytes.begin() + 10 * 4096, bytes.begin() + 11 * 4096, '\xff');
    WriteBytes(path, bytes);

    CLog log;
    log.SetLogFile(path);
    // Either step may notice the damage: a failed open skips the reading, and both ways must end
    // with an error text.
    const bool opened = log.Open(omRead);
    const bool read =
        opened && log.ReadValues([](int, const std::vector<TMeasDataList>&, int) {}, 0, 0);
    EXPECT_FALSE(read);
    EXPECT_FALSE(log.GetErrorText().empty());
}
