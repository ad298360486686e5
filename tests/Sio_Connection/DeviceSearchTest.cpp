// Finding the controller at address 0 by its identification variables.
#include "SioFixture.h"

namespace siotest {
namespace {

// Turns every character into a byte, including zeros inside the string, without adding a closing
// zero.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

class DeviceSearchTest : public SioTest {
protected:
    // Runs the operator's find-devices command; the single device or null.
    CDevice* FindOne() {
        m_Connection->ConnectAndFindDevices();
        TDeviceList* devices = m_Connection->GetDevices();
        // Anything but exactly one device gives null. A repeated search must therefore replace the
        // earlier result; if it added to the list, the second call in a loop would fail.
        return devices->size() == 1 ? devices->front() : nullptr;
    }
    size_t PointCount(CDevice* device) {
        TMeasPointList points;
        device->GetMeasPoints(&points, -1);
        return points.size();
    }
};

TEST_F(DeviceSearchTest, NewerControllerGivesNameModelAndItsPoints) {
    WriteComPort(kEmulatorComPort);
    // Passing true connects and searches within the call, so the device is there without a
    // find-devices command.
    m_Connection->LoadConnectionSettings(true);   // the viewer's start to collect at once
    ASSERT_EQ(m_Connection->GetDevices()->size(), 1u);
    CDevice* device = m_Connection->GetDevices()->front();
    EXPECT_EQ(device->GetIndex(), 0);
    EXPECT_EQ(device->GetName(), "ABCD");
    EXPECT_EQ(device->GetDeviceTypeStr(), "QM-410");
    // The description file and the emulated controller must agree on the number of points, and an
    // undisturbed search shows no message.
    EXPECT_EQ(PointCount(device), m_Emulator.Points(0).size());
    EXPECT_TRUE(m_Messages.Texts().empty());

    // Every point of the description reads what the controller holds.
    TMeasPointList points;
    device->GetMeasPoints(&points, -1);
    for (CMeasurePoint* point : points) {
        TMeasData sample;
        EXPECT_TRUE(m_Connection->ReadMeasurePoint(point, &sample)) << point->GetName();
        EXPECT_FALSE(sample.error);
        const auto expected = m_Emulator.PointValue(0, point->GetName());
        ASSERT_TRUE(expected) << point->GetName();
        EXPECT_DOUBLE_EQ(sample.value, *expected) << point->GetName();
        // A point is digital exactly when its description gives it a bit mask.
        EXPECT_EQ(point->IsDigital(), point->GetMask() != 0);
    }
}

TEST_F(DeviceSearchTest, Variable95WithoutNameFlagKeepsABlankName) {
    // The first byte tells whether a name is set, the next four hold the name and the model
    // follows up to a zero. With the flag 0 the characters WXYZ are ignored and the name becomes
    // one space, while the model is still read.
    m_Emulator.SetVariable(0, 95, {0, 'W', 'X', 'Y', 'Z', 'Q', 'M', '-', '4', '1', '0', 0});
    Open();
    CDevice* device = FindOne();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetName(), " ");
    EXPECT_EQ(device->GetDeviceTypeStr(), "QM-410");
}

// The reply may end inside any field. {1, 'A', 'B'} ends within the name, giving "AB" and an empty
// model; nine bytes leave four for the model, "QM-8".
TEST_F(DeviceSearchTest, ShortVariable95ReadsOnlyTheBytesItHas) {
    struct Case {
        std::vector<uint8_t> reply;
        std::string name, model;
    } cases[] = {
        {{1, 'A', 'B'}, "AB", ""},
        {{1, 'A', 'B', 'C', 'D', 'Q', 'M', '-', '8'}, "ABCD", "QM-8"},
        // Seven characters at most, also without a closing zero.
        {Text("\x01" "ABCDQM-390KXYZ"), "ABCD", "QM-390K"},
    };
    Open();
    for (const Case& c : cases) {
        m_Emulator.SetVariable(0, 95, c.reply);
        CDevice* device = FindOne();
        ASSERT_TRUE(device) << c.model;
        EXPECT_EQ(device->GetName(), c.name);
        EXPECT_EQ(device->GetDeviceTypeStr(), c.model);
    }
}

TEST_F(DeviceSearchTest, OlderControllerIsToldByTheWordInVariable1) {
    emulators::ControllerSpec older;
    older.model = "QM-390R";
    // The controller is replaced before the line opens, so the search meets the older one from its
    // first request.
    UseController(older);   // answers no variable 95
    Open();
    CDevice* device = FindOne();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetName(), " ");
    EXPECT_EQ(device->GetDeviceTypeStr(), "QM-390R");
    EXPECT_EQ(PointCount(device), m_Emulator.Points(0).size());
    EXPECT_TRUE(m_Messages.Texts().empty());
}

// The model follows from whichever of the words 410 and 390R comes first in the text. In "xx410
// 390R" they start at 2 and 6, so 410 wins. The explicit length 9 keeps the two zero bytes, which
// a plain literal would lose.
TEST_F(DeviceSearchTest, Variable1WordsAnywhereInTheText) {
    struct Case {
        std::string text, model;
    } cases[] = {
        {"xx410 390R", "QM-410"},       // the first position wins
        {"390R410", "QM-390R"},
        {"V3 QM-410", "QM-410"},         // at the very end of the reply
        {std::string("QM-390R\0\0", 9), "QM-390R"},
    };
    // Without variable 95 the search has to fall back on the text of variable 1.
    m_Emulator.RemoveVariable(0, 95);
    Open();
    for (const Case& c : cases) {
        m_Emulator.SetVariable(0, 1, Text(c.text));
        CDevice* device = FindOne();
        ASSERT_TRUE(device) << c.text;
        EXPECT_EQ(device->GetDeviceTypeStr(), c.model) << c.text;
    }
}

TEST_F(DeviceSearchTest, NoKnownWordOrNoAnswerGivesNoDevices) {
    m_Emulator.RemoveVariable(0, 95);
    // Holds neither word: the 41 at the end is the start of 410 cut short, so a match must not be
    // taken from a partial word at the end of the reply.
    m_Emulator.SetVariable(0, 1, Text("QM-850 V1.0 41"));
    Open();
    m_Connection->ConnectAndFindDevices();
    EXPECT_TRUE(m_Connection->GetDevices()->empty());

    m_Emulator.RemoveVariable(0, 1);
    m_Connection->ConnectAndFindDevices();
    EXPECT_TRUE(m_Connection->GetDevices()->empty());
    // Each of the two searches reports once: the first got a text it could not use, the second got
    // no answer.
    EXPECT_EQ(m_Messages.Texts(), (std::vector<std::string>{"Ei laitteita!", "Ei laitteita!"}));
}

TEST_F(DeviceSearchTest, ModelWithoutDescriptionFileStillGivesTheDevice) {
    // The literal is split because a hex escape takes in all hex digits that follow; "\x01ABCD"
    // would be read as one oversized character.
    m_Emulator.SetVariable(0, 95, Text("\x01" "ABCDQM-999"));
    Open();
    CDevice* device = FindOne();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetDeviceTypeStr(), "QM-999");
    EXPECT_EQ(PointCount(device), 0u);
    // The user is told the full path looked for, but the device stays in the list, without points.
    EXPECT_EQ(m_Messages.Texts(),
              std::vector<std::string>{"Laitteen kuvaustiedostoa " + XmlDir() + "/QM-999.xml ei löydy!"});
}

TEST_F(DeviceSearchTest, BadIndexInDescriptionKeepsThePointsBeforeIt) {
    const std::string xml = m_Temp.Path() + "/xml";
    std::filesystem::create_directories(xml);
    // Point B has a start index that is not a number. Reading stops there, so C is lost as well
    // although its own indexes are valid, and A remains.
    std::ofstream(xml + "/QM-410.xml")
        << "<?xml version=\"1.0\"?>\n<D>\n <G id=\"1\" name=\"Mittaukset\">\n"
           "  <P nvIndex=\"16\" dataStartIndex=\"0\" dataEndIndex=\"1\" id=\"1\" name=\"A\" mask=\"0\"/>\n"
           "  <P nvIndex=\"16\" dataStartIndex=\"x\" dataEndIndex=\"3\" id=\"2\" name=\"B\" mask=\"0\"/>\n"
           "  <P nvIndex=\"16\" dataStartIndex=\"4\" dataEndIndex=\"5\" id=\"3\" name=\"C\" mask=\"0\"/>\n"
           " </G>\n</D>\n";
    // The folder must be set before the search, which is when the description of the found model
    // is read.
    m_Connection->SetXmlDir(xml);
    Open();
    CDevice* device = FindOne();
    ASSERT_TRUE(device);
    TMeasPointList points;
    device->GetMeasPoints(&points, -1);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->GetName(), "A");
}

TEST_F(DeviceSearchTest, NotConnectedEmptiesTheListsWithoutLineTraffic) {
    Open();
    CDevice* device = FindOne();
    ASSERT_TRUE(device);
    TMeasPointList points;
    device->GetMeasPoints(&points, -1);
    // Puts a point in the polling list, so that both lists have something to lose when the search
    // runs without a connection.
    m_Connection->AddPollingPoint(points.front());
    m_Connection->Disconnect();
    // Cleared after the disconnect, so the count at the end covers FindDevices alone. That call
    // must return null and empty both lists without sending a request.
    m_Emulator.ClearRequests();

    EXPECT_EQ(m_Connection->FindDevices(), nullptr);
    EXPECT_TRUE(m_Connection->GetDevices()->empty());
    EXPECT_TRUE(m_Connection->GetPollingPoints()->empty());
    EXPECT_EQ(m_Emulator.RequestCount(), 0u);
}

}  // namespace
}  // namespace siotest
