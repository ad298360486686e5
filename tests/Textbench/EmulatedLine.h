#pragma once
// The controller line as the simulator meets it: a QM-850 controller
// emulated on a pseudo-terminal published as a COM port, the real
// connection server, and a client of its own that has opened the line as
// the viewer opens it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ClientConnection.h"
#include "testsupport/RelayFixture.h"

class EmulatedLine {
public:
    // Fails the test when a piece does not start; check HasFatalFailure.
    void Start(const std::string& folder, int comPort) {
        emulators::ControllerEmulatorOptions options;
        options.comNumber = comPort;
        options.portFolder = folder + "/ports";
        options.xmlDir = TARVIX_BIN_DIR "/xml";
        std::string error;
        ASSERT_TRUE(emulator.Start(options, &error)) << error;
        emulators::ControllerSpec spec;
        spec.model = "QM-850";
        ASSERT_TRUE(emulator.AddController(spec, &error)) << error;
        emulator.Freeze(true);
        emulator.SetSmsAnswerDelay(std::chrono::milliseconds(50));
        relay = std::make_unique<relaytest::Portrelay>(folder, options.portFolder);
        ASSERT_TRUE(relay->WaitListening()) << relay->ErrorOutput();
        viewer = std::make_unique<TClientConnection>("127.0.0.1", relay->Port());
        ASSERT_TRUE(viewer->ServerConnect());
        ASSERT_TRUE(viewer->DeviceConnect(static_cast<std::uint8_t>(comPort)));
    }
    int Port() const { return relay->Port(); }

    emulators::ControllerEmulator emulator;
    std::unique_ptr<relaytest::Portrelay> relay;
    std::unique_ptr<TClientConnection> viewer;
};
