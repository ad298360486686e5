// The plug-in settings file and the target's drawing-settings file.
#include <fstream>

#include "SioFixture.h"

namespace siotest {
namespace {

class SettingsTest : public SioTest {
protected:
    std::string StnPath() const { return m_Targets + "/RS-232.stn"; }
    // Walks the devices in order and returns the first point with this name, or null when no
    // device has one, so callers assert the result before using it.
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
    // The flags tell the save which points to write. They are set by hand here next to the
    // setters, and the save is expected to put them back to 0.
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
    // The search restarts one character after each hit, or it would find the same element forever.
    // It is case-sensitive, so the enclosing "<MeasPoints>" is not counted.
    for (size_t at = stn.find("<MeasPointSetting"); at != std::string::npos; at = stn.find("<MeasPointSetting", at + 1))
        ++elements;
    EXPECT_EQ(elements, 1u) << stn;

    // The first connection is gone before the second is made, so the name and the polling state
    // can only come back from the files.
    m_Connection->Disconnect();
    m_Connection.reset();
    auto next = NewConnection();
    // With true the load also opens the line, and no Connect call follows. Open() passes false and
    // has to connect by itself.
    next->LoadConnectionSettings(true);
    EXPECT_EQ(next->GetConnectionState(), csConnected);
    ASSERT_EQ(next->GetDevices()->size(), 1u);
    CMeasurePoint* again = PointNamed(*next, "Meno");
    ASSERT_TRUE(again);
    ASSERT_EQ(next->GetPollingPoints()->size(), 1u);
    // Compares pointers: the polling list must refer to the device's own point, not to a copy with
    // the same name.
    EXPECT_EQ(next->GetPollingPoints()->front(), again);
    EXPECT_TRUE(m_Messages.Texts().empty());
}

TEST_F(SettingsTest, MissingKeyReadsAsNoPortChosen) {
    std::ofstream(m_Ini) << "[Other]\nComPort=4\n";
    m_Connection->LoadConnectionSettings(false);
    m_Connection->SaveConnectionSettings();
    // StoredComPort gives -1 for a missing key, so 0 shows that the save really wrote the key,
    // while the foreign section below stays as it was.
    EXPECT_EQ(StoredComPort(), 0);
    EXPECT_NE(testsupport::ReadFile(m_Ini).find("[Other]\nComPort=4"), std::string::npos);
}

TEST_F(SettingsTest, DamagedDrawingSettingsAreNamedAndLeftOut) {
    // The first element is sound, the second is not: neither is applied.
    std::ofstream(StnPath()) << "<TrendDrawingSettings><MeasPoints>"
                                "<MeasPointSetting id=\"1\" groupId=\"1\" deviceIndex=\"0\" penWidth=\"3\" poll=\"1\"/>"
                                "<MeasPointSetting id=\"2\" groupId=\"1\" deviceIndex=\"0\" penWidth=\"zz\" poll=\"1\"/>"
                                "</MeasPoints></TrendDrawingSettings>";
    Open();
    TDeviceList* devices = nullptr;
    EXPECT_NO_THROW(devices = m_Connection->FindDevices());
    ASSERT_EQ(devices, m_Connection->GetDevices());
    EXPECT_EQ(devices->size(), 1u);
    // The sound element asks for polling as well, so an empty list shows that it was dropped
    // together with the damaged one.
    EXPECT_TRUE(m_Connection->GetPollingPoints()->empty());
    ASSERT_EQ(m_Messages.Texts().size(), 1u);
    const std::string text = m_Messages.Texts()[0];
    EXPECT_NE(text.find(StnPath()), std::string::npos) << text;
    EXPECT_NE(text.find("'zz' is not a valid integer value"), std::string::npos) << text;

    // The operator's search goes on the same way and says nothing more.
    EXPECT_NO_THROW(m_Connection->ConnectAndFindDevices());
    EXPECT_EQ(m_Connection->GetDevices()->size(), 1u);
    // The count runs over the whole test: one message for each of the two searches.
    EXPECT_EQ(m_Messages.Texts().size(), 2u);
}

}  // namespace
}  // namespace siotest
