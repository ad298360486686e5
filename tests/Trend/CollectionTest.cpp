// Collection: the start's checks and messages, the log file made anew or
// appended to, the question, the controls locked while collecting, the
// worker started and stopped with the connection left open.
#include <sys/resource.h>

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "COnlineManager.h"
#include "Log.h"
#include "TrendRig.h"

namespace {

// Presses the start button of a collection built on a fake connection and checks the messages, the
// locked controls and the log file. Each test has a temporary folder of its own. Cycles are fed in
// by hand through WriteCycle, and ReadLog opens the file with a second CLog, so what is compared
// is what reached the disk.
class CollectionTest : public TrendRig {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/trend2-collection-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Settings.SavingFile = m_Folder + "/log.otr";
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    // A device with two points polled, ready to start.
    void Prepare() {
        CDevice* d = m_Fake.AddTestDevice(0, "Kattila", "QM-410", {"Mittaukset"}, 2);
        // The start tells a null device list from an empty one, and these pointers are what it
        // looks at. Both are null until set here.
        m_DeviceList = m_Fake.GetDevices();
        m_Points = m_Fake.GetPollingPoints();
        for (int i = 0; i < 2; ++i) m_Fake.AddPollingPoint(d->GetMeasPoint(1, i));
        m_Lists->RebuildPollingPoints();
    }
    // The same button starts and stops: a press while Tag is 0 starts the collection, one while it
    // is 1 stops it.
    void Press() { m_Collection->BitBtnStartDrawingClick(); }
    // Collection started, logging to the file; the log's status panel.
    QLabel* StartLogging() {
        Prepare();
        auto* panel = new QLabel(&m_Window);
        // The panel is handed over before the start, so that it receives the text written when the
        // log opens. The window is its parent and deletes it.
        m_Trend->LogHandOver().SetStatusPanel(panel);
        m_SaveToFile->setChecked(true);
        Press();
        return panel;
    }
    int Tag() const { return m_StartDrawingButton->property("Tag").toInt(); }
    // Writes one cycle through the chart's intake.
    void WriteCycle(double value) {
        // The cycle holds pointers to these two locals, which live only until the function
        // returns. The second point gets the value plus one.
        TMeasData a{value, platform::Now(), false}, b{value + 1, platform::Now(), false};
        TMeasDataList cycle{&a, &b};
        m_Trend->HandleOnlineMeasValues(1, &cycle);
    }
    // The log's header names and first point's values, read back.
    std::pair<std::vector<std::string>, std::vector<double>> ReadLog() {
        CLog reader;
        reader.SetLogFile(m_Settings.SavingFile);
        // A file that cannot be read gives two empty lists, so the caller's comparison fails
        // instead of the helper crashing.
        if (!reader.Open(omRead) || !reader.GetPoints()) return {};
        std::vector<std::string> names;
        for (CMeasurePoint* p : *reader.GetPoints()) names.push_back(p->GetLogDeviceName() + "|" + p->GetName());
        std::vector<double> values;
        reader.ReadValues([&](int, const std::vector<TMeasDataList>& lists, int) {
            // Only the first point's list is collected. After WriteCycle(1) and WriteCycle(2) the
            // result is 1 and 2, one value for each cycle; the second point's 2 and 3 are not in
            // it.
            for (TMeasData* v : lists[0]) values.push_back(v->value);
        }, 0, 0);
        return {names, values};
    }

    std::string m_Folder;
};

TEST_F(CollectionTest, EachFailedCheckTellsWhyAndStaysIdle) {
    struct Case {
        const char* expected;
        std::function<void()> arrange;
    };
    // The cases follow the order of the start's checks, each getting further than the one before:
    // no device list, an empty one, no points, no file name, a file that cannot be made, and a
    // file that cannot be read.
    const Case cases[] = {
        {"Hae ensin laitteet!", [] {}},
        {"Ei laitteita!", [this] { m_DeviceList = m_Fake.GetDevices(); }},
        {"Valitse ensin piirrettävät mittaukset!",
         [this] {
             m_Fake.AddTestDevice(0, "K", "QM-410", {"G"}, 1);
             m_DeviceList = m_Fake.GetDevices();
             m_Points = m_Fake.GetPollingPoints();
         }},
        {"Anna tiedostonimi valikossa Muokkaa->Asetukset!",
         [this] {
             Prepare();
             m_SaveToFile->setChecked(true);
             m_Settings.SavingFile.clear();
         }},
        {"Lokitiedoston avaaminen epäonnistui", [this] {
             Prepare();
             m_SaveToFile->setChecked(true);
             m_Settings.SavingFile = m_Folder + "/no/such/folder/log.otr";
             m_AutoStartPending = true;   // no question before the open
         }},
        // A log that reading refuses is not appended to.
        {"Lokitiedoston avaaminen epäonnistui", [this] {
             Prepare();
             m_SaveToFile->setChecked(true);
             m_Settings.SavingFile = m_Folder + "/late.otr";
             CLog log;
             log.SetLogFile(m_Settings.SavingFile);
             log.AddPoint("Kattila(QM-410)", "p", "C", false);
             ASSERT_TRUE(log.Open(omCreate));
             TMeasData late{1, platform::EncodeDateTime(2300, 1, 1), false};
             // A failed assertion in here leaves only this lambda; the loop below still presses
             // the button.
             ASSERT_TRUE(log.WriteValues({&late}));
             // Closed before the press, so the start finds a finished file that nobody else holds
             // open.
             log.Close();
             m_AutoStartPending = true;
         }},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so what the previous one arranged is taken away first.
        // Otherwise its devices would carry the next case past the check it is meant to stop at.
        m_Fake.ClearDevices();
        m_DeviceList = nullptr;
        m_Points = nullptr;
        m_Settings.SavingFile = m_Folder + "/log.otr";
        m_SaveToFile->setChecked(false);
        m_Messages.clear();
        c.arrange();
        Press();
        // Exactly one message: the start stops at the first failed check and does not go on to
        // report later ones.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.expected});
        EXPECT_EQ(Tag(), 0) << c.expected;
    }
}

TEST_F(CollectionTest, AConnectionThatDoesNotOpenStopsTheStartQuietly) {
    Prepare();
    m_Fake.connectResult = false;
    Press();
    // One attempt and no retry. Collection adds no message of its own when the connection fails.
    EXPECT_EQ(m_Fake.connects, 1);
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_EQ(Tag(), 0);
}

TEST_F(CollectionTest, StartLocksStopUnlocksAndLeavesTheConnectionOpen) {
    Prepare();
    // A real manager on the fake connection, so IsPolling shows whether the worker was truly
    // started. Its callback drops the values.
    COnlineManager manager(true, [](int, TMeasDataList*) {});
    manager.SetConnection(&m_Fake);
    m_OnlineManager = &manager;
    m_PollInterval->setValue(7);
    Press();
    ASSERT_EQ(Tag(), 1);
    EXPECT_EQ(m_StartDrawingButton->text(), QString::fromUtf8("Lopeta keräys"));
    EXPECT_TRUE(manager.IsPolling());
    EXPECT_EQ(m_SchedulerCalls, 1);
    for (QWidget* w : std::vector<QWidget*>{m_Lists->AddToPollingButton, m_Lists->RemoveFromPollingButton,
                                            m_Lists->FindDevicesButton, m_SaveToFile, m_SaveAutomAsBitmap,
                                            m_ConnectionSettings, m_OpenConnectionButton})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(m_Settings1->isEnabled());
    EXPECT_FALSE(m_OpenLog->isEnabled());

    Press();
    EXPECT_EQ(Tag(), 0);
    EXPECT_EQ(m_StartDrawingButton->text(), QString::fromUtf8("Aloita keräys"));
    EXPECT_FALSE(manager.IsPolling());
    EXPECT_EQ(m_Fake.GetConnectionState(), csConnected);
    EXPECT_EQ(m_Fake.disconnects, 0);
    for (QWidget* w : std::vector<QWidget*>{m_Lists->AddToPollingButton, m_SaveToFile, m_OpenConnectionButton})
        EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(m_OpenLog->isEnabled());

    // Starting again does not reopen.
    Press();
    // The first stop left the connection open, so the count of connects stays at 1.
    EXPECT_EQ(m_Fake.connects, 1);
    Press();
    // The manager is a local of this test. The pointer is cleared before it goes out of scope,
    // after the last press has stopped the polling.
    m_OnlineManager = nullptr;
}

TEST_F(CollectionTest, FirstStartAsksAndMakesTheFileAnewSecondAppends) {
    Prepare();
    m_SaveToFile->setChecked(true);
    // Refusing must leave everything as it was: the collection idle and the log unopened.
    m_Answer = platform::MsgResult::No;
    Press();
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0].text, "Loki tiedoston nykyinen sisältö tyhjennetään, haluatko jatkaa");
    EXPECT_EQ(m_Messages[0].caption, "Tiedosto tyhjennetään");
    EXPECT_EQ(m_Messages[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(Tag(), 0);
    EXPECT_FALSE(m_Collection->LogWriter()->IsOpen());

    m_Answer = platform::MsgResult::Yes;
    Press();
    ASSERT_EQ(Tag(), 1);
    WriteCycle(1);
    WriteCycle(2);
    Press();   // stop closes the file
    EXPECT_FALSE(m_Collection->LogWriter()->IsOpen());
    auto [names, values] = ReadLog();
    // Each name is the device with its type in brackets, then the group and the point's number
    // within it.
    EXPECT_EQ(names, (std::vector<std::string>{"Kattila(QM-410)|Mittaukset/1", "Kattila(QM-410)|Mittaukset/2"}));
    EXPECT_EQ(values, (std::vector<double>{1, 2}));

    // Unchanged list, existing file: appended without a question.
    m_Messages.clear();
    Press();
    EXPECT_TRUE(m_Messages.empty());
    WriteCycle(3);
    Press();
    EXPECT_EQ(ReadLog().second, (std::vector<double>{1, 2, 3}));

    // A changed list asks again and starts the file anew.
    m_Lists->SetPollingListChanged(true);
    Press();
    EXPECT_EQ(m_Messages.size(), 1u);
    WriteCycle(4);
    Press();
    EXPECT_EQ(ReadLog().second, (std::vector<double>{4}));
}

TEST_F(CollectionTest, AutomaticStartAppendsToAnExistingFileWithoutAsking) {
    Prepare();
    m_SaveToFile->setChecked(true);
    Press();
    WriteCycle(1);
    Press();
    ASSERT_EQ(ReadLog().second, (std::vector<double>{1}));

    m_Messages.clear();
    // In a start by hand this would ask and empty the file. The pending automatic start takes
    // precedence, so the 2 lands after the 1.
    m_Lists->SetPollingListChanged(true);   // as after a program start
    m_AutoStartPending = true;
    Press();
    EXPECT_TRUE(m_Messages.empty());
    WriteCycle(2);
    Press();
    EXPECT_EQ(ReadLog().second, (std::vector<double>{1, 2}));

    // Without a file, or with an empty one, an automatic start makes one,
    // still without asking.
    for (bool touched : {false, true}) {
        std::filesystem::remove(m_Settings.SavingFile);
        // The temporary stream creates a file of zero length and closes it at the end of the
        // statement. Such a file has no header to append to and has to be treated like a missing
        // one.
        if (touched) std::ofstream(m_Settings.SavingFile).flush();
        Press();
        EXPECT_TRUE(m_Messages.empty()) << touched;
        EXPECT_TRUE(m_Collection->LogWriter()->IsOpen()) << touched;
        WriteCycle(3);
        Press();
        EXPECT_EQ(ReadLog().second, (std::vector<double>{3})) << touched;
    }
}

TEST_F(CollectionTest, LogCapacityLabel) {
    // The period grows in step with the interval, by about 0.81 days for each unit: 5 gives about
    // 4.05, shown as 4.1, and 60 gives 48.6.
    const std::pair<int, const char*> cases[] = {{5, "Lokiin 4.1 vrk"}, {1, "Lokiin 0.8 vrk"}, {60, "Lokiin 48.6 vrk"}};
    for (const auto& [interval, text] : cases) {
        m_PollInterval->setValue(interval);
        m_Collection->PollIntervalChange();
        EXPECT_EQ(m_LoggingPeriod->text(), QString(text));
    }
}

// The file system refuses to let the log grow past its present size, as a
// full disk does, for as long as the guard lives.
class DiskFull {
public:
    DiskFull() {
        // Going over the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the file operation return an error instead, so this has to come before the limit is
        // lowered.
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit full = m_Old;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without privileges. The limit holds for the whole process, not just for the
        // log.
        full.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~DiskFull() {
        // The reverse of the constructor's order: the limit goes back first, so the signal is
        // never live while the limit is still zero.
        setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }

private:
    rlimit m_Old{};
    void (*m_OldHandler)(int);
};

TEST_F(CollectionTest, AFailingLogStopsLoggingVisiblyKeepsDrawingAndIsTriedAgain) {
    QLabel& panel = *StartLogging();
    ASSERT_EQ(Tag(), 1);
    const QString logging = QString::fromStdString("Lokitiedosto:" + m_Settings.SavingFile);
    EXPECT_EQ(panel.text(), logging);
    WriteCycle(1);
    // Drops the question asked at the first start, so that only messages about the failing log are
    // counted below.
    m_Messages.clear();

    QCPGraph* first = m_Series[(*m_Points)[0]->GetDrawingSettings()->seriesIndex];
    {
        DiskFull full;
        // Within a few cycles the log has to grow and cannot.
        for (int n = 0; n < 10 && !m_Trend->LogHandOver().Failing(); ++n) WriteCycle(100 + n);
        ASSERT_TRUE(m_Trend->LogHandOver().Failing());
        // Counted once the log is failing, so the difference of two comes from the cycles 200 and
        // 201 alone.
        const int drawn = first->dataCount();
        WriteCycle(200);
        WriteCycle(201);
        EXPECT_EQ(first->dataCount(), drawn + 2);   // drawing goes on
        // Runs what is queued in the event loop before the panel and the messages are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.text(), QString::fromStdString("Loki pysähtynyt:" + m_Settings.SavingFile));
        ASSERT_EQ(MessageTexts().size(), 1u);   // one message, not one a cycle
        EXPECT_NE(MessageTexts()[0].find(m_Settings.SavingFile), std::string::npos) << MessageTexts()[0];
        EXPECT_NE(MessageTexts()[0].find("kirjoittaminen epäonnistui"), std::string::npos) << MessageTexts()[0];
        // A log that closed meanwhile is opened again at the next try.
        m_Collection->LogWriter()->Close();
    }
    // The limit was lifted at the end of the block above. This cycle is the next try, and it is
    // stored itself, not used up by reopening the file.
    WriteCycle(2);
    EXPECT_FALSE(m_Trend->LogHandOver().Failing());
    EXPECT_EQ(panel.text(), logging);
    WriteCycle(3);
    Press();
    QCoreApplication::processEvents();
    EXPECT_EQ(MessageTexts().size(), 1u);

    const std::vector<double> values = ReadLog().second;
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values.front(), 1);
    // How many of the cycles from 100 on were stored before the log had to grow is left open, so
    // only the first value and the last two are compared.
    EXPECT_EQ(std::vector<double>(values.end() - 2, values.end()), (std::vector<double>{2, 3}));
    // A cycle that arrives while the log is failing is drawn but lost to the file; it is not kept
    // and written later.
    EXPECT_EQ(std::count(values.begin(), values.end(), 200), 0);
}

TEST_F(CollectionTest, ALogWhoseFolderIsRemovedStopsVisiblyAndIsMadeAgainWhenTheFolderReturns) {
    const std::string folder = m_Folder + "/gone";
    std::filesystem::create_directory(folder);
    // Set before StartLogging, because the start opens the file at this path.
    m_Settings.SavingFile = folder + "/trend.otr";
    QLabel& panel = *StartLogging();
    ASSERT_EQ(Tag(), 1);
    WriteCycle(1);
    m_Messages.clear();

    // On Linux a deleted file can still be written through an open handle. The loss therefore has
    // to be noticed from the path, not from a failed write alone.
    std::filesystem::remove_all(folder);
    WriteCycle(2);
    WriteCycle(3);
    EXPECT_TRUE(m_Trend->LogHandOver().Failing());
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.text(), QString::fromStdString("Loki pysähtynyt:" + m_Settings.SavingFile));
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_NE(MessageTexts()[0].find("kirjoittaminen epäonnistui"), std::string::npos) << MessageTexts()[0];

    std::filesystem::create_directory(folder);
    // The folder is back but empty, so this cycle has to create the file again before it can be
    // stored.
    WriteCycle(4);
    EXPECT_FALSE(m_Trend->LogHandOver().Failing());
    EXPECT_EQ(panel.text(), QString::fromStdString("Lokitiedosto:" + m_Settings.SavingFile));
    WriteCycle(5);
    Press();
    // A new log where the old one was, with the values from the resume on.
    EXPECT_EQ(ReadLog().second, (std::vector<double>{4, 5}));
    // Still the one message from the failure: resuming shows in the panel only.
    EXPECT_EQ(MessageTexts().size(), 1u);
}

}  // namespace
