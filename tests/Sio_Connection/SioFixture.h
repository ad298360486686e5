#pragma once
// The plug-in as the viewer sees it: Sio_Connection.so loaded with dlopen,
// its client connected to a real Portrelay process, whose COM port is a
// controller emulator on a pseudo-terminal in a private port folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BaseOnlineConnection.h"
#include "ClientConnection.h"
#include "testsupport/RelayFixture.h"
#include "testsupport/Files.h"
#include "testsupport/Recorders.h"
#include "emulators/ControllerEmulator.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

namespace siotest {

constexpr int kEmulatorComPort = 3;
constexpr const char* kPluginPath = TARVIX_BIN_DIR "/Sio_Connection.so";

// The plug-in stays loaded for the whole test program, as in the viewer.
inline std::unique_ptr<CBaseOnlineConnection> CreateConnection() {
    static void* module = ::dlopen(kPluginPath, RTLD_NOW);
    if (!module) ADD_FAILURE() << "dlopen: " << ::dlerror();
    if (!module) return nullptr;
    auto create = reinterpret_cast<TCreateInstanceProc>(::dlsym(module, CREATE_INSTANCE_EXPORT));
    if (!create) ADD_FAILURE() << "no " << CREATE_INSTANCE_EXPORT;
    return std::unique_ptr<CBaseOnlineConnection>(create ? create() : nullptr);
}

// The widget application the viewer has: made on the test's thread before
// the first case that needs it, destroyed before the program ends.
class QtEnvironment : public ::testing::Environment {
public:
    static void Ensure() {
        static int argc = 1;
        static char name[] = "sio_tests";
        static char* argv[] = {name, nullptr};
        if (!App()) App() = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { App().reset(); }

private:
    static std::unique_ptr<QApplication>& App() {
        static std::unique_ptr<QApplication> app;
        return app;
    }
};

inline ::testing::Environment* const g_QtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// What the COM-port dialog looked like when it was answered.
struct DialogSeen {
    bool shown = false;
    QString title;
    QSize size;
    bool fixedSize = false;   // the user cannot resize it
    int value = 0, minimum = 0, maximum = 0;
    bool hasLabel = false, hasOk = false, hasCancel = false;
    // Every label shows its whole text and every button lies inside the dialog.
    bool allFits = true;
};

// Answers the next COM-port dialog from the GUI thread's event loop: with a
// port, enters it and presses "OK"; without, presses "Peruuta".
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::optional<int> port) : m_Port(port) {
        QtEnvironment::Ensure();
        m_Timer.setInterval(10);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { TryAnswer(); });
        m_Timer.start();
    }
    const DialogSeen& Seen() const { return m_Seen; }

private:
    void TryAnswer() {
        // A modal window that is not the dialog must not hang the test either.
        if (++m_Tries > 500) {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "FormConnectionSettings" || !w->isVisible()) continue;
            auto* spin = w->findChild<QSpinBox*>("CSpinEditComPort");
            QPushButton* ok = nullptr;
            QPushButton* cancel = nullptr;
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                if (b->text() == "OK") ok = b;
                if (b->text() == "Peruuta") cancel = b;
            }
            m_Seen.shown = true;
            m_Seen.title = w->windowTitle();
            m_Seen.size = w->size();
            m_Seen.fixedSize = w->minimumSize() == w->maximumSize();
            m_Seen.hasOk = ok;
            m_Seen.hasCancel = cancel;
            for (QLabel* l : w->findChildren<QLabel*>()) {
                if (l->text() == QString::fromUtf8("Com-portti:")) m_Seen.hasLabel = true;
                if (l->width() < l->sizeHint().width()) m_Seen.allFits = false;
            }
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
                if (!w->rect().contains(r) || b->width() < b->sizeHint().width()) m_Seen.allFits = false;
            }
            if (spin) {
                m_Seen.value = spin->value();
                m_Seen.minimum = spin->minimum();
                m_Seen.maximum = spin->maximum();
            }
            m_Timer.stop();
            if (m_Port && spin && ok) {
                spin->setValue(*m_Port);
                ok->click();
            } else if (cancel) {
                cancel->click();
            } else {
                static_cast<QDialog*>(w)->reject();   // never leave a test hanging
            }
            return;
        }
    }

    std::optional<int> m_Port;
    int m_Tries = 0;
    QTimer m_Timer;
    DialogSeen m_Seen;
};

class SioTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Ports = m_Temp.Path() + "/ports";
        m_Targets = m_Temp.Path() + "/targets";
        m_Ini = m_Temp.Path() + "/Tarvix RS232.ini";
        std::filesystem::create_directories(m_Ports);
        std::filesystem::create_directories(m_Targets);
        // Our own port folder: the emulator publishes its COM port there.
        ::setenv("TARVIX_PORT_DIR", m_Ports.c_str(), 1);

        emulators::ControllerEmulatorOptions options;
        options.comNumber = kEmulatorComPort;
        options.portFolder = m_Ports;
        options.xmlDir = XmlDir();
        std::string error;
        ASSERT_TRUE(m_Emulator.Start(options, &error)) << error;
        ASSERT_TRUE(m_Emulator.AddController(emulators::ControllerSpec{}, &error)) << error;
        m_Emulator.Freeze(true);

        m_Relay = std::make_unique<relaytest::Portrelay>(m_Temp.Path(), m_Ports);
        ASSERT_TRUE(m_Relay->WaitListening()) << m_Relay->ErrorOutput();
        m_Client = std::make_unique<TClientConnection>("127.0.0.1", m_Relay->Port());
        ASSERT_TRUE(m_Client->ServerConnect());
        m_Connection = NewConnection();
        ASSERT_TRUE(m_Connection);
    }

    static std::string XmlDir() { return TARVIX_BIN_DIR "/xml"; }

    // A connection set up as the viewer sets it up, with this test's folders.
    std::unique_ptr<CBaseOnlineConnection> NewConnection() {
        auto c = CreateConnection();
        if (!c) return c;
        c->SetIniFile(m_Ini);
        c->SetXmlDir(XmlDir());
        c->SetTargetsDir(m_Targets);
        c->SetClientConnection(m_Client.get());
        return c;
    }

    void WriteComPort(int port) {
        ASSERT_TRUE(platform::IniFile(m_Ini).WriteInteger("SioConnection", "ComPort", port));
    }
    int StoredComPort() const { return platform::GetPrivateProfileInt("SioConnection", "ComPort", -1, m_Ini); }

    // Whether the server holds the controller line open, asked by another client.
    bool LineOpen() {
        TClientConnection probe("127.0.0.1", m_Relay->Port());
        return probe.ServerConnect() && probe.IsDeviceConnected();
    }

    // Opens the line on the emulator's port.
    void Open() {
        WriteComPort(kEmulatorComPort);
        m_Connection->LoadConnectionSettings(false);
        ASSERT_TRUE(m_Connection->Connect());
    }

    // Replaces the controller at address 0.
    void UseController(const emulators::ControllerSpec& controller) {
        m_Emulator.RemoveController(0);
        std::string error;
        ASSERT_TRUE(m_Emulator.AddController(controller, &error)) << error;
    }

    relaytest::TempDir m_Temp;
    std::string m_Ports, m_Targets, m_Ini;
    emulators::ControllerEmulator m_Emulator;
    std::unique_ptr<relaytest::Portrelay> m_Relay;
    std::unique_ptr<TClientConnection> m_Client;
    std::unique_ptr<CBaseOnlineConnection> m_Connection;
    testsupport::MessageRecorder m_Messages;
};

}  // namespace siotest
