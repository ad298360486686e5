/*
 * Checks the data model under the connection: a measuring point with its running statistics, and a
 * device that holds points by group. The statistics run as a table of cases, each feeding its
 * samples one by one to a new point. The device tests cover the order and filtering of the point
 * lists, the address a device passes on to its points, and the freeing of those points with the
 * device.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Device.h"
#include "MeasurePoint.h"
#include "TestSupport.h"

using testsupport::MakePoint;

TEST(MeasurePoint, NewPointDefaults) {
    CMeasurePoint p;
    // The limits start the wrong way round, minimum above maximum, so that the first sample
    // replaces both: after a single 5.0 each of them is 5.0.
    EXPECT_EQ(p.GetMinValue().value, 4294967295.0);
    EXPECT_EQ(p.GetMaxValue().value, -268435455.0);
    EXPECT_EQ(p.GetAverage(), 0.0);
    EXPECT_EQ(p.GetOnHint(), "Päällä");
    EXPECT_EQ(p.GetOffHint(), "Pois");
    EXPECT_EQ(p.GetDivisor(), 1.0);
    EXPECT_FALSE(p.IsPolling());
    EXPECT_FALSE(p.IsDigital());
    const TDrawingSettings& ds = *p.GetDrawingSettings();
    EXPECT_EQ(ds.changeFlags, 0);
    EXPECT_EQ(ds.seriesIndex, 0);
    EXPECT_EQ(ds.penColor, 0);
}

// One row of the table: the samples and the results expected after the last of them. A minTime of
// 2 means that the second sample was the lowest.
struct StatsCase {
    const char* name;
    std::vector<double> values;   // sample i has time i + 1
    double min, minTime, max, maxTime, average;
};

// GoogleTest finds this function by the argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }

class Statistics : public testing::TestWithParam<StatsCase> {};

TEST_P(Statistics, FollowTheSamples) {
    const StatsCase& c = GetParam();
    CMeasurePoint p;
    for (size_t i = 0; i < c.values.size(); ++i) {
        // In the case "two" the 4.0 carries the error flag and still gives a maximum of 4.0 and an
        // average of 3.0.
        TMeasData s{c.values[i], double(i + 1), i % 2 == 1};   // the error flag is not looked at
        p.UpdateStatistics(&s);
    }
    EXPECT_EQ(p.GetMinValue().value, c.min);
    EXPECT_EQ(p.GetMinValue().time, c.minTime);
    // The flag of the sample is not taken over: in "equalMin" the lowest sample is the second one,
    // which was marked as faulty.
    EXPECT_FALSE(p.GetMinValue().error);
    EXPECT_EQ(p.GetMaxValue().value, c.max);
    EXPECT_EQ(p.GetMaxValue().time, c.maxTime);
    EXPECT_DOUBLE_EQ(p.GetAverage(), c.average);
}

// In "passesZero" the average is 0.0 after two samples. If that were taken for "no samples yet",
// the third would restart it at 5.0 instead of giving (-1 + 1 + 5) / 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Statistics,
    testing::Values(StatsCase{"one", {5.0}, 5.0, 1, 5.0, 1, 5.0},
                    StatsCase{"two", {2.0, 4.0}, 2.0, 1, 4.0, 2, 3.0},
                    // An average of exactly 0.0 is counted like any other.
                    StatsCase{"zeroFirst", {0.0, 4.0}, 0.0, 1, 4.0, 2, 2.0},
                    StatsCase{"zerosThenTen", {0.0, 0.0, 0.0, 10.0}, 0.0, 1, 10.0, 4, 2.5},
                    StatsCase{"passesZero", {-1.0, 1.0, 5.0}, -1.0, 1, 5.0, 3, 5.0 / 3.0},
                    // Equal values keep the time of the first occurrence.
                    StatsCase{"equalMin", {3.0, 1.0, 1.0}, 1.0, 2, 3.0, 1, 5.0 / 3.0},
                    StatsCase{"faultyCounts", {10.0, 20.0, 30.0}, 10.0, 1, 30.0, 3, 20.0}),
    [](const auto& info) { return info.param.name; });

TEST(Device, NewDeviceDefaults) {
    CDevice d;
    EXPECT_EQ(d.GetName(), "?");
    EXPECT_EQ(d.GetIndex(), 0);
    EXPECT_EQ(d.GetDeviceType(), dtUnknown);
    EXPECT_EQ(d.GetDeviceTypeStr(), "");
}

TEST(Device, GetMeasPointsAppendsByGroupInOrder) {
    CDevice d;
    CMeasurePoint* a = MakePoint(1, 1);
    CMeasurePoint* b = MakePoint(2, 2);
    CMeasurePoint* c = MakePoint(3, 1);
    d.AddMeasPoint(a);
    d.AddMeasPoint(b);
    d.AddMeasPoint(c);

    CMeasurePoint sentinel;
    TMeasPointList out{&sentinel};
    d.GetMeasPoints(&out, -1);
    // Group -1 selects all groups. The order is that of adding, not of the group numbers 1, 2, 1,
    // and the entry already in the list stays in front.
    EXPECT_EQ(out, (TMeasPointList{&sentinel, a, b, c}));

    out.clear();
    d.GetMeasPoints(&out, 1);
    EXPECT_EQ(out, (TMeasPointList{a, c}));
    out.clear();
    d.GetMeasPoints(&out, 9);
    EXPECT_TRUE(out.empty());

    EXPECT_EQ(d.GetMeasPoint(1, 0), a);
    // The position counts within the group: c is the third point of the device but the second of
    // group 1.
    EXPECT_EQ(d.GetMeasPoint(1, 1), c);
    EXPECT_EQ(d.GetMeasPoint(1, 2), nullptr);
    EXPECT_EQ(d.GetMeasPoint(2, -1), nullptr);
    d.GetMeasPoints(nullptr, -1);   // no crash
}

TEST(Device, GetPollingPointsSortsTheWholeList) {
    CDevice d;
    std::vector<CMeasurePoint*> pts;
    // Added out of order on purpose: pts[0] gets log index 3, pts[1] gets 1 and pts[2] gets 2.
    for (int idx : {3, 1, 2}) {
        CMeasurePoint* p = MakePoint(static_cast<unsigned short>(idx), 0);
        p->SetPollint(true);
        p->GetDrawingSettings()->indexInLog = idx;
        d.AddMeasPoint(p);
        pts.push_back(p);
    }
    d.AddMeasPoint(MakePoint(9, 0));   // not polled

    CMeasurePoint already;
    already.GetDrawingSettings()->indexInLog = 0;
    CMeasurePoint late;
    late.GetDrawingSettings()->indexInLog = 5;
    TMeasPointList out{&late, &already};
    d.GetPollingPoints(&out);
    // Sorted by indexInLog as 0, 1, 2, 3, 5. The two entries that were there before the call are
    // sorted in with the rest, and the unpolled point is left out.
    EXPECT_EQ(out, (TMeasPointList{&already, pts[1], pts[2], pts[0], &late}));
}

TEST(Device, SetIndexMovesEveryPointAndLaterOnes) {
    CDevice d;
    CMeasurePoint* a = MakePoint(1, 0);
    d.AddMeasPoint(a);
    d.SetIndex(5);
    EXPECT_EQ(a->GetParentDeviceID(), 5);
    CMeasurePoint* b = MakePoint(2, 0);
    // Any parent id set beforehand is overwritten when the device takes the point.
    b->SetParentDeviceID(77);
    d.AddMeasPoint(b);
    EXPECT_EQ(b->GetParentDeviceID(), 5);
    d.SetIndex(0x12345);   // low 16 bits
    EXPECT_EQ(a->GetParentDeviceID(), 0x2345);
}

TEST(Device, NullsAreIgnoredAndDestructionFreesPoints) {
    const int before = testsupport::StubPoint::alive;
    {
        CDevice d;
        d.AddMeasPoint(nullptr);
        d.AddDrawingGroup(nullptr);
        TMeasPointList points;
        TDrawingGroupList groups;
        d.GetMeasPoints(&points, -1);
        d.GetDrawingGroups(&groups);
        EXPECT_TRUE(points.empty());
        EXPECT_TRUE(groups.empty());

        d.AddMeasPoint(new testsupport::StubPoint);
        d.AddMeasPoint(new testsupport::StubPoint);
        d.AddDrawingGroup(new TDrawingGroup{4, "g"});
        d.GetDrawingGroups(&groups);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0]->id, 4);
        EXPECT_EQ(testsupport::StubPoint::alive, before + 2);
    }
    // Destroyed through the virtual destructor.
    EXPECT_EQ(testsupport::StubPoint::alive, before);
}
