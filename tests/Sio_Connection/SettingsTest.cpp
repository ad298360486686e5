// The plug-in settings file and the target's drawing-settings file.
#include <fstream>

#include "SioFixture.h"

namespace siotest {
namespace {

class SettingsTest : public SioTest {
protected:
    std::string StnPath() const { return m_Targets + "/RS-232.stn"; }
    CMeasurePoint* PointNamed(CBaseOnlineConnection& c, const std::string& name) {
        for (CDevice* d : *c.GetDevices()) {
            TMeasPointList points;
            d->GetMeasPoints(&points, -1);
            for (CMeasurePoint* p : points)
                if (p->GetName() == name) return p;
        }
        return nullptr;
    }
};

TEST_F(SettingsTest, SavedPortAndChangedPointsComeBackAtTheNextStart) {
    Open();
    m_Connection->ConnectAndFindDevices();
    CMeasurePoint* point = PointNamed(*m_Connection, "Menovesi LP1");
    ASSERT_TRUE(point);
    point->SetName("Meno");
    point->SetPollint(true);
    point->GetDrawingSettings()->changeFlags = DS_NAME_CHANGED | DS_POLLING_CHANGED;
    std::filesystem::remove_all(m_Targets);   // a fresh program folder may lack it
    m_Connection->SaveConnectionSettings();

    EXPECT_EQ(StoredComPort(), kEmulatorComPort);
    EXPECT_EQ(point->GetDrawingSettings()->changeFlags, 0);
    const std::string stn = testsupport::ReadFile(StnPath());
    EXPECT_NE(stn.find("<TrendDrawingSettings"), std::string::npos) << stn;
    EXPECT_NE(stn.find("measureName=\"Meno\""), std::string::npos) << stn;
    EXPECT_NE(stn.find("poll=\"1\""), std::string::npos) << stn;
    // Unchanged points are not written.
    size_t elements = 0;
    for (size_t at = stn.find("<MeasPointSetting"); at != std::string::npos; at = stn.find("<MeasPointSetting", at + 1))
        ++elements;
    EXPECT_EQ(elements, 1u) << stn;

    m_Connection->Disconnect();
    m_Connection.reset();
    auto next = NewConnection();
    next->LoadConnectionSettings(true);
    EXPECT_EQ(next->GetConnectionState(), csConnected);
    ASSERT_EQ(next->GetDevices()->size(), 1u);
    CMeasurePoint* again = PointNamed(*next, "Meno");
    ASSERT_TRUE(again);
    ASSERT_EQ(next->GetPollingPoints()->size(), 1u);
    EXPECT_EQ(next->GetPollingPoints()->front(), again);
    EXPECT_TRUE(m_Messages.Texts().empty());
}

TEST_F(SettingsTest, MissingKeyReadsAsNoPortChosen) {
    std::ofstream(m_Ini) << "[Other]\nComPort=4\n";
    m_Connection->LoadConnectionSettings(false);
    m_Connection->SaveConnectionSettings();
    EXPECT_EQ(StoredComPort(), 0);
    EXPECT_NE(testsupport::ReadFile(m_Ini).find("[Other]\nComPort=4"), std::string::npos);
}

TEST_F(SettingsTest, DamagedDrawingSettingsReachTheCallerAfterTheDeviceIsAdded) {
    std::ofstream(StnPath()) << "<TrendDrawingSettings><MeasPoints>"
                                "<MeasPointSetting id=\"1\" groupId=\"1\" deviceIndex=\"0\" penWidth=\"x\" poll=\"1\"/>"
                                "</MeasPoints></TrendDrawingSettings>";
    Open();
    EXPECT_THROW(m_Connection->FindDevices(), PollcoreConvertError);
    EXPECT_EQ(m_Connection->GetDevices()->size(), 1u);
}

}  // namespace
}  // namespace siotest
