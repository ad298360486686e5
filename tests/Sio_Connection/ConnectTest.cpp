// Opening and closing the controller line through the real server.
#include "COnlineManager.h"
#include "SioFixture.h"

namespace siotest {
namespace {

TEST_F(SioTest, PlugInAnswersItsFixedTexts) {
    EXPECT_STREQ(m_Connection->GetConnectionName(), "Tarvix RS232");
    EXPECT_STREQ(m_Connection->GetDescription(), "QM-410,QM-270,QM-390K,QM-850,QM-14");
    EXPECT_EQ(m_Connection->GetTarget(), "RS-232");
    EXPECT_TRUE(m_Connection->IsPortrelayRequired());
    EXPECT_TRUE(m_Connection->IsTextbenchSupported());
    EXPECT_FALSE(m_Connection->IsMultiTargetSupported());
    EXPECT_EQ(m_Connection->GetConnectionState(), csDisconnected);
}

TEST_F(SioTest, ConnectOpensTheLineOnceAndDisconnectClosesIt) {
    Open();
    EXPECT_EQ(m_Connection->GetConnectionState(), csConnected);
    EXPECT_TRUE(LineOpen());
    // Already open: no second device-connect, so one disconnect closes the line.
    EXPECT_TRUE(m_Connection->Connect());
    EXPECT_TRUE(m_Connection->Disconnect());
    EXPECT_EQ(m_Connection->GetConnectionState(), csDisconnected);
    EXPECT_FALSE(LineOpen());
}

TEST_F(SioTest, DisconnectWhenClosedSendsNothing) {
    // Another client holds the line: a stray device-disconnect would close it.
    TClientConnection other("127.0.0.1", m_Relay->Port());
    ASSERT_TRUE(other.ServerConnect());
    ASSERT_TRUE(other.DeviceConnect(kEmulatorComPort));
    EXPECT_TRUE(m_Connection->Disconnect());
    EXPECT_TRUE(LineOpen());
}

TEST_F(SioTest, ConnectFailsWhenThePortCannotBeOpened) {
    WriteComPort(7);   // no such port in our port folder
    m_Connection->LoadConnectionSettings(false);
    EXPECT_FALSE(m_Connection->Connect());
    EXPECT_EQ(m_Connection->GetConnectionState(), csDisconnected);

    m_Connection->ConnectAndFindDevices();
    EXPECT_EQ(m_Messages.Texts(), std::vector<std::string>{"Com-portin avaaminen epäonnistui"});
}

TEST_F(SioTest, PortAboveOneByteFailsWithoutReachingAnotherPort) {
    WriteComPort(256 + kEmulatorComPort);   // its low byte is the emulator's port
    m_Connection->LoadConnectionSettings(true);
    EXPECT_EQ(m_Connection->GetConnectionState(), csDisconnected);
    EXPECT_FALSE(LineOpen());
    EXPECT_EQ(m_Emulator.RequestCount(), 0u);
    EXPECT_EQ(m_Messages.Texts(), std::vector<std::string>{"Com-portin avaaminen epäonnistui"});
}

TEST_F(SioTest, ConnectFailsWhenTheClientLostTheServer) {
    WriteComPort(kEmulatorComPort);
    m_Connection->LoadConnectionSettings(false);
    m_Client->ServerDisconnect();
    EXPECT_FALSE(m_Connection->Connect());
    EXPECT_EQ(m_Connection->GetConnectionState(), csDisconnected);
}

TEST_F(SioTest, ConnectWithoutPortAsksAndUsesTheConfirmedPort) {
    DialogAnswerer answer(kEmulatorComPort);
    EXPECT_TRUE(m_Connection->Connect());
    EXPECT_TRUE(answer.Seen().shown);
    EXPECT_TRUE(LineOpen());
    m_Connection->SaveConnectionSettings();
    EXPECT_EQ(StoredComPort(), kEmulatorComPort);
}

TEST_F(SioTest, ConnectWithoutPortCancelledSendsNothing) {
    DialogAnswerer answer(std::nullopt);
    EXPECT_FALSE(m_Connection->Connect());
    EXPECT_TRUE(answer.Seen().shown);
    EXPECT_EQ(m_Connection->GetConnectionState(), csDisconnected);
    EXPECT_FALSE(LineOpen());
}

TEST_F(SioTest, DialogShowsTheStoredPortWithinItsRange) {
    {
        DialogAnswerer answer(std::nullopt);
        m_Connection->ShowConnectionSettings();
        const DialogSeen& seen = answer.Seen();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, QString::fromUtf8("Yhteysasetukset"));
        EXPECT_EQ(seen.size, QSize(285, 98));
        EXPECT_TRUE(seen.fixedSize);
        EXPECT_TRUE(seen.hasLabel);
        EXPECT_TRUE(seen.hasOk);
        EXPECT_TRUE(seen.hasCancel);
        EXPECT_EQ(seen.minimum, 1);
        EXPECT_EQ(seen.maximum, 1000);
        EXPECT_EQ(seen.value, 1);   // port 0 shows as 1
    }
    m_Connection->SaveConnectionSettings();
    EXPECT_EQ(StoredComPort(), 0);   // cancelled: unchanged

    WriteComPort(12);
    m_Connection->LoadConnectionSettings(false);
    DialogAnswerer answer(1000);
    m_Connection->ShowConnectionSettings();
    EXPECT_EQ(answer.Seen().value, 12);
    m_Connection->SaveConnectionSettings();
    EXPECT_EQ(StoredComPort(), 1000);
}

// Laid out, the dialog fits its texts at any font: at a 125 % font and
// larger nothing is cut, the designed size is the least it has, and its
// border stays fixed.
TEST_F(SioTest, DialogFitsItsTextsAtLargerFonts) {
    const QFont normal = QApplication::font();
    for (double scale : {1.0, 1.25, 2.0}) {
        QFont larger = normal;
        larger.setPointSizeF(normal.pointSizeF() * scale);
        QApplication::setFont(larger);
        DialogAnswerer answer(std::nullopt);
        m_Connection->ShowConnectionSettings();
        QApplication::setFont(normal);
        ASSERT_TRUE(answer.Seen().shown);
        EXPECT_TRUE(answer.Seen().allFits) << "font scale " << scale;
        EXPECT_TRUE(answer.Seen().fixedSize) << "font scale " << scale;
        if (scale == 1.0) {
            EXPECT_EQ(answer.Seen().size, QSize(285, 98));
        }
    }
}

// The viewer's polling worker opens the connection while the GUI thread
// waits for it: the dialog still appears and is answered on the GUI thread.
TEST_F(SioTest, WorkerOpenAsksForThePortOnTheGuiThread) {
    DialogAnswerer answer(kEmulatorComPort);
    COnlineManager worker(true, [](int, TMeasDataList*) {});
    worker.SetConnection(m_Connection.get());
    EXPECT_TRUE(worker.OpenConnection());
    EXPECT_TRUE(answer.Seen().shown);
    EXPECT_EQ(m_Connection->GetConnectionState(), csConnected);
    EXPECT_TRUE(LineOpen());
}

}  // namespace
}  // namespace siotest
