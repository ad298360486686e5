/*
 * Starts a controller emulator and opens the test's end of its pseudo-terminal, so that a test
 * need only add controllers and exchange frames. The order in SetUp matters: the terminal path
 * exists only after Start, and the clock is frozen and the seed fixed before any controller is
 * added, which makes the values repeatable. ReadVar and WriteVar each take one reply off the line,
 * so a test that expects silence writes through the peer itself.
 */
#pragma once
// A controller emulator on a fresh pseudo-terminal with the test's end open.
#include <gtest/gtest.h>

#include <memory>

#include "LinePeer.h"
#include "emulators/ControllerEmulator.h"

namespace emutest {

inline std::string XmlDir() { return std::string(TARVIX_BIN_DIR) + "/xml"; }

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulators::ControllerEmulatorOptions o;
        o.xmlDir = XmlDir();
        std::string error;
        ASSERT_TRUE(emu.Start(o, &error)) << error;
        emu.Freeze(true);
        emu.SetSeed(7);
        peer = std::make_unique<LinePeer>(emu.TerminalPath());
        ASSERT_TRUE(peer->IsOpen());
    }
    void Add(int address, const std::string& model, const std::string& name = "ABCD",
             emulators::Identification id = emulators::Identification::Auto) {
        emulators::ControllerSpec s;
        s.address = address;
        s.model = model;
        s.name = name;
        s.identification = id;
        std::string error;
        ASSERT_TRUE(emu.AddController(s, &error)) << error;
    }
    // A read request and its reply frame.
    Bytes ReadVar(uint8_t device, uint8_t variable, Bytes* noise = nullptr) {
        peer->Write(Frame(0x81, device, variable));
        return peer->ReadFrame(noise);
    }
    Bytes WriteVar(uint8_t device, uint8_t variable, const Bytes& data) {
        peer->Write(Frame(0x82, device, variable, data));
        return peer->ReadFrame();
    }

    // Members are destroyed in reverse order, so the peer closes its end of the terminal before
    // the emulator goes.
    emulators::ControllerEmulator emu;
    std::unique_ptr<LinePeer> peer;
};

}  // namespace emutest
