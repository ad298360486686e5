/*
 * Writes logs in successive sessions, reads them back and checks that appended cycles end up under
 * the right points. A session gives every sample the value base + cycle + 100 * header position,
 * so a value read back shows which cycle and which header position it came from. The tests compare
 * these values with expected runs built by Range and Concat. Each writer goes out of scope before
 * the next one opens the same path or the file is read back.
 */
#include "LogTestSupport.h"

using namespace recstore_test;

namespace {

const PointSpec A{"Lämpökeskus (TX200)", "Meno", "°C"};
const PointSpec B{"Lämpökeskus (TX200)", "Paluu", "°C"};
const PointSpec C{"Alakerta (TX100)", "Paine", "bar"};
const PointSpec D{"Alakerta (TX100)", "Ulkolämpötila", "°C"};

// One unit of value is one second of time, as a day has 86400 seconds: At(100) lies 100 seconds
// after At(0).
TMeasData At(double value) { return TMeasData{value, 46000.0 + value / 86400.0, false}; }

// Writes one session: cycles of values base + cycle for every header point,
// the point's position added as hundreds.
void Session(const std::string& path, eOpenMode mode, const std::vector<PointSpec>& header, int base,
             int cycles) {
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, header);
    // A failed ASSERT leaves only this function, not the calling test, which then goes on to read
    // whatever was written.
    ASSERT_TRUE(log.Open(mode)) << log.GetErrorText();
    for (int c = 0; c < cycles; ++c) {
        std::vector<TMeasData> cycle;
        for (size_t p = 0; p < header.size(); ++p) cycle.push_back(At(base + c + 100.0 * p));
        ASSERT_TRUE(WriteCycle(log, cycle)) << log.GetErrorText();
    }
}

std::vector<double> Range(int from, int count, double plus = 0) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(from + i + plus);
    return values;
}

std::vector<double> Concat(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(LogAppend, SameHeaderContinuesTheRows) {
    TempDir dir;
    const std::string path = dir.File("same.otr");
    Session(path, omCreate, {A, B}, 0, 5);
    Session(path, omAppend, {A, B}, 5, 5);
    LogContents read = ReadLog(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.points, (std::vector<PointSpec>{A, B}));
    EXPECT_EQ(ValuesOf(read.values[0]), Range(0, 10));
    EXPECT_EQ(ValuesOf(read.values[1]), Range(0, 10, 100));
}

TEST(LogAppend, ChangedHeaderKeepsEveryPointTheFileHasHeld) {
    TempDir dir;
    const std::string path = dir.File("changed.otr");
    Session(path, omCreate, {A, B, C}, 0, 5);
    // B dropped, D new, order changed.
    Session(path, omAppend, {C, D, A}, 10, 3);
    LogContents read = ReadLog(path, 2);
    ASSERT_TRUE(read.ok);
    // Old points keep their places and new ones go behind them: B stays although the second header
    // drops it, and D becomes the fourth.
    EXPECT_EQ(read.points, (std::vector<PointSpec>{A, B, C, D}));
    // A stands third in the second header, so its new values are 10 + 2 * 100 = 210, 211 and 212,
    // behind the old 0 to 4.
    EXPECT_EQ(ValuesOf(read.values[0]), Concat(Range(0, 5), Range(10, 3, 200)));
    EXPECT_EQ(ValuesOf(read.values[1]), Range(0, 5, 100));
    EXPECT_EQ(ValuesOf(read.values[2]), Concat(Range(0, 5, 200), Range(10, 3)));
    EXPECT_EQ(ValuesOf(read.values[3]), Range(10, 3, 100));

    // A writer sees the whole file's points too.
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, {D});
    ASSERT_TRUE(log.Open(omAppend));
    ASSERT_NE(log.GetPoints(), nullptr);
    EXPECT_EQ(log.GetPoints()->size(), 4u);
}

TEST(LogAppend, PointsOfTheSameKindContinueInTurn) {
    TempDir dir;
    const std::string path = dir.File("twins.otr");
    Session(path, omCreate, {A, A}, 0, 2);
    // Equal points are matched by their order: the first two A's continue with 5 and 105, and the
    // third finds no partner and starts a new point with 205.
    Session(path, omAppend, {A, A, A}, 5, 1);
    LogContents read = ReadLog(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.points, (std::vector<PointSpec>{A, A, A}));
    EXPECT_EQ(ValuesOf(read.values[0]), (std::vector<double>{0, 1, 5}));
    EXPECT_EQ(ValuesOf(read.values[1]), (std::vector<double>{100, 101, 105}));
    EXPECT_EQ(ValuesOf(read.values[2]), (std::vector<double>{205}));
}

TEST(LogAppend, MissingOrEmptyFileIsCreatedAndEmptyHeaderContinuesAllPoints) {
    TempDir dir;
    const std::string path = dir.File("new.otr");
    // An empty file (as touch makes it) is not a log to read, but appending starts one there.
    WriteBytes(path, "");
    {
        CLog log;
        log.SetLogFile(path);
        EXPECT_FALSE(log.Open(omRead));
        EXPECT_EQ(ReadBytes(path), "");
    }
    Session(path, omAppend, {A, B}, 0, 2);
    {
        CLog log;
        log.SetLogFile(path);
        ASSERT_TRUE(log.Open(omAppend));
        // No header was added, so the values follow the file's own point order: 2 goes to A and
        // 102 to B.
        ASSERT_TRUE(WriteCycle(log, {At(2), At(102)}));
    }
    LogContents read = ReadLog(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.points, (std::vector<PointSpec>{A, B}));
    EXPECT_EQ(ValuesOf(read.values[0]), Range(0, 3));
    EXPECT_EQ(ValuesOf(read.values[1]), Range(0, 3, 100));
}
