// Frames on the line: reads, writes, addressing, identification and the
// injected faults, all as raw bytes through a pseudo-terminal.
#include <gmock/gmock.h>

#include <chrono>

#include "EmulatorFixture.h"
#include "FrameParser.h"

using namespace emutest;
using emulators::Identification;
using emulators::LineFaults;
using ::testing::ElementsAre;

namespace {

// Checks emulated controllers by sending request frames down the line and reading the reply at
// fixed positions: byte 1 holds the command and flag bits, byte 2 the length, byte 3 the address,
// byte 4 the variable, and the last byte the checksum. Replies share one line in order, so a test
// proves that a request got no answer by sending another after it and seeing whose reply comes
// first. Faults stay set on the emulator until their count runs out or they are replaced or
// cleared, so the order of steps matters. The stall test feeds a FrameParser directly, with no
// line.
class ControllerLine : public EmulatorTest {
protected:
    std::pair<std::string, std::string> Identify();
};

// The model code a reader finds, done as the plug-in does it: variable 95
// first, then the words of variable 1.
std::pair<std::string, std::string> ControllerLine::Identify() {
    Bytes r95 = ReadVar(0, 95);
    // A controller without variable 95 still replies, but with bit 0 of the command byte set;
    // that, or a bad sum, leads to the search in variable 1.
    if (SumOk(r95) && !(r95[1] & 1)) {
        Bytes d = Data(r95);
        // The four name characters count only when the first data byte is 1; otherwise the name is
        // a single space, the same result the variable 1 path gives.
        std::string name = d.size() >= 5 && d[0] == 1 ? std::string(d.begin() + 1, d.begin() + 5) : " ";
        std::string model;
        // The model takes at most seven characters, bytes 5 to 11, and ends early at a zero byte:
        // "QM-390K" fills all seven, "QM-410" uses six.
        for (size_t i = 5; i < 12 && i < d.size() && d[i]; ++i) model += static_cast<char>(d[i]);
        return {name, model};
    }
    Bytes d = Data(ReadVar(0, 1));
    std::string text(d.begin(), d.end());
    // Adding to i instead of subtracting from size() keeps the unsigned bound from wrapping when
    // the text is shorter than five characters.
    for (size_t i = 0; i + 5 <= text.size(); ++i) {
        if (text.compare(i, 4, "390R") == 0) return {" ", "QM-390R"};
        if (text.compare(i, 3, "410") == 0) return {" ", "QM-410"};
    }
    return {" ", ""};
}


TEST_F(ControllerLine, StatusReadOfTheExampleFrame) {
    // The address must be 1 to match the fourth byte of the frame below. Its length byte, 2,
    // counts address and variable, and its checksum is the low byte of the sum after the first
    // byte: 0x81 + 0x02 + 0x01 + 0x2D = 0xB1.
    Add(1, "QM-410");
    // Device 1, variable 45, as the line driver writes it.
    peer->Write(Bytes{0x02, 0x81, 0x02, 0x01, 0x2D, 0xB1});
    Bytes reply = peer->ReadFrame();
    ASSERT_TRUE(SumOk(reply));
    EXPECT_EQ(reply[1] & 0x01, 0) << "no error bit";
    EXPECT_EQ(reply[1] & 0x38, 0) << "no message pending";
    EXPECT_EQ(reply[1] & 0x06, 0) << "the controller's own command, not the request's";
    EXPECT_EQ(reply[3], 0x01);
    EXPECT_EQ(reply[4], 0x2D);
    ASSERT_EQ(emu.RequestCount(), 1u);
    EXPECT_THAT(emu.Requests()[0].frame, ElementsAre(0x02, 0x81, 0x02, 0x01, 0x2D, 0xB1));
}

TEST_F(ControllerLine, WriteIsAcknowledgedAndReadBack) {
    Add(0, "QM-410");
    Bytes ack = WriteVar(0, 17, {0x01, 0x2C});
    ASSERT_TRUE(SumOk(ack));
    EXPECT_EQ(ack[1], 0x00) << "the controller's own command, not the request's";
    EXPECT_EQ(ack[2], 2) << "an acknowledgement carries no data";
    EXPECT_THAT(*emu.LastWritten(0, 17), ElementsAre(0x01, 0x2C));
    // The written bytes replace the start of the variable; the rest stays.
    Bytes after = Data(ReadVar(0, 17));
    // Only two bytes were written, so a length of five or more shows that the write did not
    // shorten the variable.
    ASSERT_GE(after.size(), 5u);
    EXPECT_EQ(after[0], 0x01);
    EXPECT_EQ(after[1], 0x2C);
    // The high byte comes first and the point is in tenths: 0x012C is 300, which reads as 30.0.
    EXPECT_DOUBLE_EQ(*emu.PointValue(0, "Menoveden asetusarvo LP1"), 30.0);
}

TEST_F(ControllerLine, RefusedRequestsCarryTheErrorBit) {
    Add(0, "QM-410");
    struct Case {
        uint8_t command, variable;
        Bytes data;
    } cases[] = {
        {0x81, 77, {}},                    // a variable it does not have
        {0x82, 77, {0x01}},
        {0x82, 95, {0x01}},                // identification is read-only
        {0x82, 0x62, {0x01, 0x02}},        // not a whole message record
        {0x83, 16, {}},                    // no such command
    };
    for (const auto& c : cases) {
        // Variables 95 and 16 can both be read on this model, so their cases fail because of the
        // write or the command, not because the variable is absent.
        peer->Write(Frame(c.command, 0, c.variable, c.data));
        Bytes reply = peer->ReadFrame();
        ASSERT_TRUE(SumOk(reply)) << int(c.variable);
        EXPECT_EQ(reply[1] & 0x01, 1) << "command " << int(c.command) << " variable " << int(c.variable);
        EXPECT_EQ(reply[2], 2);
    }
}

TEST_F(ControllerLine, OnlyAddressedControllersAnswer) {
    Add(0, "QM-410");
    Add(5, "QM-270");
    // Nobody at 3, a bad sum for 0, and noise before a frame: only the last
    // request gets a reply, so it is the first reply on the line.
    peer->Write(Frame(0x81, 3, 45));
    Bytes bad = Frame(0x81, 0, 45);
    // Flipping all the bits guarantees a sum that differs from the right one.
    bad.back() ^= 0xFF;
    peer->Write(bad);
    peer->Write(Bytes{0x55, 0xAA, 0x13});
    peer->Write(Frame(0x81, 5, 32));
    Bytes reply = peer->ReadFrame();
    ASSERT_TRUE(SumOk(reply));
    EXPECT_EQ(reply[3], 5);
    EXPECT_EQ(reply[4], 32);
    // Controller 0 does answer a good frame, so its earlier silence came from the bad sum.
    Bytes zero = ReadVar(0, 16);
    EXPECT_EQ(zero[3], 0);
    EXPECT_EQ(zero[4], 16);

    auto log = emu.Requests();
    // Two unanswered requests and two answered ones; the three noise bytes leave no entry of their
    // own.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_FALSE(log[0].answered);
    EXPECT_FALSE(log[1].sumOk);
    EXPECT_FALSE(log[1].answered);
    EXPECT_TRUE(log[2].answered);
}

// A half-written request is given up after a stall of more than 500 ms, so
// the next request starts clean; a shorter pause only delays its rest.
TEST(FrameParserStall, HalfWrittenRequestIsDroppedAfterAStall) {
    using emulators::FrameParser;
    const Bytes next = Frame(0x81, 0, 45);
    // The head ends after the length byte, so the parser is left waiting for address, variable and
    // checksum.
    const Bytes head(next.begin(), next.begin() + 3), rest(next.begin() + 3, next.end());
    const struct {
        int pauseMs;
        bool dropped;
    } cases[] = {{0, false}, {500, false}, {501, true}, {5000, true}};
    for (const auto& c : cases) {
        FrameParser parser;
        std::vector<Bytes> frames;
        const FrameParser::Clock::time_point t0{};
        parser.Feed(head.data(), head.size(), frames, t0);
        const auto later = t0 + std::chrono::milliseconds(c.pauseMs);
        if (c.dropped) {
            // If the old head were still held, these bytes would be taken as its rest and the
            // first frame out would not equal next.
            parser.Feed(next.data(), next.size(), frames, later);
            ASSERT_EQ(frames.size(), 1u) << c.pauseMs;
            EXPECT_EQ(frames[0], next) << c.pauseMs;
        } else {
            parser.Feed(rest.data(), rest.size(), frames, later);
            ASSERT_EQ(frames.size(), 1u) << c.pauseMs;
            EXPECT_EQ(frames[0], next) << c.pauseMs;
        }
    }
}

TEST_F(ControllerLine, BothGenerationsIdentify) {
    struct Case {
        std::string model;
        Identification id;
        std::string name, expectName, expectModel;
    } cases[] = {
        {"QM-410", Identification::Auto, "ABCD", "ABCD", "QM-410"},
        {"QM-270", Identification::Auto, "K123", "K123", "QM-270"},
        {"QM-390K", Identification::Auto, "WXYZ", "WXYZ", "QM-390K"},
        {"QM-850", Identification::Auto, "ABCD", "ABCD", "QM-850"},
        {"QM-14", Identification::Auto, "ABCD", "ABCD", "QM-14"},
        {"QM-390R", Identification::Auto, "ABCD", " ", "QM-390R"},
        {"QM-410", Identification::Variable1, "ABCD", " ", "QM-410"},
    };
    for (const auto& c : cases) {
        Add(0, c.model, c.name, c.id);
        auto [name, model] = Identify();
        EXPECT_EQ(name, c.expectName) << c.model;
        EXPECT_EQ(model, c.expectModel) << c.model;
        // Every round uses address 0 again, so the controller has to go before the next model is
        // added.
        emu.RemoveController(0);
    }
}

TEST_F(ControllerLine, FaultsShowOnTheLine) {
    Add(0, "QM-410");
    // The baseline for the comparisons below, which rely on variable 16 reading the same each
    // time.
    Bytes clean = ReadVar(0, 16);
    ASSERT_TRUE(SumOk(clean));

    LineFaults f;
    f.noiseBeforeStx = {0xFF, 0x55};
    // The fault is used up by one reply, so the reads after it are normal again.
    f.remaining = 1;
    emu.SetFaults(f);
    Bytes noise;
    Bytes reply = ReadVar(0, 16, &noise);
    EXPECT_THAT(noise, ElementsAre(0xFF, 0x55));
    EXPECT_EQ(reply, clean);

    f = {};
    f.wrongChecksum = true;
    f.remaining = 1;
    emu.SetFaults(f);
    reply = ReadVar(0, 16);
    EXPECT_FALSE(SumOk(reply));
    // The faulty checksum is one above the right one. The cast brings the int result back to a
    // byte, so 0x00 - 1 compares as 0xFF.
    EXPECT_EQ(static_cast<uint8_t>(reply.back() - 1), clean.back());

    f = {};
    f.errorBit = true;
    f.remaining = 1;
    emu.SetFaults(f);
    reply = ReadVar(0, 16);
    // The checksum matches the altered byte, so a reader can notice this fault only by the bit
    // itself.
    EXPECT_TRUE(SumOk(reply));
    EXPECT_EQ(reply[1], clean[1] | 0x01);

    f = {};
    f.replyFromAddress = 9;
    f.remaining = 1;
    emu.SetFaults(f);
    reply = ReadVar(0, 16);
    EXPECT_TRUE(SumOk(reply));
    EXPECT_EQ(reply[3], 9);

    // Cut short: four bytes, then the next reply whole.
    f = {};
    f.cutAfter = 4;
    f.remaining = 1;
    emu.SetFaults(f);
    peer->Write(Frame(0x81, 0, 16));
    peer->Write(Frame(0x81, 0, 45));
    // Reading exactly the four bytes that were sent leaves the line at the start of the second
    // reply.
    Bytes cut = peer->Read(4);
    EXPECT_THAT(cut, ElementsAre(clean[0], clean[1], clean[2], clean[3]));
    reply = peer->ReadFrame();
    EXPECT_TRUE(SumOk(reply));
    EXPECT_EQ(reply[4], 45);

    // Silence: the next reply on the line is the one for the second request.
    f = {};
    f.silent = true;
    f.remaining = 1;
    emu.SetFaults(f);
    peer->Write(Frame(0x81, 0, 16));
    peer->Write(Frame(0x81, 0, 45));
    reply = peer->ReadFrame();
    EXPECT_EQ(reply[4], 45);

    EXPECT_EQ(ReadVar(0, 16), clean) << "faults with a count end by themselves";
}

TEST_F(ControllerLine, DelayAndPacingTakeLineTime) {
    Add(0, "QM-410");
    LineFaults f;
    f.delay = std::chrono::milliseconds(150);
    emu.SetFaults(f);
    auto start = std::chrono::steady_clock::now();
    Bytes reply = ReadVar(0, 16);
    EXPECT_TRUE(SumOk(reply));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

    // 4800 baud, 10 bits a byte: a 16-byte reply needs at least 33 ms.
    f = {};
    // The fresh struct also drops the 150 ms delay, which alone would have satisfied the time
    // check below.
    f.paceBaud = 4800;
    emu.SetFaults(f);
    start = std::chrono::steady_clock::now();
    reply = ReadVar(0, 16);
    ASSERT_TRUE(SumOk(reply));
    // The bound follows the actual reply size, and multiplying first keeps the precision: 16 * 10
    // * 1000000 / 4800 gives 33333 microseconds.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::microseconds(reply.size() * 10 * 1000000 / 4800));
}

TEST_F(ControllerLine, ControllerFaultsTouchOnlyThatController) {
    Add(0, "QM-410");
    Add(1, "QM-410");
    LineFaults f;
    f.errorBit = true;
    ASSERT_TRUE(emu.SetControllerFaults(1, f));
    EXPECT_EQ(ReadVar(0, 16)[1] & 1, 0);
    EXPECT_EQ(ReadVar(1, 16)[1] & 1, 1);
    // This fault was set without a count, and ClearFaults also removes faults set on a single
    // controller.
    emu.ClearFaults();
    EXPECT_EQ(ReadVar(1, 16)[1] & 1, 0);
}

TEST_F(ControllerLine, OverriddenAndRemovedVariables) {
    Add(0, "QM-410");
    ASSERT_TRUE(emu.SetVariable(0, 16, {0xFF, 0x38}));
    // SetVariable replaces the whole content, leaving exactly two bytes, whereas a write over the
    // line keeps the rest of the variable.
    EXPECT_THAT(Data(ReadVar(0, 16)), ElementsAre(0xFF, 0x38));
    ASSERT_TRUE(emu.RemoveVariable(0, 95));
    EXPECT_EQ(ReadVar(0, 95)[1] & 1, 1);
    ASSERT_TRUE(emu.RestoreVariable(0, 95));
    EXPECT_EQ(ReadVar(0, 95)[1] & 1, 0);
    ASSERT_TRUE(emu.SetVariable(0, 200, {0x01}));
    EXPECT_THAT(Data(ReadVar(0, 200)), ElementsAre(0x01));
}

}  // namespace
