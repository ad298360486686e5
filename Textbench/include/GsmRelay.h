#pragma once
// The GSM relay of the main window: the modem button opens and closes the
// GSM modem through Cellgate; the modem's events come from its worker thread
// by a queued call and set the status text, the state picture and whether
// the modem is ready; every message from a phone is handed to the controller
// in turn, its own text with the phone's number as the sender; the
// controller's answers to phones go to the modem library's queue while the
// modem is open, to be sent once it is ready.
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "Cellgate.h"

class QLabel;
class QTimer;
class QToolButton;
class TLimitedMemo;

struct TGsmRelayControls {
    QToolButton* modemButton;     // ToolButtonModemOn: checkable, pressed while open
    QToolButton* stateButton;     // ModemStateButton: the state picture
    QLabel* okPicture;            // ImageModemOk (hidden)
    QLabel* warningPicture;       // ImageModemWarning (hidden)
    TLimitedMemo* sendBox;        // TxMessageMemo: shows the message being handed over
    QTimer* sendTimer;            // InvokeSendButtonClickTimer: 10 ms, one shot
};

struct TGsmRelaySettings {
    int modemType = 1;
    int comPort = 0;
    std::string pinCode;
    std::string scaNumber;
};

struct TGsmRelayHooks {
    std::function<TGsmRelaySettings()> settings;
    std::function<std::string(int event)> statusText;            // "" leaves the panel
    std::function<void(int panel, const QString& text)> setStatus;
    // Sends the text (UTF-8) to the controller as a message from this number.
    std::function<void(const std::string& senderNumber, const std::string& text)> send;
};

class TGsmRelay : public QObject {
    Q_OBJECT
public:
    enum class Picture { None, Ok, Warning };
    static constexpr int kStatusPanel = 1;
    static constexpr const char* kTypedSender = "1234";

    TGsmRelay(TGsmRelayControls controls, TGsmRelayHooks hooks, QObject* parent = nullptr);
    ~TGsmRelay() override;   // stops an open modem

    // The modem button: opens a closed modem, closes an open one.
    void ToolButtonModemOnClick();
    // The relay's send timer.
    void InvokeSendButtonClickTimerTimer();
    // An answer shown and logged: unless it answers a typed message, it goes
    // to the modem library's queue while the modem is open, ready or not
    // (the library sends it once the modem is ready and keeps it in its queue
    // file meanwhile); with the modem closed it is only shown. number: the
    // record's 21 bytes, text: its 161.
    void ForwardAnswer(const char* number, const char* text);
    // A relayed message the controller did not take: while the modem is
    // open, the phone that sent it gets a notice by text message.
    void NotifySendFailed(const std::string& senderNumber);
    // The shut-down: an open modem is stopped, so its queue is saved.
    void Shutdown();

    bool ModemOpen() const { return m_ModemOpen; }
    bool ModemReady() const { return m_ModemReady; }
    int LastGsmEvent() const { return m_LastGsmEvent; }
    sGsmPort* Handle() const { return m_GsmHandle; }
    Picture StatePicture() const { return m_Picture; }
    size_t WaitingToRelay() const { return m_Inbox.size(); }

    // The port text of a COM port: "COMn: baud=9600 data=8 parity=N stop=1".
    static std::string PortText(int comPort);
    // Cellgate's callback, on the modem's worker thread.
    static int HandleGsmEvent(sGsmPort* handle, int event, void* data, int length);

protected:
    // The worker's events, handed over on the GUI thread.
    void customEvent(QEvent* event) override;

private:
    struct GsmEvent {
        int event = 0;
        uint64_t session = 0;   // the open it came from; 0 while closing
        std::string number;     // GSM_EVENT_SMS_RECEIVED: Latin-1 as received
        std::string text;
    };
    struct Received {
        std::string number;
        std::string text;
    };

    void Open();
    void Close(bool showClosing);
    void WMGsmEvent(const GsmEvent& e);
    void ShowPicture(Picture picture);
    void HandOverNext();

    TGsmRelayControls m_Controls;
    TGsmRelayHooks m_Hooks;
    sGsmPort* m_GsmHandle = nullptr;
    bool m_ModemOpen = false;
    bool m_ModemReady = false;
    bool m_Closing = false;
    int m_LastGsmEvent = 0;
    Picture m_Picture = Picture::None;
    uint64_t m_Session = 0;                     // the current open; 0 while closed
    uint64_t m_Sessions = 0;
    std::atomic<uint64_t> m_PostSession{0};     // what the worker's events carry
    std::mutex m_PostedMutex;
    std::deque<GsmEvent> m_Posted;              // raised by the worker, not yet handled
    std::deque<Received> m_Inbox;               // from phones, waiting for the controller
    bool m_HandingOver = false;                 // the front of m_Inbox waits for the send timer
};
