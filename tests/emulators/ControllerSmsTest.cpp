// The text-message exchange as the simulator drives it over the line:
// incoming slot, answer with the pending mark, acknowledgement, "jatkuu"
// parts, keyword answers and alarms.
#include <gmock/gmock.h>

#include "EmulatorFixture.h"
#include "platform/Text.h"

using namespace emutest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The tests play the simulator's side of the message exchange using plain variable reads and
// writes. A message is written to 0x62 once 0x61 shows a free slot, a status field of 0x20 under
// the mask 0x38 then marks a waiting answer, 0x63 yields one part, and writes to 0x37 and 0x60
// acknowledge it. Exchange runs this cycle until the mark is gone, and most checks work on the
// parts it returns. An exchange has to be finished before the next begins, because the slot takes
// one message at a time.
bool Pending(const Bytes& reply) { return reply.size() > 1 && (reply[1] & 0x38) == 0x20; }

// Test texts are UTF-8 but message texts are handled as Latin-1, where a character is one byte.
// "Ä" takes two bytes in UTF-8, so the length limits would not hold there.
std::string L1(const std::string& utf8) { return platform::Utf8ToLatin1(utf8); }
std::string U8(const std::string& latin1) { return platform::Latin1ToUtf8(latin1); }

// The simulator's continuation test: a first "jatkuu" among the first 99
// characters is dropped; the text goes on when one is still left.
bool IsContinued(std::string text) {
    size_t p = text.find("jatkuu");
    // p counts from 0, so a mark at index 98 is dropped and one at 99 stays. A lone mark near the
    // end of a full part, say at 150, therefore means that more follows, while one in a short text
    // goes unnoticed.
    if (p != std::string::npos && p + 1 < 100) text.erase(p, 6);
    return text.find("jatkuu") != std::string::npos;
}

class ControllerSms : public EmulatorTest {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        // Without a delay the answer is ready when the write is acknowledged, which Exchange
        // checks on the acknowledgement itself.
        emu.SetSmsAnswerDelay(std::chrono::milliseconds(0));
    }
    // Hands a message over and fetches every part of the answer, as the
    // simulator does; texts in Latin-1.
    std::vector<std::string> Exchange(const std::string& utf8Text, std::string* number = nullptr) {
        std::vector<std::string> parts;
        // A first byte of 0xFF marks the slot as free. The check also shows that the previous
        // exchange was completed.
        Bytes slot = Data(ReadVar(0, 0x61));
        EXPECT_EQ(slot.at(0), 0xFF);
        Bytes ack = WriteVar(0, 0x62, SmsRecord("0401234567", L1(utf8Text)));
        EXPECT_EQ(ack[1] & 1, 0);
        EXPECT_TRUE(Pending(ack)) << "an answer without delay waits at once";
        // The status is read anew before each part. The limit of ten keeps a mark that never
        // clears from hanging the test.
        for (int i = 0; i < 10 && Pending(ReadVar(0, 45)); ++i) {
            Bytes out = ReadVar(0, 0x63);
            EXPECT_TRUE(Pending(out));
            auto [to, text] = ReadSmsRecord(Data(out));
            if (number) *number = to;
            parts.push_back(text);
            EXPECT_EQ(WriteVar(0, 0x37, {0xFE})[1] & 1, 0);
            // Writing 0xFF to 0x60 releases the part just read, and the next one, if there is one,
            // takes its place in 0x63. Without it the loop would fetch the same part again.
            EXPECT_EQ(WriteVar(0, 0x60, {0xFF})[1] & 1, 0);
        }
        return parts;
    }
};

TEST_F(ControllerSms, LongAnswerComesInContinuedParts) {
    Add(0, "QM-850");
    std::string number;
    auto parts = Exchange("QM01 MITTAUKSET", &number);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(number, "0401234567") << "the answer goes to the sender";
    EXPECT_EQ(emu.LastIncomingSms(0)->text, "QM01 MITTAUKSET");
    EXPECT_THAT(parts[0], StartsWith("QM01 MITTAUKSET: "));
    std::string all;
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_LE(parts[i].size(), 160u);
        // The simulator's own rule must find a continuation in each part except the last,
        // otherwise it would stop early or wait for a part that never comes.
        EXPECT_EQ(IsContinued(parts[i]), i + 1 < parts.size()) << parts[i];
        if (i + 1 < parts.size()) {
            EXPECT_THAT(parts[i], ::testing::EndsWith(" jatkuu"));
        }
        std::string body = parts[i];
        if (i + 1 < parts.size()) body.erase(body.size() - 7);   // " jatkuu"
        // The space between two parts gives way to the mark when the text is split, so it is put
        // back here. A point name broken across two parts can then be found whole.
        all += (i ? " " : "") + body;
    }
    for (const auto& p : emu.Points(0)) {
        // Only analogue points that are not setpoints are expected in this answer. The name is
        // converted first because the collected text is Latin-1.
        if (p.mask == 0 && p.name.find("asetusarvo") == std::string::npos) {
            EXPECT_THAT(all, HasSubstr(L1(p.name))) << p.name;
        }
    }
    EXPECT_EQ(emu.DeliveredSms(0).size(), parts.size());
    // All fetched: the slot is free and nothing is marked any more.
    EXPECT_FALSE(Pending(ReadVar(0, 45)));
    EXPECT_EQ(Data(ReadVar(0, 0x60)).at(0), 0xFF);
}

TEST_F(ControllerSms, SlotIsBusyWhileTheAnswerIsMade) {
    Add(0, "QM-410");
    // An hour's delay keeps the answer from being ready during the test, so the slot is sure to be
    // occupied for the next message.
    emu.SetSmsAnswerDelay(std::chrono::hours(1));
    EXPECT_EQ(WriteVar(0, 0x62, SmsRecord("1234", "QM01 KELLONAIKA"))[1] & 1, 0);
    EXPECT_NE(Data(ReadVar(0, 0x61)).at(0), 0xFF);
    Bytes refused = WriteVar(0, 0x62, SmsRecord("1234", "QM01 MITTAUKSET"));
    EXPECT_EQ(refused[1] & 1, 1) << "a second message while busy is refused";
    EXPECT_FALSE(Pending(refused));
    // The refused message is not counted as received.
    EXPECT_EQ(emu.IncomingSmsCount(0), 1u);

    ASSERT_TRUE(emu.SetSmsSlotBusy(0, true));
    emu.SetSmsAnswerDelay(std::chrono::milliseconds(0));
    // The forced busy state holds the slot even though answers no longer take any time.
    EXPECT_NE(Data(ReadVar(0, 0x61)).at(0), 0xFF);
}

// Each case compares only the start of the first part, since changing values may follow. The
// service code is left out of the echoed keyword, a lower-case message is answered in capitals,
// and a wrong device code is answered under the controller's own code. Exchange fetches the whole
// answer each time, which frees the slot for the next case.
TEST_F(ControllerSms, KeywordAnswersAndTheServiceCode) {
    Add(0, "QM-850");
    struct Case {
        std::string message, expect;
    } cases[] = {
        {"QM01 YLEISTIEDOT", "QM01 YLEISTIEDOT: "},
        {"QM01 KELLONAIKA", "QM01 KELLONAIKA: "},
        {"QM01 LAITTEET", "QM01 LAITTEET: "},
        {"QM01 TOIMINNOT", "QM01 TOIMINNOT: "},
        {"QM01 2947 OHJELMOINTI", "QM01 OHJELMOINTI: "},
        {"QM01 TILATIETO", "QM01 TILATIETO: "},
        {"QM01 HÄLYTYKSET", "QM01 HÄLYTYKSET: Ei aktiivisia"},
        {"QM01 2947 HÄL.NUMEROT", "QM01 HÄL.NUMEROT: 1: 0401234567"},
        {"QM01 AIKAOHJAUKSET", "QM01 AIKAOHJAUKSET: "},
        {"QM01 2947 VIIKKO-OHJELMA Q2", "QM01 VIIKKO-OHJELMA: Q2: "},
        {"QM01 OHJAUSTAPA Q1", "QM01 OHJAUSTAPA: Q1: "},
        {"QM01 2947 EP-OHJELMA Q1", "QM01 EP-OHJELMA: Q1: "},
        {"QM01 POIK.KALENTERI Q3", "QM01 POIK.KALENTERI: Q3: "},
        {"QM01 2947 SUOJAUS", "QM01 SUOJAUS: "},
        {"qm01 2947 asetusarvot", "QM01 ASETUSARVOT: "},
        // Protected keywords without the right code are refused.
        {"QM01 ASETUSARVOT", "QM01 ASETUSARVOT: Väärä palvelukoodi"},
        {"QM01 1111 ASETUSARVOT", "QM01 ASETUSARVOT: Väärä palvelukoodi"},
        {"QM01 HÄL.NUMEROT", "QM01 HÄL.NUMEROT: Väärä palvelukoodi"},
        {"QM01 VIIKKO-OHJELMA Q2", "QM01 VIIKKO-OHJELMA: Väärä palvelukoodi"},
        {"QM02 MITTAUKSET", "QM01 Väärä laitetunnus QM02"},
        {"QM01 KUKKUU", "QM01 Tuntematon avainsana KUKKUU"},
    };
    for (const auto& c : cases) {
        auto parts = Exchange(c.message);
        ASSERT_FALSE(parts.empty()) << c.message;
        EXPECT_THAT(U8(parts[0]), StartsWith(c.expect)) << c.message;
    }
    EXPECT_EQ(emu.LastIncomingSms(0)->text, "QM01 KUKKUU");
}

TEST_F(ControllerSms, OtherModelsAskNoServiceCode) {
    Add(0, "QM-270");
    // The same message without a code is refused by the QM-850 in the test above.
    auto parts = Exchange("QM01 ASETUSARVOT");
    ASSERT_FALSE(parts.empty());
    EXPECT_THAT(U8(parts[0]), StartsWith("QM01 ASETUSARVOT: Menoveden asetusarvo LP1 "));
}

TEST_F(ControllerSms, AlarmIsMarkedAndSentInTheControllerAlphabet) {
    Add(0, "QM-410");
    ASSERT_TRUE(emu.QueueAlarm(0, "Menovesi LP1 alle rajan"));
    Bytes status = ReadVar(0, 45);
    EXPECT_TRUE(Pending(status));
    Bytes record = Data(ReadVar(0, 0x63));
    // The length has to be certain before the search below starts 21 bytes into the record.
    ASSERT_EQ(record.size(), 182u);
    // Ä travels as 0x5B.
    const Bytes word = {'H', 0x5B, 'L', 'Y', 'T', 'Y', 'S'};
    // The raw bytes are searched because ReadSmsRecord turns 0x5B back into Ä, so the decoded text
    // alone would not show what went over the line.
    EXPECT_NE(std::search(record.begin() + 21, record.end(), word.begin(), word.end()), record.end());
    auto [number, text] = ReadSmsRecord(record);
    EXPECT_EQ(number, "1234");
    EXPECT_EQ(U8(text), "QM01 HÄLYTYS: Menovesi LP1 alle rajan");
    WriteVar(0, 0x37, {0xFE});
    EXPECT_FALSE(Pending(WriteVar(0, 0x60, {0xFF})));

    auto parts = Exchange("QM01 HÄLYTYKSET");
    ASSERT_FALSE(parts.empty());
    // Delivering the message does not end the alarm: it is still listed when the active alarms are
    // asked for.
    EXPECT_THAT(U8(parts[0]), HasSubstr("alle rajan"));

    // A long alarm with no word breaks near the end still splits so that
    // the reader sees the continuation and a last part worth showing.
    ASSERT_TRUE(emu.QueueAlarm(0, std::string(150, 'x') + " " + std::string(6, 'y')));
    ASSERT_EQ(emu.OutgoingSmsCount(0), 2u);
    auto first = ReadSmsRecord(Data(ReadVar(0, 0x63))).second;
    WriteVar(0, 0x60, {0xFF});
    auto last = ReadSmsRecord(Data(ReadVar(0, 0x63))).second;
    EXPECT_TRUE(IsContinued(first)) << first;
    EXPECT_FALSE(IsContinued(last));
    // Six y's alone would be too short a last part, so some of the x's have to move along with
    // them.
    EXPECT_GE(last.size(), 10u) << last;
    EXPECT_LE(first.size(), 160u);
}

}  // namespace
