// Every model's description file, and its points as the controller serves
// them: read through the pseudo-terminal and decoded as the plug-in does.
#include <gmock/gmock.h>
#include <pugixml.hpp>

#include <map>
#include <set>
#include <thread>

#include "EmulatorFixture.h"
#include "platform/DateTime.h"

using namespace emutest;

namespace {

// Each model's XML file is read independently of the emulator and used as the yardstick for what
// the emulator serves. ReadFile flattens groups and points into FilePoint entries, whose start and
// end are inclusive byte indexes into variable nv, and whose mask is nonzero for a digital point.
// The parameterised tests check the file itself, then the served bytes decoded with its layout,
// then values pinned through the emulator. The Plant tests leave the line aside and look at how
// the simulated values depend on time and seed, and at what AddController refuses.
struct FilePoint {
    std::string group, name, unit, onText;
    int groupId = 0, id = 0, nv = 0, start = 0, end = 0, mask = 0;
    double divisor = 1;
};

std::vector<FilePoint> ReadFile(const std::string& model) {
    pugi::xml_document doc;
    // A failed load is recorded without stopping, since an ASSERT cannot be used in a function
    // that returns a value. The list then comes back empty, and the size check in
    // DescriptionFileIsSound stops there.
    EXPECT_TRUE(doc.load_file((XmlDir() + "/" + model + ".xml").c_str())) << model;
    std::vector<FilePoint> out;
    for (pugi::xml_node g : doc.document_element().children()) {
        for (pugi::xml_node p : g.children()) {
            FilePoint f;
            f.group = g.attribute("name").value();
            // Absent numbers become -1 instead of a plausible 0, so that the range checks on
            // group, start and end can tell them from real ones.
            f.groupId = g.attribute("id").as_int(-1);
            f.name = p.attribute("name").value();
            f.unit = p.attribute("unit").value();
            f.onText = p.attribute("OnText").value();
            f.id = p.attribute("id").as_int(-1);
            f.nv = p.attribute("nvIndex").as_int(-1);
            f.start = p.attribute("dataStartIndex").as_int(-1);
            f.end = p.attribute("dataEndIndex").as_int(-1);
            f.mask = p.attribute("mask").as_int(-1);
            // An absent divisor becomes 0, which the check for a divisor above zero rejects before
            // anyone divides by it.
            f.divisor = p.attribute("divisor").as_double(0);
            EXPECT_FALSE(std::string(p.attribute("defaultColor").value()).empty()) << f.name;
            out.push_back(f);
        }
    }
    return out;
}

class ModelPoints : public EmulatorTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ModelPoints, DescriptionFileIsSound) {
    const std::string model = GetParam();
    auto points = ReadFile(model);
    // This must stop the test: with an empty list the loop below would check nothing.
    ASSERT_GE(points.size(), 5u);
    // Variables the controller uses for itself and the text messages.
    const std::set<int> reserved = {1, 45, 0x37, 95, 0x60, 0x61, 0x62, 0x63};
    std::set<std::string> names;
    // An id needs to be unique only inside its group, so groups 1 and 2 may both have a point 3.
    std::set<std::pair<int, int>> keys;
    bool digital = false, analogue = false;
    for (const auto& p : points) {
        SCOPED_TRACE(model + " " + p.name);
        EXPECT_GE(p.groupId, 0);
        EXPECT_LE(p.group.size(), 127u);
        EXPECT_TRUE(names.insert(p.name).second) << "names identify points";
        EXPECT_TRUE(keys.insert({p.groupId, p.id}).second) << "group and id identify points";
        EXPECT_EQ(reserved.count(p.nv), 0u);
        EXPECT_GE(p.start, 0);
        EXPECT_LE(p.start, p.end);
        // Both indexes are inclusive: start 4 and end 7 give a difference of 3 and a value of four
        // bytes.
        EXPECT_LE(p.end - p.start, 3) << "a value is at most four bytes";
        EXPECT_GT(p.divisor, 0);
        // The mask decides the kind of point. A digital one needs a text for its on state, an
        // analogue one a unit that the later range checks know.
        if (p.mask != 0) {
            digital = true;
            EXPECT_FALSE(p.onText.empty());
        } else {
            analogue = true;
            EXPECT_TRUE(p.unit == "°C" || p.unit == "%") << p.unit;
        }
    }
    EXPECT_TRUE(digital && analogue);
}

TEST_P(ModelPoints, ServedWhereTheFileSays) {
    const std::string model = GetParam();
    Add(0, model);
    auto points = ReadFile(model);
    // Equal counts rule out extra points in the emulator, which the loop over the file's points
    // would not notice.
    EXPECT_EQ(emu.Points(0).size(), points.size());
    for (const auto& p : points) {
        SCOPED_TRACE(model + " " + p.name);
        Bytes reply = ReadVar(0, static_cast<uint8_t>(p.nv));
        ASSERT_TRUE(SumOk(reply));
        ASSERT_EQ(reply[1] & 1, 0);
        Bytes data = Data(reply);
        // The end index is inclusive, so the data must be longer than it. Stopping here also keeps
        // DecodePoint from being given indexes beyond the reply.
        ASSERT_GT(data.size(), static_cast<size_t>(p.end));
        double v = DecodePoint(data, p.start, p.end, p.mask, p.divisor);
        // The two values match to the last digit only because the plant is frozen; on a running
        // clock the value could move between the read and the query.
        EXPECT_DOUBLE_EQ(v, *emu.PointValue(0, p.name));
        if (p.mask) {
            // A digital point decodes to 0 when off and 10 when on, not to 0 and 1.
            EXPECT_TRUE(v == 0 || v == 10);
        } else if (p.unit == "%") {
            EXPECT_TRUE(v >= 0 && v <= 100) << v;
        } else {
            EXPECT_TRUE(v > -45 && v < 95) << v;
        }
    }
}

TEST_P(ModelPoints, PinnedValuesDecodeExactly) {
    const std::string model = GetParam();
    Add(0, model);
    for (const auto& p : ReadFile(model)) {
        SCOPED_TRACE(model + " " + p.name);
        // Negative, to exercise the sign, where the range can hold it.
        double want = p.mask ? 10 : (p.end > p.start ? -12.5 : 21.0);
        double set = p.mask ? 1 : want;
        ASSERT_TRUE(emu.SetPointValue(0, p.name, set));
        Bytes data = Data(ReadVar(0, static_cast<uint8_t>(p.nv)));
        // The tolerance is half a step of the stored value: divisor 10 allows 0.05, and divisor 1
        // allows 0.5, so -12.5 may be stored as -12 or -13. The tiny extra term absorbs
        // floating-point error at that edge.
        EXPECT_NEAR(DecodePoint(data, p.start, p.end, p.mask, p.divisor), want, 0.5 / p.divisor + 1e-9);
    }
    // Digital points share bytes: switching one off leaves the others on.
    for (const auto& p : ReadFile(model)) {
        if (!p.mask) continue;
        ASSERT_TRUE(emu.SetPointValue(0, p.name, 0));
        Bytes data = Data(ReadVar(0, static_cast<uint8_t>(p.nv)));
        EXPECT_EQ(DecodePoint(data, p.start, p.end, p.mask, p.divisor), 0) << p.name;
        // Only the first digital point is switched off. The others are still on from the loop
        // above, and the counts below depend on that.
        break;
    }
    size_t on = 0;
    for (const auto& p : ReadFile(model))
        if (p.mask && emu.PointValue(0, p.name) == 10.0) ++on;
    size_t digital = 0;
    for (const auto& p : ReadFile(model)) digital += p.mask != 0;
    // One fewer than all shows that clearing one bit left its neighbours in the same byte alone.
    // Two points with the same byte and mask would go off together and fail here.
    EXPECT_EQ(on, digital - 1);
}

INSTANTIATE_TEST_SUITE_P(AllModels, ModelPoints,
                         ::testing::Values("QM-410", "QM-270", "QM-390K", "QM-850", "QM-14", "QM-390R"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "QM-390K" becomes "QM_390K". The loop variable is a
                             // reference, so the copy in n is changed in place.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

class Plant : public EmulatorTest {};

TEST_F(Plant, WinterAndSummerBehaveLikeAHeatingPlant) {
    Add(0, "QM-850");
    emu.SetPlantTime(platform::EncodeDateTime(2026, 1, 15, 6, 0));
    double outdoor = *emu.PointValue(0, "Ulkolämpötila");
    double supply = *emu.PointValue(0, "Menovesi LP1");
    double ret = *emu.PointValue(0, "Paluuvesi LP1");
    double room = *emu.PointValue(0, "Huonelämpötila LP1");
    EXPECT_LT(outdoor, 5);
    // The temperatures must fall along the way the heat takes: supply above return, and return
    // above the room it warms.
    EXPECT_GT(supply, ret);
    EXPECT_GT(ret, room);
    EXPECT_NEAR(room, *emu.PointValue(0, "Huonelämpötilan asetusarvo LP1"), 1.0);
    EXPECT_NEAR(supply, *emu.PointValue(0, "Menoveden asetusarvo LP1"), 2.0);
    EXPECT_GT(*emu.PointValue(0, "Menoveden asetusarvo LP1"), *emu.PointValue(0, "Menoveden asetusarvo LP2"))
        << "radiators run hotter than floor heating";
    EXPECT_EQ(*emu.PointValue(0, "Pumppu LP1"), 10);
    EXPECT_EQ(*emu.PointValue(0, "Kesäkatkaisu"), 0);
    EXPECT_GT(*emu.PointValue(0, "Säätöventtiili LP1"), 0);

    // The same controller is moved to a July afternoon. The values follow the new plant time at
    // once, with no need to run through the months between.
    emu.SetPlantTime(platform::EncodeDateTime(2026, 7, 15, 15, 0));
    EXPECT_GT(*emu.PointValue(0, "Ulkolämpötila"), 17);
    EXPECT_EQ(*emu.PointValue(0, "Pumppu LP1"), 0);
    EXPECT_EQ(*emu.PointValue(0, "Kesäkatkaisu"), 10);
    EXPECT_EQ(*emu.PointValue(0, "Säätöventtiili LP1"), 0);
}

TEST_F(Plant, SeededNoiseRepeatsAndTimeMovesValues) {
    Add(0, "QM-410");
    double t = platform::EncodeDateTime(2026, 3, 1, 12, 0);
    emu.SetPlantTime(t);
    double a = *emu.PointValue(0, "Ulkolämpötila");
    // Plant time counts in days, so 1.0 / 24 is one hour.
    emu.SetPlantTime(t + 1.0 / 24);
    double b = *emu.PointValue(0, "Ulkolämpötila");
    EXPECT_NE(a, b);
    emu.SetPlantTime(t);
    // Exact equality is meant: with the seed unchanged, a value depends on the plant time and not
    // on the times visited in between.
    EXPECT_EQ(*emu.PointValue(0, "Ulkolämpötila"), a);
    emu.SetSeed(8);
    double other = *emu.PointValue(0, "Ulkolämpötila");
    EXPECT_NEAR(other, a, 1.0) << "the seed changes only the noise";

    // Sped up, the plant clock runs ahead of real time.
    emu.Freeze(false);
    emu.SetSpeedUp(3600);
    double start = emu.PlantTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // a little real time
    // At 3600 times real speed, 20 ms make 72 plant seconds. Asking for just 10, written as a
    // fraction of a day, leaves a wide margin.
    EXPECT_GT(emu.PlantTime() - start, 10.0 / 86400);
}

TEST_F(Plant, UnknownControllersAndModels) {
    emulators::ControllerSpec s;
    s.model = "QM-999";
    std::string error;
    EXPECT_FALSE(emu.AddController(s, &error));
    EXPECT_THAT(error, ::testing::HasSubstr("QM-999"));
    s.model = "QM-410";
    // The spec is reused with one thing changed at a time, so each refusal has a single cause:
    // first the model, then address 32, and at the end the address already taken.
    s.address = 32;
    EXPECT_FALSE(emu.AddController(s, &error));
    s.address = 4;
    EXPECT_TRUE(emu.AddController(s, &error));
    EXPECT_FALSE(emu.AddController(s, &error)) << "address in use";
    // An unknown point and an address without a controller both give an empty optional, so callers
    // that dereference it directly must know that the point exists.
    EXPECT_FALSE(emu.PointValue(4, "Ei tällaista").has_value());
    EXPECT_FALSE(emu.PointValue(5, "Ulkolämpötila").has_value());
}

}  // namespace
