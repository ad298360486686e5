// Stopping collection while a slow controller keeps a poll under way: the
// lists, the device search and the log opening wait until that poll has been
// handed over, so no late value reaches another point or a file, and the
// search never frees points under the worker.
#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>

#include "COnlineManager.h"
#include "Log.h"
#include "LiveViewer.h"
#include "LogViewing.h"
#include "PointLists.h"

namespace {

class CollectionStop : public LiveViewer {
protected:
    // Slow replies, so a poll of the three variables lasts over a second.
    void SlowController() {
        emulators::LineFaults slow;
        slow.delay = std::chrono::milliseconds(400);
        m_Controller.SetFaults(slow);
    }

    // Every command that changes the polling list, the devices or the drawn points.
    std::vector<std::pair<const char*, bool>> Commands() const {
        TPointLists& lists = m_Window->PointLists();
        return {{"Laitteet", lists.FindDevicesButton->isEnabled()},
                {"Lisää kerättäviin", lists.AddToPollingButton->isEnabled()},
                {"Poista kerättävistä", lists.RemoveFromPollingButton->isEnabled()},
                {"Avaa", m_Window->OpenBtn->isEnabled()},
                {"Avaa ja piirrä loki", m_Window->Avaajapiirrloki1->isEnabled()}};
    }
    bool AllEnabled() const {
        const auto c = Commands();
        return std::all_of(c.begin(), c.end(), [](const auto& e) { return e.second; });
    }

    // Stops while a poll is under way; the commands stay locked until it is handed over.
    void StopDuringPoll() {
        ASSERT_TRUE(WaitForPoll());
        ASSERT_TRUE(m_Window->OnlineManager()->IsPollUnderWay());
        m_Window->StartDrawingButton->click();
        ASSERT_EQ(Tag(m_Window->StartDrawingButton), 0);
        for (const auto& [name, enabled] : Commands()) EXPECT_FALSE(enabled) << name << " enabled under the poll";
    }
};

TEST_F(CollectionStop, DeviceSearchWaitsForThePollUnderWay) {
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    SlowController();
    ASSERT_NO_FATAL_FAILURE(StopDuringPoll());
    m_Window->PointLists().FindDevicesButton->click();   // refused while locked
    EXPECT_EQ(m_Window->Points()->size(), 3u);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return AllEnabled(); }, 10000));
    EXPECT_FALSE(m_Window->OnlineManager()->IsPollUnderWay());
    // Now the search may free the points: nothing reads them.
    m_Controller.ClearFaults();
    testsupport::WithQuietOutput([&] { m_Window->PointLists().FindDevicesButton->click(); });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m_Window->Points()->size() == 3u; }));
}

TEST_F(CollectionStop, LatePollNeverReachesAnotherPoint) {
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    CMeasurePoint* setPoint = (*m_Window->Points())[1];
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Values(setPoint).empty(); }));
    SlowController();
    ASSERT_NO_FATAL_FAILURE(StopDuringPoll());
    TPointLists& lists = m_Window->PointLists();
    lists.ListViewPollingPoints->setCurrentItem(lists.ListViewPollingPoints->topLevelItem(0));
    lists.RemoveFromPollingButtonClick();   // refused while locked
    EXPECT_EQ(m_Window->Points()->size(), 3u);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return AllEnabled(); }, 10000));
    lists.ListViewPollingPoints->setCurrentItem(lists.ListViewPollingPoints->topLevelItem(0));
    lists.RemoveFromPollingButton->click();
    ASSERT_EQ(m_Window->Points()->size(), 2u);
    ASSERT_EQ((*m_Window->Points())[0], setPoint);
    for (double v : Values(setPoint)) EXPECT_EQ(v, kSetPoint);
}

TEST_F(CollectionStop, LatePollNeverReachesAnOpenedLog) {
    // A log of one point whose values are all 1.
    const std::string file = m_Folder + "/shown.otr";
    {
        CLog writer;
        writer.SetLogFile(file);
        writer.AddPoint("Laite(QM)", "Loki", "C", false);
        ASSERT_TRUE(writer.Open(omCreate));
        TMeasData v{1.0, 46000.0, false};
        TMeasDataList cycle{&v};
        ASSERT_TRUE(writer.WriteValues(cycle));
        writer.Close();
    }
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    SlowController();
    ASSERT_NO_FATAL_FAILURE(StopDuringPoll());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return AllEnabled(); }, 10000));
    m_Window->LogViewing().OpenLogFile(file);
    ASSERT_EQ(m_Window->Points()->size(), 1u);
    // Longer than a poll and its interval: nothing more arrives.
    m_Controller.ClearRequests();
    EXPECT_FALSE(testsupport::WaitUntil([&] { return !m_Controller.Requests().empty(); }, 2500));
    EXPECT_EQ(Values((*m_Window->Points())[0]), std::vector<double>{1.0});
}

}  // namespace
