// The message queue on its own: ring behaviour, the file's exact bytes,
// damaged files, and a writer killed in the middle of saving.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "FifoClass.h"
#include "TestSupport.h"
#include "platform/Files.h"

using namespace cellgate;

namespace {

// The number starts at byte 0 and the text at byte 20; the zero fill ends both strings and makes
// the records comparable byte by byte.
std::string Record(int id) {
    std::string r(kQueueRecordSize, '\0');
    const std::string number = "+3584000" + std::to_string(id);
    const std::string text = "message " + std::to_string(id);
    std::memcpy(&r[0], number.data(), number.size());
    std::memcpy(&r[20], text.data(), text.size());
    return r;
}

// Skips the eight characters of "message " and reads the number after them.
int IdOf(const std::vector<uint8_t>& data) {
    const std::string text(reinterpret_cast<const char*>(data.data()) + 20);
    return std::stoi(text.substr(8));
}

// Writes each word lowest byte first, whatever the machine's own order: 5 becomes 05 00 00 00.
std::string Bytes(std::initializer_list<uint32_t> words) {
    std::string s;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
    return s;
}

// Empties the queue from the head, returning the ids in order.
std::vector<int> Drain(FifoClass& q) {
    std::vector<int> ids;
    std::vector<uint8_t> data;
    uint32_t length = 0;
    // DeleteLast removes what Peek last returned, so the two must alternate.
    while (q.Peek(data, length) == FIFO_OK) {
        ids.push_back(IdOf(data));
        q.DeleteLast();
    }
    return ids;
}

class FifoTest : public ::testing::Test {
protected:
    // Declared before the queue, so the folder exists before the queue is built and outlives it.
    cellgate_test::PrivateFolder folder;
    FifoClass queue;   // the fixed name "SMSModem.ffo" in the current folder

    // A failed ASSERT in a helper leaves just the helper; the test itself carries on.
    void Push(int id) { ASSERT_EQ(queue.Push(Record(id).data()), FIFO_OK); }
    void PeekDelete() {
        std::vector<uint8_t> data;
        uint32_t length = 0;
        ASSERT_EQ(queue.Peek(data, length), FIFO_OK);
        ASSERT_EQ(queue.DeleteLast(), FIFO_OK);
    }
    std::string File() {
        std::string bytes;
        platform::ReadWholeFile(kQueueFileName, bytes);
        return bytes;
    }
};

}  // namespace

// One slot of the ring stays free, as equal read and write positions mean empty. Capacity 32
// therefore holds 31, and the next push drops id 1.
TEST_F(FifoTest, ThirtyOneFitAndTheThirtySecondDropsTheOldest) {
    ASSERT_EQ(queue.Init(32), FIFO_OK);
    for (int i = 1; i <= 31; ++i) Push(i);
    EXPECT_EQ(queue.Count(), 31);
    EXPECT_EQ(queue.Push(Record(32).data()), FIFO_OVERWRITTEN);
    EXPECT_EQ(queue.Count(), 31);
    const std::vector<int> ids = Drain(queue);
    ASSERT_EQ(ids.size(), 31u);
    EXPECT_EQ(ids.front(), 2);
    EXPECT_EQ(ids.back(), 32);
}

TEST_F(FifoTest, PeekLeavesTheHeadAndDeleteNeedsAPeek) {
    ASSERT_EQ(queue.Init(32), FIFO_OK);
    // Filled with junk to show that a Peek on an empty queue clears both outputs.
    std::vector<uint8_t> data{1, 2, 3};
    uint32_t length = 7;
    EXPECT_EQ(queue.Peek(data, length), FIFO_EMPTY);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(length, 0u);

    Push(1);
    Push(2);
    EXPECT_EQ(queue.DeleteLast(), FIFO_OK);   // no Peek before it: nothing goes
    EXPECT_EQ(queue.Count(), 2);
    // Peeking again returns the same record, so a send that failed can be repeated.
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(queue.Peek(data, length), FIFO_OK);
        EXPECT_EQ(IdOf(data), 1);
        EXPECT_EQ(length, kQueueRecordSize);
    }
    EXPECT_EQ(queue.DeleteLast(), FIFO_OK);
    EXPECT_EQ(queue.DeleteLast(), FIFO_OK);   // the peeked record went once
    EXPECT_EQ(queue.Count(), 1);
}

// Capacity 4 holds three records, so the fourth push drops id 1, the very record that was peeked.
// LastRead must then go back to -1, or DeleteLast would remove id 2, which nobody has read.
TEST_F(FifoTest, APushThatDropsThePeekedHeadLeavesDeleteNothingToDo) {
    ASSERT_EQ(queue.Init(4), FIFO_OK);
    Push(1);
    Push(2);
    Push(3);
    std::vector<uint8_t> data;
    uint32_t length = 0;
    ASSERT_EQ(queue.Peek(data, length), FIFO_OK);
    EXPECT_EQ(queue.Push(Record(4).data()), FIFO_OVERWRITTEN);
    EXPECT_EQ(queue.LastRead(), -1);
    queue.DeleteLast();
    EXPECT_EQ(Drain(queue), (std::vector<int>{2, 3, 4}));
}

// Init is left out on purpose. Count gives the error code in place of a number, and saving reports
// success without creating a file.
TEST_F(FifoTest, WithoutASlotTableOnlySaveAndClearSucceed) {
    std::vector<uint8_t> data;
    uint32_t length = 0;
    EXPECT_EQ(queue.Push(Record(1).data()), FIFO_NOT_READY);
    EXPECT_EQ(queue.Peek(data, length), FIFO_NOT_READY);
    EXPECT_EQ(queue.Count(), FIFO_NOT_READY);
    EXPECT_EQ(queue.DeleteLast(), FIFO_NOT_READY);
    EXPECT_EQ(queue.SaveToFile(), FIFO_OK);
    EXPECT_FALSE(platform::FileExists(kQueueFileName));
    EXPECT_EQ(queue.Clear(), FIFO_OK);
}

TEST_F(FifoTest, AnEmptyQueueAtFiveSavesExactlyItsHeader) {
    ASSERT_EQ(queue.Init(32), FIFO_OK);
    // Five rounds of push and removal move both positions to 5 and leave the queue empty.
    for (int i = 0; i < 5; ++i) {
        Push(i);
        PeekDelete();
    }
    ASSERT_EQ(queue.SaveToFile(), FIFO_OK);
    // The header is capacity, read position, write position, last read and their sum. Last read is
    // -1, stored as FFFFFFFF, so the sum wraps to 32 + 5 + 5 - 1 = 41.
    EXPECT_EQ(File(), Bytes({32, 5, 5, 0xFFFFFFFFu, 41}));
}

TEST_F(FifoTest, AWrappedQueueIsSavedInSlotOrderAndLoadsBackInQueueOrder) {
    ASSERT_EQ(queue.Init(32), FIFO_OK);
    // Thirty rounds bring both positions to slot 30, two short of the end.
    for (int i = 0; i < 30; ++i) {
        Push(i);
        PeekDelete();
    }
    for (int id = 100; id < 104; ++id) Push(id);   // slots 30, 31, 0, 1
    ASSERT_EQ(queue.WriteIndex(), 2u);
    ASSERT_EQ(queue.SaveToFile(), FIFO_OK);

    // The write position is (30 + 4) % 32 = 2, and the sum 32 + 30 + 2 - 1 = 63.
    std::string expected = Bytes({32, 30, 2, 0xFFFFFFFFu, 63});
    // Just the occupied slots are stored, each with its slot number and length, in rising slot
    // order; hence 102 and 103 come before 100 and 101.
    for (auto [slot, id] : {std::pair{0u, 102}, {1u, 103}, {30u, 100}, {31u, 101}})
        expected += Bytes({slot, kQueueRecordSize}) + Record(id);
    EXPECT_EQ(File(), expected);

    // A separate object, so what it returns can come from nowhere but the file.
    FifoClass loaded;
    ASSERT_EQ(loaded.LoadFromFile(), FIFO_OK);
    EXPECT_EQ(loaded.ReadIndex(), 30u);
    EXPECT_EQ(loaded.Count(), 4);
    EXPECT_EQ(Drain(loaded), (std::vector<int>{100, 101, 102, 103}));
}

// Opening for reading must not leave an empty file behind.
TEST_F(FifoTest, AMissingFileIsReportedAndCreatesNothing) {
    EXPECT_EQ(queue.LoadFromFile(), FIFO_OPEN_FAILED);
    EXPECT_FALSE(platform::FileExists(kQueueFileName));
}

// Result is what the load reports for the whole file; a damaged file can still yield messages.
struct DamagedFile {
    const char* what;
    std::string bytes;
    int32_t result;
    std::vector<int> kept;   // the intact messages, in queue order
};

void PrintTo(const DamagedFile& file, std::ostream* out) { *out << file.what; }

// Records of the given ids in slots 0, 1, 2, ...
std::string Records(std::initializer_list<int> ids) {
    std::string s;
    uint32_t slot = 0;
    // A stored record is two words and the record itself, 286 bytes in all.
    for (int id : ids) s += Bytes({slot++, kQueueRecordSize}) + Record(id);
    return s;
}

class DamagedFileTest : public FifoTest, public ::testing::WithParamInterface<DamagedFile> {};

// The intact messages stay queued and in the queue file; the file as it was
// is set aside and the damage is traced.
TEST_P(DamagedFileTest, KeepsTheIntactMessagesAndSetsTheFileAside) {
    ASSERT_TRUE(platform::WriteFileAtomic(kQueueFileName, GetParam().bytes));
    testing::internal::CaptureStdout();
    // The load reports the damage, yet it also repairs: the checks below find the queue usable.
    EXPECT_EQ(queue.LoadFromFile(), GetParam().result);
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("SMSModem.ffo is damaged"), std::string::npos) << trace;
    EXPECT_NE(trace.find("set aside as SMSModem.ffo.damaged"), std::string::npos) << trace;

    // The copy must hold the damaged bytes unchanged.
    std::string aside;
    ASSERT_TRUE(platform::ReadWholeFile(queue.DamagedPath(), aside));
    EXPECT_EQ(aside, GetParam().bytes);
    // The capacity is the standard one afterwards, even where the file claimed 1 or 0x7FFFFFFF
    // slots.
    EXPECT_EQ(queue.Capacity(), kQueueCapacity);
    // A second load that succeeds shows that the repaired queue was already written to disk,
    // without a call to SaveToFile.
    FifoClass reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(), FIFO_OK);
    EXPECT_EQ(Drain(reloaded), GetParam().kept);
    EXPECT_EQ(Drain(queue), GetParam().kept);
}

// Apart from the first two, the bad headers have a correct sum and must be refused for their
// values: 32 + 0 + 32 - 1 = 63 fits, but write position 32 lies outside slots 0 to 31. Of two
// records for one slot the first stays. A bad length does not lose the records after it, since
// they are found at fixed steps of 286 bytes. In the wrapped file the order starts from the head
// at 30, so 100 comes before 102 and 103.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(
        DamagedFile{"ChecksumOffByOne", Bytes({32, 0, 3, 0xFFFFFFFFu, 35}) + Records({1, 2, 3}), FIFO_BAD_HEADER,
                    {1, 2, 3}},
        DamagedFile{"ShorterThanHeader", Bytes({32, 5, 5, 0xFFFFFFFFu}), FIFO_BAD_HEADER, {}},
        DamagedFile{"WriteIndexAtCapacity", Bytes({32, 0, 32, 0xFFFFFFFFu, 63}), FIFO_BAD_HEADER, {}},
        DamagedFile{"BillionsOfSlots", Bytes({0x7FFFFFFFu, 0, 2, 0xFFFFFFFFu, 0x80000000u}) + Records({1, 2}),
                    FIFO_BAD_HEADER, {1, 2}},
        // A one-slot queue would take every message and never send one.
        DamagedFile{"CapacityOne", Bytes({1, 0, 0, 0xFFFFFFFFu, 0}), FIFO_BAD_HEADER, {}},
        DamagedFile{"LastRecordCutInHalf",
                    Bytes({32, 0, 3, 0xFFFFFFFFu, 34}) + Records({1, 2, 3}).substr(0, 20 + 2 * 286 + 143),
                    FIFO_BAD_RECORD, {1, 2}},
        DamagedFile{"SameSlotTwice",
                    Bytes({32, 0, 2, 0xFFFFFFFFu, 33}) + Bytes({0, kQueueRecordSize}) + Record(1) +
                        Bytes({0, kQueueRecordSize}) + Record(2),
                    FIFO_BAD_RECORD, {1}},
        DamagedFile{"SlotBeyondCapacity",
                    Bytes({32, 0, 2, 0xFFFFFFFFu, 33}) + Bytes({40, kQueueRecordSize}) + Record(1) +
                        Bytes({1, kQueueRecordSize}) + Record(2),
                    FIFO_BAD_RECORD, {2}},
        DamagedFile{"BadLength",
                    Bytes({32, 0, 3, 0xFFFFFFFFu, 34}) + Bytes({0, 5000}) + Record(1) +
                        Records({1, 2, 3}).substr(286),
                    FIFO_BAD_RECORD, {2, 3}},
        // Head at 30, slot 31 lost: the rest keeps its queue order.
        DamagedFile{"WrappedWithARecordMissing",
                    Bytes({32, 30, 2, 0xFFFFFFFFu, 63}) + Bytes({0, kQueueRecordSize}) + Record(102) +
                        Bytes({1, kQueueRecordSize}) + Record(103) + Bytes({30, kQueueRecordSize}) + Record(100),
                    FIFO_BAD_RECORD, {100, 102, 103}}),
    [](const auto& info) { return std::string(info.param.what); });

// Ten messages in a ring that has wrapped: ids 0 to 4 in slots 27 to 31 (the
// head), 5 to 9 in slots 0 to 4; the file holds them in slot order.
std::string WrappedTen(uint32_t capacity = 32, uint32_t read = 27, uint32_t sum = 63) {
    std::string s = Bytes({capacity, read, 5, 0xFFFFFFFFu, sum});
    for (uint32_t slot = 0; slot < 32; ++slot) {
        const int id = slot < 5 ? static_cast<int>(slot) + 5 : slot >= 27 ? static_cast<int>(slot) - 27 : -1;
        if (id >= 0) s += Bytes({slot, kQueueRecordSize}) + Record(id);
    }
    return s;
}
// Where the record at this place in the file (0: slot 0) begins.
size_t RecordAt(size_t index) { return 20 + index * (8 + kQueueRecordSize); }

std::string LengthZeroed(size_t index) {
    std::string s = WrappedTen();
    std::memset(&s[RecordAt(index) + 4], 0, 4);
    return s;
}
std::string Cut(size_t at, size_t count) { return WrappedTen().erase(at, count); }
std::string Inserted(size_t at, size_t count) { return WrappedTen().insert(at, count, '\x5A'); }
std::string WithOutsideRecord() {
    std::string s = WrappedTen();
    return s.insert(RecordAt(5), Bytes({10, kQueueRecordSize}) + Record(99));   // slot 10, in slot order
}

const std::vector<int> kTen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

INSTANTIATE_TEST_SUITE_P(
    WrappedRing, DamagedFileTest,
    ::testing::Values(
        // The record whose length is gone is lost; the ones after it are found again.
        DamagedFile{"LengthZero", LengthZeroed(2), FIFO_BAD_RECORD, {0, 1, 2, 3, 4, 5, 6, 8, 9}},
        // The record the damage lies in goes; the rest keep their order.
        DamagedFile{"HundredBytesCut", Cut(RecordAt(4) + 100, 100), FIFO_BAD_RECORD, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        DamagedFile{"CutAcrossTwoRecords", Cut(RecordAt(6) + 200, 100), FIFO_BAD_RECORD, {0, 3, 4, 5, 6, 7, 8, 9}},
        DamagedFile{"SeventeenBytesInserted", Inserted(RecordAt(3) + 150, 17), FIFO_BAD_RECORD,
                    {0, 1, 2, 3, 4, 5, 6, 7, 9}},
        DamagedFile{"InsertedBeforeTheFirst", Inserted(RecordAt(0), 17), FIFO_BAD_RECORD, kTen},
        // A damaged header whose indexes still hold the records keeps their order.
        DamagedFile{"WrongHeaderSum", WrappedTen(32, 27, 64), FIFO_BAD_HEADER, kTen},
        DamagedFile{"QueueSizeSixteen", WrappedTen(16, 27, 47), FIFO_BAD_HEADER, kTen},
        DamagedFile{"QueueSizeSixtyFour", WrappedTen(64, 27, 95), FIFO_BAD_HEADER, kTen},
        // Indexes that cannot be the queue's: the order is the ring's, from its gap.
        DamagedFile{"ReadIndexPastTheEnd", WrappedTen(32, 40, 76), FIFO_BAD_HEADER, kTen},
        DamagedFile{"ReadIndexOutsideTheRecords", WrappedTen(32, 3, 40), FIFO_BAD_HEADER, kTen},
        // A slot the ring does not hold is never queued.
        DamagedFile{"RecordOutsideTheRing", WithOutsideRecord(), FIFO_BAD_RECORD, kTen}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FifoTest, TheNewestDamagedFileIsKept) {
    // The second round sets its file aside under the same name, so it has to replace the first
    // one.
    for (int id : {1, 2}) {
        // The right sum would be 32 + 0 + 1 - 1 = 32; the stored 0 makes the header bad while the
        // record stays intact.
        const std::string bytes = Bytes({32, 0, 1, 0xFFFFFFFFu, 0}) + Records({id});
        ASSERT_TRUE(platform::WriteFileAtomic(kQueueFileName, bytes));
        testing::internal::CaptureStdout();
        FifoClass q;
        EXPECT_EQ(q.LoadFromFile(), FIFO_BAD_HEADER);
        // Ends the capture and discards the trace, so the next round can start its own.
        testing::internal::GetCapturedStdout();
        std::string aside;
        ASSERT_TRUE(platform::ReadWholeFile(q.DamagedPath(), aside));
        EXPECT_EQ(aside, bytes);
    }
}

// A save killed between its temporary file and the rename leaves that file;
// the next load removes it, and only files of the queue's own naming.
TEST_F(FifoTest, LoadingRemovesTheTemporaryFilesOfAKilledSave) {
    // The second name belongs to another queue and the third lacks the leading dot, so both must
    // stay.
    for (const char* name : {".SMSModem.ffo.tmpA1b2C3", ".other.ffo.tmpA1b2C3", "SMSModem.ffo.tmp"})
        ASSERT_TRUE(platform::WriteFileAtomic(name, "x"));
    // There is no queue file to open, yet the leftovers are still removed.
    EXPECT_EQ(queue.LoadFromFile(), FIFO_OPEN_FAILED);
    EXPECT_FALSE(platform::FileExists(".SMSModem.ffo.tmpA1b2C3"));
    EXPECT_TRUE(platform::FileExists(".other.ffo.tmpA1b2C3"));
    EXPECT_TRUE(platform::FileExists("SMSModem.ffo.tmp"));
}

// A writer that pushes and removes messages, saving after each change, is
// killed at random moments. The file must always load, holding every
// message whose save had returned, give or take the one change in flight.
TEST_F(FifoTest, AKilledWriterNeverLeavesABrokenFileOrLosesAnAcceptedMessage) {
    // Operation k: three pushes, then one removal of the head, over and over.
    auto opIsPush = [](int k) { return k % 4 != 3; };
    // Numbers the pushes without gaps: operations 0, 1, 2 push ids 0, 1, 2, operation 3 removes,
    // and operation 4 pushes 3 * 1 + 0 = 3.
    auto pushId = [](int k) { return 3 * (k / 4) + k % 4; };
    // Repeats on a plain deque what the queue should do, including the loss of the oldest message
    // when 31 are held.
    auto apply = [&](std::deque<int>& model, int k) {
        if (opIsPush(k)) {
            if (model.size() == 31) model.pop_front();
            model.push_back(pushId(k));
        } else if (!model.empty()) {
            model.pop_front();
        }
    };
    // A fixed seed repeats the same delays in every run, though the point where the kill lands
    // still depends on scheduling.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        // Otherwise a file from the round before could pass for this round's result.
        std::remove(kQueueFileName);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            FifoClass q;
            q.Init(32);
            // Saves the empty queue before the first operation, so that a file exists from the
            // start.
            q.SaveToFile();
            for (int k = 0;; ++k) {
                if (opIsPush(k)) {
                    q.Push(Record(pushId(k)).data());
                } else {
                    std::vector<uint8_t> data;
                    uint32_t length = 0;
                    q.Peek(data, length);
                    q.DeleteLast();
                }
                // The child leaves through _exit, which skips the exit handlers and buffers it
                // inherited from the test process. A normal exit also fails the check for a signal
                // below.
                if (q.SaveToFile() != FIFO_OK) ::_exit(3);
                // Reported after the save has returned, so a received k means that operations 0 to
                // k are on disk.
                if (::write(pipeFds[1], &k, sizeof k) != sizeof k) ::_exit(4);
            }
        }
        ::close(pipeFds[1]);
        // Let it run a random while (after its first report), then kill it.
        int k = -1;
        // Blocks until the first report, so at least one save is complete before the kill. If the
        // child ends early the read returns 0 and the round fails, because the parent has closed
        // its own write end.
        ASSERT_EQ(::read(pipeFds[0], &k, sizeof k), static_cast<ssize_t>(sizeof k));
        ::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must have died by the signal; an exit status of 3 or 4 means a save or a
        // report failed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself";
        // Starts at 1 for the report already read. The loop collects those still in the pipe and
        // ends at end of file, which comes because the dead child held the last write end.
        int reported = 1;
        while (::read(pipeFds[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k)) ++reported;
        ::close(pipeFds[0]);

        // With 4 reports, operations 0 to 3 leave ids 1 and 2. Operation 4 may have been saved but
        // not reported, so 1, 2, 3 is right as well.
        std::deque<int> accepted;
        for (int op = 0; op < reported; ++op) apply(accepted, op);
        std::deque<int> inFlight = accepted;
        apply(inFlight, reported);

        FifoClass loaded;
        ASSERT_EQ(loaded.LoadFromFile(), FIFO_OK) << "round " << round;
        // A temporary file left by the kill must be gone after the load.
        EXPECT_EQ(platform::ListFiles(".", ".SMSModem.ffo.tmp*"), std::vector<std::string>{});
        const std::vector<int> ids = Drain(loaded);
        const std::vector<int> a(accepted.begin(), accepted.end()), b(inFlight.begin(), inFlight.end());
        // Just these two states are allowed: the save replaces the file as a whole, so a mix of
        // them would mean a partly written file.
        EXPECT_TRUE(ids == a || ids == b) << "round " << round << " after " << reported << " saves";
    }
}
