// Reading a point: the byte range of a device variable as a signed
// big-endian number, masked and divided.
#include <cmath>

#include "SioFixture.h"
#include "platform/DateTime.h"

namespace siotest {
namespace {

// The single-read tests keep their data in this variable. The first test writes the same number as
// "0x28", and the silent-controller test uses 40 to 45.
constexpr int kVariable = 40;

// Points come from the connection's own factory, and traffic is judged by the emulator's request
// log. A test sets the variable's reply and calls Open() before a read can succeed. Points belong
// to the test, while the connection's polling list holds bare pointers to them.
class ReadPointTest : public SioTest {
protected:
    // A point of the plug-in's own class, made as the description file makes it.
    std::unique_ptr<CMeasurePoint> MakePoint(std::vector<CPointElement::Attribute> attributes) {
        // The element ends with this call while the point lives on, so creation must take all it
        // needs from the attributes.
        const CPointElement element(std::move(attributes));
        return std::unique_ptr<CMeasurePoint>(m_Connection->CreateMeasurePoint(&element));
    }
    std::unique_ptr<CMeasurePoint> MakePoint(int start, int end, int mask = 0, double divisor = 1.0) {
        auto point = MakePoint({{"nvIndex", std::to_string(kVariable)},
                                {"dataStartIndex", std::to_string(start)},
                                {"dataEndIndex", std::to_string(end)}});
        // Mask and divisor go through setters, not attributes. The defaults 0 and 1.0 leave the
        // raw number unchanged.
        point->SetMask(mask);
        point->SetDivisor(divisor);
        return point;
    }
    // Counts over all controllers since the last ClearRequests(). A retry counts as a request of
    // its own.
    size_t RequestsFor(int variable) const {
        size_t n = 0;
        for (const auto& r : m_Emulator.Requests()) n += r.variable == variable;
        return n;
    }
};

TEST_F(ReadPointTest, PointReadsWhereItsElementSays) {
    EXPECT_EQ(m_Connection->CreateMeasurePoint(nullptr), nullptr);
    m_Emulator.SetVariable(0, kVariable, {0x00, 0x00, 0x00, 0x01, 0x02});
    // Two different bytes show how many were read: the first alone gives 5, both would give
    // 0x0506, which is 1286.
    m_Emulator.SetVariable(0, 0, {0x05, 0x06});
    Open();
    TMeasData sample;
    // The attribute accepts hexadecimal: 0x28 is 40. Bytes 3 and 4, 0x01 and 0x02, give 258.
    auto full = MakePoint({{"nvIndex", "0x28"}, {"dataStartIndex", "3"}, {"dataEndIndex", "4"}});
    ASSERT_TRUE(m_Connection->ReadMeasurePoint(full.get(), &sample));
    EXPECT_EQ(sample.value, 0x0102);

    // Empty or absent attributes are 0: the first byte of variable 0.
    auto empty = MakePoint({{"nvIndex", ""}});
    ASSERT_TRUE(m_Connection->ReadMeasurePoint(empty.get(), &sample));
    EXPECT_EQ(sample.value, 5.0);
    EXPECT_FALSE(empty->IsDigital());
    // Being digital follows the current mask, so setting one after creation is enough.
    empty->SetMask(2);
    EXPECT_TRUE(empty->IsDigital());
}

TEST_F(ReadPointTest, DecodesTheByteRange) {
    // Worked rows: 0xFF38 is -200 as a signed number, and divided by 10 gives -20. A mask turns
    // the result into 10 when a masked bit is set and 0 when none is, before the division: 0xFFFC
    // with mask 0x8000 is on, so 10 / 2 gives 5. A divisor of 0 fails the read even where the
    // number is 0 or the point is digital.
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        int start, end, mask;
        double divisor;
        bool ok;
        // Compared only when ok is true; the failing rows just carry 0.
        double value;
    } cases[] = {
        {"two bytes, negative", {0x00, 0x00, 0xFF, 0x38}, 2, 3, 0, 10, true, -20.0},
        {"two bytes, positive", {0x01, 0x2C}, 0, 1, 0, 10, true, 30.0},
        {"reply one byte short", {0x00, 0x00, 0xFF}, 2, 3, 0, 10, false, 0},
        {"one byte 0x80", {0x80}, 0, 0, 0, 1, true, -128.0},
        {"one byte 0x7F", {0x7F}, 0, 0, 0, 1, true, 127.0},
        {"four bytes", {0x80, 0x00, 0x00, 0x00}, 0, 3, 0, 1, true, -2147483648.0},
        {"five bytes keep the last four", {0x12, 0x80, 0x00, 0x00, 0x01}, 0, 4, 0, 1, true, -2147483647.0},
        {"start after end: the byte at start", {0x00, 0x05, 0xFE}, 2, 1, 0, 1, true, -2.0},
        {"start outside the reply", {0x00, 0x05, 0xFE}, 3, 1, 0, 1, false, 0},
        {"mask 4, raw 12: on", {0x0C}, 0, 0, 4, 1, true, 10.0},
        {"mask 4, raw 8: off", {0x08}, 0, 0, 4, 1, true, 0.0},
        {"mask on a negative number", {0xFF, 0xFC}, 0, 1, 0x8000, 2, true, 5.0},
        {"divisor 0", {0x00, 0x05}, 0, 1, 0, 0, false, 0},
        {"divisor 0, value 0", {0x00, 0x00}, 0, 1, 0, 0, false, 0},
        {"divisor 0, digital", {0x01}, 0, 0, 1, 0, false, 0},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Emulator.SetVariable(0, kVariable, c.reply);
        auto point = MakePoint(c.start, c.end, c.mask, c.divisor);
        TMeasData sample;
        // Taken before the read, as the earliest time a good sample may bear.
        const double before = platform::Now();
        EXPECT_EQ(m_Connection->ReadMeasurePoint(point.get(), &sample), c.ok);
        EXPECT_EQ(sample.error, !c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(sample.value, c.value);
            EXPECT_GE(sample.time, before);
        }
        // Checked on failed reads too: a divisor of 0 must not leave an infinity or NaN in the
        // sample.
        EXPECT_TRUE(std::isfinite(sample.value));
    }
}

TEST_F(ReadPointTest, PointOfAnotherDeviceAddressesItsVariable) {
    emulators::ControllerSpec second;
    second.address = 2;
    std::string error;
    ASSERT_TRUE(m_Emulator.AddController(second, &error)) << error;
    // The same variable holds 1 at address 0 and 2 at address 2, so the value tells which
    // controller answered.
    m_Emulator.SetVariable(0, kVariable, {0x00, 0x01});
    m_Emulator.SetVariable(2, kVariable, {0x00, 0x02});
    Open();
    auto point = MakePoint(0, 1);
    point->SetParentDeviceID(2);
    TMeasData sample;
    ASSERT_TRUE(m_Connection->ReadMeasurePoint(point.get(), &sample));
    EXPECT_EQ(sample.value, 2.0);
}

TEST_F(ReadPointTest, OneFailedRequestIsRetriedOnce) {
    m_Emulator.SetVariable(0, kVariable, {0x00, 0x07});
    Open();
    auto point = MakePoint(0, 1);

    emulators::LineFaults once;
    once.errorBit = true;
    // Limits the fault to one request, so the retry meets a healthy line. The second half sets no
    // limit, and there both requests fail.
    once.remaining = 1;
    m_Emulator.SetControllerFaults(0, once);
    m_Emulator.ClearRequests();
    TMeasData sample;
    EXPECT_TRUE(m_Connection->ReadMeasurePoint(point.get(), &sample));
    EXPECT_FALSE(sample.error);
    EXPECT_EQ(sample.value, 7.0);
    EXPECT_EQ(RequestsFor(kVariable), 2u);

    emulators::LineFaults always;
    always.errorBit = true;
    m_Emulator.SetControllerFaults(0, always);
    m_Emulator.ClearRequests();
    sample = TMeasData{};
    EXPECT_FALSE(m_Connection->ReadMeasurePoint(point.get(), &sample));
    EXPECT_TRUE(sample.error);
    EXPECT_EQ(RequestsFor(kVariable), 2u);   // at most two requests a read
}

TEST_F(ReadPointTest, ClosedLineMarksTheSampleWithoutTraffic) {
    m_Emulator.SetVariable(0, kVariable, {0x00, 0x07});
    auto point = MakePoint(0, 1);
    TMeasData sample;
    EXPECT_FALSE(m_Connection->ReadMeasurePoint(point.get(), &sample));
    EXPECT_TRUE(sample.error);

    // A point of another plug-in's class cannot be read either.
    Open();
    // A plain base-class point, not one made by this connection's factory. The zero count below
    // covers this read and the one on the closed line, since the log is not cleared between them.
    CMeasurePoint foreign;
    sample = TMeasData{};
    EXPECT_FALSE(m_Connection->ReadMeasurePoint(&foreign, &sample));
    EXPECT_TRUE(sample.error);
    EXPECT_EQ(RequestsFor(kVariable), 0u);
}

TEST_F(ReadPointTest, PollingReadsEveryPollingPoint) {
    m_Emulator.SetVariable(0, kVariable, {0x00, 0x07, 0x01});
    Open();
    // The ranges overlap in byte 1, and the values must come back in the order the points were
    // added.
    auto a = MakePoint(0, 1);
    auto b = MakePoint(1, 2);
    m_Connection->AddPollingPoint(a.get());
    m_Connection->AddPollingPoint(b.get());
    TMeasDataList values;
    EXPECT_TRUE(m_Connection->GetPollingPointsValues(&values));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]->value, 7.0);
    EXPECT_EQ(values[1]->value, 0x0701);
    m_Connection->GetPollingPoints()->clear();   // the points are the test's
}

// Points on fields of one variable share its one exchange in a poll and
// each keeps its own error mark; the next poll asks again.
TEST_F(ReadPointTest, PollReadsEachVariableOnce) {
    constexpr int kOther = 41;
    m_Emulator.SetVariable(0, kVariable, {0x00, 0x07, 0x01});
    m_Emulator.SetVariable(0, kOther, {0x00, 0x09});
    Open();
    std::vector<std::unique_ptr<CMeasurePoint>> points;
    points.push_back(MakePoint(0, 1));
    // Without dataStartIndex the range starts at 0, so this reads bytes 0 and 1. It also sits
    // between points of the other variable, so sharing cannot depend on neighbours in the list.
    points.push_back(MakePoint({{"nvIndex", std::to_string(kOther)}, {"dataEndIndex", "1"}}));
    points.push_back(MakePoint(1, 2));
    points.push_back(MakePoint(2, 3));   // beyond the reply
    points.push_back(MakePoint(2, 2, 1, 1.0));
    for (auto& p : points) m_Connection->AddPollingPoint(p.get());
    for (int poll = 0; poll < 2; ++poll) {
        SCOPED_TRACE(poll);
        m_Emulator.ClearRequests();
        TMeasDataList values;
        // The poll succeeds although the fourth point fails; that failure shows only in its own
        // sample.
        EXPECT_TRUE(m_Connection->GetPollingPointsValues(&values));
        EXPECT_EQ(RequestsFor(kVariable), 1u);
        EXPECT_EQ(RequestsFor(kOther), 1u);
        ASSERT_EQ(values.size(), points.size());
        const std::pair<bool, double> expected[] = {{false, 7.0}, {false, 9.0}, {false, 0x0701}, {true, 0}, {false, 10.0}};
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(values[i]->error, expected[i].first) << i;
            if (!expected[i].first) EXPECT_EQ(values[i]->value, expected[i].second) << i;
            // The same as a read of that point alone.
            TMeasData alone;
            // These single reads send requests of their own, so they must come after the counts
            // above. The next round clears the log.
            EXPECT_EQ(m_Connection->ReadMeasurePoint(points[i].get(), &alone), !expected[i].first) << i;
            EXPECT_EQ(alone.value, values[i]->value) << i;
        }
    }
    // Empties the list before the local points are destroyed, as the connection outlives them.
    m_Connection->GetPollingPoints()->clear();
}

// A controller that left two variables in a row unanswered is not asked for
// the rest of the poll; the next poll asks again, other controllers are read,
// and a single lost variable costs only its own points.
TEST_F(ReadPointTest, SilentControllerCostsAPollTwoReads) {
    emulators::ControllerSpec second;
    second.address = 2;
    std::string error;
    ASSERT_TRUE(m_Emulator.AddController(second, &error)) << error;
    constexpr int kVariables = 6;
    for (int v = 0; v < kVariables; ++v) {
        m_Emulator.SetVariable(0, kVariable + v, {0x00, static_cast<uint8_t>(v)});
        m_Emulator.SetVariable(2, kVariable + v, {0x01, static_cast<uint8_t>(v)});
    }
    Open();
    std::vector<std::unique_ptr<CMeasurePoint>> points;
    for (int v = 0; v < kVariables; ++v) {
        // Devices alternate, so even indexes belong to address 0 and odd ones to address 2;
        // errorsOf relies on this. It also puts an answer from address 2 between the two misses of
        // address 0, so misses must be counted per controller.
        for (int device : {0, 2}) {
            points.push_back(MakePoint({{"nvIndex", std::to_string(kVariable + v)}, {"dataEndIndex", "1"}}));
            points.back()->SetParentDeviceID(device);
            m_Connection->AddPollingPoint(points.back().get());
        }
    }
    const auto requestsTo = [this](int device) {
        size_t n = 0;
        for (const auto& r : m_Emulator.Requests()) n += r.device == device;
        return n;
    };
    const auto errorsOf = [](const TMeasDataList& values, int device) {
        int n = 0;
        // Adds 1 for a failed sample whose index parity fits the device: index 3 counts for device
        // 2, index 4 for device 0.
        for (size_t i = 0; i < values.size(); ++i) n += values[i]->error && (i % 2 == 0) == (device == 0);
        return n;
    };

    emulators::LineFaults silent;
    silent.silent = true;
    m_Emulator.SetControllerFaults(0, silent);
    for (int poll = 0; poll < 3; ++poll) {
        SCOPED_TRACE(poll);
        m_Emulator.ClearRequests();
        TMeasDataList values;
        EXPECT_TRUE(m_Connection->GetPollingPointsValues(&values));
        EXPECT_EQ(requestsTo(0), 4u);   // two variables, each asked twice
        EXPECT_EQ(requestsTo(2), static_cast<size_t>(kVariables));
        // The four variables that were never asked for are marked as errors too, not left looking
        // like good samples.
        EXPECT_EQ(errorsOf(values, 0), kVariables);
        EXPECT_EQ(errorsOf(values, 2), 0);
    }

    // One variable lost (both its requests), then answers again.
    silent.remaining = 2;
    m_Emulator.SetControllerFaults(0, silent);
    m_Emulator.ClearRequests();
    TMeasDataList values;
    EXPECT_TRUE(m_Connection->GetPollingPointsValues(&values));
    // The first variable takes two requests and the other five one each, 7 in all. One miss alone
    // must not stop the asking.
    EXPECT_EQ(requestsTo(0), static_cast<size_t>(kVariables) + 1);
    EXPECT_EQ(errorsOf(values, 0), 1);
    EXPECT_TRUE(values[0]->error);
    m_Connection->GetPollingPoints()->clear();
}

}  // namespace
}  // namespace siotest
