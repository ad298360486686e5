// Drawing a stored log file: its points and colours, a file longer than a
// series keeps online, the failures and what they leave behind, the return
// to online, the commands locked while a file is read, the progress window;
// and the value lists of the values tab.
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "ChartTime.h"
#include "Log.h"
#include "LogViewing.h"
#include "MessageForm.h"
#include "TrendRig.h"
#include "ValueLists.h"
#include "ViewerFixture.h"
#include "testsupport/Fifo.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so two readings compare exactly. A file that
// does not exist reads as an empty string, which lets the missing-file case go through the same
// comparison as the rest.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A log of points "p0".. with one sample of each every 5 s from At(0); the
// value of point i in cycle c is i * 1000 + c. lastTime, when given, is the
// time of the last cycle.
void WriteLog(const std::string& path, int points, int cycles, const std::string& unit = "C",
              std::optional<platform::TDateTime> lastTime = std::nullopt) {
    CLog log;
    log.SetLogFile(path);
    log.ClearPoints();
    // The last argument is true for every point but the last: three points pass true, true, false.
    for (int i = 0; i < points; ++i) log.AddPoint("Kattila(QM-410)", "p" + std::to_string(i), unit, i + 1 < points);
    // A fatal failure here returns from this helper alone; the calling test carries on with
    // whatever the file holds by then.
    ASSERT_TRUE(log.Open(omCreate)) << log.GetErrorText();
    std::vector<TMeasData> samples(points);
    TMeasDataList list;
    // The list points into samples, which already has its final size, so the pointers stay valid
    // while each cycle overwrites the same elements.
    for (TMeasData& s : samples) list.push_back(&s);
    for (int c = 0; c < cycles; ++c) {
        // With lastTime given and 30 cycles, cycles 0 to 28 run from At(0) to At(140) and cycle 29
        // alone jumps to the given time.
        const platform::TDateTime time = lastTime && c + 1 == cycles ? *lastTime : At(5.0 * c);
        for (int i = 0; i < points; ++i) samples[i] = TMeasData{i * 1000.0 + c, time, false};
        ASSERT_TRUE(log.WriteValues(list));
    }
    log.Close();
}

// Three pages of junk in the middle of the file, among the samples.
void DamageTheMiddle(const std::string& path) {
    // Opening for reading and writing together keeps the existing contents; writing alone would
    // truncate the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Half the size, rounded down to a 4096-byte page: 100000 bytes give 50000, which lies in page
    // 12, so the junk starts at 49152. From six pages up it fits without lengthening the file.
    f.seekp(static_cast<std::streamoff>(fs::file_size(path) / 2 / 4096 * 4096));
    const std::string junk(3 * 4096, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Puts a log viewer and the value lists on the rig's chart and lists, with one polled point as the
// online state. The tests open files through m_View and then look at the rig's members to see what
// was changed or put back.
class LogViewingTest : public TrendRig {
protected:
    LogViewingTest() {
        m_Settings.SavingFile = "/var/log/trend.otr";
        m_EndButton = new QToolButton(&m_Window);
        // Disabled from the start, because nothing is drawn from a file yet; ExpectOnlineButtons
        // looks for this same state after a return.
        m_EndButton->setEnabled(false);
        m_OpenBtn = new QToolButton(&m_Window);
        m_FilePanel = new QLabel(&m_Window);
        m_Clear = new QAction(&m_Window);
        // The device list and the points are assigned further down, and some tests change
        // m_MaxPointsPerPen later still, so the tests count on the links following these members.
        const TTrendLinks links{m_Chart,      m_Series,        m_Points,          m_DeviceList,
                                m_Connection, m_OnlineManager, m_MaxPointsPerPen, m_StartDrawingButton};
        m_Values = std::make_unique<TValueLists>(links, m_Lists->ComboBox_Measure, m_ValuesTab);
        // The two inner lists, widgets first and then actions, are the commands that the locking
        // test expects to be disabled during a reading. A command added here belongs in that
        // test's check too.
        TLogViewControls controls{&m_Window, m_EndButton, m_StartDrawingButton, m_FilePanel,
                                  {m_OpenBtn, m_EndButton, m_StartDrawingButton, m_TabSheet1},
                                  {m_OpenLog, m_Settings1, m_Clear}};
        m_View = std::make_unique<TLogViewing>(links, m_Settings, *m_Trend, *m_Lists, *m_Values,
                                               std::move(controls), [this] { ++m_FullViews; });
        // Online: one polled point of the fake connection.
        CDevice* d = m_Fake.AddTestDevice(0, "Kattila", "QM-410", {"Mittaukset"}, 1);
        m_DeviceList = m_Fake.GetDevices();
        m_Fake.AddPollingPoint(d->GetMeasPoint(1, 0));
        m_Points = m_Fake.GetPollingPoints();
        m_Lists->RebuildPollingPoints();
    }
    // The viewer was built on *m_Values, so it goes first. Both go while the rig's chart, lists
    // and window still exist, since the base class is destroyed after this body.
    ~LogViewingTest() override {
        m_View.reset();
        m_Values.reset();
    }

    std::string File(const std::string& name) { return m_Dir.File(name); }
    std::vector<std::string> FolderFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_Dir.Path())) names.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to make the lists
        // from before and after an opening comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Goes through the series index in the point's drawing settings, because point i need not sit
    // on series i.
    QCPGraph* SeriesOfPoint(int i) const {
        return m_Series[(*m_Points)[i]->GetDrawingSettings()->seriesIndex];
    }
    void ExpectOnlineButtons() {
        EXPECT_FALSE(m_EndButton->isEnabled());
        EXPECT_TRUE(m_StartDrawingButton->isEnabled());
        EXPECT_TRUE(m_Lists->FindDevicesButton->isEnabled());
    }

    testsupport::TempDir m_Dir;
    // The plain pointers below belong to m_Window, their Qt parent, which deletes them.
    QToolButton* m_EndButton;
    QToolButton* m_OpenBtn;
    QLabel* m_FilePanel;
    QAction* m_Clear;
    // Raised by the callback given to m_View, so a test can tell how often the full view was asked
    // for.
    int m_FullViews = 0;
    std::unique_ptr<TValueLists> m_Values;
    std::unique_ptr<TLogViewing> m_View;
};

TEST_F(LogViewingTest, FileLongerThanASeriesKeepsWithMorePointsThanSeriesIsDrawnWholeInDefaultColours) {
    // The file has 250 samples a point against this limit of 100, so a series cut by the online
    // rule would fail the count below. Its 17 points also go two past the 15 default colours.
    m_MaxPointsPerPen = 100;
    const std::string path = File("month.otr");
    WriteLog(path, 17, 250);
    m_View->OpenLogFile(path);

    EXPECT_TRUE(m_Messages.empty());
    ASSERT_EQ(m_Points->size(), 17u);
    EXPECT_GE(m_Series.size(), 17u);
    for (int i = 0; i < 17; ++i) {
        CMeasurePoint* p = (*m_Points)[i];
        // Points 0 to 14 take their colour from the table; 15 and 16 have no entry there and share
        // the fallback.
        EXPECT_EQ(p->GetDrawingSettings()->penColor, i < 15 ? DEFAULT_PEN_COLORS[i] : 0xFF0000) << i;
        EXPECT_EQ(SeriesOfPoint(i)->pen().color(), FromTColor(p->GetDrawingSettings()->penColor)) << i;
        ASSERT_EQ(SeriesOfPoint(i)->dataCount(), 250) << i;
        // The end iterator is one past the last sample, hence the step back. For point 3 the last
        // value is 3 * 1000 + 249 = 3249.
        EXPECT_EQ((SeriesOfPoint(i)->data()->constEnd() - 1)->value, i * 1000.0 + 249) << i;
    }
    // The cycles follow the first point; the view reaches back to the first sample.
    EXPECT_EQ(m_Trend->SampleCounter(), 250);
    // Second 503 lies between cycle 100 at 500 s and cycle 101 at 505 s. It is 3 s from the first
    // and 2 s from the second, so the nearer index, 101, is expected.
    EXPECT_EQ(m_Trend->CursorIndexMap().Find(MakeTimeKey(At(5 * 100 + 3))), 101);
    EXPECT_LE(m_Chart->xAxis->range().lower, ToAxisTime(At(0)));
    EXPECT_EQ(m_FullViews, 1);

    EXPECT_EQ(m_FilePanel->text().toStdString(), "Avattu tiedosto: " + path);
    EXPECT_TRUE(m_EndButton->isEnabled());
    // The polling list shows the file's points now, so the commands that would start collecting or
    // change what is polled have to stay disabled.
    for (QWidget* w : {static_cast<QWidget*>(m_StartDrawingButton), static_cast<QWidget*>(m_Lists->FindDevicesButton),
                       static_cast<QWidget*>(m_Lists->AddToPollingButton),
                       static_cast<QWidget*>(m_Lists->RemoveFromPollingButton)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(m_PollingList->topLevelItemCount(), 17);
    EXPECT_EQ(m_Lists->ComboBox_Measure->count(), 17);
    EXPECT_FALSE(m_View->ProgressWindow()->isVisible());
}

TEST_F(LogViewingTest, ManyPointsFillTheListsOnceAndMakeNoLegendEntries) {
    // Filling a list once a point made the rows written grow with the square of the points.
    const std::string path = File("wide.otr");
    constexpr int kPoints = 60;
    WriteLog(path, kPoints, 1);
    // Counting starts after the fixture has filled the lists, so its online row is left out.
    // Refilling the whole list after each of the 60 points would give 1 + 2 + ... + 60 = 1830 rows
    // instead of 60.
    int cursorRows = 0, pollingRows = 0;
    // The signal gives the first and last row inclusive, so rows 0 to 59 inserted at once count as
    // 60.
    QObject::connect(m_Lists->ListViewCursorValues->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { cursorRows += last - first + 1; });
    QObject::connect(m_PollingList->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { pollingRows += last - first + 1; });
    m_View->OpenLogFile(path);
    ASSERT_TRUE(m_Messages.empty());
    EXPECT_EQ(cursorRows, kPoints);
    EXPECT_EQ(pollingRows, kPoints);
    // Each point on a series of its own, the lowest free ones.
    std::vector<int> indexes;
    for (CMeasurePoint* p : *m_Points) indexes.push_back(p->GetDrawingSettings()->seriesIndex);
    // Which point got which series is left open; sorted, the indexes have to be exactly 0 to 59,
    // with no gap and no series used twice.
    std::sort(indexes.begin(), indexes.end());
    for (int i = 0; i < kPoints; ++i) EXPECT_EQ(indexes[i], i);
    EXPECT_EQ(m_Chart->legend->itemCount(), 0);
}

TEST_F(LogViewingTest, FailuresTellWhyChangeNothingOnDiskAndReturnOnline) {
    // A log whose samples are damaged in the middle: the header reads, the values do not.
    const std::string damaged = File("damaged.otr");
    WriteLog(damaged, 2, 20000);
    DamageTheMiddle(damaged);
    std::ofstream(File("notes.otr")) << "not a log at all\n";
    std::ofstream(File("empty.otr")).flush();
    // A time the chart cannot show (after 2261) is damage too.
    WriteLog(File("late.otr"), 2, 30, "C", platform::EncodeDateTime(2300, 1, 1));

    struct Case {
        const char* file;
        const char* message;
    };
    // The first three files fail at opening. The last two have a header that can be read and fail
    // later, among the values, which is why their message differs.
    const Case cases[] = {
        {"notes.otr", "Tiedoston avaus epäonnistui"},
        {"empty.otr", "Tiedoston avaus epäonnistui"},
        {"missing.otr", "Tiedoston avaus epäonnistui"},
        {"damaged.otr", "Tiedoston purku epäonnistui"},
        {"late.otr", "Tiedoston purku epäonnistui"},
    };
    // One viewer runs through all the cases, so each opening also starts from what the failure
    // before it left behind.
    for (const Case& c : cases) {
        const auto filesBefore = FolderFiles();
        // For the missing file this is empty both before and after; the folder listing is what
        // proves that the failed opening did not create it.
        const std::string bytesBefore = ReadBytes(File(c.file));
        m_Messages.clear();
        m_View->OpenLogFile(File(c.file));

        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.file;
        EXPECT_EQ(FolderFiles(), filesBefore) << c.file;
        EXPECT_EQ(ReadBytes(File(c.file)), bytesBefore) << c.file;
        EXPECT_FALSE(m_Trend->LogViewMode()) << c.file;
        EXPECT_EQ(m_View->LogReader(), nullptr) << c.file;
        // Compares the pointers, so the viewer has to go back to the connection's own list and not
        // to a copy with the same contents.
        EXPECT_EQ(m_Points, m_Fake.GetPollingPoints()) << c.file;
        EXPECT_EQ(m_PollingList->topLevelItemCount(), 1) << c.file;
        EXPECT_EQ(m_Lists->ComboBox_Measure->count(), 1) << c.file;
        ExpectOnlineButtons();
        // The null check allows for a failure that comes before any progress window has been made.
        EXPECT_FALSE(m_View->ProgressWindow() && m_View->ProgressWindow()->isVisible()) << c.file;
    }
}

// A failed open from a shown file, or a failed read, leaves nothing of a
// file behind: the online state with a cleared chart and cursor map, the
// log file's name in the panel and the time axis of a fresh start.
TEST_F(LogViewingTest, FailureAfterAFileReturnsToAFreshOnlineView) {
    const std::string shown = File("shown.otr");
    WriteLog(shown, 2, 50);
    const std::string damaged = File("damaged.otr");
    WriteLog(damaged, 2, 20000);
    DamageTheMiddle(damaged);
    std::ofstream(File("notes.otr")) << "not a log at all\n";
    int freshAxes = 0;
    m_View->SetFreshTimeAxis([&] { ++freshAxes; });
    struct Case {
        const char* what;
        bool fromShownFile;
        const char* file;
    } cases[] = {
        {"not a log, from a shown file", true, "notes.otr"},
        {"damaged, from a shown file", true, "damaged.otr"},
        {"damaged, from online", false, "damaged.otr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case needs no preparation: the failure before it has already brought the viewer
        // back online.
        if (c.fromShownFile) {
            m_View->OpenLogFile(shown);
            ASSERT_EQ(m_FilePanel->text().toStdString(), "Avattu tiedosto: " + shown);
        }
        // Cleared after the shown file was opened, so that the counts below cover the failed
        // opening alone.
        freshAxes = 0;
        m_Messages.clear();
        m_View->OpenLogFile(File(c.file));
        EXPECT_EQ(m_Messages.size(), 1u);
        EXPECT_FALSE(m_Trend->LogViewMode());
        EXPECT_EQ(m_FilePanel->text(), QString("Lokitiedosto:/var/log/trend.otr"));
        for (QCPGraph* s : m_Series) EXPECT_EQ(s->dataCount(), 0);
        EXPECT_TRUE(m_Trend->CursorIndexMap().Empty());
        EXPECT_EQ(m_Trend->SampleCounter(), 0);
        EXPECT_EQ(freshAxes, 1);
        ExpectOnlineButtons();
    }
}

TEST_F(LogViewingTest, AfterAFailedReadCollectedSeriesAreCutAgain) {
    const std::string damaged = File("damaged.otr");
    WriteLog(damaged, 1, 20000);
    DamageTheMiddle(damaged);
    m_View->OpenLogFile(damaged);
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Tiedoston purku epäonnistui"});

    // Set only after the failed reading. A file is drawn whole, so this checks that the limit
    // applies again once the reading has ended in an error.
    m_MaxPointsPerPen = 20;
    m_Trend->KuvaajanTyhjentaminenMainMenuClick();
    TMeasData sample{1, At(0), false};
    // The cycle holds a pointer to sample, so setting sample.time in the loop is enough to make
    // the next cycle.
    TMeasDataList cycle{&sample};
    for (int s = 0; s <= 20; ++s) {
        sample.time = At(s);
        m_Trend->HandleOnlineMeasValues(1, &cycle);
    }
    // Seconds 0 to 20 bring 21 samples against a limit of 20. With 11 left, ten have been dropped,
    // half the limit; with cutting still off there would be 21.
    EXPECT_EQ(SeriesOfPoint(0)->dataCount(), 11);
}

TEST_F(LogViewingTest, ReturningOnlineEmptiesTheChartAndTheMemoAndRestoresThePollingPoints) {
    const std::string path = File("day.otr");
    WriteLog(path, 3, 50);
    m_View->OpenLogFile(path);
    // Qt emits activated when a user picks an entry, so the test emits it itself to fill the memo.
    // Without text in it, the check for an empty memo after the return would prove nothing.
    emit m_Lists->ComboBox_Measure->activated(0);
    ASSERT_FALSE(m_Values->Memo_Values->toPlainText().isEmpty());

    int freshAxes = 0;
    // Installed after the file was opened, so that only the return is counted.
    m_View->SetFreshTimeAxis([&] { ++freshAxes; });
    m_View->EndLogDrawingBtnClick();
    EXPECT_EQ(freshAxes, 1);
    EXPECT_EQ(m_FilePanel->text(), QString("Lokitiedosto:/var/log/trend.otr"));
    ExpectOnlineButtons();
    EXPECT_TRUE(m_Lists->AddToPollingButton->isEnabled());
    EXPECT_TRUE(m_Values->Memo_Values->toPlainText().isEmpty());
    EXPECT_EQ(m_Points, m_Fake.GetPollingPoints());
    EXPECT_EQ(m_PollingList->topLevelItemCount(), 1);
    EXPECT_EQ(m_CursorList->topLevelItemCount(), 1);
    EXPECT_EQ(m_Lists->ComboBox_Measure->count(), 1);
    EXPECT_EQ(m_View->LogReader(), nullptr);
    EXPECT_FALSE(m_Trend->LogViewMode());
    EXPECT_TRUE(m_Trend->CursorIndexMap().Empty());
    for (QCPGraph* s : m_Series) EXPECT_EQ(s->dataCount(), 0);
}

TEST_F(LogViewingTest, CommandsThatWouldDisturbAReadingAreLockedWhileItRunsAndOneProgressWindowServes) {
    const std::string path = File("long.otr");
    WriteLog(path, 2, 12000);   // three batches
    // Disabled before the reading starts. Afterwards it must still be disabled, which shows that
    // the lock puts back earlier states instead of enabling everything.
    m_Settings1->setEnabled(false);   // a state of its own is kept

    struct Seen {
        // The starting values are those of a failure, so the checks cannot pass if the timer's
        // function never ran.
        bool done = false;
        bool anyEnabled = true;
        bool progressShown = false;
        QSize progressSize;
        bool frameless = false;
    } seen;
    // A zero timer fires when events are next processed. OpenLogFile blocks this test until it
    // returns, so the function runs during the reading, provided the reading lets events through;
    // seen.done confirms that it did.
    QTimer::singleShot(0, [&] {
        seen.done = true;
        seen.anyEnabled = m_OpenBtn->isEnabled() || m_EndButton->isEnabled() || m_StartDrawingButton->isEnabled() ||
                          m_TabSheet1->isEnabled() || m_OpenLog->isEnabled() || m_Clear->isEnabled() ||
                          m_Settings1->isEnabled();
        TForm_Message* form = m_View->ProgressWindow();
        seen.progressShown = form && form->isVisible() && form->Label_Info->text() == "Luetaan lokitiedostoa...";
        if (form) seen.progressSize = form->size();
        seen.frameless = form && (form->windowFlags() & Qt::FramelessWindowHint);
        // A second opening or the return while reading does nothing.
        m_View->OpenLogFile(path);
        m_View->EndLogDrawingBtnClick();
    });
    m_View->OpenLogFile(path);

    ASSERT_TRUE(seen.done);
    EXPECT_FALSE(seen.anyEnabled);
    EXPECT_TRUE(seen.progressShown);
    EXPECT_EQ(seen.progressSize, QSize(349, 62));
    EXPECT_TRUE(seen.frameless);
    // Exactly one reading's worth of samples, so the nested opening neither restarted the reading
    // nor added to it.
    EXPECT_EQ(SeriesOfPoint(0)->dataCount(), 12000);
    EXPECT_EQ(m_View->ProgressWindow()->ProgressBar1->value(), 100);
    // After the reading: the file's states, the rest as they were.
    EXPECT_TRUE(m_OpenBtn->isEnabled());
    EXPECT_TRUE(m_OpenLog->isEnabled());
    EXPECT_TRUE(m_Clear->isEnabled());
    EXPECT_TRUE(m_TabSheet1->isEnabled());
    EXPECT_FALSE(m_Settings1->isEnabled());
    EXPECT_TRUE(m_EndButton->isEnabled());
    EXPECT_FALSE(m_StartDrawingButton->isEnabled());

    // Another file from the log view replaces it, in the same progress window.
    TForm_Message* first = m_View->ProgressWindow();
    const std::string other = File("other.otr");
    WriteLog(other, 1, 10);
    m_View->OpenLogFile(other);
    EXPECT_EQ(m_View->ProgressWindow(), first);
    // Looks among the window's children as well, to catch a second progress window made beside the
    // first.
    EXPECT_EQ(m_Window.findChildren<TForm_Message*>().size(), 1);
    EXPECT_EQ(m_Points->size(), 1u);
    EXPECT_EQ(SeriesOfPoint(0)->dataCount(), 10);
}

// The values tab.
class ValueListsTest : public TrendRig {
protected:
    ValueListsTest() {
        const TTrendLinks links{m_Chart,      m_Series,        m_Points,          m_DeviceList,
                                m_Connection, m_OnlineManager, m_MaxPointsPerPen, m_StartDrawingButton};
        m_Values = std::make_unique<TValueLists>(links, m_Lists->ComboBox_Measure, m_ValuesTab);
    }
    // Draws the points with count samples of each, value i at At(i).
    void Fill(const std::vector<CMeasurePoint*>& points, const std::vector<int>& counts) {
        // Drawing comes first because it gives the points their series, which the samples are then
        // added to. Value i + 0.3 has a decimal part, so the choice between point and comma shows
        // in the texts.
        Draw(points);
        m_Lists->FillMeasureCombo();
        for (size_t p = 0; p < points.size(); ++p)
            for (int i = 0; i < counts[p]; ++i) m_Trend->AddMeasValue(TMeasData{i + 0.3, At(i), false}, points[p]);
    }
    // Setting the index in code does not emit activated, so the signal is sent separately, as a
    // choice by the operator would do.
    void Pick(int entry) {
        m_Lists->ComboBox_Measure->setCurrentIndex(entry);
        emit m_Lists->ComboBox_Measure->activated(entry);
    }
    QStringList Lines() const {
        const QString text = m_Values->Memo_Values->toPlainText();
        // Splitting an empty string would give one empty line, so an empty memo is turned into an
        // empty list here.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    static QString LineAt(int seconds, const QString& value) {
        // In this format nn stands for minutes, since mm is already the month. A tab separates the
        // time from the value.
        return QString::fromStdString(platform::FormatDateTime("dd.mm.yy hh:nn:ss", At(seconds))) + '\t' + value;
    }

    std::unique_ptr<TValueLists> m_Values;
};

TEST_F(ValueListsTest, LastHundredValuesWithTheCommaRuleAndStatisticsOfTheWholeHistory) {
    CMeasurePoint* many = NewPoint("many");
    // The unit has a point of its own to show that the comma rule covers the whole value text,
    // "150.3 m.s" becoming "150,3 m,s", while the points in the date stay.
    many->SetUnit("m.s");
    CMeasurePoint* few = NewPoint("few");
    few->SetUnit("°C");
    Fill({many, few}, {250, 40});

    Pick(0);
    QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 100);
    // Of samples 0 to 249 the last hundred are 150 to 249.
    EXPECT_EQ(lines.front(), LineAt(150, "150,3 m,s"));
    EXPECT_EQ(lines.back(), LineAt(249, "249,3 m,s"));
    // Statistics keep the point and name the samples' dates with four-digit years.
    EXPECT_EQ(m_Values->Label_Min->text(), "0.3 m.s (01.03.2026 12:00:00)");
    EXPECT_EQ(m_Values->Label_Max->text(), "249.3 m.s (01.03.2026 12:04:09)");
    // The mean of 0 to 249 is 124.5, plus 0.3 gives 124.8. Taken over the hundred listed lines it
    // would be 199.8, so this tells the two ranges apart.
    EXPECT_EQ(m_Values->Label_Average->text(), "124.8 m.s");

    Pick(1);
    lines = Lines();
    // With fewer than a hundred samples the list starts from the very first one.
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.front(), LineAt(0, QString::fromUtf8("0,3 °C")));
}

TEST_F(ValueListsTest, OffsetIsTakenOffAndAnEmptySeriesLeavesThePreviousLines) {
    // The last argument is the offset: the series holds 21.4 + 5 = 26.4 for drawing, and the list
    // has to take the 5 off again.
    CMeasurePoint* shifted = NewPoint("shifted", 0, 5);
    shifted->SetUnit("°C");
    CMeasurePoint* empty = NewPoint("empty");
    Draw({shifted, empty});
    m_Lists->FillMeasureCombo();
    m_Trend->AddMeasValue(TMeasData{21.4, At(0), false}, shifted);
    ASSERT_DOUBLE_EQ(m_Series[0]->data()->constBegin()->value, 26.4);

    Pick(0);
    EXPECT_EQ(Lines(), QStringList{LineAt(0, QString::fromUtf8("21,4 °C"))});
    const QString min = m_Values->Label_Min->text();
    // The second point has a series but no samples. Picking it must leave both the lines and the
    // statistics of the first one standing.
    Pick(1);
    EXPECT_EQ(Lines(), QStringList{LineAt(0, QString::fromUtf8("21,4 °C"))});
    EXPECT_EQ(m_Values->Label_Min->text(), min);
    // A refill of the choice does not refresh the list.
    m_Lists->FillMeasureCombo();
    EXPECT_EQ(Lines().size(), 1);

    QStyleOptionViewItem option;
    // An empty index and a default option are enough, because the row height is expected to be
    // fixed whatever the entry contains.
    EXPECT_EQ(m_Values->ComboBox_Measure->itemDelegate()->sizeHint(option, {}).height(), MEASURE_ITEM_HEIGHT);
}

// The main window: a file named on the command line, and closing while a file is read.
class LogViewWindowTest : public ViewerTest {
protected:
    // Installs the plugin before the window is made and then runs FormCreate by hand. The window
    // is not shown here; a test that depends on its visibility has to call show itself.
    std::unique_ptr<TMainTrendiForm> Started(const std::vector<std::string>& params) {
        InstallPlugin("TrendPluginAlpha", "Alpha_Connection.so");
        auto w = MakeWindow(params);
        w->FormCreate();
        return w;
    }
};

TEST_F(LogViewWindowTest, FileOnTheCommandLineIsDrawnAndNamedInTheStatusBar) {
    const std::string path = m_Folder + "/start.otr";
    WriteLog(path, 2, 30);
    auto w = Started({"FILE=" + path});
    EXPECT_FALSE(w->AutoStartPending());
    // The file is drawn some time after start-up, so the test waits for the status bar before it
    // looks at anything else.
    ASSERT_TRUE(WaitUntil([&] { return w->StatusPanels[4]->text().toStdString() == "Avattu tiedosto: " + path; }));
    EXPECT_TRUE(w->EndLogDrawingBtn->isEnabled());
    EXPECT_FALSE(w->StartDrawingButton->isEnabled());
    EXPECT_EQ(w->Points()->size(), 2u);
    EXPECT_TRUE(ToolBarShows(w->ToolBar1, w->OpenBtn));
    EXPECT_TRUE(ToolBarShows(w->ToolBar1, w->EndLogDrawingBtn));
    EXPECT_TRUE(w->Avaajapiirrloki1->isVisible());

    const double now = ToAxisTime(platform::Now());
    // Makes sure the view starts out in the past; otherwise finding the present in it after the
    // return would not show that the axis had moved.
    ASSERT_LT(w->Chart->xAxis->range().upper, now);   // the file's range
    w->EndLogDrawingBtn->click();
    // Where a fresh start puts it: new samples are drawn in view.
    EXPECT_TRUE(w->Chart->xAxis->range().contains(now + 1));
    // A minute on top of the chosen hours: one hour gives 60 + 3600 = 3660 seconds.
    EXPECT_DOUBLE_EQ(w->Chart->xAxis->range().size(), 60 + w->CSpinEdit_TimeWindow->value() * 3600.0);
    EXPECT_EQ(w->StatusPanels[4]->text().toStdString(), "Lokitiedosto:" + w->Settings().SavingFile);
    EXPECT_EQ(w->Points(), w->Connection()->GetPollingPoints());
    EXPECT_TRUE(w->StartDrawingButton->isEnabled());
}

TEST_F(LogViewWindowTest, AFifoOnTheCommandLineIsRefusedWithoutBeingOpened) {
    const std::string path = m_Folder + "/x.otr";
    // Put in place before the window starts, to notice any opening. Opening a FIFO for reading
    // normally waits for a writer, so an attempt could hang the viewer; the file name alone looks
    // like an ordinary log.
    testsupport::FifoWatch fifo(path);
    auto w = Started({"FILE=" + path});
    ASSERT_TRUE(WaitUntil([&] { return !m_Messages.empty(); }));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Tiedoston avaus epäonnistui"});
    EXPECT_FALSE(fifo.Opened());
    EXPECT_EQ(w->Points(), w->Connection()->GetPollingPoints());
    EXPECT_TRUE(w->StartDrawingButton->isEnabled());
}

TEST_F(LogViewWindowTest, ClosingWhileAFileIsReadSkipsTheRestAndClosesAfterIt) {
    const std::string path = m_Folder + "/long.otr";
    WriteLog(path, 1, 15000);   // three batches
    auto w = Started({});
    // The test judges closing by isVisible, so the window has to be visible first.
    w->show();
    bool closedEarly = true;
    // Fires while OpenLogFile is still reading. closedEarly starts as true, so the test fails if
    // this never runs.
    QTimer::singleShot(0, [&] {
        w->close();
        closedEarly = !w->isVisible();
    });
    w->OpenLogFile(path);

    EXPECT_FALSE(closedEarly);
    // No second close is sent: the one asked for during the reading has to take effect by the time
    // OpenLogFile has returned.
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->LogViewing().Reading());
    // The settings were saved by the close that ran after the reading.
    EXPECT_TRUE(std::filesystem::exists(IniPath()));
    // Fewer samples than were written shows that the remaining batches were skipped and not read
    // to the end before closing.
    EXPECT_LT(w->Series()[(*w->Points())[0]->GetDrawingSettings()->seriesIndex]->dataCount(), 15000);
}

}  // namespace
