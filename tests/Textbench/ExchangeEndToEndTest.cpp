// The simulator's exchange against the real connection server, with the
// controller emulator behind it on a COM link and the line opened by a
// client of its own, as the viewer opens it.
#include <gtest/gtest.h>

#include <thread>

#include "ClientConnection.h"
#include "EmulatedLine.h"
#include "testsupport/Recorders.h"
#include "MessageHandler.h"
#include "MessageReader.h"
#include "testsupport/TempDir.h"
#include "testsupport/Waits.h"
#include "ViewFixture.h"
#include "platform/GuiCalls.h"

namespace {

using namespace std::chrono_literals;
constexpr int kComPort = 7;
constexpr int kPassMs = 100;   // the reader's pass interval, shortened

class Exchange : public ::testing::Test {
protected:
    // The fatal-failure check matters because an ASSERT inside Start leaves only Start. Going on
    // would call Port() while the line's relay pointer may still be null. This client never calls
    // DeviceConnect: it expects the device to be connected already, through the line's own viewer
    // client.
    void SetUp() override {
        m_Line.Start(m_Temp.Path(), kComPort);
        if (HasFatalFailure()) return;
        client = std::make_unique<TClientConnection>("127.0.0.1", m_Line.Port());
        ASSERT_TRUE(client->ServerConnect());
        ASSERT_TRUE(client->IsDeviceConnected());
        handler = std::make_unique<CMessageHandler>(client.get());
    }
    // The reader goes first, since its callback uses the view and it holds a pointer to the
    // handler. The handler and client outlive both and end with the fixture.
    void TearDown() override {
        reader.reset();
        view.reset();
    }

    // The window's side: the view on real widgets fed by a running reader.
    void StartWindow() {
        view = std::make_unique<ViewFixture>(
            [this](TDeviceSms* r, std::uint16_t device) { return handler->Send(r, device); });
        reader = std::make_unique<TMessageReader>(
            true,
            [this](int event, TDeviceSms* r) {
                if (m_ReaderEnding) ++m_DeliveriesWhileEnding;
                view->view->HandleReaderEvent(event, r);
            },
            handler.get(), kPassMs);
        TDeviceInfo devices[READER_DEVICE_COUNT];
        reader->SetSlaveDevices(devices);
        reader->Resume();
    }
    std::vector<std::string> Answers(int topLevel) const {
        std::vector<std::string> out;
        QTreeWidgetItem* node = view->tree.topLevelItem(topLevel);
        for (int i = 0; node && i < node->childCount(); ++i) out.push_back(node->child(i)->text(0).toStdString());
        return out;
    }
    size_t Reads(int variable) const {
        size_t n = 0;
        for (const auto& r : emulator.Requests()) n += r.variable == variable && r.command == 0x81;
        return n;
    }
    size_t Writes(int variable) const {
        size_t n = 0;
        for (const auto& r : emulator.Requests()) n += r.variable == variable && r.command == 0x82;
        return n;
    }

    testsupport::TempDir m_Temp;
    EmulatedLine m_Line;
    emulators::ControllerEmulator& emulator = m_Line.emulator;
    std::unique_ptr<TClientConnection> client;
    std::unique_ptr<CMessageHandler> handler;
    std::unique_ptr<ViewFixture> view;
    std::unique_ptr<TMessageReader> reader;
    bool m_ReaderEnding = false;   // set while the reader is being destroyed
    int m_DeliveriesWhileEnding = 0;
};

TEST_F(Exchange, TypedMessageAndItsAnswerAreShownLoggedAndCounted) {
    StartWindow();
    view->Send("QM01 YLEISTIEDOT");
    // Checked without a wait, so the message must be in the controller by the time Send returns.
    auto in = emulator.LastIncomingSms(0);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->number, "1234");
    EXPECT_EQ(in->text, "QM01 YLEISTIEDOT");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return view->view->ReceivedCount() == 1; }));
    const auto answers = Answers(0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].rfind("QM01 YLEISTIEDOT: Säädin QM-850", 0), 0u) << answers[0];   // ä both ways
    EXPECT_EQ(view->log, (std::vector<std::string>{"S QM01 YLEISTIEDOT", "R " + answers[0]}));
    EXPECT_EQ(view->status[3], "Lähetetyt viestit: 1");
    EXPECT_EQ(view->status[4], "Vastaanotetut viestit: 1");
    // Waited for separately, because the answer can be on screen before its acknowledgement has
    // reached the controller.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return emulator.DeliveredSms(0).size() == 1; }));   // acknowledged
    EXPECT_EQ(reader->m_FollowDevice, -1);   // an answer that is not continued ends the following
}

TEST_F(Exchange, ServiceCodeCheckedByTheFirstModel) {
    StartWindow();
    const std::pair<std::string, bool> cases[] = {{"2947", true}, {"1111", false}};
    for (const auto& [code, accepted] : cases) {
        view->Send(QString::fromStdString("QM01 " + code + " ASETUSARVOT"));
        // The newest top-level node, so the second round looks at its own message's answers and
        // not at those of the first.
        const int node = view->tree.topLevelItemCount() - 1;
        // Every part of the answer, up to the one that is not continued.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !Answers(node).empty() && !view->view->AwaitingReply(); }));
        const auto answers = Answers(node);
        // The error text must be missing for the accepted code and present for the other one;
        // comparing the search result with the flag covers both cases.
        EXPECT_EQ(answers.back().find("Väärä palvelukoodi") == std::string::npos, accepted) << answers.back();
    }
}

TEST_F(Exchange, ContinuedAnswerIsFollowedToItsEnd) {
    StartWindow();
    view->Send("QM01");   // the keyword list: longer than one message
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Answers(0).empty() && !view->view->AwaitingReply(); }));
    const auto answers = Answers(0);
    ASSERT_GE(answers.size(), 2u);
    // Every part but the last must be marked as continued: with three parts, indexes 0 and 1 are
    // checked. Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_TRUE(IsContinued(answers[i])) << answers[i];
    EXPECT_NE(answers.back().find("SUOJAUS"), std::string::npos);
    EXPECT_EQ(reader->m_FollowDevice, -1);
}

TEST_F(Exchange, AlarmAnswerShownTwice) {
    StartWindow();
    view->Send("QM01 HÄLYTYKSET");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return view->view->ReceivedCount() == 1; }));
    // Queued only after the ordinary answer has arrived, so the count going from 1 to 2 can only
    // be the alarm. It then appears both as a top-level node of its own and as the last answer
    // under the message sent earlier.
    ASSERT_TRUE(emulator.QueueAlarm(0, "Menovesi liian kuuma"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return view->view->ReceivedCount() == 2; }));
    ASSERT_EQ(view->tree.topLevelItemCount(), 2);
    EXPECT_EQ(view->Top(1), "QM01 HÄLYTYS: Menovesi liian kuuma");
    EXPECT_EQ(Answers(0).back(), "QM01 HÄLYTYS: Menovesi liian kuuma");
}

TEST_F(Exchange, BusySlotFailsTheSendAfterThreeReadsAndPollWaitsMeanwhile) {
    ASSERT_TRUE(emulator.SetSmsSlotBusy(0, true));
    // A waiting answer gives the poll below something to find, so MSG_NONE shows that the poll was
    // held back and not that the controller had nothing to give.
    ASSERT_TRUE(emulator.QueueOutgoingSms(0, {"1234", "QM01 odottava vastaus"}));
    emulator.ClearRequests();
    // Starts as true so that the false expected below must come from Send. It is read only after
    // the join.
    bool sent = true;
    std::thread sender([&] {
        TDeviceSms r;
        MakeDeviceSms("1234", "QM01 MITTAUKSET", r);
        sent = handler->Send(&r, 0);
    });
    // The first request proves that the send is under way before the poll is tried.
    ASSERT_TRUE(emulator.WaitForRequests(1, 2s));
    TDeviceSms buffer{};
    EXPECT_EQ(handler->Poll(&buffer, 0), MSG_NONE);   // no request while a send runs
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(Reads(SNVT_SMS_IN_STATUS), 3u);
    EXPECT_EQ(Writes(SNVT_SMS_IN), 0u);
    EXPECT_EQ(Reads(SNVT_SMS_OUT), 0u);
    EXPECT_EQ(emulator.IncomingSmsCount(0), 0u);
}

TEST_F(Exchange, SlotFreeAtTheSecondReadTakesTheMessage) {
    ASSERT_TRUE(emulator.SetSmsSlotBusy(0, true));
    emulator.ClearRequests();
    // The slot is freed only after the first request has been seen, so the first status read finds
    // it busy and the second finds it free: two reads in all.
    std::thread freeing([&] {
        emulator.WaitForRequests(1, 2s);
        emulator.SetSmsSlotBusy(0, false);
    });
    TDeviceSms r;
    MakeDeviceSms("1234", "QM01 MITTAUKSET", r);
    EXPECT_TRUE(handler->Send(&r, 0));
    freeing.join();
    EXPECT_EQ(Reads(SNVT_SMS_IN_STATUS), 2u);
    EXPECT_EQ(emulator.LastIncomingSms(0)->text, "QM01 MITTAUKSET");
}

TEST_F(Exchange, FollowingEndsAfter30PassesWithoutAnAnswer) {
    StartWindow();
    emulator.ClearRequests();
    // Set by hand with no message sent, so no answer can end the following early. Thirty passes of
    // 100 ms take about 3 s, well inside the 20 s limit.
    reader->m_FollowDevice = 0;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return reader->m_FollowDevice == -1; }, 20000));
    // Every pass asked for a pending answer, which the server learns from variable 45.
    EXPECT_GE(Reads(45), 29u);
}

TEST_F(Exchange, FourFailedAnswerReadsReportNoAnswer) {
    testsupport::MessageRecorder boxes;
    // With the variable gone, the controller still announces a waiting answer but each attempt to
    // read it fails. No reader runs yet, so these direct polls alone drive the failure count:
    // three give MSG_NONE, the fourth reports, the fifth counts as a first failure again.
    ASSERT_TRUE(emulator.RemoveVariable(0, SNVT_SMS_OUT));
    ASSERT_TRUE(emulator.QueueOutgoingSms(0, {"1234", "QM01 lukematon vastaus"}));
    TDeviceSms buffer{};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(handler->Poll(&buffer, 0), MSG_NONE) << i;
    EXPECT_EQ(handler->Poll(&buffer, 0), MSG_DEVICE_NO_ANSWER);
    EXPECT_EQ(handler->Poll(&buffer, 0), MSG_NONE);   // the count starts again
    EXPECT_EQ(Writes(SNVT_SMS_OUT_STATUS), 0u);       // nothing read, nothing acknowledged

    StartWindow();   // through the reader to the window's message box
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(boxes.Requests()[0].text, "Laite ei vastaa!");
    EXPECT_EQ(boxes.Requests()[0].caption, "Yhteysvirhe");
    EXPECT_EQ(view->view->ReceivedCount(), 0);
}

TEST_F(Exchange, FailedAcknowledgementIsRetriedAtTheNextPoll) {
    ASSERT_TRUE(emulator.QueueOutgoingSms(0, {"1234", "QM01 ensimmäinen"}));
    ASSERT_TRUE(emulator.QueueOutgoingSms(0, {"1234", "QM01 toinen viesti"}));
    // Only the acknowledgement fails here; the message itself can still be read, so the first poll
    // delivers it.
    ASSERT_TRUE(emulator.RemoveVariable(0, SNVT_SMS_OUT_STATUS));
    TDeviceSms buffer{};
    ASSERT_EQ(handler->Poll(&buffer, 0), MSG_RECEIVED);
    EXPECT_EQ(SmsTextUtf8(buffer), "QM01 ensimmäinen");
    // Limits the counts below to the second poll. An unacknowledged message must not be read
    // again, or it would be shown twice.
    emulator.ClearRequests();
    EXPECT_EQ(handler->Poll(&buffer, 0), MSG_NONE);   // asks, reads nothing, acknowledges again
    EXPECT_EQ(Reads(SNVT_SMS_OUT), 0u);
    EXPECT_EQ(Writes(SNVT_SMS_ACK), 1u);
    EXPECT_EQ(Writes(SNVT_SMS_OUT_STATUS), 1u);

    ASSERT_TRUE(emulator.RestoreVariable(0, SNVT_SMS_OUT_STATUS));
    // A poll that completes an old acknowledgement returns no message of its own, even though
    // another is queued; that one comes with the next poll.
    EXPECT_EQ(handler->Poll(&buffer, 0), MSG_NONE);   // the retry succeeds
    ASSERT_EQ(emulator.DeliveredSms(0).size(), 1u);
    ASSERT_EQ(handler->Poll(&buffer, 0), MSG_RECEIVED);
    EXPECT_EQ(SmsTextUtf8(buffer), "QM01 toinen viesti");
}

TEST_F(Exchange, ReaderEndsWhileItsDeliveryWaitsForTheGuiThread) {
    // A delivery that blocks in the window until the reader is destroyed:
    // the GUI thread's wait keeps carrying it out.
    StartWindow();
    view->Send("QM01 KELLONAIKA");
    // The GUI thread serves no events here: once the answer is acknowledged,
    // the reader's delivery of it can only wait.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (emulator.DeliveredSms(0).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(emulator.DeliveredSms(0).size(), 1u);
    EXPECT_EQ(view->view->ReceivedCount(), 0);
    m_ReaderEnding = true;
    reader.reset();
    EXPECT_EQ(m_DeliveriesWhileEnding, 1);   // carried out by the destruction's wait
    EXPECT_EQ(view->view->ReceivedCount(), 1);
}

}  // namespace
