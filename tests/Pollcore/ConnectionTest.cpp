/*
 * Checks the connection base class without hardware, through a stub whose reads answer from a
 * table in memory. The tests build devices from stub points, hand them to the connection and then
 * look at its device list, its polling list or the samples that come back. A device belongs to the
 * connection once it has been added, so the tests keep plain pointers and do not delete them. The
 * last tests cover the description files and the folders they are looked up in.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BaseOnlineConnection.h"
#include "TestSupport.h"

using testsupport::MakePoint;
using testsupport::StubConnection;

namespace {

// A device at an address with points of the given ids, all in group 0.
CDevice* MakeDevice(int address, std::initializer_list<unsigned short> ids) {
    // On the heap, because the connection that receives the device destroys it.
    auto* d = new CDevice;
    d->SetIndex(address);
    for (unsigned short id : ids) d->AddMeasPoint(MakePoint(id, 0));
    return d;
}

// The position counts within group 0 in the order the ids were given: with {10, 20}, position 1 is
// the point with id 20.
CMeasurePoint* PointAt(CDevice* d, int pos) { return d->GetMeasPoint(0, pos); }

}  // namespace

TEST(Connection, NewConnectionDefaults) {
    StubConnection c;
    EXPECT_EQ(c.GetTarget(), "");
    EXPECT_STREQ(c.GetDescription(), "");
    EXPECT_EQ(c.GetConnectionState(), csDisconnected);
    EXPECT_FALSE(c.IsPortrelayRequired());
    EXPECT_FALSE(c.IsTextbenchSupported());
    EXPECT_FALSE(c.IsMultiTargetSupported());
    EXPECT_EQ(c.FindDevices(), nullptr);
    EXPECT_TRUE(c.GetDevices()->empty());
    EXPECT_TRUE(c.GetPollingPoints()->empty());
    // Only the last part of each path is compared, as the program folder differs between machines.
    EXPECT_EQ(platform::ExtractFileName(c.GetXmlDir()), "xml");
    EXPECT_EQ(platform::ExtractFileName(c.GetTargetsDir()), "targets");
    EXPECT_EQ(platform::ExtractFileExt(c.GetIniFile()), ".INI");
}

TEST(Connection, PollingValuesAcrossCalls) {
    StubConnection c;
    CDevice* d = MakeDevice(1, {10, 20});
    c.AddDevice(d);
    c.values[20] = 2.5;   // only the second point can be read
    c.AddPollingPoint(PointAt(d, 0));
    c.AddPollingPoint(PointAt(d, 1));
    EXPECT_TRUE(PointAt(d, 0)->IsPolling());

    TMeasDataList out;
    ASSERT_TRUE(c.GetPollingPointsValues(&out));
    // A failed read still takes its place in the list, so out[i] belongs to the i-th polling
    // point.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0]->error);
    EXPECT_FALSE(out[1]->error);
    EXPECT_EQ(out[1]->value, 2.5);
    // The stub's read does not set the time, so the stamp has to come from the connection itself.
    EXPECT_GT(out[1]->time, 40000.0);   // a local date-time, not zero

    // A null list changes nothing: the records handed out stay valid.
    EXPECT_FALSE(c.GetPollingPointsValues(nullptr));
    EXPECT_EQ(out[1]->value, 2.5);

    // An empty polling list: false, out untouched.
    c.GetPollingPoints()->clear();
    // The list starts with one record, so both clearing it and appending to it would show in its
    // size.
    TMeasDataList second{out[0]};
    EXPECT_FALSE(c.GetPollingPointsValues(&second));
    EXPECT_EQ(second.size(), 1u);
}

TEST(Connection, PointPolledTwiceIsReadTwiceAndRemovedOnce) {
    StubConnection c;
    CDevice* d = MakeDevice(1, {10});
    c.AddDevice(d);
    CMeasurePoint* p = PointAt(d, 0);
    c.AddPollingPoint(p);
    c.AddPollingPoint(p);
    TMeasDataList out;
    c.GetPollingPointsValues(&out);
    EXPECT_EQ(out.size(), 2u);
    // The stub logs each read, so two equal entries prove two real reads and not one value handed
    // out twice.
    EXPECT_EQ(c.reads, (std::vector<CMeasurePoint*>{p, p}));

    c.RemovePollingPoint(p);
    EXPECT_EQ(*c.GetPollingPoints(), (TMeasPointList{p}));
    EXPECT_TRUE(p->IsPolling());   // the flag is the caller's business
}

TEST(Connection, RemoveDeviceTakesItsPollingPointsAlong) {
    StubConnection c;
    CDevice* a = MakeDevice(1, {10, 11});
    CDevice* b = MakeDevice(2, {10});
    c.AddDevice(a);
    c.AddDevice(b);
    // The points of a stand on both sides of the point of b, so the removal has to go through the
    // whole polling list and keep what lies between.
    c.AddPollingPoint(PointAt(a, 0));
    c.AddPollingPoint(PointAt(b, 0));
    c.AddPollingPoint(PointAt(a, 1));
    CMeasurePoint* kept = PointAt(b, 0);

    // Destroys a and its points, so no pointer to them may be used after this call.
    c.RemoveDevice(a);
    EXPECT_EQ(*c.GetDevices(), (TDeviceList{b}));
    EXPECT_EQ(*c.GetPollingPoints(), (TMeasPointList{kept}));

    // A device that is not in the list is not the connection's to destroy.
    CDevice stranger;
    c.RemoveDevice(&stranger);
    EXPECT_EQ(c.GetDevices()->size(), 1u);
}

TEST(Connection, ClearDevicesKeepsTheListObjects) {
    // The counter is shared by the whole test program, so it is compared with its earlier value
    // and not with zero.
    const int before = testsupport::StubPoint::alive;
    StubConnection c;
    // Both list pointers are taken before the clearing, as a caller may hold on to them for as
    // long as the connection lives.
    TDeviceList* devices = c.GetDevices();
    TMeasPointList* polling = c.GetPollingPoints();
    CDevice* d = MakeDevice(1, {1, 2});
    c.AddDevice(d);
    c.AddPollingPoint(PointAt(d, 0));
    c.ClearDevices();
    EXPECT_TRUE(devices->empty());
    EXPECT_TRUE(polling->empty());
    EXPECT_EQ(c.GetDevices(), devices);
    EXPECT_EQ(c.GetPollingPoints(), polling);
    EXPECT_EQ(testsupport::StubPoint::alive, before);
}

TEST(Connection, GetDeviceGivesTheFirstWithTheAddress) {
    StubConnection c;
    CDevice* first = MakeDevice(3, {});
    // Address 3 is given to two devices; the search must stop at the earlier one, which is not the
    // first in the list.
    c.AddDevice(MakeDevice(1, {}));
    c.AddDevice(first);
    c.AddDevice(MakeDevice(3, {}));
    EXPECT_EQ(c.GetDevice(3), first);
    EXPECT_EQ(c.GetDevice(4), nullptr);
}

TEST(Connection, CreateDeviceWithoutDescriptionGivesNull) {
    testsupport::TempDir dir;
    testsupport::MessageRecorder messages;
    testsupport::DebugRecorder traces;
    StubConnection c;
    c.SetXmlDir(dir.Path());
    EXPECT_EQ(c.CreateDevice("X", "n", 3), nullptr);
    EXPECT_TRUE(c.GetDevices()->empty());
    const auto lines = traces.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CreateDevice(X,n,3"), lines.end());
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Laitteen kuvaustiedostoa " + dir.File("X.xml") + " ei löydy!");
}

TEST(Connection, CreateDeviceReadsTheDescription) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("M1.xml"),
                           "<Device><Group id=\"1\" name=\"G\"><P id=\"4\" mask=\"0\"/></Group></Device>");
    StubConnection c;
    c.SetXmlDir(dir.Path());
    CDevice* d = c.CreateDevice("M1", "Boiler", 7);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*c.GetDevices(), (TDeviceList{d}));
    EXPECT_EQ(d->GetName(), "Boiler");
    EXPECT_EQ(d->GetDeviceTypeStr(), "M1");
    ASSERT_NE(d->GetMeasPoint(1, 0), nullptr);
    EXPECT_EQ(d->GetMeasPoint(1, 0)->GetParentDeviceID(), 7);
}

TEST(Connection, ModelCodeCannotLeaveTheXmlFolder) {
    StubConnection c;
    c.SetXmlDir("/data/xml");
    EXPECT_EQ(c.DescriptionFilePath("T100"), "/data/xml/T100.xml");
    // Each slash becomes an underscore and the dots stay, so the whole code ends up as one file
    // name inside the folder.
    EXPECT_EQ(c.DescriptionFilePath("../../etc/passwd"), "/data/xml/.._.._etc_passwd.xml");
    // The explicit length of 3 keeps the zero byte in the string; a plain literal would end at
    // "a".
    EXPECT_EQ(c.DescriptionFilePath(std::string("a\0b", 3)), "/data/xml/a_b.xml");
}

TEST(Connection, DefaultProgramFolderOverride) {
    CBaseOnlineConnection::SetDefaultProgramFolder("/opt/site");
    {
        StubConnection c;
        EXPECT_EQ(c.GetXmlDir(), "/opt/site/xml");
        EXPECT_EQ(c.GetTargetsDir(), "/opt/site/targets");
        EXPECT_EQ(platform::ExtractFileDir(c.GetIniFile()), "/opt/site");
    }
    // The folder is a class-wide setting, so it must be reset here or later tests would still see
    // /opt/site.
    CBaseOnlineConnection::SetDefaultProgramFolder("");
    StubConnection c;
    EXPECT_EQ(c.GetXmlDir(), platform::ProgramFolder() + "/xml");
}
