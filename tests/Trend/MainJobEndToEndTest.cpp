// The main job from end to end: the viewer started to collect at once with
// the RS-232 plug-in; it starts the connection server by itself, finds the
// emulated controller on a pseudo-terminal, starts collecting with the
// points of its drawing-settings file, writes them to the log file and
// draws them.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ChartTime.h"
#include "Collection.h"
#include "Log.h"
#include "Main.h"
#include "TrendSeries.h"
#include "emulators/ControllerEmulator.h"
#include "qcustomplot.h"
#include "ViewerFixture.h"

namespace {

namespace fs = std::filesystem;

struct LogContents {
    std::vector<std::string> names;
    std::vector<std::vector<TMeasData>> values;   // per point
};

// An unreadable log gives empty contents, which the test then sees as missing names. Names and
// values go by the same index, the point's place in the log.
LogContents ReadLog(const std::string& file) {
    LogContents c;
    CLog reader;
    reader.SetLogFile(file);
    if (!reader.Open(omRead) || !reader.GetPoints()) return c;
    for (CMeasurePoint* p : *reader.GetPoints()) c.names.push_back(p->GetName());
    // The callback appends by index, so the vectors must exist first. It copies the samples
    // because the contents outlive the reader, which ends with this function.
    c.values.resize(c.names.size());
    reader.ReadValues([&](int, const std::vector<TMeasDataList>& lists, int) {
        for (size_t i = 0; i < lists.size() && i < c.values.size(); ++i)
            for (TMeasData* v : lists[i]) c.values[i].push_back(*v);
    }, 0, 0);
    return c;
}

class MainJob : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's name over the X characters, so the pattern has to be an
        // array of its own and not a literal.
        char pattern[] = "/tmp/trend2-mainjob-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // Answers a message with No at once, so the program does not wait for an operator, and
        // keeps the text for the test. The hook refers to the fixture, which is why TearDown puts
        // the old one back.
        m_OldHook = platform::SetMessageHook([this](const platform::MessageRequest& r) {
            m_Messages.push_back(r.text);
            return platform::MsgResult::No;
        });
    }
    void TearDown() override {
        platform::SetMessageHook(m_OldHook);
        CBaseOnlineConnection::SetDefaultProgramFolder("");
        fs::remove_all(m_Folder);
    }
    std::string m_Folder;
    std::vector<std::string> m_Messages;
    platform::MessageHook m_OldHook;
};

TEST_F(MainJob, CollectsTheEmulatorsValuesIntoTheLogAndTheChart) {
    const std::string bin = TARVIX_BIN_DIR;
    const std::string ports = m_Folder + "/ports";
    fs::create_directory(ports);
    setenv("TARVIX_PORT_DIR", ports.c_str(), 1);   // inherited by the server

    emulators::ControllerEmulator controller;
    emulators::ControllerEmulatorOptions eo;
    // The same number as ComPort in the connection's ini below; with another the server would look
    // for the controller elsewhere.
    eo.comNumber = 7;
    eo.portFolder = ports;
    eo.xmlDir = bin + "/xml";
    std::string error;
    ASSERT_TRUE(controller.Start(eo, &error)) << error;
    ASSERT_TRUE(controller.AddController(emulators::ControllerSpec{}, &error)) << error;
    // The values must stand still: every sample in the log is compared with the two numbers set
    // here.
    controller.Freeze(true);
    ASSERT_TRUE(controller.SetPointValue(0, "Ulkolämpötila", -5.5));
    ASSERT_TRUE(controller.SetPointValue(0, "Menovesi LP1", 45.2));

    // The program folder: plug-in, server and device descriptions beside the viewer.
    for (const char* name : {"Sio_Connection.so", "Portrelay", "xml"})
        fs::create_symlink(bin + "/" + name, m_Folder + "/" + name);
    fs::create_directory(m_Folder + "/targets");
    // Takes the place of the operator's choice of points. indexInLog sets the order 0 and 1 in
    // which names and values are expected in the log.
    std::ofstream(m_Folder + "/targets/RS-232.stn")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrendDrawingSettings><MeasPoints>\n"
           "<MeasPointSetting id=\"1\" groupId=\"1\" deviceIndex=\"0\" differenceArea=\"0\" penWidth=\"2\" "
           "shiftFactor=\"0\" poll=\"1\" penStyle=\"0\" indexInLog=\"0\"/>\n"
           "<MeasPointSetting id=\"2\" groupId=\"1\" deviceIndex=\"0\" differenceArea=\"0\" penWidth=\"1\" "
           "shiftFactor=\"0\" poll=\"1\" penStyle=\"0\" indexInLog=\"1\"/>\n"
           "</MeasPoints></TrendDrawingSettings>\n";
    // The file name is the CONNECTIONNAME given on the command line, with .ini added.
    std::ofstream(m_Folder + "/Tarvix RS232.ini") << "[SioConnection]\nComPort=7\n";
    const std::string logFile = m_Folder + "/log.otr";
    const int interval = 2;
    std::ofstream(m_Folder + "/Plotwatch.ini")
        << "[Drawing]\nPollInterval=" << interval << "\nSaveToFile=1\nSavingFile=" << logFile
        << "\nSaveAutomAsBitmap=1\nBitmapSavingInterval=1\nBitmapFile=" << m_Folder << "/trend.jpg"
        << "\n[Portrelay]\nPortNumber=" << FreeTcpPort() << "\n";
    CBaseOnlineConnection::SetDefaultProgramFolder(m_Folder);

    TViewerOptions options;
    options.programFolder = m_Folder;
    options.programPath = m_Folder + "/Plotwatch";
    options.args = {options.programPath, "CONNECTIONNAME=Tarvix RS232", "AUTOSTART"};
    auto w = std::make_unique<TMainTrendiForm>(options);
    WithQuietOutput([&] { w->FormCreate(); });
    ASSERT_FALSE(w->TerminateRequested());
    ASSERT_TRUE(m_Messages.empty()) << m_Messages[0];

    // The devices event starts collection by itself.
    ASSERT_TRUE(WaitUntil([&] { return Tag(w->StartDrawingButton) == 1; }, 20000)) << "collection did not start";
    ASSERT_NE(w->Points(), nullptr);
    ASSERT_EQ(w->Points()->size(), 2u);
    const int series0 = (*w->Points())[0]->GetDrawingSettings()->seriesIndex;
    // Three samples 2 s apart take at least 4 s, well inside the limit of 20 s.
    ASSERT_TRUE(WaitUntil([&] { return w->Series()[series0]->dataCount() >= 3; }, 20000));
    // The timed picture runs while collecting, and the copy command puts the chart on the clipboard.
    auto* scheduler = w->findChild<QTimer*>("Sceduler");
    ASSERT_NE(scheduler, nullptr);
    EXPECT_TRUE(scheduler->isActive());
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_Folder + "/trend_Copy.jpg"); }, 5000));
    EXPECT_FALSE(QImage(QString::fromStdString(m_Folder + "/trend.jpg")).isNull());
    w->KopioiMainMenu->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().height(), w->Chart->height() + 100);
    w->StartDrawingButton->click();   // stop: the log file is closed
    ASSERT_EQ(Tag(w->StartDrawingButton), 0);
    EXPECT_FALSE(scheduler->isActive());
    EXPECT_TRUE(m_Messages.empty()) << m_Messages[0];

    // Read only after the stop, when the log is closed and neither it nor the series still grows.
    const LogContents log = ReadLog(logFile);
    ASSERT_EQ(log.names, (std::vector<std::string>{"Ulkolämpötila", "Menovesi LP1"}));
    const std::vector<double> expected{-5.5, 45.2};
    for (size_t p = 0; p < 2; ++p) {
        const int s = (*w->Points())[p]->GetDrawingSettings()->seriesIndex;
        const auto data = w->Series()[s]->data();
        ASSERT_GE(log.values[p].size(), 3u);
        // Equal counts mean that no sample went to the chart alone or the log alone, and they let
        // the loop step through both together.
        ASSERT_EQ(static_cast<int>(log.values[p].size()), data->size()) << p;
        auto it = data->constBegin();
        for (size_t i = 0; i < log.values[p].size(); ++i, ++it) {
            const TMeasData& v = log.values[p][i];
            EXPECT_FALSE(v.error);
            EXPECT_NEAR(v.value, expected[p], 1e-9);
            EXPECT_NEAR(it->value, v.value, 1e-9);
            // The axis counts seconds, so this allows 2 ms for rounding on the way to the chart.
            EXPECT_NEAR(it->key, ToAxisTime(v.time), 0.002);
            // One sample per poll interval, never sooner.
            if (i > 0) {
                // Times are in days, so 86400 turns the difference into seconds. With an interval
                // of 2 the samples must be at least 1.5 s apart.
                EXPECT_GE((v.time - log.values[p][i - 1].time) * 86400.0, interval - 0.5);
            }
        }
    }
    // Three samples of two points make six answers.
    EXPECT_GE(w->Trend().AcceptedAnswers(), 6);
    EXPECT_EQ(w->Trend().FaultyAnswers(), 0);

    // Closed and destroyed while the emulator still runs and before TearDown removes the folder.
    w->close();
    w.reset();
}

}  // namespace
