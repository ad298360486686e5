#pragma once
// Client of the connection server: device-connect, variable read and write
// and DATA requests over one TCP connection, one request at a time. Every
// operation returns a truth value; a transport failure closes the socket and
// every later request fails until ServerConnect succeeds again.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Commands of the connection-server message (payload bytes 0-1).
constexpr std::uint16_t CMD_DEVICE_CONNECT = 1;
constexpr std::uint16_t CMD_DEVICE_DISCONNECT = 2;
constexpr std::uint16_t CMD_SNVT_READ = 3;
constexpr std::uint16_t CMD_SNVT_WRITE = 4;
constexpr std::uint16_t CMD_DATA_READ = 5;
constexpr std::uint16_t CMD_DATA_WRITE = 6;
constexpr std::uint16_t CMD_SNVT_READ_WITH_CMD = 7;

// Selectors of CMD_DATA_READ.
constexpr int DATA_DEVICE_CONNECTED = 1;
constexpr int DATA_MESSAGE_PENDING = 2;

// Status byte (payload byte 4).
constexpr std::uint8_t MSG_STATUS_OK = 0x00;
constexpr std::uint8_t MSG_STATUS_ERROR = 0xFF;

// Payload layout offsets.
constexpr int MSG_OFFSET_COMMAND = 0;
constexpr int MSG_OFFSET_PARAM = 2;
constexpr int MSG_OFFSET_STATUS = 4;
constexpr int MSG_OFFSET_DATA = 5;
constexpr int MSG_HEADER_SIZE = 5;        // command, parameter, status
constexpr int MSG_READ_REQUEST_SIZE = 4;  // commands 3 and 7 end after the parameter

// Client limits. A reply may carry every data byte of one controller frame
// (253), the most the server sends.
constexpr int CLIENT_MAX_READ_DATA = 253;   // data bytes a GetSNVT returns at most
constexpr int CLIENT_MAX_REPLY = MSG_HEADER_SIZE + CLIENT_MAX_READ_DATA;  // payload bytes of a reply
constexpr int CLIENT_BUFFER_SIZE = CLIENT_MAX_REPLY + 1;  // and the zero stored after it
constexpr int CLIENT_MAX_WRITE_DATA = 251;  // data bytes of SetSNVT / SetDATA
constexpr int CLIENT_MAX_DATA_READ_DATA = 250;  // request data of GetDATA

class TClientConnection {
public:
    // Stores host and port; does not connect. An empty host is the local machine.
    TClientConnection(const std::string& host, int port);
    ~TClientConnection();
    TClientConnection(const TClientConnection&) = delete;
    TClientConnection& operator=(const TClientConnection&) = delete;

    bool IsServerConnection() const;
    bool ServerConnect();
    bool ServerDisconnect();
    // Any thread: ends the request under way at once, as a transport
    // failure does (it fails and the server connection is closed).
    void Abort();

    // Opens the server's controller line on comPort (0 keeps the server's
    // port) or counts one more user of the open line.
    bool DeviceConnect(std::uint8_t comPort);
    bool DeviceDisconnect();

    // data must hold CLIENT_MAX_READ_DATA bytes; length receives the count.
    bool GetSNVT(int deviceAddr, char* data, int* length);
    bool GetSNVTWithCmd(int deviceAddr, std::uint8_t* command, char* data, int* length);
    // length 1 to CLIENT_MAX_WRITE_DATA.
    bool SetSNVT(int deviceAddr, const char* data, int length);
    // On entry data holds *length bytes to send (at most 250; a negative
    // length sends none); on success it receives the reply's data and
    // *length their count.
    bool GetDATA(int selector, char* data, int* length);
    bool SetDATA(int selector, const char* data, int length);

    // DATA queries of the SMS simulator: true when the request succeeds and
    // the reply's first data byte is not 0. The server clears the device's
    // pending flag as it answers.
    bool IsMessagePending(std::uint8_t device);
    bool IsDeviceConnected();

    const std::string& Host() const { return m_Host; }
    int Port() const { return m_Port; }

private:
    // One request: sends the first requestLength bytes of buffer and receives
    // the reply into it. The reply length, or -1 after a transport failure
    // (or when not connected).
    int Exchange(char* buffer, int requestLength);
    static int BuildHeader(char* buffer, std::uint16_t command, int param, bool withStatus);

    std::atomic<int> m_Socket{-1};
    int m_Port;
    std::string m_Host;
    std::mutex m_Mutex;
    std::mutex m_CloseMutex;   // the socket is not closed while Abort shuts it down
};
