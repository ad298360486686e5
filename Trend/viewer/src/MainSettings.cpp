// The viewer's INI file: read once at construction, written at closing and
// at every collection start.
#include "Main.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdio>

#include "ChartView.h"
#include "WindowGeometry.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

// Serves twice: as the default when the INI file has no MaxCountOfLines, and as the replacement
// when the stored number is out of range.
constexpr int kDefaultCountOfLines = 15;
// Inclusive upper limit: 1000 is accepted, 1001 is not.
constexpr int kMaxCountOfLines = 1000;

// Log and picture files default to the system's temporary folder.
std::string DefaultSavingFile() { return platform::JoinPath(platform::TempFolder(), "log.otr"); }
std::string DefaultBitmapFile() { return platform::JoinPath(platform::TempFolder(), "trend.jpg"); }

}  // namespace

// Fills the widgets and the settings fields from the INI file; each read carries the default used
// when the key is absent. BuildLayout, BuildTrendParts and BuildViewParts must have run first,
// because the widgets, m_ChartView and m_Trend are used here without a check. Change handlers are
// called by hand after their group of widgets is filled, so that the chart follows the loaded
// values.
void TMainTrendiForm::LoadSettings() {
    platform::IniFile ini(m_IniPath);

    // Form: inside the screen that holds the stored place, shrunk to fit it.
    TStoredGeometry stored;
    stored.width = ini.ReadInteger("Form", "Width", 1187);
    stored.height = ini.ReadInteger("Form", "Height", 738);
    stored.top = ini.ReadInteger("Form", "Top", 201);
    stored.left = ini.ReadInteger("Form", "Left", 73);
    // screenAt gives null when the stored corner lies on no screen, for example Left=2500 after a
    // second monitor has been unplugged from a 1920-pixel-wide one. The primary screen is used
    // then, and the fixed rectangle below only when there is no screen at all.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(stored.left, stored.top));
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect place = screen ? FitToScreen(stored, screen->availableGeometry(), minimumWidth(), minimumHeight())
                               : QRect(73, 201, 1187, 738);
    resize(place.size());
    move(place.topLeft());

    // X-axis: the spin edits clamp to their ranges.
    CheckBox_Hour->setChecked(ini.ReadBool("X-axis", "Hour", true));
    CheckBox_Min->setChecked(ini.ReadBool("X-axis", "Min", true));
    CheckBox_Sec->setChecked(ini.ReadBool("X-axis", "Sec", false));
    CheckBox_Day->setChecked(ini.ReadBool("X-axis", "Day", true));
    CheckBox_Month->setChecked(ini.ReadBool("X-axis", "Month", true));
    CheckBox_Year->setChecked(ini.ReadBool("X-axis", "Year", false));
    // BuildViewParts has already connected this box's valueChanged, so a loaded value that differs
    // from the one shown runs CSpinEdit_TimeWindowChange at once, before the step below is set.
    CSpinEdit_TimeWindow->setValue(ini.ReadInteger("X-axis", "TimeWindow", 5));
    CSpinEdit_XStep->setValue(ini.ReadInteger("X-axis", "ScrollStep", 10));
    // One call after all six boxes are set, so the axis format is worked out from the complete
    // choice.
    CheckBox_XAxisChange();

    // View
    m_ChartView->ShowPanels(ini.ReadBool("View", "RightPanel", true), ini.ReadBool("View", "BottomPanel", true));
    CSpinEdit_ZoomIn->setValue(ini.ReadInteger("View", "ZoomIn", 125));
    CSpinEdit_ZoomOut->setValue(ini.ReadInteger("View", "ZoomOut", 75));
    // DrawingBackColor is only written: the chart starts black.
    SetChartBackColor(0);
    // Has no widget of its own here: the field keeps the value for SaveSettings, and the call
    // below applies it.
    m_Settings.SeriesPoints = ini.ReadBool("View", "SeriesPoints", false);
    SetSeriesPoints(m_Settings.SeriesPoints);

    // Y-axis
    CSpinEdit_MinY->setValue(ini.ReadInteger("Y-axis", "MinY", -25));
    CSpinEdit_MaxY->setValue(ini.ReadInteger("Y-axis", "MaxY", 80));
    CSpinEdit_YStep->setValue(ini.ReadInteger("Y-axis", "ScrollStep", 5));
    // The wanted button is switched on rather than the other one off: an auto-exclusive radio
    // button that is checked cannot be cleared with setChecked(false).
    if (ini.ReadBool("Y-axis", "AutoScale", true))
        RadioButton_YAuto->setChecked(true);
    else
        RadioButton_YMan->setChecked(true);
    // setChecked does not emit clicked, so the click handler is called directly to put the chosen
    // mode into effect.
    RadioButton_YAutoClick();
    CSpinEdit_MinYChange();

    // Drawing
    PollInterval->setValue(ini.ReadInteger("Drawing", "PollInterval", 5));
    CheckBoxSaveToFile->setChecked(ini.ReadBool("Drawing", "SaveToFile", false));
    // The INI value is only the starting point: the constructor replaces it with a log file given
    // on the command line, and HandleTargetChanged swaps the file name for the target's.
    m_Settings.SavingFile = ini.ReadString("Drawing", "SavingFile", DefaultSavingFile());
    CheckBoxSaveAutomAsBitmap->setChecked(ini.ReadBool("Drawing", "SaveAutomAsBitmap", false));
    m_Settings.SavingInterval = ini.ReadInteger("Drawing", "SavingInterval", 60);
    // SaveSettings does not write this key or MaxCountOfLines, so these two limits are changed by
    // editing the file.
    m_MaxPointsPerPen = ini.ReadInteger("Drawing", "MaxPointsPerPen", 70000);
    m_Settings.BitmapSavingInterval = ini.ReadInteger("Drawing", "BitmapSavingInterval", 600);
    m_Settings.BitmapFile = ini.ReadString("Drawing", "BitmapFile", DefaultBitmapFile());
    m_Settings.SaveBitmapDaily = ini.ReadBool("Drawing", "SaveBitmapDaily", false);
    m_Settings.AutoStart = ini.ReadBool("Drawing", "AutoStart", false);
    m_Settings.MaxCountOfLines = ini.ReadInteger("Drawing", "MaxCountOfLines", kDefaultCountOfLines);
    // 0, -3 and 1001 all end up as 15 series, while 1 and 1000 are kept. The check has to come
    // before the constructor passes the number to CreateSeries.
    if (m_Settings.MaxCountOfLines < 1 || m_Settings.MaxCountOfLines > kMaxCountOfLines) {
        // Millions of series would hold the window for minutes at start and at close.
        std::fprintf(stderr, "%s: [Drawing] MaxCountOfLines=%d is not 1 to %d; %d series are made\n",
                     m_IniPath.c_str(), m_Settings.MaxCountOfLines, kMaxCountOfLines, kDefaultCountOfLines);
        // Corrected in memory only; the message comes again at the next start as long as the key
        // in the file stays out of range.
        m_Settings.MaxCountOfLines = kDefaultCountOfLines;
    }

    // Portrelay
    m_ServerPort = ini.ReadInteger("Portrelay", "PortNumber", 7600);
    // Host and port are used by ConnectServer, and the port is also handed to the SMS simulator.
    m_ServerHost = ini.ReadString("Portrelay", "ServerHost", "localhost");

    // Connection
    m_Settings.ConnectionName = ini.ReadString("Connection", "Name", "");
    // A connection name on the command line sets this to true after loading, whatever the file
    // says.
    m_Settings.IgnoreConnectionSelector = ini.ReadBool("Connection", "IgnoreConnectionSelector", false);

    // Textbench
    m_Settings.TextbenchAutoStart = ini.ReadBool("Textbench", "AutoStart", false);

    // LogFile
    m_Settings.logFileFullOperation =
        static_cast<std::uint8_t>(ini.ReadInteger("LogFile", "logFileFullOperation", 0));
    // The field is one byte wide, so the cast keeps the low eight bits: a stored 258 becomes 2.
    m_Settings.PeriodLogSaving = static_cast<std::uint8_t>(ini.ReadInteger("LogFile", "PeriodLogSaving", 0));
}

// Takes each value from its widget where there is one and otherwise from the field that
// LoadSettings filled. The widgets and m_ChartView must still exist, which is why FormClose calls
// this and not the destructor.
void TMainTrendiForm::SaveSettings() {
    // Write errors are not reported: the operator could do nothing about them here.
    platform::IniFile ini(m_IniPath);

    // Qt's width() and height() leave out the window frame while x() and y() include it. resize()
    // and move() in LoadSettings count the same way, so the window does not creep by the frame's
    // size from one run to the next.
    ini.WriteInteger("Form", "Width", width());
    ini.WriteInteger("Form", "Height", height());
    ini.WriteInteger("Form", "Top", y());
    ini.WriteInteger("Form", "Left", x());

    ini.WriteBool("X-axis", "Hour", CheckBox_Hour->isChecked());
    ini.WriteBool("X-axis", "Min", CheckBox_Min->isChecked());
    ini.WriteBool("X-axis", "Sec", CheckBox_Sec->isChecked());
    ini.WriteBool("X-axis", "Day", CheckBox_Day->isChecked());
    ini.WriteBool("X-axis", "Month", CheckBox_Month->isChecked());
    ini.WriteBool("X-axis", "Year", CheckBox_Year->isChecked());
    ini.WriteInteger("X-axis", "TimeWindow", CSpinEdit_TimeWindow->value());
    ini.WriteInteger("X-axis", "ScrollStep", CSpinEdit_XStep->value());

    // The panels' state is asked from the chart view, the same object that ShowPanels sets at
    // loading.
    ini.WriteBool("View", "RightPanel", m_ChartView->RightPanelShown());
    ini.WriteBool("View", "BottomPanel", m_ChartView->BottomPanelShown());
    ini.WriteInteger("View", "ZoomIn", CSpinEdit_ZoomIn->value());
    ini.WriteInteger("View", "ZoomOut", CSpinEdit_ZoomOut->value());
    ini.WriteInteger("View", "DrawingBackColor", m_ChartBackColor);
    ini.WriteBool("View", "SeriesPoints", m_Settings.SeriesPoints);

    ini.WriteInteger("Y-axis", "MinY", CSpinEdit_MinY->value());
    ini.WriteInteger("Y-axis", "MaxY", CSpinEdit_MaxY->value());
    ini.WriteInteger("Y-axis", "ScrollStep", CSpinEdit_YStep->value());
    // One key covers both radio buttons: false is read back as manual scaling.
    ini.WriteBool("Y-axis", "AutoScale", RadioButton_YAuto->isChecked());

    ini.WriteInteger("Drawing", "PollInterval", PollInterval->value());
    ini.WriteBool("Drawing", "SaveToFile", CheckBoxSaveToFile->isChecked());
    // Writes the name in use now; with a multi-target plug-in that is the one HandleTargetChanged
    // made from the target.
    ini.WriteString("Drawing", "SavingFile", m_Settings.SavingFile);
    ini.WriteInteger("Drawing", "SavingInterval", m_Settings.SavingInterval);
    ini.WriteBool("Drawing", "AutoStart", m_Settings.AutoStart);
    ini.WriteBool("Textbench", "AutoStart", m_Settings.TextbenchAutoStart);
    ini.WriteBool("Drawing", "SaveAutomAsBitmap", CheckBoxSaveAutomAsBitmap->isChecked());
    ini.WriteBool("Drawing", "SaveBitmapDaily", m_Settings.SaveBitmapDaily);
    ini.WriteInteger("Drawing", "BitmapSavingInterval", m_Settings.BitmapSavingInterval);
    ini.WriteString("Drawing", "BitmapFile", m_Settings.BitmapFile);

    ini.WriteInteger("Portrelay", "PortNumber", m_ServerPort);
    ini.WriteString("Portrelay", "ServerHost", m_ServerHost);

    // FormCreate has replaced the loaded name with the one the plug-in reports, so after a
    // successful start that one is stored.
    ini.WriteString("Connection", "Name", m_Settings.ConnectionName);
    ini.WriteBool("Connection", "IgnoreConnectionSelector", m_Settings.IgnoreConnectionSelector);

    ini.WriteInteger("LogFile", "MaxSize", m_Settings.MaxSize);
    ini.WriteInteger("LogFile", "logFileFullOperation", m_Settings.logFileFullOperation);
    ini.WriteInteger("LogFile", "PeriodLogSaving", m_Settings.PeriodLogSaving);
}

// Saves the viewer's own settings and then the plug-in's. The collection gets this as a hook;
// FormClose does the same two saves itself, in the opposite order. Without a plug-in only the INI
// file is written.
void TMainTrendiForm::SaveAllSettings() {
    SaveSettings();
    if (m_Connection) m_Connection->SaveConnectionSettings();
}
