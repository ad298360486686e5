// Log paths that are not plain files: a FIFO (or device) at the path, and a
// log whose folder is removed while it is written.
#include <filesystem>

#include "LogTestSupport.h"
#include "testsupport/Fifo.h"

namespace {

using namespace recstore_test;

const std::vector<PointSpec> kPoints{{"ABCD(QM-410)", "Ulkolämpötila", "°C"}};

// Opening a FIFO can block until the other end is opened, so the log has to look at the kind of
// file before it opens the path. Reading refuses it, while appending puts a new regular file in
// its place.
TEST(LogSpecialPath, AFifoIsNeverOpenedForReadingAndIsReplacedForAppending) {
    TempDir dir;
    const std::string path = dir.File("x.otr");
    testsupport::FifoWatch fifo(path);
    CLog reader;
    reader.SetLogFile(path);
    EXPECT_FALSE(reader.Open(omRead));
    EXPECT_EQ(reader.GetErrorText(), path + ": not a regular file");
    EXPECT_FALSE(fifo.Opened());

    CLog writer;
    writer.SetLogFile(path);
    AddHeader(writer, kPoints);
    ASSERT_TRUE(writer.Open(omAppend)) << writer.GetErrorText();
    EXPECT_TRUE(WriteCycle(writer, {{21.5, 46000.5, false}}));
    writer.Close();
    // Asked again after the append, as replacing the FIFO must not open it either.
    EXPECT_FALSE(fifo.Opened());
    EXPECT_TRUE(fs::is_regular_file(path));
    const LogContents log = ReadLog(path);
    ASSERT_TRUE(log.ok);
    EXPECT_EQ(log.points, kPoints);
    EXPECT_EQ(log.values[0].size(), 1u);
}

TEST(LogSpecialPath, AFolderRemovedWhileWritingFailsTheCycleAndTheLogIsMadeAgainOnceItReturns) {
    TempDir dir;
    const std::string folder = dir.File("gone");
    const std::string path = folder + "/trend.otr";
    fs::create_directory(folder);
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, kPoints);
    ASSERT_TRUE(log.Open(omCreate)) << log.GetErrorText();
    ASSERT_TRUE(WriteCycle(log, {{1, 46000.1, false}}));

    // On POSIX systems an open file outlives its name, so writes to it would still succeed. The
    // log must compare the path with its open file to notice the loss.
    fs::remove_all(folder);
    // Taken by the open file, but not in any file anyone can read.
    EXPECT_FALSE(WriteCycle(log, {{2, 46000.2, false}}));
    EXPECT_NE(log.GetErrorText().find("no longer in its place"), std::string::npos) << log.GetErrorText();
    EXPECT_FALSE(log.IsOpen());
    // Appending creates a missing file but not a missing folder.
    EXPECT_FALSE(log.Open(omAppend));

    fs::create_directory(folder);
    // The same object opens again without a new SetLogFile or AddHeader: the path and the points
    // outlast the failed cycle.
    ASSERT_TRUE(log.Open(omAppend)) << log.GetErrorText();
    ASSERT_TRUE(WriteCycle(log, {{3, 46000.3, false}}));
    log.Close();
    const LogContents read = ReadLog(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.points, kPoints);
    // Only the value 3 is there: 1 went away with the folder, and the failed 2 is not kept for
    // later.
    ASSERT_EQ(read.values[0].size(), 1u);
    EXPECT_EQ(read.values[0][0].value, 3);
}

TEST(LogSpecialPath, AFileReplacedUnderTheWriterIsNotWrittenIntoUnseen) {
    TempDir dir;
    const std::string path = dir.File("trend.otr");
    CLog log;
    log.SetLogFile(path);
    AddHeader(log, kPoints);
    ASSERT_TRUE(log.Open(omCreate));
    ASSERT_TRUE(WriteCycle(log, {{1, 46000.1, false}}));
    // The open file follows the rename, so a further write would end up in moved.otr while nothing
    // exists at the log's path. The cycle must fail and close the log.
    fs::rename(path, dir.File("moved.otr"));
    EXPECT_FALSE(WriteCycle(log, {{2, 46000.2, false}}));
    EXPECT_FALSE(log.IsOpen());
}

}  // namespace
