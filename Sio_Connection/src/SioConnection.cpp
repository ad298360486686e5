// Opening and closing the controller line through the connection server.
#include "SioConnection.h"

#include "ClientConnection.h"
#include "platform/GuiCalls.h"
#include "platform/MessageBox.h"

namespace {

// The device-connect request carries the port in one byte; a larger number
// would reach a different port.
bool FitsRequest(int comPort) { return comPort >= 1 && comPort <= 255; }

}  // namespace

CSioConnection::CSioConnection() { SetTarget(SIO_TARGET); }

bool CSioConnection::Connect() {
    if (GetConnectionState() == csConnected) return true;
    if (m_ComPort == 0) {
        // The dialog is a window of the GUI thread; on the polling worker the
        // GUI thread runs it while it waits for this open request.
        platform::RunOnGuiThread([this] { ShowConnectionSettings(); });
        if (m_ComPort == 0) return false;
    }
    const int comPort = m_ComPort;
    if (!m_ClientConnection || !FitsRequest(comPort)) return false;
    if (!m_ClientConnection->DeviceConnect(static_cast<std::uint8_t>(comPort))) return false;
    SetConnectionState(csConnected);
    return true;
}

bool CSioConnection::Disconnect() {
    if (m_ClientConnection && GetConnectionState() != csDisconnected) {
        m_ClientConnection->DeviceDisconnect();
        SetConnectionState(csDisconnected);
    }
    return true;
}

void CSioConnection::ConnectAndFindDevices() {
    if (!Connect()) {
        platform::ShowMessage(SIO_MSG_PORT_FAILED);
        return;
    }
    const TDeviceList* devices = FindDevices();
    if (!devices || devices->empty()) platform::ShowMessage(SIO_MSG_NO_DEVICES);
}

const char* CSioConnection::GetConnectionName() { return SIO_CONNECTION_NAME; }
const char* CSioConnection::GetDescription() { return SIO_DESCRIPTION; }
bool CSioConnection::IsPortrelayRequired() { return true; }
bool CSioConnection::IsTextbenchSupported() { return true; }

void CSioConnection::SetClientConnection(void* client) {
    m_ClientConnection = static_cast<TClientConnection*>(client);
}
