// The modem interface end to end: the three exported functions against the
// GSM modem emulator on a pseudo-terminal, on a clock that runs ten times
// faster than real time (and jumps where hours must pass).
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "Cellgate.h"
#include "CellgateClock.h"
#include "CellgateState.h"
#include "TestSupport.h"
#include "emulators/GsmModemEmulator.h"
#include "platform/Files.h"
#include "platform/SerialPort.h"

using emulators::GsmModemEmulator;
using namespace std::chrono_literals;

namespace {

// The port number has to match the link that StartModem publishes.
constexpr const char* kSpec = "COM7: baud=9600 data=8 parity=N stop=1";
// On the fast clock 30 s are 300 s of the port's time, enough for the 60 s settle time, which
// takes 6 s.
constexpr auto kWait = 30s;   // real time; every wait ends far sooner when all is well

// One call of the callback. The message stays all zero for an event that brings none, so its texts
// read as empty.
struct Event {
    int code;
    sGsmMessage message;
    platform::Clock::Steady at;   // on the port's clock
};

// The mutex guards events, which the callback appends to while a test reads or waits. Each new
// entry wakes the waiters through changed.
struct EventLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
};
// Global because OnEvent is a plain function without a parameter for a test's own data. A test
// that reads from index 0 needs the log to be empty when it starts; the others begin at a Mark.
EventLog g_Log;
platform::Clock* g_EventClock = nullptr;

int OnEvent(sGsmPort*, int event, void* data, int length) {
    // The time is taken before the lock, so waiting for a reader does not make the event look
    // later.
    Event e{event, {}, g_EventClock->SteadyNow()};
    // Only data of exactly the message's size is taken as a message. It is copied, so tests can
    // look at it after the callback has returned.
    if (data && length == static_cast<int>(sizeof(sGsmMessage))) std::memcpy(&e.message, data, sizeof e.message);
    std::lock_guard<std::mutex> lock(g_Log.mutex);
    g_Log.events.push_back(e);
    g_Log.changed.notify_all();
    return 0;
}

sGsmMessage Message(const char* number, const char* latin1Text) {
    // Zeroing the whole structure and copying one byte less than each field holds keeps both texts
    // terminated; longer ones are cut.
    sGsmMessage m{};
    std::strncpy(m.number, number, sizeof m.number - 1);
    std::strncpy(m.text, latin1Text, sizeof m.text - 1);
    return m;
}

class PortTest : public ::testing::Test {
protected:
    // Each case starts as a fresh program would: no events seen yet and the
    // library holding no queue or send slot of an earlier case.
    void SetUp() override {
        cellgate::ResetLibraryState();
        {
            std::lock_guard<std::mutex> lock(g_Log.mutex);
            g_Log.events.clear();
        }
        g_EventClock = &clock;
    }
    void TearDown() override {
        if (port) GSM_PortStop(port);
        if (modem) modem->Stop();
    }

    void StartModem(const std::string& simPin, bool split = false) {
        GsmModemEmulator::Options options;
        options.simPin = simPin;
        options.clock = &clock;
        modem = std::make_unique<GsmModemEmulator>(options);
        // Set before the start, so that the very first answer is split too.
        modem->SetSplitBytes(split);
        std::string error;
        ASSERT_TRUE(modem->Start(&error)) << error;
        ASSERT_TRUE(modem->PublishComLink(7, &error)) << error;
    }
    // A null PIN or service centre means the one from the settings, while an empty service centre
    // means the SIM's own.
    void StartPort(const char* pin, const char* sca, int type = GSM_MODEM_SIEMENS_M20, const char* prefix = nullptr) {
        port = cellgate::PortStartWithClock(kSpec, type, 0, prefix, OnEvent, pin, sca, clock);
        ASSERT_NE(port, nullptr);
    }
    void StopPort() {
        GSM_PortStop(port);
        // Cleared so that TearDown does not stop the same port twice.
        port = nullptr;
    }

    // The index that the next event will get; passed as `from`, it hides all that came before.
    size_t Mark() {
        std::lock_guard<std::mutex> lock(g_Log.mutex);
        return g_Log.events.size();
    }
    std::vector<Event> Events(size_t from = 0) {
        std::lock_guard<std::mutex> lock(g_Log.mutex);
        // Returns a copy made under the lock, as the log may grow meanwhile. A `from` past the end
        // is cut to the size and gives an empty list.
        return {g_Log.events.begin() + static_cast<long>(std::min(from, g_Log.events.size())), g_Log.events.end()};
    }
    std::vector<int> Codes(size_t from = 0) {
        std::vector<int> codes;
        for (const Event& e : Events(from)) codes.push_back(e.code);
        return codes;
    }
    // Waits until the code has come `times` times since `from`.
    bool WaitFor(int code, size_t from = 0, int times = 1) {
        std::unique_lock<std::mutex> lock(g_Log.mutex);
        // The count starts afresh at `from` on each wake-up, so events logged before the call
        // count too and none is missed. After kWait it gives false.
        return g_Log.changed.wait_for(lock, kWait, [&] {
            int n = 0;
            for (size_t i = from; i < g_Log.events.size(); ++i) n += g_Log.events[i].code == code;
            return n >= times;
        });
    }
    void StartReady(const std::string& simPin = "") {
        StartModem(simPin);
        StartPort(nullptr, nullptr);
        ASSERT_TRUE(WaitFor(GSM_EVENT_READY));
    }

    cellgate_test::PrivateFolder folder;
    // Stands before modem and so outlives it, as the emulator is given its address.
    cellgate_test::FastClock clock{10};
    std::unique_ptr<GsmModemEmulator> modem;
    sGsmPort* port = nullptr;
};

}  // namespace

TEST_F(PortTest, StartsOnTheSystemClockThroughTheExportedFunction) {
    StartModem("");
    port = GSM_PortStart(kSpec, GSM_MODEM_ERICSSON_GM12, 0, nullptr, OnEvent, nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY));
    StopPort();
    // The 10 belongs to the stop. Nothing waits for it, so it has to be in the log by the time
    // GSM_PortStop returns.
    EXPECT_EQ(Codes(), (std::vector<int>{1, 2, 3, 4, 5, 10}));
    EXPECT_EQ(modem->Cnmi(), "0,0,0,0");   // the modem passes nothing on after the stop
}

TEST_F(PortTest, DefaultPinAndServiceCentreComeFromTheSettings) {
    // StartReady passes no PIN to the port, so READY can come only if the PIN from the settings
    // opens this SIM.
    StartReady("6385");
    EXPECT_EQ(Codes(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(modem->PinEntries(), 1);

    const size_t mark = Mark();
    // The caller's text is Latin-1, where E4 is "ä"; the modem gets it as 7B, and "_" as 11.
    const sGsmMessage m = Message("+358401234567", "Hyv\xE4\xE4 p\xE4iv\xE4\xE4_");
    EXPECT_EQ(GSM_SendMessage(nullptr, &m), 0);   // the handle is not needed
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    EXPECT_EQ(Codes(mark), (std::vector<int>{7, 8}));
    const auto sent = modem->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, "+358401234567");
    EXPECT_EQ(sent[0].text, "Hyvää päivää_");
    EXPECT_EQ(sent[0].sca, "+358405202000");
    // The event carries the message as sent: GSM alphabet positions.
    EXPECT_STREQ(Events(mark)[1].message.text, "Hyv\x7B\x7B p\x7Biv\x7B\x7B\x11");
}

TEST_F(PortTest, AGivenPinServiceCentreAndPrefixAreUsed) {
    StartModem("1234");
    StartPort("1234", "+358401111111", GSM_MODEM_SIEMENS_M20, "Re: ");
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY));
    const sGsmMessage m = Message("+35850999", "ok");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(modem->WaitForSent(1, kWait));
    EXPECT_EQ(modem->Sent()[0].sca, "+358401111111");
    // The prefix goes directly before the text, with nothing added between them.
    EXPECT_EQ(modem->Sent()[0].text, "Re: ok");
}

// Only the first modem type, after a PIN went in, settles for a minute.
TEST_F(PortTest, TheSettleTimeAfterThePinDependsOnTheModemType) {
    for (int type : {GSM_MODEM_FALCOM_A2, GSM_MODEM_SIEMENS_M20}) {
        StartModem("1234");
        // The log runs on from one modem type to the next, so each round looks only at its own
        // events.
        const size_t mark = Mark();
        StartPort("1234", nullptr, type);
        ASSERT_TRUE(WaitFor(GSM_EVENT_READY, mark));
        StopPort();
        modem->Stop();
        platform::Clock::Steady simReady{}, ready{};
        for (const Event& e : Events(mark)) {
            if (e.code == GSM_EVENT_SIM_READY) simReady = e.at;
            if (e.code == GSM_EVENT_READY) ready = e.at;
        }
        // Both times are on the port's clock, so the 60 s pass in about 6 s of real time.
        const auto settled = ready - simReady;
        if (type == GSM_MODEM_FALCOM_A2) {
            EXPECT_GE(settled, 60s);
        } else {
            // The other type waits too, but well under a minute.
            EXPECT_GE(settled, 6s);
            EXPECT_LT(settled, 60s);
        }
    }
}

// An empty service-centre number leaves the one stored on the SIM.
TEST_F(PortTest, AnEmptyServiceCentreUsesTheSimsOwn) {
    StartModem("");
    StartPort(nullptr, "");
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY));
    const sGsmMessage m = Message("+35850999", "via the SIM's centre");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(modem->WaitForSent(1, kWait));
    EXPECT_EQ(modem->Sent()[0].sca, "+358405202000");
    const auto commands = modem->Commands();
    // The number alone proves little, since the settings hold the same one. That no AT+CSCA went
    // out shows that the SIM's own was left alone.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("AT+CSCA", 0) == 0; }), 0);
}

TEST_F(PortTest, ASimWithoutPinGetsNone) {
    StartModem("");
    StartPort("9999", nullptr);
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY));
    EXPECT_EQ(Codes(), (std::vector<int>{1, 2, 3, 4, 5}));
    // A PIN was given, but the SIM did not ask for one, so it is not tried.
    EXPECT_EQ(modem->PinEntries(), 0);
}

TEST_F(PortTest, IncomingMessagesArriveInLatin1AlsoInsideAnotherAnswer) {
    StartReady();
    modem->InjectIncoming("+358401234567", "Hei ÅåÄäÖö_");
    ASSERT_TRUE(WaitFor(GSM_EVENT_SMS_RECEIVED));
    // The message is the last event so far, as nothing else is going on after READY.
    const Event first = Events().back();
    EXPECT_STREQ(first.message.number, "+358401234567");
    EXPECT_STREQ(first.message.text, "Hei \xC5\xE5\xC4\xE4\xD6\xF6_");

    // One that comes in the middle of the send dialogue, saying OK (once the
    // start's unread list has been answered).
    ASSERT_TRUE(modem->WaitForCommand("AT+CMGL=\"REC UNREAD\"", kWait));
    const size_t mark = Mark();
    modem->InjectIncoming("+358409999", "Is it OK", GsmModemEmulator::Delivery::InsideNextAnswer);
    const sGsmMessage m = Message("+35840111", "reply");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    // The 6 between 7 and 8 shows the message reported during the send dialogue. The "OK" in its
    // text must not pass for the modem's answer.
    EXPECT_EQ(Codes(mark), (std::vector<int>{7, 6, 8}));
    EXPECT_STREQ(Events(mark)[1].message.text, "Is it OK");
    EXPECT_EQ(modem->Sent().size(), 1u);
}

// How many sends the modem refuses, and the full list of events expected from the first attempt to
// the success.
struct FailureCase {
    const char* what;
    int failures;
    std::vector<int> codes;
};

// Found by GoogleTest through the argument's type; without it a failure would print the structure
// as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

class SendFailureTest : public PortTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SendFailureTest, IsRetriedAfterAFreshInitialisation) {
    StartReady();
    modem->FailNextSends(GetParam().failures);
    const size_t mark = Mark();
    const sGsmMessage m = Message("+358401234567", "try");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    EXPECT_EQ(Codes(mark), GetParam().codes);
    // However many attempts failed, the recipient gets the message once.
    EXPECT_EQ(modem->Sent().size(), 1u);
    const std::vector<Event> events = Events(mark);
    for (size_t i = 0; i < events.size(); ++i) {
        // The modem's "+CMS ERROR: 500" ends the attempt at once, without
        // waiting out the 10 s for OK.
        if (events[i].code == GSM_EVENT_SENDING && i + 1 < events.size() && events[i + 1].code == GSM_EVENT_INIT) {
            // Measured on the port's clock from the start of the attempt to the new
            // initialisation.
            EXPECT_LT(events[i + 1].at - events[i].at, 10s);
        }
        if (events[i].code != GSM_EVENT_SEND_FAILED) continue;
        // The failure event hands back the number and text, so a program can tell which message it
        // concerns.
        EXPECT_STREQ(events[i].message.number, "+358401234567");
        EXPECT_STREQ(events[i].message.text, "try");
    }
}

// After one refusal the port initialises again (1, 3, 4, 5) and repeats the send (7, 8). A second
// refusal is reported as 9, yet the message stays queued and goes out after another
// initialisation. There is no 2 in between, because the line stays open. The names become part of
// the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Failures, SendFailureTest,
    ::testing::Values(FailureCase{"Once", 1, {7, 1, 3, 4, 5, 7, 8}},
                      FailureCase{"Twice", 2, {7, 1, 3, 4, 5, 7, 9, 1, 3, 4, 5, 7, 8}}),
    [](const auto& info) { return std::string(info.param.what); });

// Faults that the port has to sit out without failing: answers cut into single bytes, or an OK
// that comes late by slowOk.
struct FaultCase {
    const char* what;
    bool split;
    std::chrono::milliseconds slowOk;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

class ModemFaultTest : public PortTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ModemFaultTest, StillStartsAndSends) {
    StartModem("", GetParam().split);
    StartPort(nullptr, nullptr);
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY));
    // Set after READY, so that the start runs at normal speed and just the send is held up.
    modem->DelayNextSendOk(GetParam().slowOk);
    const size_t mark = Mark();
    const sGsmMessage m = Message("+358401234567", "slow or split");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    // No 1 and no second 7: the late OK still counts for the first attempt, so the message is not
    // sent twice.
    EXPECT_EQ(Codes(mark), (std::vector<int>{7, 8}));
    EXPECT_EQ(modem->Sent().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModemFaultTest,
    ::testing::Values(FaultCase{"AnswersInSingleBytes", true, 0ms},
                      // Past the 10 s wait for OK: the second Ctrl-Z's wait takes it.
                      FaultCase{"OkAfterTwelveSeconds", false, 12s}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PortTest, AStopWithAMessageLoadedKeepsItAndTheQueueForTheNextStart) {
    StartReady();
    // From here the modem answers nothing, so the first send fails and the other two messages wait
    // behind it.
    modem->SetSilent(true);
    const size_t mark = Mark();
    for (const char* text : {"first", "second", "third"}) {
        const sGsmMessage m = Message("+358401234567", text);
        GSM_SendMessage(port, &m);
    }
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENDING, mark));
    // At this point "first" has left the queue for its next attempt, which is the state the stop
    // has to deal with.
    ASSERT_TRUE(WaitFor(GSM_EVENT_INIT, mark));   // the failed send made it start again
    StopPort();
    const std::vector<int> codes = Codes(mark);
    // Without two entries, end() - 2 below would point before the start of the list.
    ASSERT_GE(codes.size(), 2u);
    // The message in hand is reported as failed, and then the stop itself.
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{9, 10}));
    EXPECT_TRUE(platform::FileExists("SMSModem.ffo"));

    modem->SetSilent(false);
    const size_t again = Mark();
    StartPort(nullptr, nullptr);
    ASSERT_TRUE(modem->WaitForSent(3, kWait));
    std::vector<std::string> texts;
    for (const auto& s : modem->Sent()) texts.push_back(s.text);
    // The interrupted message comes back at the head, so the order of the calls is kept.
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "third"}));
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, again, 3));
}

TEST_F(PortTest, TwoIdleHoursResetTheModem) {
    StartReady();
    const sGsmMessage m = Message("+358401234567", "last activity");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT));
    const size_t mark = Mark();
    // One second past the limit. At ten times real speed, two hours would still take 12 minutes,
    // hence the jump.
    clock.Jump(2h + 1s);
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY, mark));
    EXPECT_EQ(Codes(mark), (std::vector<int>{1, 2, 3, 4, 5}));   // closed and opened again
}

TEST_F(PortTest, ARefusedPinIsSentOnlyOnce) {
    StartModem("1111");
    StartPort("2222", nullptr);
    // The third initialisation shows that the port went on trying after the refusal, which gives a
    // repeated PIN the chance to show up.
    ASSERT_TRUE(WaitFor(GSM_EVENT_INIT, 0, 3));
    EXPECT_EQ(modem->PinEntries(), 1);
    EXPECT_EQ(modem->Sim(), emulators::SimState::PinRequired);   // two tries left on the SIM
    const std::vector<int> codes = Codes();
    // Without an accepted PIN the start does not get past the SIM.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), GSM_EVENT_SIM_READY), 0);
}

class BadPinTest : public PortTest, public ::testing::WithParamInterface<const char*> {};

// Only digits make a PIN: anything else would be sent into the command line
// and cost the SIM one of its tries, so it is never sent and the modem stays
// unready.
TEST_P(BadPinTest, IsNeverSent) {
    StartModem("1234");
    testing::internal::CaptureStdout();
    StartPort(GetParam(), nullptr);
    const bool retried = WaitFor(GSM_EVENT_INIT, 0, 3);
    StopPort();
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(retried);
    EXPECT_EQ(modem->PinEntries(), 0);
    const std::vector<int> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), GSM_EVENT_SIM_READY), 0);
    EXPECT_NE(trace.find("PIN is not digits only, not sent"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Pins, BadPinTest, ::testing::Values("12\"", "12\"\r", "12a4", " 1234", ""));

TEST_F(PortTest, AMessageQueuedWhileTheModemIsUnpluggedGoesOutOnceItIsBack) {
    StartModem("");
    modem->Unplug();
    StartPort(nullptr, nullptr);
    const sGsmMessage m = Message("+358401234567", "later");
    GSM_SendMessage(port, &m);
    // A second initialisation means that the first round has ended without finding a modem.
    ASSERT_TRUE(WaitFor(GSM_EVENT_INIT, 0, 2));
    const std::vector<int> before = Codes();
    EXPECT_EQ(std::count(before.begin(), before.end(), GSM_EVENT_MODEM_FOUND), 0);
    // Taken before PlugIn, so that no event of the recovery falls outside the range.
    const size_t mark = Mark();
    modem->PlugIn();
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    std::vector<int> after = Codes(mark);
    // How many rounds begin before the modem is found depends on timing, so their INIT events are
    // taken out before comparing.
    after.erase(std::remove(after.begin(), after.end(), GSM_EVENT_INIT), after.end());
    EXPECT_EQ(after, (std::vector<int>{3, 4, 5, 7, 8}));
    EXPECT_EQ(modem->Sent().size(), 1u);
}

// A phone's answer handed over while the modem still initialises waits in the
// queue and goes out once, when the modem is ready.
TEST_F(PortTest, AMessageHandedOverDuringTheInitialisationIsSentOnceReady) {
    StartModem("");
    StartPort(nullptr, nullptr);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SIM_READY));
    const size_t mark = Mark();
    const sGsmMessage m = Message("+358401234567", "answer while starting");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    EXPECT_EQ(Codes(mark), (std::vector<int>{5, 7, 8}));   // handed over before READY
    StopPort();
    ASSERT_EQ(modem->Sent().size(), 1u);
    EXPECT_EQ(modem->Sent()[0].text, "answer while starting");
}

TEST_F(PortTest, AMessageWithoutNumberLeavesTheQueueWithOneFailure) {
    StartReady();
    const size_t mark = Mark();
    const sGsmMessage nowhere = Message("", "nowhere");
    const sGsmMessage somewhere = Message("+358401234567", "somewhere");
    GSM_SendMessage(port, &nowhere);
    GSM_SendMessage(port, &somewhere);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    // The 9 comes without a 7 before it: no attempt is made without a number, and the next message
    // follows without a new initialisation.
    EXPECT_EQ(Codes(mark), (std::vector<int>{9, 7, 8}));
    EXPECT_STREQ(Events(mark)[0].message.text, "nowhere");
    ASSERT_EQ(modem->Sent().size(), 1u);
    EXPECT_EQ(modem->Sent()[0].text, "somewhere");
    StopPort();
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile("SMSModem.ffo", file));
    // An empty queue file is just its header of five 32-bit words, 5 * 4 = 20 bytes.
    EXPECT_EQ(file.size(), 20u);   // nothing left in it
}

// An unplugged adapter or a closed line fails every read: the port is opened
// again at once, not after two idle hours.
TEST_F(PortTest, ALostLineIsOpenedAgain) {
    StartReady();
    const size_t mark = Mark();
    modem->Stop();
    // Waiting here shows that the port noticed the loss by itself, before a new modem takes the
    // old one's place.
    ASSERT_TRUE(WaitFor(GSM_EVENT_INIT, mark));
    StartModem("");
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY, mark));
    const std::vector<int> codes = Codes(mark);
    // The port is opened again once, and not anew for each try.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), GSM_EVENT_PORT_OPEN), 1);
    const sGsmMessage m = Message("+358401234567", "after the line came back");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(modem->WaitForSent(1, kWait));
}

// A program killed after the send prompt leaves the modem taking text: the
// next start must not send its commands to that recipient as a message.
TEST_F(PortTest, AStartCancelsAMessageLeftHalfTyped) {
    StartModem("");
    const int fd = platform::OpenSerialDevice(modem->PeerPath());
    ASSERT_GE(fd, 0);
    // There is no Ctrl-Z at the end, so the modem goes on taking what follows as message text.
    const std::string typed = "AT+CMGS=\"+358401111111\"\rhalf a mess";
    ASSERT_EQ(::write(fd, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // The modem has to have read the command before the descriptor closes, or it might not be in
    // text entry when the port starts.
    ASSERT_TRUE(modem->WaitForCommand("AT+CMGS=\"+358401111111\"", kWait));
    platform::CloseSerialDevice(fd);   // leaves exclusive mode for the next opener
    StartPort(nullptr, nullptr);
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY));
    EXPECT_EQ(Codes(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(modem->Sent().empty());
    // The command arrived as a command and not as part of the half-typed text.
    EXPECT_TRUE(modem->WaitForCommand("AT+IFC=0,0", kWait));
}

// The intact messages of a damaged queue file are sent after the start.
TEST_F(PortTest, TheIntactMessagesOfADamagedQueueFileAreSent) {
    std::string file;
    // The five header words are written low byte first, so 32 becomes 20 00 00 00.
    for (uint32_t word : {32u, 0u, 2u, 0xFFFFFFFFu, 99u})   // the checksum is wrong
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    // Behind the header stand the records, one for each message: its slot number, the size of the
    // structure, and then the structure's own bytes.
    for (uint32_t slot : {0u, 1u}) {
        const sGsmMessage m = Message("+358401234567", slot == 0 ? "kept one" : "kept two");
        for (uint32_t word : {slot, static_cast<uint32_t>(sizeof m)})
            for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
        file.append(reinterpret_cast<const char*>(&m), sizeof m);
    }
    // Written before the port starts, since the start is what reads the queue.
    ASSERT_TRUE(platform::WriteFileAtomic("SMSModem.ffo", file));
    testing::internal::CaptureStdout();
    StartModem("");
    StartPort(nullptr, nullptr);
    // The result is kept and asserted only after the capture has ended; leaving the test in
    // between would keep standard output redirected.
    const bool sent = modem->WaitForSent(2, kWait);
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(sent);
    EXPECT_EQ(modem->Sent()[0].text, "kept one");
    EXPECT_EQ(modem->Sent()[1].text, "kept two");
    // The damaged file is kept under another name, and the trace reports it.
    EXPECT_TRUE(platform::FileExists("SMSModem.ffo.damaged"));
    EXPECT_NE(trace.find("SMSModem.ffo is damaged"), std::string::npos);
}

// A modem that gives the message reference at once and its OK late has sent
// the message: it leaves the queue and is never sent again, now or after a
// restart.
TEST_F(PortTest, AMessageTheModemAnsweredWithItsReferenceIsNeverSentAgain) {
    StartReady();
    modem->DelayNextSendOk(20s, /*referenceFirst=*/true);
    const size_t mark = Mark();
    const sGsmMessage m = Message("+358401234567", "once only");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, mark));
    EXPECT_EQ(Codes(mark), (std::vector<int>{7, 8}));
    StopPort();
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile("SMSModem.ffo", file));
    EXPECT_EQ(file.size(), 20u);   // the header alone: nothing waits

    const size_t again = Mark();
    StartPort(nullptr, nullptr);
    ASSERT_TRUE(WaitFor(GSM_EVENT_READY, again));
    StopPort();
    EXPECT_EQ(modem->Sent().size(), 1u);
}

// Closing the port while a slow modem has not yet answered the send ends the
// wait at once; the message stays queued and goes out after the next start
// (the modem may then have it twice: the lesser harm than losing it).
TEST_F(PortTest, AStopCutsTheWaitForASlowModemShortAndKeepsTheMessage) {
    StartReady();
    modem->DelayNextSendOk(60s);
    const size_t mark = Mark();
    const sGsmMessage m = Message("+358401234567", "slow modem");
    GSM_SendMessage(port, &m);
    ASSERT_TRUE(modem->WaitForSent(1, kWait));   // the modem has the Ctrl-Z; its answer is late
    const auto stopAsked = clock.SteadyNow();
    StopPort();
    const std::vector<Event> events = Events(mark);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 2].code, GSM_EVENT_SEND_FAILED);
    EXPECT_EQ(events.back().code, GSM_EVENT_STOPPED);
    // Not the 10 s wait for OK, nor the 5 s after a second Ctrl-Z: only the
    // stop's own commands (port time, ten times real time).
    EXPECT_LT(events.back().at - stopAsked, 5s);

    modem->Stop();
    StartModem("");
    const size_t again = Mark();
    StartPort(nullptr, nullptr);
    ASSERT_TRUE(WaitFor(GSM_EVENT_SENT, again));
    ASSERT_EQ(modem->Sent().size(), 1u);   // a new modem: the first one had it too
    EXPECT_EQ(modem->Sent()[0].text, "slow modem");
}

class UnreadAtStartTest : public PortTest, public ::testing::WithParamInterface<int> {};

// A message the modem stored before the start switched the indications on
// is never indicated: each modem type lists the unread ones once ready.
TEST_P(UnreadAtStartTest, AMessageStoredBeforeTheStartIsReceived) {
    StartModem("");
    modem->StoreUnread("+358401234567", "waiting on the SIM");
    StartPort(nullptr, nullptr, GetParam());
    ASSERT_TRUE(WaitFor(GSM_EVENT_SMS_RECEIVED));
    const Event received = Events().back();
    EXPECT_STREQ(received.message.number, "+358401234567");
    EXPECT_STREQ(received.message.text, "waiting on the SIM");
    EXPECT_EQ(modem->UnreadCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ModemTypes, UnreadAtStartTest,
                         ::testing::Values(GSM_MODEM_FALCOM_A2, GSM_MODEM_SIEMENS_M20, GSM_MODEM_ERICSSON_GM12));

// The characters of the extension table go out and come in as themselves,
// two septets each; the 160-septet cut never leaves half of one.
TEST_F(PortTest, ExtensionCharactersGoOutAndComeInWhole) {
    StartReady();
    const size_t mark = Mark();
    const sGsmMessage brackets = Message("+358401234567", "[1] {2} \\3| ^~");
    const sGsmMessage atTheCut = Message("+358401234567", (std::string(159, 'a') + "[").c_str());
    GSM_SendMessage(port, &brackets);
    GSM_SendMessage(port, &atTheCut);
    ASSERT_TRUE(modem->WaitForSent(2, kWait));
    EXPECT_EQ(modem->Sent()[0].text, "[1] {2} \\3| ^~");
    EXPECT_EQ(modem->Sent()[1].text, std::string(159, 'a'));

    modem->InjectIncoming("+358409999", "Hinta 5 € [netto]");
    ASSERT_TRUE(WaitFor(GSM_EVENT_SMS_RECEIVED, mark));
    for (const Event& e : Events(mark)) {
        if (e.code == GSM_EVENT_SMS_RECEIVED) {
            EXPECT_STREQ(e.message.text, "Hinta 5 ? [netto]");
        }
    }
}
