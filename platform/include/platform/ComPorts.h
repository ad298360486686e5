#pragma once
// The system numbers its serial ports COM1, COM2 and so on. "COMn" maps to a
// device: a symbolic link named "COMn" (or "comn", as Wine names them) in the
// port folder wins; otherwise /dev/ttyS(n-1).
//
// The port folder is SetPortFolder()'s value when the program set one (a
// --port-dir option), else $TARVIX_PORT_DIR when set, else
// ~/.config/tarvix/ports.
#include <string>
#include <vector>

namespace platform {

constexpr const char* kPortDirEnv = "TARVIX_PORT_DIR";

std::string PortFolder();
void SetPortFolder(const std::string& folder);

// Device path for COM port number n (n >= 1); "" for n < 1.
std::string ComDevicePath(int n);
// Device path for a name such as "COM3", "com3", "\\.\COM3" or "COM3:";
// anything else is taken as a device path as it stands.
std::string ComNameToDevicePath(const std::string& name);
// Port number of "COM3", "\\.\COM12", "COM3:" ...; 0 when it is no COM name.
int ComNumber(const std::string& name);

// The ports present, as "COMn" names, sorted by number: the links of the port
// folder and the /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* devices that are real
// serial ports (ttyUSB / ttyACM are numbered after the ttyS ports).
std::vector<std::string> ListComPorts();

// Creates the link "COMn" in the port folder that points at target; the
// folder is created when missing. Used by the emulators. A "COMn" that
// leads to another existing device belongs to someone else and is refused
// (error says so); one that leads nowhere any more, or to target, is replaced.
bool PublishComLink(int n, const std::string& target, std::string* error = nullptr);
// Removes "COMn" while it still points at target (as published); a link that
// points elsewhere now is left alone. False only when the removal failed.
bool RemoveComLink(int n, const std::string& target);

}  // namespace platform
