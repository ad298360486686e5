/*
 * Checks two pieces the modem dialogue relies on: the whole-second time-out and the search for a
 * result text. The time-out runs on a hand-moved ManualClock, so its limits are hit to the
 * millisecond without sleeping. The search runs as a table of answers, each with the code it must
 * give, 0 standing for no result yet.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "TestSupport.h"
#include "TlxComPort.h"
#include "TlxTimeOut.h"
#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;

TEST(TlxTimeOut, CountsWholeSecondsOfTheClock) {
    platform::ManualClock clock;
    clock.Advance(500ms);   // the start reads as a whole second
    TlxTimeOut zero(0, &clock);   // 0 s becomes 1 s
    clock.Advance(1499ms);
    EXPECT_FALSE(zero.Expired());
    EXPECT_EQ(zero.RemainingMs(), 1);
    clock.Advance(1ms);           // two whole seconds on from the start
    EXPECT_TRUE(zero.Expired());
    EXPECT_EQ(zero.RemainingMs(), 0);

    // Starts at 2 s, so a 1 s time-out ends at 4 s; had the 3 s survived, it would still be
    // running then.
    TlxTimeOut three(3, &clock);
    three.SetSeconds(-5);         // same rule: 1 s
    three.Start();
    clock.Advance(2000ms);
    EXPECT_TRUE(three.Expired());
}

struct ResultCase {
    const char* answer;
    int code;
};

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// ResultCase.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << '"' << tlxtest::Printable(c.answer) << '"'; }

class ModemResultTable : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ModemResultTable, FindsTheFirstResultText) {
    EXPECT_EQ(FindModemResult(GetParam().answer), GetParam().code) << GetParam().answer;
}

// Cases are named by index, which keeps names unique and free of characters GoogleTest refuses;
// inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Answers, ModemResultTable,
    ::testing::Values(
        ResultCase{"\r\nOK\r\n", mrOk},
        ResultCase{"ATZ\r\r\nOK\r\n", mrOk},
        ResultCase{"\r\nNO CARRIER\r\n", mrNoCarrier},
        ResultCase{"\r\nERROR\r\n", mrError},
        ResultCase{"\r\nNO DIAL\r\n", mrNoDial},
        ResultCase{"\r\nBUSY\r\n", mrBusy},
        ResultCase{"\r\nNO ANSWER\r\n", mrNoAnswer},
        ResultCase{"\r\nRING\r\n", mrRing},
        ResultCase{"\r\nCONNECT 9600/ARQ\r\n", mrConnect},
        ResultCase{"\r\nCONNECT\r", mrConnect},
        // Reports and unfinished texts give nothing yet.
        ResultCase{"\r\nCARRIER 9600\r\nPROTOCOL: LAPM\r\nCOMPRESSION: V42BIS\r\n", 0},
        ResultCase{"\r\nCONNECT 9600", 0},
        ResultCase{"\r\nOK", 0},
        ResultCase{"ok\r", 0},
        // The earliest position wins.
        ResultCase{"RING\r\nCONNECT 2400\r", mrRing},
        ResultCase{"", 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
