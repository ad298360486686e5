#pragma once
// The online connection to controllers on an RS-232 line behind the
// connection server, reached through the viewer's TClientConnection. The
// plug-in Sio_Connection.so hands it out through "_CreateInstance".
#include <atomic>

#include "BaseOnlineConnection.h"
#include "PollReplies.h"

class TClientConnection;

constexpr const char* SIO_CONNECTION_NAME = "Tarvix RS232";
constexpr const char* SIO_DESCRIPTION = "QM-410,QM-270,QM-390K,QM-850,QM-14";
constexpr const char* SIO_TARGET = "RS-232";
constexpr const char* SIO_INI_SECTION = "SioConnection";
constexpr const char* SIO_INI_COM_PORT = "ComPort";
constexpr const char* SIO_MSG_NO_DEVICES = "Ei laitteita!";
constexpr const char* SIO_MSG_PORT_FAILED = "Com-portin avaaminen epäonnistui";

class CSioConnection : public CBaseOnlineConnection {
public:
    CSioConnection();

    CMeasurePoint* CreateMeasurePoint(const CPointElement* element) override;
    bool Connect() override;
    bool Disconnect() override;
    bool ReadMeasurePoint(CMeasurePoint* point, TMeasData* sample) override;
    void ShowConnectionSettings() override;
    void ConnectAndFindDevices() override;
    const char* GetConnectionName() override;
    void LoadConnectionSettings(bool autoStart) override;
    void SaveConnectionSettings() override;
    bool IsPortrelayRequired() override;
    void SetClientConnection(void* client) override;
    bool IsTextbenchSupported() override;
    TDeviceList* FindDevices() override;
    const char* GetDescription() override;

private:
    std::string DrawingSettingsPath() const;
    // The variable's data from the server, asked at most twice.
    sio::VariableReply AskVariable(int address);

    TClientConnection* m_ClientConnection = nullptr;   // the viewer's, lent; never freed here
    // 0: not chosen yet. Atomic: the dialog (GUI thread) and Connect (polling
    // worker) both touch it.
    std::atomic<int> m_ComPort{0};
    sio::TPollReplies m_PollReplies;   // the polling worker's alone
};
