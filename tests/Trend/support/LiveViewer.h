#pragma once
// The viewer on a program folder of its own with the real plug-in, the
// connection server it starts by itself and an emulated QM-410 on a
// pseudo-terminal, polling three points of three device variables every
// second: outdoor temperature (-5.5), the supply set-point (45.0) and the
// pump (on, 10).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Main.h"
#include "ViewerFixture.h"
#include "emulators/ControllerEmulator.h"
#include "platform/MessageBox.h"
#include "qcustomplot.h"

class LiveViewer : public ::testing::Test {
protected:
    static constexpr double kOutdoor = -5.5;
    static constexpr double kSetPoint = 45.0;

    void SetUp() override {
        m_Dir = std::make_unique<testsupport::TempDir>();
        m_Folder = m_Dir->Path();
        namespace fs = std::filesystem;
        const std::string bin = TARVIX_BIN_DIR;
        m_Ports = m_Folder + "/ports";
        fs::create_directory(m_Ports);
        ::setenv("TARVIX_PORT_DIR", m_Ports.c_str(), 1);   // inherited by the server

        emulators::ControllerEmulatorOptions eo;
        eo.comNumber = 7;
        eo.portFolder = m_Ports;
        eo.xmlDir = bin + "/xml";
        std::string error;
        ASSERT_TRUE(m_Controller.Start(eo, &error)) << error;
        ASSERT_TRUE(m_Controller.AddController(emulators::ControllerSpec{}, &error)) << error;
        m_Controller.Freeze(true);
        ASSERT_TRUE(m_Controller.SetPointValue(0, "Ulkolämpötila", kOutdoor));
        ASSERT_TRUE(m_Controller.SetPointValue(0, "Menoveden asetusarvo LP1", kSetPoint));
        ASSERT_TRUE(m_Controller.SetPointValue(0, "Pumppu LP1", 1));

        for (const char* name : {"Sio_Connection.so", "Portrelay", "xml"})
            fs::create_symlink(bin + "/" + name, m_Folder + "/" + name);
        fs::create_directory(m_Folder + "/targets");
        std::ofstream stn(m_Folder + "/targets/RS-232.stn");
        stn << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrendDrawingSettings><MeasPoints>\n";
        int index = 0;
        for (int group : {1, 2, 3})
            stn << "<MeasPointSetting id=\"1\" groupId=\"" << group << "\" deviceIndex=\"0\" differenceArea=\"0\" "
                << "penWidth=\"1\" shiftFactor=\"0\" poll=\"1\" penStyle=\"0\" indexInLog=\"" << index++ << "\"/>\n";
        stn << "</MeasPoints></TrendDrawingSettings>\n";
        stn.close();
        std::ofstream(m_Folder + "/Tarvix RS232.ini") << "[SioConnection]\nComPort=7\n";
        UseServerPort(testsupport::FreeTcpPort());
        CBaseOnlineConnection::SetDefaultProgramFolder(m_Folder);
        m_OldHook = platform::SetMessageHook([this](const platform::MessageRequest& r) {
            m_Messages.push_back(r.text);
            return platform::MsgResult::No;
        });
    }

    void TearDown() override {
        m_Window.reset();
        platform::SetMessageHook(m_OldHook);
        CBaseOnlineConnection::SetDefaultProgramFolder("");
    }

    // The port the viewer reaches (and starts) its server on.
    void UseServerPort(int port) {
        m_ServerPort = port;
        std::ofstream(m_Folder + "/Plotwatch.ini")
            << "[Drawing]\nPollInterval=1\nSaveToFile=0\n[Portrelay]\nPortNumber=" << m_ServerPort << "\n";
    }

    // Starts the viewer to collect at once and waits until it collects.
    void StartCollecting() {
        TViewerOptions options;
        options.programFolder = m_Folder;
        options.programPath = m_Folder + "/Plotwatch";
        options.args = {options.programPath, "CONNECTIONNAME=Tarvix RS232", "AUTOSTART"};
        m_Window = std::make_unique<TMainTrendiForm>(options);
        testsupport::WithQuietOutput([&] { m_Window->FormCreate(); });
        ASSERT_FALSE(m_Window->TerminateRequested());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Tag(m_Window->StartDrawingButton) == 1; }, 20000))
            << "collection did not start";
        ASSERT_EQ(m_Window->Points()->size(), 3u);
    }

    // The drawn values of a drawn point.
    std::vector<double> Values(CMeasurePoint* point) const {
        std::vector<double> v;
        const int s = point->GetDrawingSettings()->seriesIndex;
        for (const auto& d : *m_Window->Series()[s]->data()) v.push_back(d.value);
        return v;
    }

    // Waits, running the window's events, until a request reaches the
    // controller: a poll is under way.
    bool WaitForPoll() {
        m_Controller.ClearRequests();
        return testsupport::WaitUntil([&] { return !m_Controller.Requests().empty(); }, 10000);
    }

    std::unique_ptr<testsupport::TempDir> m_Dir;
    std::string m_Folder, m_Ports;
    int m_ServerPort = 0;
    emulators::ControllerEmulator m_Controller;
    std::unique_ptr<TMainTrendiForm> m_Window;
    std::vector<std::string> m_Messages;
    platform::MessageHook m_OldHook;
};
