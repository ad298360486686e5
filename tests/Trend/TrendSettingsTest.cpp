/*
 * Checks how the trend window takes its settings from the INI file and the command line, limits
 * them and writes them back. A typical test writes the INI text, builds the window, looks at its
 * controls and values, then calls SaveSettings and reads the file again. The order matters: the
 * settings are in force as soon as MakeWindow returns, so the file must be ready before it. The
 * window geometry is also tested alone, through FitToScreen, with no window at all.
 */
#include <QAction>
#include <fstream>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <QScreen>

#include <limits>

#include "ViewerFixture.h"
#include "WindowGeometry.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "qcustomplot.h"

namespace {

using Keys = std::vector<std::string>;

// Adds nothing to ViewerTest; it just gives these tests a suite name of their own.
class Settings : public ViewerTest {};

TEST_F(Settings, NewFileHoldsTheDefaultsInItsOrder) {
    auto w = MakeWindow();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Tarvix Trend"));
    EXPECT_EQ(w->CSpinEdit_TimeWindow->value(), 5);
    EXPECT_EQ(w->PollInterval->value(), 5);
    EXPECT_TRUE(w->RadioButton_YAuto->isChecked());
    EXPECT_FALSE(w->CSpinEdit_MinY->isEnabled());
    EXPECT_EQ(w->Series().size(), 15u);
    EXPECT_EQ(w->BottomAxisFormat(), QString("HH:mm DD.MM"));
    EXPECT_EQ(w->ServerHost(), "localhost");
    EXPECT_EQ(w->ServerPort(), 7600);
    EXPECT_EQ(w->MaxPointsPerPen(), 70000);
    EXPECT_EQ(w->Settings().SavingFile, platform::TempFolder() + "/log.otr");
    EXPECT_EQ(w->Settings().BitmapFile, platform::TempFolder() + "/trend.jpg");
    EXPECT_EQ(w->IniPath(), IniPath());
    // Building the window alone must not create the file; that is left to SaveSettings.
    EXPECT_FALSE(platform::FileExists(IniPath()));

    w->SaveSettings();
    platform::IniFile ini(IniPath());
    // Comparing whole vectors checks the order as well as the names, so a new, lost or moved key
    // fails here. MaxCountOfLines and MaxPointsPerPen are absent from the Drawing keys because
    // saving does not write them.
    EXPECT_EQ(ini.ReadSections(),
              (Keys{"Form", "X-axis", "View", "Y-axis", "Drawing", "Textbench", "Portrelay", "Connection", "LogFile"}));
    EXPECT_EQ(ini.ReadSection("Form"), (Keys{"Width", "Height", "Top", "Left"}));
    EXPECT_EQ(ini.ReadSection("X-axis"),
              (Keys{"Hour", "Min", "Sec", "Day", "Month", "Year", "TimeWindow", "ScrollStep"}));
    EXPECT_EQ(ini.ReadSection("View"),
              (Keys{"RightPanel", "BottomPanel", "ZoomIn", "ZoomOut", "DrawingBackColor", "SeriesPoints"}));
    EXPECT_EQ(ini.ReadSection("Y-axis"), (Keys{"MinY", "MaxY", "ScrollStep", "AutoScale"}));
    EXPECT_EQ(ini.ReadSection("Drawing"),
              (Keys{"PollInterval", "SaveToFile", "SavingFile", "SavingInterval", "AutoStart", "SaveAutomAsBitmap",
                    "SaveBitmapDaily", "BitmapSavingInterval", "BitmapFile"}));
    EXPECT_EQ(ini.ReadSection("Textbench"), (Keys{"AutoStart"}));
    EXPECT_EQ(ini.ReadSection("Portrelay"), (Keys{"PortNumber", "ServerHost"}));
    EXPECT_EQ(ini.ReadSection("Connection"), (Keys{"Name", "IgnoreConnectionSelector"}));
    EXPECT_EQ(ini.ReadSection("LogFile"), (Keys{"MaxSize", "logFileFullOperation", "PeriodLogSaving"}));

    const std::vector<std::tuple<const char*, const char*, const char*>> values{
        {"X-axis", "Hour", "1"},          {"X-axis", "Sec", "0"},
        {"X-axis", "Year", "0"},         {"X-axis", "TimeWindow", "5"},    {"X-axis", "ScrollStep", "10"},
        {"View", "RightPanel", "1"},     {"View", "ZoomIn", "125"},        {"View", "ZoomOut", "75"},
        {"View", "DrawingBackColor", "0"}, {"View", "SeriesPoints", "0"}, {"Y-axis", "MinY", "-25"},
        {"Y-axis", "MaxY", "80"},        {"Y-axis", "ScrollStep", "5"},    {"Y-axis", "AutoScale", "1"},
        {"Drawing", "SavingInterval", "60"}, {"Drawing", "BitmapSavingInterval", "600"},
        {"Drawing", "AutoStart", "0"},   {"Portrelay", "PortNumber", "7600"}, {"Portrelay", "ServerHost", "localhost"},
        {"Connection", "Name", ""},      {"LogFile", "MaxSize", "0"},      {"LogFile", "PeriodLogSaving", "0"},
    };
    // The values are compared as text, exactly as they stand in the file. A key that is not there
    // reads as "<missing>", which no row expects.
    for (const auto& [section, key, value] : values)
        EXPECT_EQ(ini.ReadString(section, key, "<missing>"), value) << section << "/" << key;
    // The designed place and size, fitted to the screen.
    const QRect place = FitToScreen({73, 201, 1187, 738}, w->screen()->availableGeometry(), w->minimumWidth(),
                                    w->minimumHeight());
    // QRect takes left, top, width and height, while the file stores width and height first. The
    // expected place is worked out with the real screen, so the test holds on a screen too small
    // for the designed window.
    EXPECT_EQ(QRect(ini.ReadInteger("Form", "Left", 0), ini.ReadInteger("Form", "Top", 0),
                    ini.ReadInteger("Form", "Width", 0), ini.ReadInteger("Form", "Height", 0)),
              place);
}

// The stored geometry is given as left, top, width, height, and available is the part of the
// screen the window may use.
struct FitCase {
    const char* name;
    TStoredGeometry stored;
    QRect available;
    QRect expected;
};

// The size is limited first and the place after it. In the third row the lower edge would be at
// 201 + 738 = 939 on a screen 900 high, so the top becomes 900 - 738 = 162. In the last row the
// left edge becomes 1400 - 1187 = 213. The minimum width wins over a narrow screen: 1142 stays on
// one of 1024, starting from its left edge.
TEST(WindowGeometry, StoredPlaceIsKeptInsideTheScreen) {
    // With left and width both at the largest integer their sum does not fit an int, so the
    // fitting must get its result without overflowing on such input.
    constexpr int big = std::numeric_limits<int>::max();
    constexpr int small = std::numeric_limits<int>::min();
    const std::vector<FitCase> cases{
        {"fits as stored", {100, 50, 1187, 738}, {0, 0, 1920, 1200}, {100, 50, 1187, 738}},
        {"too tall: shrunk", {73, 201, 1187, 1000}, {0, 0, 1400, 900}, {73, 0, 1187, 900}},
        {"lower edge below the screen: moved up", {73, 201, 1187, 738}, {0, 0, 1400, 900}, {73, 162, 1187, 738}},
        {"all at the largest integer", {big, big, big, big}, {0, 0, 1400, 900}, {0, 0, 1400, 900}},
        {"all at the smallest integer, a second screen", {small, small, small, small}, {1400, 20, 1280, 1024},
         {1400, 20, 1142, 100}},
        {"screen narrower than the minimum width", {73, 201, 1187, 738}, {0, 0, 1024, 768}, {0, 30, 1142, 738}},
        {"right edge beyond the screen", {1000, 0, 1187, 738}, {0, 0, 1400, 900}, {213, 0, 1187, 738}},
    };
    // 1142 and 100 are the minimum width and height. The row with the smallest integers ends at
    // exactly this size, in the corner of the second screen.
    for (const FitCase& c : cases) EXPECT_EQ(FitToScreen(c.stored, c.available, 1142, 100), c.expected) << c.name;
}

TEST_F(Settings, ExtremeGeometryIsFittedBeforeUseAndSave) {
    WriteIni("[Form]\nWidth=2147483647\nHeight=2147483647\nLeft=2147483647\nTop=2147483647\n");
    auto w = MakeWindow();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_EQ(w->height(), screen.height());
    // On a screen narrower than the window's minimum width the minimum decides, and the window
    // reaches past the right edge.
    EXPECT_EQ(w->width(), std::max(screen.width(), w->minimumWidth()));
    EXPECT_EQ(w->pos(), screen.topLeft());
    w->SaveSettings();
    platform::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadInteger("Form", "Height", 0), screen.height());
    // The default is -1 because the screen's top may well be 0, and a missing key must not pass
    // for it.
    EXPECT_EQ(ini.ReadInteger("Form", "Top", -1), screen.top());
    EXPECT_EQ(ini.ReadInteger("Form", "Left", -1), screen.left());
}

TEST_F(Settings, CountOfLinesOutsideItsRangeIsTheDefault) {
    // Accepted counts run from 1 to 1000. A value outside is not moved to the nearest limit but
    // replaced by 15, so 1001 gives 15 and not 1000.
    const std::vector<std::pair<std::string, size_t>> cases{
        {"0", 15}, {"-1", 15}, {"1001", 15}, {"2147483647", 15}, {"1", 1}, {"1000", 1000}};
    for (const auto& [value, series] : cases) {
        WriteIni("[Drawing]\nMaxCountOfLines=" + value + "\n");
        // The capture must surround MakeWindow, because the message about a rejected value is
        // written while the window is built.
        testing::internal::CaptureStderr();
        auto w = MakeWindow();
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(w->Series().size(), series) << value;
        // Requires the message when the value was rejected and its absence when it was accepted. A
        // series count of 15 serves as the sign of rejection, so a row with a valid 15 would break
        // this check.
        EXPECT_EQ(console.find("MaxCountOfLines=" + value) != std::string::npos, series == 15) << console;
    }
}

// Numbers outside their range go to the nearest limit: 5000 hours becomes 1000, a scroll step of 0
// becomes 1, a zoom of 300 becomes 100. Text that is no number gives the default, so abc becomes
// 5. A hexadecimal value is read as such: 0x20 is 32.
TEST_F(Settings, FileValuesAreClampedAndApplied) {
    WriteIni(
        "[Form]\nWidth=900\n"
        "[X-axis]\nTimeWindow=5000\nScrollStep=0\nHour=0\nSec=1\n"
        "[View]\nRightPanel=0\nZoomOut=300\nDrawingBackColor=255\nSeriesPoints=1\n"
        "[Y-axis]\nAutoScale=0\nMinY=-10\nMaxY=0x20\n"
        "[Drawing]\nPollInterval=abc\nMaxCountOfLines=3\nMaxPointsPerPen=100\n"
        "[Portrelay]\nServerHost=relay.example\nPortNumber=7777\n"
        "[LogFile]\nlogFileFullOperation=2\n");
    auto w = MakeWindow();
    EXPECT_EQ(w->CSpinEdit_TimeWindow->value(), 1000);
    EXPECT_EQ(w->CSpinEdit_XStep->value(), 1);
    EXPECT_EQ(w->CSpinEdit_ZoomOut->value(), 100);
    EXPECT_EQ(w->PollInterval->value(), 5);
    EXPECT_GE(w->width(), 1142);
    // The axis format follows the Hour and Sec settings: hours off and seconds on give minutes and
    // seconds, where the defaults give hours and minutes.
    EXPECT_EQ(w->BottomAxisFormat(), QString("mm:SS DD.MM"));
    // The right panel, its menu item and its button follow the setting.
    EXPECT_TRUE(w->Panel4->isHidden());
    EXPECT_FALSE(w->NaytaPiirtoAsetuksetIkkunaMainMenu->isChecked());
    EXPECT_FALSE(w->SpeedButtonShowRightPanel->isChecked());
    EXPECT_FALSE(w->Panel3->isHidden());
    // The chart stays black whatever the file says.
    EXPECT_EQ(w->ChartBackColor(), 0);
    ASSERT_EQ(w->Series().size(), 3u);
    for (QCPGraph* g : w->Series()) EXPECT_NE(g->scatterStyle().shape(), QCPScatterStyle::ssNone);
    // Manual value axis between the file's limits.
    EXPECT_TRUE(w->RadioButton_YMan->isChecked());
    EXPECT_TRUE(w->CSpinEdit_MinY->isEnabled());
    EXPECT_EQ(w->Chart->yAxis->range().lower, -10);
    EXPECT_EQ(w->Chart->yAxis->range().upper, 32);
    EXPECT_EQ(w->ServerHost(), "relay.example");
    EXPECT_EQ(w->ServerPort(), 7777);
    EXPECT_EQ(w->Settings().logFileFullOperation, 2);

    w->SaveSettings();
    platform::IniFile ini(IniPath());
    // The limited value is what gets saved, so the 5000 of the file is gone after one save.
    EXPECT_EQ(ini.ReadInteger("X-axis", "TimeWindow", 0), 1000);
    EXPECT_EQ(ini.ReadInteger("View", "DrawingBackColor", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Y-axis", "MaxY", 0), 32);
    EXPECT_EQ(ini.ReadInteger("View", "RightPanel", -1), 0);
    // Only read, never written back.
    EXPECT_EQ(ini.ReadInteger("Drawing", "MaxCountOfLines", 0), 3);
    EXPECT_EQ(ini.ReadInteger("Drawing", "MaxPointsPerPen", 0), 100);
}

TEST_F(Settings, CommandLineOverridesAreSaved) {
    WriteIni("[Drawing]\nAutoStart=1\nSavingFile=/var/old.otr\n[Connection]\nName=Old\n");
    // One keyword is in capitals and the other in small letters; both have to be recognised.
    auto w = MakeWindow({"CONNECTIONNAME=Tarvix RS232", "logfile=/data/new.otr"});
    EXPECT_EQ(w->Settings().ConnectionName, "Tarvix RS232");
    // Naming a connection also turns the selector off, and it cancels the file's AutoStart=1
    // because AUTOSTART was not given with it. Both effects end up in the saved file.
    EXPECT_TRUE(w->Settings().IgnoreConnectionSelector);
    EXPECT_FALSE(w->Settings().AutoStart);
    EXPECT_EQ(w->Settings().SavingFile, "/data/new.otr");
    EXPECT_TRUE(w->Settings().logFileFromCommandLine);
    EXPECT_EQ(w->StartFile(), "");
    w->SaveSettings();
    platform::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("Connection", "Name", ""), "Tarvix RS232");
    EXPECT_EQ(ini.ReadInteger("Connection", "IgnoreConnectionSelector", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Drawing", "AutoStart", -1), 0);
    EXPECT_EQ(ini.ReadString("Drawing", "SavingFile", ""), "/data/new.otr");
}

// The counterpart of the test above: without a connection name the file's AutoStart stays on and
// the selector setting is left alone.
TEST_F(Settings, AutostartAloneChangesNothing) {
    WriteIni("[Drawing]\nAutoStart=1\n");
    auto w = MakeWindow({"AUTOSTART"});
    EXPECT_TRUE(w->Settings().AutoStart);
    EXPECT_FALSE(w->Settings().IgnoreConnectionSelector);
}

TEST_F(Settings, TargetHasItsOwnFile) {
    WriteIni("[Portrelay]\nPortNumber=1111\n");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the window reads it.
    std::ofstream(m_Folder + "/Koulu.ini") << "[Portrelay]\nPortNumber=2222\n";
    auto w = MakeWindow({"TARGET=Koulu"});
    EXPECT_EQ(w->TargetName(), "Koulu");
    EXPECT_EQ(w->IniPath(), m_Folder + "/Koulu.ini");
    EXPECT_EQ(w->ServerPort(), 2222);
    w->SaveSettings();
    // IniPath() without the window is the fixture's default file. It must still hold 1111 after
    // the save, which belongs to the target's file alone.
    EXPECT_EQ(platform::IniFile(IniPath()).ReadInteger("Portrelay", "PortNumber", 0), 1111);
}

}  // namespace
