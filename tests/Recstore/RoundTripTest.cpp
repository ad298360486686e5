/*
 * Writes logs through CLog and reads them back to check that points, values, times and error flags
 * survive unchanged. Expected data is not stored anywhere: Sample computes the same reading again
 * from its cycle and point numbers, for writing and for comparing alike. The other tests cover the
 * life of the point list, a log without points, calls made in the wrong state and the replacement
 * of an existing file. Each works in its own temporary folder, whose file names are part of what
 * is checked.
 */
#include <limits>

#include "LogTestSupport.h"

using namespace recstore_test;

namespace {

const std::vector<PointSpec> kPoints = {
    {"Lämpökeskus (TX200)", "Menoveden lämpötila", "°C"},
    {"Lämpökeskus (TX200)", "Pumppu", ""},
    {"Alakerta (TX100)", "Paine", "bar"},
};

// Each point is read at its own moment within the cycle.
TMeasData Sample(int cycle, int point) {
    TMeasData s;
    // Times are in days: cycles lie 5 s apart and points 0.137 s apart. Sample(7, 2) is thus
    // 35.274 s after the base, which shows up any rounding to whole seconds or one time shared by
    // the cycle.
    s.time = 46000.0 + cycle * 5.0 / 86400.0 + point * 0.137 / 86400.0;
    // Point 1 switches between 0 and 10 like a digital signal; the others rise by 0.25 a cycle.
    // Sample(7, 2) gives 1.75 - 40 - 2 = -40.25.
    s.value = point == 1 ? (cycle % 2 ? 10.0 : 0.0) : cycle * 0.25 - 40.0 - point;
    // Adding the point number puts the flags of the three points in different cycles: point 0 has
    // one in cycle 17, point 2 in cycle 15.
    s.error = (cycle + point) % 17 == 0;
    return s;
}

}  // namespace

TEST(LogRoundTrip, ReadsBackEveryValueTimeAndErrorWithTheHeader) {
    TempDir dir;
    const std::string path = dir.File("trend.otr");
    const int cycles = 1000;
    {
        CLog log;
        log.SetLogFile(path);
        AddHeader(log, kPoints);
        ASSERT_TRUE(log.Open(omCreate)) << log.GetErrorText();
        EXPECT_TRUE(log.IsOpen());
        for (int c = 0; c < cycles; ++c) {
            std::vector<TMeasData> cycle = {Sample(c, 0), Sample(c, 1), Sample(c, 2)};
            // Values that are not finite must come back as they are, not as zero or as a missing
            // sample. The same two replacements are repeated where the expected values are built.
            if (c == 7) cycle[2].value = std::numeric_limits<double>::quiet_NaN();
            if (c == 8) cycle[2].value = -std::numeric_limits<double>::infinity();
            ASSERT_TRUE(WriteCycle(log, cycle)) << log.GetErrorText();
        }
        log.Close();
        EXPECT_FALSE(log.IsOpen());
    }
    // A closed log is one file, ready to be copied.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"trend.otr"});

    LogContents read = ReadLog(path, 64);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.points, kPoints);
    ASSERT_EQ(read.values.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(read.values[p].size(), static_cast<size_t>(cycles));
        for (int c = 0; c < cycles; ++c) {
            TMeasData expected = Sample(c, p);
            if (p == 2 && c == 7) expected.value = std::numeric_limits<double>::quiet_NaN();
            if (p == 2 && c == 8) expected.value = -std::numeric_limits<double>::infinity();
            // NaN is unequal even to itself, so a plain == on the value could not pass in cycle 7.
            ASSERT_TRUE(SameSample(read.values[p][c], expected)) << "point " << p << " cycle " << c;
        }
    }
    // Batches of 64 cycles, progress rising to 100.
    EXPECT_EQ(read.progress.size(), 16u);
    // 1000 cycles in batches of 64 make 15 full ones and a last one of 40, hence 16 progress
    // reports.
    EXPECT_TRUE(std::is_sorted(read.progress.begin(), read.progress.end()));
    EXPECT_EQ(read.progress.back(), 100);
    EXPECT_LT(read.progress.front(), 100);
}

TEST(LogRoundTrip, PointsBelongToTheLogAndCarryTheirPositions) {
    TempDir dir;
    const std::string path = dir.File("points.otr");
    {
        CLog writer;
        writer.SetLogFile(path);
        AddHeader(writer, kPoints);
        ASSERT_TRUE(writer.Open(omCreate));
    }
    CLog reader;
    // No header is added to the reader, so the points it returns can come from the file alone.
    reader.SetLogFile(path);
    ASSERT_TRUE(reader.Open(omRead)) << reader.GetErrorText();
    TMeasPointList* points = reader.GetPoints();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->size(), 3u);
    for (int i = 0; i < 3; ++i) {
        CMeasurePoint* p = (*points)[i];
        EXPECT_EQ(p->GetLogDeviceName(), kPoints[i].device);
        EXPECT_EQ(p->GetDrawingSettings()->penColor, 0);
        EXPECT_EQ(p->GetDrawingSettings()->indexInLog, i);
    }
    // The list stays valid after Close, until the next Open.
    reader.Close();
    EXPECT_EQ((*points)[2]->GetName(), "Paine");

    // A log without values reads as one empty, finished batch.
    ASSERT_TRUE(reader.Open(omRead));
    // The callback must run once even with nothing to deliver, so that a caller waiting for 100
    // percent gets it. The tag 42 is handed back unchanged.
    int calls = 0;
    EXPECT_TRUE(reader.ReadValues(
        [&](int tag, const std::vector<TMeasDataList>& lists, int progress) {
            ++calls;
            EXPECT_EQ(tag, 42);
            EXPECT_EQ(lists.size(), 3u);
            for (const auto& list : lists) EXPECT_TRUE(list.empty());
            EXPECT_EQ(progress, 100);
        },
        42, 0));
    EXPECT_EQ(calls, 1);
}

TEST(LogRoundTrip, FileWithoutPointsGivesNullPoints) {
    TempDir dir;
    const std::string path = dir.File("empty.otr");
    CLog log;
    log.SetLogFile(path);
    ASSERT_TRUE(log.Open(omCreate));
    // With no points, an empty cycle has the matching number of values and is accepted. Reading
    // then gives a null list rather than an empty one, so callers must check the pointer.
    EXPECT_TRUE(WriteCycle(log, {}));
    log.Close();
    ASSERT_TRUE(log.Open(omRead));
    EXPECT_EQ(log.GetPoints(), nullptr);
}

TEST(LogRoundTrip, MisuseFailsWithAReasonAndWritesNothing) {
    TempDir dir;
    const std::string path = dir.File("misuse.otr");
    CLog log;
    EXPECT_FALSE(log.Open(omRead));   // no file named
    EXPECT_FALSE(log.GetErrorText().empty());
    log.SetLogFile(path);
    EXPECT_FALSE(log.Open(omRead));   // no such file
    EXPECT_FALSE(log.GetErrorText().empty());
    // 7 is cast in as a mode that Open must refuse. The failed opens up to here must not have
    // created a file either.
    EXPECT_FALSE(log.Open(static_cast<eOpenMode>(7)));
    EXPECT_TRUE(dir.Names().empty());
    EXPECT_FALSE(WriteCycle(log, {Sample(0, 0)}));   // not open

    AddHeader(log, {kPoints[0], kPoints[1]});
    ASSERT_TRUE(log.Open(omCreate));
    EXPECT_FALSE(WriteCycle(log, {Sample(0, 0)}));   // one value for two points
    EXPECT_FALSE(log.GetErrorText().empty());
    // A log opened for writing refuses to read, just as one opened with omRead refuses to write
    // further down.
    EXPECT_FALSE(log.ReadValues([](int, const std::vector<TMeasDataList>&, int) {}, 0, 0));
    // A null entry means no sample of that point in the cycle.
    TMeasData only = Sample(1, 1);
    EXPECT_TRUE(log.WriteValues({nullptr, &only}));
    log.Close();

    ASSERT_TRUE(log.Open(omRead));
    EXPECT_FALSE(WriteCycle(log, {Sample(0, 0), Sample(0, 1)}));   // a reader does not write
    log.Close();
    // Of all the writes tried, the one with the null entry alone reached the file: point 0 has no
    // sample and point 1 has one. The lists of a log can therefore differ in length.
    LogContents read = ReadLog(path);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.values[0].empty());
    ASSERT_EQ(read.values[1].size(), 1u);
    EXPECT_TRUE(SameSample(read.values[1][0], only));
}

TEST(LogRoundTrip, CreateReplacesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.File("replace.otr");
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, kPoints);
    ASSERT_TRUE(log.Open(omCreate));
    for (int c = 0; c < 10; ++c) ASSERT_TRUE(WriteCycle(log, {Sample(c, 0), Sample(c, 1), Sample(c, 2)}));
    log.Close();

    // The same CLog gets a new header between Close and Open. The file must then hold that one
    // point, with nothing left of the earlier three points or their ten cycles.
    AddHeader(log, {kPoints[2]});
    ASSERT_TRUE(log.Open(omCreate));
    ASSERT_TRUE(WriteCycle(log, {Sample(99, 2)}));
    log.Close();

    LogContents read = ReadLog(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.points, std::vector<PointSpec>{kPoints[2]});
    ASSERT_EQ(read.values[0].size(), 1u);
    EXPECT_TRUE(SameSample(read.values[0][0], Sample(99, 2)));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"replace.otr"});
}
