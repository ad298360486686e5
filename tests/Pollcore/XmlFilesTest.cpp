/*
 * Runs a stub connection against small XML files in a temporary directory and checks how device
 * descriptions, drawing settings and device lists are read and written. A test writes a file or
 * builds devices and points in memory, calls the connection, then looks at the points, the polling
 * list and the pending events, or parses the saved file again with pugixml. The connection, the
 * directory and the recorder of operator messages are shared through one fixture, made anew for
 * every test. Pending events are cleared after the set-up where a test checks what a load raises.
 * Damaged input gets the closest look: what stays in memory, whether an event or message follows,
 * and that a refused save leaves the file byte for byte as it was.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <clocale>
#include <string>
#include <vector>

#include "BaseOnlineConnection.h"
#include "TestSupport.h"

using testsupport::MakePoint;
using testsupport::ReadFile;
using testsupport::StubConnection;
using testsupport::StubPoint;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Keeps document order, so comparing the result with a vector checks the order of the attributes
// in the file as well as their presence.
std::vector<std::string> AttrNames(const pugi::xml_node& e) {
    std::vector<std::string> names;
    for (auto a = e.first_attribute(); a; a = a.next_attribute()) names.push_back(a.name());
    return names;
}

// Returns the root's first child whatever its name, so tests that care check the name themselves.
// The node is a handle into doc, which must outlive it. EXPECT is used because ASSERT cannot stand
// in a function that returns a value; after a failed load the node is null and its look-ups give
// empty results.
pugi::xml_node LoadPoints(pugi::xml_document& doc, const std::string& path) {
    EXPECT_TRUE(doc.load_file(path.c_str()));
    return doc.document_element().first_child();
}

// Members are destroyed in reverse order, so the directory object outlives the connection and the
// recorder.
class XmlFiles : public testing::Test {
protected:
    TempDir dir;
    StubConnection c;
    testsupport::MessageRecorder messages;
    void SetUp() override {
        // Both directories are the test's own, so description files written there are the ones the
        // connection finds by device type.
        c.SetXmlDir(dir.Path());
        c.SetTargetsDir(dir.Path());
    }
    // A device at an address with one point in a group; the device is the connection's.
    CMeasurePoint* AddPoint(int address, unsigned short group, unsigned short id) {
        // Calls with the same address share one device: the first call creates it, later ones add
        // their point to it.
        CDevice* d = c.GetDevice(address);
        if (!d) {
            d = new CDevice;
            // The index is the address that deviceIndex in the settings file is matched with, so
            // it is set before the connection gets the device.
            d->SetIndex(address);
            c.AddDevice(d);
        }
        CMeasurePoint* p = MakePoint(id, group);
        d->AddMeasPoint(p);
        return p;
    }
    std::string Stn() const { return dir.File("RS-232.stn"); }
};

}  // namespace

// ---- device description files ----

TEST_F(XmlFiles, DescriptionFileFillsGroupsAndPoints) {
    // Three bytes more than the 127 that the last group check expects to be kept.
    const std::string longName(130, 'x');
    // The text mixes forms the reader must cope with: a comment between elements, a group under
    // another tag name, a hexadecimal id, a number with trailing letters, a $ colour and a point
    // that the stub declines to create.
    WriteFile(dir.File("T1.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root><!-- points -->\n"
              "<G id=\"1\" name=\"Lämmitys\">"
              "<P extra=\"9\" id=\"10\" name=\"Meno\" mask=\"0\" unit=\"°C\" divisor=\"10.5xyz\" defaultColor=\"$FF\"/>"
              "<P id=\"11\" name=\"Pumppu\" mask=\"4\" OnText=\"Käy\"/>"
              "<P id=\"12\" mask=\"0\" skip=\"1\"/>"
              "<P id=\"13\" mask=\"0\"/>"
              "</G><Other id=\"0x10\" name=\"" + longName + "\"/></Root>");
    // This device is not handed to the connection; it lives and dies with the test, and
    // GetMeasurePoints just fills it.
    CDevice d;
    d.SetIndex(3);
    ASSERT_TRUE(c.GetMeasurePoints(&d, dir.File("T1.xml")));

    TDrawingGroupList groups;
    d.GetDrawingGroups(&groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->id, 1);
    EXPECT_STREQ(groups[0]->name, "Lämmitys");
    // "0x10" is read as hexadecimal, giving 16, and the element counts as a group although its tag
    // is Other and not G.
    EXPECT_EQ(groups[1]->id, 16);
    EXPECT_EQ(std::string(groups[1]->name), std::string(127, 'x'));

    TMeasPointList pts;
    // With -1 the points are not limited to one group.
    d.GetMeasPoints(&pts, -1);
    ASSERT_EQ(pts.size(), 3u);   // the skipped element is left out, the next one read
    // The cast holds because the points read from the file were made by the stub's
    // CreateMeasurePoint, which returns StubPoint objects.
    auto* meno = static_cast<StubPoint*>(pts[0]);
    EXPECT_EQ(meno->extra, 9);
    EXPECT_EQ(meno->GetID(), 10);
    EXPECT_EQ(meno->GetGroupID(), 1);
    // The parent id comes from the index given to the device before reading, not from the file.
    EXPECT_EQ(meno->GetParentDeviceID(), 3);
    EXPECT_EQ(meno->GetName(), "Meno");
    EXPECT_EQ(meno->GetUnit(), "°C");
    // A divisor is read up to the first character that does not fit, so "10.5xyz" gives 10.5. Ids
    // are stricter: "2.5" as a point id stops the reading in the error cases below.
    EXPECT_EQ(meno->GetDivisor(), 10.5);
    // "$FF" is hexadecimal: 15 * 16 + 15 = 255.
    EXPECT_EQ(meno->GetDrawingSettings()->penColor, 255);
    // This element gives no hint texts, so the default pair applies. The next point gives OnText
    // alone, and its off hint is then empty instead of "Pois".
    EXPECT_EQ(meno->GetOnHint(), "Päällä");
    EXPECT_EQ(meno->GetOffHint(), "Pois");

    EXPECT_EQ(pts[1]->GetMask(), 4);
    EXPECT_TRUE(pts[1]->IsDigital());
    EXPECT_EQ(pts[1]->GetOnHint(), "Käy");
    EXPECT_EQ(pts[1]->GetOffHint(), "");
    // Without a divisor attribute the value is 1.0, which leaves a divided reading as it is.
    EXPECT_EQ(pts[1]->GetDivisor(), 1.0);
    EXPECT_EQ(pts[2]->GetID(), 13);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(XmlFiles, LongGroupNameIsCutOnACharacterBoundary) {
    // 126 ASCII bytes and a two-byte letter: 128 bytes, the letter must go whole.
    const std::string name = std::string(126, 'a') + "ä";
    WriteFile(dir.File("T.xml"), "<R><G id=\"1\" name=\"" + name + "\"/></R>");
    CDevice d;
    ASSERT_TRUE(c.GetMeasurePoints(&d, dir.File("T.xml")));
    TDrawingGroupList groups;
    d.GetDrawingGroups(&groups);
    ASSERT_EQ(groups.size(), 1u);
    // A plain cut at 127 bytes would keep the first half of the letter and leave invalid UTF-8, so
    // the name ends one byte earlier, at 126.
    EXPECT_EQ(std::string(groups[0]->name), std::string(126, 'a'));
}

// One faulty second group and the state expected after it. Reading is not rolled back, so the
// counts include the good first group and whatever was added before the bad element.
struct BadDescription {
    const char* name;
    const char* secondGroup;   // follows a good group with one point
    size_t groups, points;     // what stays in the device
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its output in
// place of the raw bytes of the struct.
void PrintTo(const BadDescription& b, std::ostream* os) { *os << b.name; }

class DescriptionErrors : public XmlFiles, public testing::WithParamInterface<BadDescription> {};

// The first group is the same good one in every case, so a count above one group or one point
// comes from the part of the second group that was read before the error.
TEST_P(DescriptionErrors, ReadingStopsAtTheBadElement) {
    const BadDescription& b = GetParam();
    WriteFile(dir.File("T.xml"),
              std::string("<R><G id=\"1\"><P id=\"1\" mask=\"0\"/></G>") + b.secondGroup + "</R>");
    // The counter is static and shared by the whole program, so the check compares with this
    // starting value and not with zero.
    const int alive = StubPoint::alive;
    {
        CDevice d;
        EXPECT_FALSE(c.GetMeasurePoints(&d, dir.File("T.xml")));
        TDrawingGroupList groups;
        TMeasPointList pts;
        d.GetDrawingGroups(&groups);
        d.GetMeasPoints(&pts, -1);
        EXPECT_EQ(groups.size(), b.groups);
        EXPECT_EQ(pts.size(), b.points);
        // The point made for the failing element was discarded, not leaked.
        EXPECT_EQ(StubPoint::alive, alive + static_cast<int>(b.points));
    }
    // A bad value is reported by the return value alone; the operator message belongs to a missing
    // file.
    EXPECT_TRUE(messages.Texts().empty());
}

// A group is added once its own id is read, a point once its attributes have converted. So id "x"
// leaves 1 group, while point id "2.5" leaves 2 groups and 1 point, and the good point 3 after it
// is not reached. In pluginAttribute, point 2 is already in when "z" makes CreateMeasurePoint
// throw, hence 2 and 2. The case names become part of the test names, so they must be plain
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionErrors,
    testing::Values(
        BadDescription{"groupId", "<G id=\"x\"><P id=\"2\" mask=\"0\"/></G>", 1, 1},
        BadDescription{"groupIdMissing", "<G/>", 1, 1},
        BadDescription{"pointId", "<G id=\"2\"><P id=\"2.5\" mask=\"0\"/><P id=\"3\" mask=\"0\"/></G>", 2, 1},
        BadDescription{"mask", "<G id=\"2\"><P id=\"2\" mask=\"\"/></G>", 2, 1},
        BadDescription{"defaultColor", "<G id=\"2\"><P id=\"2\" mask=\"0\" defaultColor=\"red\"/></G>", 2, 1},
        BadDescription{"pluginAttribute", "<G id=\"2\"><P id=\"2\" mask=\"0\"/><P extra=\"z\" id=\"3\" mask=\"0\"/></G>", 2, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(XmlFiles, DescriptionFileMissingOrNotXml) {
    CDevice d;
    EXPECT_FALSE(c.GetMeasurePoints(&d, dir.File("none.xml")));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Laitteen kuvaustiedostoa " + dir.File("none.xml") + " ei löydy!");

    WriteFile(dir.File("bad.xml"), "this is not xml <");
    EXPECT_FALSE(c.GetMeasurePoints(&d, dir.File("bad.xml")));
    EXPECT_EQ(messages.Texts().size(), 1u);   // no message for a file that does not parse
    EXPECT_FALSE(c.GetMeasurePoints(nullptr, dir.File("bad.xml")));
}

// ---- drawing-settings files ----

TEST_F(XmlFiles, SavingANewFileWritesTheLayout) {
    CMeasurePoint* p = AddPoint(0, 2, 7);
    // Characters with a meaning in XML must be escaped on writing; the check below sees them come
    // back unchanged through the parser.
    p->SetName("Meno & <paluu>");
    p->SetUnit("°C");
    // Flags decide what is saved. With the name flag alone, the unit set above is not written, and
    // neither is penColor.
    p->GetDrawingSettings()->changeFlags = DS_NAME_CHANGED;
    p->GetDrawingSettings()->penWidth = 3;
    p->GetDrawingSettings()->indexInLog = 4;
    p->SetPollint(true);
    AddPoint(0, 2, 8);   // unchanged: not written

    ASSERT_TRUE(c.SaveDrawingSettings(c.GetDevices(), Stn(), false, false));
    // A successful save clears the flags, so the next save starts with no changes marked.
    EXPECT_EQ(p->GetDrawingSettings()->changeFlags, 0);

    const std::string text = ReadFile(Stn());
    // rfind with position 0 can match at the start alone, so a result of 0 means that the text
    // begins with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    pugi::xml_document doc;
    pugi::xml_node points = LoadPoints(doc, Stn());
    EXPECT_STREQ(doc.document_element().name(), "TrendDrawingSettings");
    EXPECT_STREQ(points.name(), "MeasPoints");
    ASSERT_EQ(std::distance(points.begin(), points.end()), 1);
    pugi::xml_node e = points.first_child();
    EXPECT_STREQ(e.name(), "MeasPointSetting");
    // A new element gets this basic set even though just the name was flagged; penColor and unit
    // are absent because they wait for their own flags.
    EXPECT_EQ(AttrNames(e), (std::vector<std::string>{"id", "groupId", "deviceIndex", "differenceArea",
                                                      "penWidth", "shiftFactor", "measureName", "poll",
                                                      "penStyle", "indexInLog"}));
    EXPECT_STREQ(e.attribute("id").value(), "7");
    EXPECT_STREQ(e.attribute("groupId").value(), "2");
    EXPECT_STREQ(e.attribute("differenceArea").value(), "0");
    EXPECT_STREQ(e.attribute("penWidth").value(), "3");
    EXPECT_STREQ(e.attribute("measureName").value(), "Meno & <paluu>");
    EXPECT_STREQ(e.attribute("poll").value(), "1");
    EXPECT_STREQ(e.attribute("indexInLog").value(), "4");

    // Only the colour changes: penColor goes at the end, the name stays.
    p->SetName("other");
    // The second save merges into the element already in the file. The new name carries no flag,
    // so the old one must survive; 0xFF00 is 65280 in decimal.
    p->GetDrawingSettings()->penColor = 0xFF00;
    p->GetDrawingSettings()->changeFlags = DS_COLOR_CHANGED;
    ASSERT_TRUE(c.SaveDrawingSettings(c.GetDevices(), Stn(), false, false));
    pugi::xml_document doc2;
    // The node is taken again from the second document, since the earlier handle still shows the
    // first save.
    e = LoadPoints(doc2, Stn()).first_child();
    EXPECT_EQ(AttrNames(e).back(), "penColor");
    EXPECT_STREQ(e.attribute("penColor").value(), "65280");
    EXPECT_STREQ(e.attribute("measureName").value(), "Meno & <paluu>");
}

TEST_F(XmlFiles, WriteAllWidensOnlyChangedPoints) {
    CMeasurePoint* p = AddPoint(1, 0, 1);
    // One flag is enough to make the point count as changed. With the last argument true, its
    // element then gets the full set, penColor and unit included, while the unflagged point 2
    // stays out.
    p->GetDrawingSettings()->changeFlags = DS_POLLING_CHANGED;
    AddPoint(1, 0, 2);
    ASSERT_TRUE(c.SaveDrawingSettings(c.GetDevices(), Stn(), false, true));
    pugi::xml_document doc;
    pugi::xml_node points = LoadPoints(doc, Stn());
    ASSERT_EQ(std::distance(points.begin(), points.end()), 1);
    EXPECT_EQ(AttrNames(points.first_child()),
              (std::vector<std::string>{"id", "groupId", "deviceIndex", "differenceArea", "penWidth",
                                        "penColor", "shiftFactor", "measureName", "unit", "poll",
                                        "penStyle", "indexInLog"}));
}

TEST_F(XmlFiles, ClearAllWithNothingChangedEmptiesThePoints) {
    WriteFile(Stn(), "<TrendDrawingSettings><MeasPoints><MeasPointSetting id=\"1\"/>"
                     "<MeasPointSetting id=\"2\"/></MeasPoints></TrendDrawingSettings>");
    AddPoint(0, 0, 1);
    // With the third argument true, old elements go even when no point is flagged. The point with
    // id 1 is in memory but unchanged, so it is not written back either, and the MeasPoints
    // element itself remains.
    ASSERT_TRUE(c.SaveDrawingSettings(c.GetDevices(), Stn(), true, false));
    pugi::xml_document doc;
    pugi::xml_node points = LoadPoints(doc, Stn());
    EXPECT_STREQ(points.name(), "MeasPoints");
    EXPECT_FALSE(points.first_child());
}

TEST_F(XmlFiles, DuplicateKeysOnlyTheFirstCounts) {
    WriteFile(Stn(),
              "<TrendDrawingSettings><MeasPoints>"
              "<MeasPointSetting id=\"5\" groupId=\"1\" deviceIndex=\"2\" penWidth=\"4\" poll=\"1\" indexInLog=\"0\"/>"
              "<MeasPointSetting id=\"5\" groupId=\"1\" deviceIndex=\"2\" penWidth=\"9\" poll=\"0\"/>"
              "</MeasPoints></TrendDrawingSettings>");
    // Device 2, group 1 and id 5 form the key that both elements carry; the first one must win on
    // loading and on saving.
    CMeasurePoint* p = AddPoint(2, 1, 5);
    c.LoadDrawingSettings(c.GetDevices(), Stn());
    EXPECT_EQ(p->GetDrawingSettings()->penWidth, 4);
    EXPECT_TRUE(p->IsPolling());

    p->GetDrawingSettings()->penWidth = 6;
    // The polling flag alone is raised, yet the new width 6 is written as well. It must go to the
    // first element and leave the 9 in the second.
    p->GetDrawingSettings()->changeFlags = DS_POLLING_CHANGED;
    ASSERT_TRUE(c.SaveDrawingSettings(c.GetDevices(), Stn(), false, false));
    pugi::xml_document doc;
    pugi::xml_node first = LoadPoints(doc, Stn()).first_child();
    EXPECT_STREQ(first.attribute("penWidth").value(), "6");
    EXPECT_STREQ(first.next_sibling().attribute("penWidth").value(), "9");
}

TEST_F(XmlFiles, LoadingRebuildsAndSortsThePollingList) {
    // The indexInLog values run against the order of the elements, so sorting shows: ids 2, 3 and
    // 1 carry 0, 1 and 2. The value 7 checks that a poll other than 1 also switches polling on.
    WriteFile(Stn(),
              "<TrendDrawingSettings><MeasPoints>"
              "<MeasPointSetting id=\"1\" groupId=\"0\" deviceIndex=\"1\" differenceArea=\"0.25\" penWidth=\"2\" "
              "penColor=\"255\" shiftFactor=\"-1.5\" measureName=\"Uusi\" unit=\"kW\" poll=\"1\" penStyle=\"2\" indexInLog=\"2\"/>"
              "<MeasPointSetting id=\"2\" groupId=\"0\" deviceIndex=\"1\" penWidth=\"1\" poll=\"1\" indexInLog=\"0\"/>"
              "<MeasPointSetting id=\"3\" groupId=\"0\" deviceIndex=\"1\" penWidth=\"1\" poll=\"7\" indexInLog=\"1\"/>"
              "<MeasPointSetting id=\"4\" groupId=\"0\" deviceIndex=\"1\" penWidth=\"1\" poll=\"0\" measureName=\"\"/>"
              "</MeasPoints></TrendDrawingSettings>");
    CMeasurePoint* p1 = AddPoint(1, 0, 1);
    CMeasurePoint* p2 = AddPoint(1, 0, 2);
    CMeasurePoint* p3 = AddPoint(1, 0, 3);
    CMeasurePoint* p4 = AddPoint(1, 0, 4);
    CMeasurePoint* p5 = AddPoint(1, 0, 5);   // no element: keeps its settings
    // Set so that the load has something to change or keep: poll "0" must turn polling off, while
    // the empty measureName must leave this name alone.
    p4->SetName("keep");
    p4->SetPollint(true);
    p5->GetDrawingSettings()->penWidth = 8;
    // Point 5 is in the list before loading but has no element, so the rebuilt list must drop it
    // although its pen width stays.
    c.AddPollingPoint(p5);
    // Cleared after the set-up so that the check below sees what loading itself raises.
    c.ClearPending();

    c.LoadDrawingSettings(c.GetDevices(), Stn());
    EXPECT_EQ(*c.GetPollingPoints(), (TMeasPointList{p2, p3, p1}));
    // Equality, not a bit test: the devices-changed event must be the sole one pending.
    EXPECT_EQ(c.Pending(), EVENT_DEVICES_CHANGED);
    const TDrawingSettings& ds = *p1->GetDrawingSettings();
    // The fractions here are exact in binary, so comparing them with equality is sound.
    EXPECT_EQ(ds.differenceArea, 0.25);
    EXPECT_EQ(ds.penWidth, 2);
    EXPECT_EQ(ds.penColor, 255);
    EXPECT_EQ(ds.shiftFactor, -1.5);
    EXPECT_EQ(ds.penStyle, 2);
    EXPECT_EQ(p1->GetName(), "Uusi");
    EXPECT_EQ(p1->GetUnit(), "kW");
    EXPECT_FALSE(p4->IsPolling());
    EXPECT_EQ(p4->GetName(), "keep");
    EXPECT_EQ(p5->GetDrawingSettings()->penWidth, 8);
}

// A missing file counts as no settings: the polling list is emptied, but no event follows and no
// exception is thrown.
TEST_F(XmlFiles, LoadingAMissingFileEmptiesThePollingListSilently) {
    CMeasurePoint* p = AddPoint(1, 0, 1);
    c.AddPollingPoint(p);
    c.ClearPending();
    c.LoadDrawingSettings(c.GetDevices(), dir.File("none.stn"));
    EXPECT_TRUE(c.GetPollingPoints()->empty());
    EXPECT_EQ(c.Pending(), 0);
}

TEST_F(XmlFiles, DecimalsRoundTripUnderADecimalCommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "fi_FI.UTF-8")) GTEST_SKIP() << "no fi_FI.UTF-8 locale";
    CMeasurePoint* p = AddPoint(0, 0, 1);
    p->GetDrawingSettings()->shiftFactor = 0.5;
    p->GetDrawingSettings()->differenceArea = 1234.125;
    p->GetDrawingSettings()->changeFlags = DS_NAME_CHANGED;
    // The result is kept and asserted after the locale is restored: a failing ASSERT returns at
    // once and would leave the comma locale on for later tests in the process.
    const bool saved = c.SaveDrawingSettings(c.GetDevices(), Stn(), false, false);
    // Zeroed so that the values checked at the end can have come from the file alone.
    p->GetDrawingSettings()->shiftFactor = 0;
    p->GetDrawingSettings()->differenceArea = 0;
    c.LoadDrawingSettings(c.GetDevices(), Stn());
    std::setlocale(LC_ALL, old.c_str());

    ASSERT_TRUE(saved);
    pugi::xml_document doc;
    pugi::xml_node e = LoadPoints(doc, Stn()).first_child();
    EXPECT_STREQ(e.attribute("shiftFactor").value(), "0.5");
    EXPECT_STREQ(e.attribute("differenceArea").value(), "1234.125");
    EXPECT_EQ(p->GetDrawingSettings()->shiftFactor, 0.5);
    EXPECT_EQ(p->GetDrawingSettings()->differenceArea, 1234.125);
}

TEST_F(XmlFiles, Latin1FileIsRewrittenInItsOwnEncoding) {
    // "Lämpö" in Latin-1 bytes.
    WriteFile(Stn(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><TrendDrawingSettings><MeasPoints>"
                     "<MeasPointSetting id=\"1\" groupId=\"0\" deviceIndex=\"0\" penWidth=\"1\" poll=\"0\" "
                     "measureName=\"L\xE4mp\xF6\"/></MeasPoints></TrendDrawingSettings>");
    CMeasurePoint* p = AddPoint(0, 0, 1);
    c.LoadDrawingSettings(c.GetDevices(), Stn());
    // Names are UTF-8 in memory whatever the encoding of the file.
    EXPECT_EQ(p->GetName(), "Lämpö");
    // With just the unit flagged, the name in the file must keep its Latin-1 bytes while the new
    // unit is converted from UTF-8 to the same encoding.
    p->GetDrawingSettings()->changeFlags = DS_UNIT_CHANGED;
    p->SetUnit("°C");
    ASSERT_TRUE(c.SaveDrawingSettings(c.GetDevices(), Stn(), false, false));
    const std::string text = ReadFile(Stn());
    EXPECT_NE(text.find("L\xE4mp\xF6"), std::string::npos);
    // The literal is split because C is a hexadecimal digit and would otherwise be taken into the
    // \xB0 escape.
    EXPECT_NE(text.find("unit=\"\xB0" "C\""), std::string::npos);
    EXPECT_NE(text.find("ISO-8859-1"), std::string::npos);
}

// A settings file whose one point element lies levels deep, the wrapping
// elements unknown to the reader.
std::string NestedStn(int levels) {
    std::string open, close;
    // Counting starts at 3 because the root, MeasPoints and the point element are three levels
    // already. For 32 levels this adds 29 wrappers, for 33 it adds 30.
    for (int i = 3; i < levels; ++i) {
        open += "<x>";
        close = "</x>" + close;
    }
    return "<TrendDrawingSettings><MeasPoints>" + open +
           "<MeasPointSetting id=\"1\" groupId=\"0\" deviceIndex=\"1\" penWidth=\"5\" poll=\"1\"/>" + close +
           "</MeasPoints></TrendDrawingSettings>";
}

TEST_F(XmlFiles, SettingsNestedDeeperThanTheSystemWritesAreDamagedAndNeverWritten) {
    CMeasurePoint* p = AddPoint(1, 0, 1);
    const int widthBefore = p->GetDrawingSettings()->penWidth;
    // Deep enough is read as any other file (the nested point is not a points entry).
    WriteFile(Stn(), NestedStn(32));
    // Exactly 32 levels are still accepted. The load finds no entry for the point and empties the
    // polling list, which is why the point is added after this call.
    EXPECT_NO_THROW(c.LoadDrawingSettings(c.GetDevices(), Stn()));
    c.AddPollingPoint(p);
    c.ClearPending();
    // 33 is the first depth past the limit; 20000 shows that a far deeper file ends in the same
    // exception.
    for (const int levels : {33, 20000}) {
        const std::string text = NestedStn(levels);
        WriteFile(Stn(), text);
        // Caught by hand so that the message can be compared too; EXPECT_THROW checks the type
        // alone.
        try {
            c.LoadDrawingSettings(c.GetDevices(), Stn());
            ADD_FAILURE() << "no exception at " << levels;
        } catch (const PollcoreConvertError& e) {
            EXPECT_STREQ(e.what(), "elements nested deeper than 32 levels");
        }
        EXPECT_EQ(p->GetDrawingSettings()->penWidth, widthBefore);
        EXPECT_EQ(*c.GetPollingPoints(), (TMeasPointList{p}));
        EXPECT_EQ(c.Pending(), 0);
        // Flagged so that there is something to save; the refusal then comes from the file and not
        // from a lack of changes.
        p->GetDrawingSettings()->changeFlags = DS_NAME_CHANGED;
        EXPECT_FALSE(c.SaveDrawingSettings(c.GetDevices(), Stn(), false, true));
        EXPECT_EQ(ReadFile(Stn()), text);
    }
    // A devices file as deep is unreadable and kept as it is.
    const std::string devices = dir.File("devices.xml");
    // The root and 40 wrappers make 41 levels, well past the limit, while the Device element after
    // them is shallow and would be readable by itself.
    std::string deep = "<Devices>";
    for (int i = 0; i < 40; ++i) deep += "<x>";
    for (int i = 0; i < 40; ++i) deep += "</x>";
    WriteFile(devices, deep + "<Device address=\"1\" deviceType=\"\"/></Devices>");
    const std::string before = ReadFile(devices);
    // Here the depth error comes back as a null result, whereas the drawing settings above throw.
    EXPECT_EQ(c.LoadDevicesFromFile(devices), nullptr);
    EXPECT_FALSE(c.SaveDevicesToFile(devices));
    EXPECT_EQ(ReadFile(devices), before);
}

// A damaged settings file. The text serves both as the input and as the content expected after a
// refused save; loadThrows marks a file that parses but holds a bad value.
struct DamagedStn {
    const char* name;
    const char* text;
    bool loadThrows;
};

void PrintTo(const DamagedStn& d, std::ostream* os) { *os << d.name; }

class DamagedDrawingSettings : public XmlFiles, public testing::WithParamInterface<DamagedStn> {};

TEST_P(DamagedDrawingSettings, BehaveAsDocumentedAndAreNeverOverwritten) {
    const DamagedStn& d = GetParam();
    WriteFile(Stn(), d.text);
    CMeasurePoint* good = AddPoint(1, 0, 1);
    CMeasurePoint* bad = AddPoint(1, 0, 2);
    // Polled beforehand so that the two outcomes differ visibly: a load that throws keeps this
    // list, one that finds no usable points empties it.
    c.AddPollingPoint(bad);
    c.ClearPending();

    const int widthBefore = good->GetDrawingSettings()->penWidth;
    if (d.loadThrows) {
        try {
            c.LoadDrawingSettings(c.GetDevices(), Stn());
            ADD_FAILURE() << "no exception";
        } catch (const PollcoreConvertError& e) {
            EXPECT_STREQ(e.what(), "'2px' is not a valid integer value");
        }
        // A damaged file changes nothing, not even the points before the bad one; no event.
        EXPECT_EQ(good->GetDrawingSettings()->penWidth, widthBefore);
        EXPECT_FALSE(good->IsPolling());
        EXPECT_EQ(*c.GetPollingPoints(), (TMeasPointList{bad}));
    } else {
        c.LoadDrawingSettings(c.GetDevices(), Stn());
        EXPECT_TRUE(c.GetPollingPoints()->empty());
    }
    EXPECT_EQ(c.Pending(), 0);

    if (d.loadThrows) return;   // the file parses: saving it is allowed
    good->GetDrawingSettings()->changeFlags = DS_NAME_CHANGED;
    // Even with both options on, a file without a readable points element is not replaced.
    EXPECT_FALSE(c.SaveDrawingSettings(c.GetDevices(), Stn(), true, true));
    EXPECT_EQ(ReadFile(Stn()), d.text);
    // The flag survives a refused save, so the change is still marked for a later one.
    EXPECT_EQ(good->GetDrawingSettings()->changeFlags, DS_NAME_CHANGED);
}

// The first text is cut off before its closing tags, the second parses but has no element under
// the root. In the third the bad width stands in the second entry, so a load that applied entries
// as it went would show up as width 5 on the first point.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDrawingSettings,
    testing::Values(
        DamagedStn{"notXml", "<TrendDrawingSettings><MeasPoints>", false},
        DamagedStn{"noRootChild", "<?xml version=\"1.0\"?><TrendDrawingSettings/>", false},
        DamagedStn{"penWidth",
                   "<TrendDrawingSettings><MeasPoints>"
                   "<MeasPointSetting id=\"1\" groupId=\"0\" deviceIndex=\"1\" penWidth=\"5\" poll=\"1\"/>"
                   "<MeasPointSetting id=\"2\" groupId=\"0\" deviceIndex=\"1\" penWidth=\"2px\" poll=\"1\"/>"
                   "</MeasPoints></TrendDrawingSettings>",
                   true}),
    [](const auto& info) { return info.param.name; });

// ---- devices files ----

TEST_F(XmlFiles, DevicesFileRoundTrip) {
    // The device type names the description file: "M1" leads to M1.xml and its two points, while
    // no file is written for "NoSuchModel".
    WriteFile(dir.File("M1.xml"), "<R><G id=\"0\"><P id=\"1\" mask=\"0\"/><P id=\"2\" mask=\"0\"/></G></R>");
    CDevice* a = new CDevice;
    a->SetIndex(4);
    a->SetDeviceTypeStr("M1");
    // The quotation marks must be escaped inside an attribute for the name to come back whole.
    a->SetName("Kattila \"1\"");
    c.AddDevice(a);
    CDevice* b = new CDevice;
    b->SetIndex(9);
    b->SetDeviceTypeStr("NoSuchModel");
    c.AddDevice(b);
    const std::string file = dir.File("devices.xml");
    ASSERT_TRUE(c.SaveDevicesToFile(file));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    EXPECT_STREQ(doc.document_element().name(), "Devices");
    pugi::xml_node e = doc.document_element().first_child();
    EXPECT_STREQ(e.name(), "Device");
    EXPECT_EQ(AttrNames(e), (std::vector<std::string>{"address", "deviceType", "name"}));
    EXPECT_EQ(ReadFile(file).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);

    // A second, empty connection, so what it holds after loading comes from the file. It needs the
    // same XML directory to find M1.xml.
    StubConnection other;
    other.SetXmlDir(dir.Path());
    TDeviceList* list = other.LoadDevicesFromFile(file);
    // The returned pointer is the connection's own list, not a copy that the caller would have to
    // free.
    ASSERT_EQ(list, other.GetDevices());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->GetIndex(), 4);
    EXPECT_EQ((*list)[0]->GetName(), "Kattila \"1\"");
    TMeasPointList pts;
    (*list)[0]->GetMeasPoints(&pts, -1);
    EXPECT_EQ(pts.size(), 2u);
    // The address from the file, 4, is passed on to the points as their parent id.
    EXPECT_EQ(pts[0]->GetParentDeviceID(), 4);
    // Kept although its description file is missing (and the operator was told).
    EXPECT_EQ((*list)[1]->GetDeviceTypeStr(), "NoSuchModel");
    EXPECT_EQ(messages.Texts().size(), 1u);
    // Masked because this check leaves room for other events to be pending as well.
    EXPECT_EQ(other.Pending() & EVENT_DEVICES_CHANGED, EVENT_DEVICES_CHANGED);

    // An existing file keeps its root and gets its children replaced.
    WriteFile(file, "<MyDevices><Old/><Old/></MyDevices>");
    ASSERT_TRUE(c.SaveDevicesToFile(file));
    pugi::xml_document doc2;
    ASSERT_TRUE(doc2.load_file(file.c_str()));
    EXPECT_STREQ(doc2.document_element().name(), "MyDevices");
    // There were two old children and there are two devices, so the count rules out appending,
    // which would give four; the name check below shows that the old ones were replaced.
    EXPECT_EQ(std::distance(doc2.document_element().begin(), doc2.document_element().end()), 2);
    EXPECT_STREQ(doc2.document_element().first_child().name(), "Device");
}

TEST_F(XmlFiles, DamagedDevicesFiles) {
    // A device already in the list shows which failures leave the list alone and which replace it.
    CDevice* kept = new CDevice;
    c.AddDevice(kept);
    c.ClearPending();
    EXPECT_EQ(c.LoadDevicesFromFile(dir.File("none.xml")), nullptr);

    const std::string broken = dir.File("broken.xml");
    WriteFile(broken, "<Devices><Device address=\"1\">");
    EXPECT_EQ(c.LoadDevicesFromFile(broken), nullptr);
    EXPECT_EQ(*c.GetDevices(), (TDeviceList{kept}));
    EXPECT_FALSE(c.SaveDevicesToFile(broken));
    EXPECT_EQ(ReadFile(broken), "<Devices><Device address=\"1\">");
    EXPECT_EQ(c.Pending(), 0);

    // This file parses, so loading gets as far as the second device before the address "one" fails
    // to convert.
    WriteFile(broken, "<Devices><Device address=\"1\" deviceType=\"\"/><Device address=\"one\"/></Devices>");
    try {
        c.LoadDevicesFromFile(broken);
        ADD_FAILURE() << "no exception";
    } catch (const PollcoreConvertError& e) {
        EXPECT_STREQ(e.what(), "'one' is not a valid integer value");
    }
    // Unlike a damaged settings file, this one leaves a partial result: the earlier device has
    // gone from the list and the first device of the file stands in it, yet no event is raised.
    ASSERT_EQ(c.GetDevices()->size(), 1u);
    EXPECT_EQ((*c.GetDevices())[0]->GetIndex(), 1);
    EXPECT_EQ(c.Pending(), 0);
}
