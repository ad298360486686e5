#include "GsmRelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "LimitedMemo.h"
#include "Settings.h"
#include "platform/Text.h"

namespace {

// The one relay of the program: Cellgate's callback has no argument of the
// caller's, and the system opens one modem at a time.
std::mutex g_RelayMutex;
const QEvent::Type kGsmEventPosted = static_cast<QEvent::Type>(QEvent::registerEventType());
TGsmRelay* g_Relay = nullptr;

std::string Field(const char* data, size_t size) { return std::string(data, strnlen(data, size)); }

}  // namespace

TGsmRelay::TGsmRelay(TGsmRelayControls controls, TGsmRelayHooks hooks, QObject* parent)
    : QObject(parent), m_Controls(controls), m_Hooks(std::move(hooks)) {
    {
        std::lock_guard<std::mutex> lock(g_RelayMutex);
        g_Relay = this;
    }
    m_Controls.sendTimer->setSingleShot(true);
    m_Controls.sendTimer->setInterval(10);
    m_Controls.sendTimer->stop();
    connect(m_Controls.sendTimer, &QTimer::timeout, this, &TGsmRelay::InvokeSendButtonClickTimerTimer);
}

TGsmRelay::~TGsmRelay() {
    Shutdown();
    std::lock_guard<std::mutex> lock(g_RelayMutex);
    if (g_Relay == this) g_Relay = nullptr;
}

std::string TGsmRelay::PortText(int comPort) {
    char text[80];
    std::snprintf(text, sizeof text, "COM%i: baud=9600 data=8 parity=N stop=1", comPort);
    return text;
}

void TGsmRelay::ToolButtonModemOnClick() {
    if (m_Closing) return;   // the close in progress finishes first
    if (m_ModemOpen) Close(true);
    else Open();
}

void TGsmRelay::Open() {
    const TGsmRelaySettings s = m_Hooks.settings();
    if (!IsPinCode(s.pinCode)) {
        // From a hand-edited settings file: never sent, the modem stays closed.
        m_Hooks.setStatus(kStatusPanel, QString::fromUtf8(kPinCodeDigitsOnly));
        return;
    }
    m_Session = ++m_Sessions;
    m_PostSession = m_Session;   // before the worker's first event
    m_GsmHandle = GSM_PortStart(PortText(s.comPort).c_str(), s.modemType, 0, "", &TGsmRelay::HandleGsmEvent,
                                s.pinCode.c_str(), s.scaNumber.c_str());
    m_Controls.modemButton->setText("Sulje modeemi");
    m_ModemOpen = true;
    m_Controls.modemButton->setChecked(true);
}

void TGsmRelay::Close(bool showClosing) {
    m_Closing = true;
    m_ModemReady = false;
    m_ModemOpen = false;
    // Whatever the worker still reports, or has reported and waits in the
    // event queue, belongs to a modem that is no longer open.
    m_Session = 0;
    m_PostSession = 0;
    m_Controls.modemButton->setText("Suljetaan...");
    if (showClosing) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    GSM_PortStop(m_GsmHandle);
    m_GsmHandle = nullptr;
    ShowPicture(Picture::None);
    m_Controls.modemButton->setText("Avaa modeemi");
    m_Controls.modemButton->setChecked(false);
    m_Hooks.setStatus(kStatusPanel, QString::fromUtf8("Modeemi suljettu"));
    m_Closing = false;
}

void TGsmRelay::Shutdown() {
    if (m_ModemOpen) Close(false);
}

int TGsmRelay::HandleGsmEvent(sGsmPort* /*handle*/, int event, void* data, int length) {
    std::lock_guard<std::mutex> lock(g_RelayMutex);
    TGsmRelay* relay = g_Relay;
    if (!relay) return 0;
    GsmEvent e;
    e.event = event;
    e.session = relay->m_PostSession.load();
    if (event == GSM_EVENT_SMS_RECEIVED && data && length >= static_cast<int>(sizeof(sGsmMessage))) {
        // The library reuses its record at the next event: copy now.
        const auto* m = static_cast<const sGsmMessage*>(data);
        e.number = Field(m->number, sizeof m->number);
        e.text = Field(m->text, sizeof m->text);
    }
    // Only the wake-up crosses through Qt's queue; the event itself waits in
    // the relay's own, in the order the worker raised them.
    QEvent* wake = new QEvent(kGsmEventPosted);
    {
        std::lock_guard<std::mutex> posted(relay->m_PostedMutex);
        relay->m_Posted.push_back(std::move(e));
    }
    QCoreApplication::postEvent(relay, wake);
    return 0;
}

void TGsmRelay::customEvent(QEvent* event) {
    // Orders this thread after the worker made the event (Qt's own queue
    // does too, but unseen by the thread checker).
    { std::lock_guard<std::mutex> posted(m_PostedMutex); }
    if (event->type() != kGsmEventPosted) return;
    for (;;) {
        GsmEvent e;
        {
            std::lock_guard<std::mutex> lock(m_PostedMutex);
            if (m_Posted.empty()) return;
            e = std::move(m_Posted.front());
            m_Posted.pop_front();
        }
        WMGsmEvent(e);
    }
}

void TGsmRelay::WMGsmEvent(const GsmEvent& e) {
    const bool current = e.session != 0 && e.session == m_Session;
    if (e.event == GSM_EVENT_SMS_RECEIVED) {
        // A phone's message is relayed also when another came just before
        // it, and also when the modem was closed since: it has left the modem.
        if (current) {
            const std::string text = m_Hooks.statusText(e.event);
            if (!text.empty()) m_Hooks.setStatus(kStatusPanel, QString::fromUtf8(text.c_str()));
            m_LastGsmEvent = e.event;
        }
        m_Inbox.push_back({e.number, e.text});
        HandOverNext();
        return;
    }
    // Posted before the modem was closed: a closed modem never reads as ready.
    if (!current) return;
    if (e.event == m_LastGsmEvent) return;
    const std::string text = m_Hooks.statusText(e.event);
    if (!text.empty()) m_Hooks.setStatus(kStatusPanel, QString::fromUtf8(text.c_str()));
    switch (e.event) {
        case GSM_EVENT_INIT:
            ShowPicture(Picture::Warning);
            m_ModemReady = false;
            break;
        case GSM_EVENT_PORT_OPEN:
        case GSM_EVENT_MODEM_FOUND:
        case GSM_EVENT_SIM_READY: m_ModemReady = false; break;
        case GSM_EVENT_READY:
            ShowPicture(Picture::Ok);
            m_ModemReady = true;
            break;
        case GSM_EVENT_SENT: ShowPicture(Picture::Ok); break;
        case GSM_EVENT_SEND_FAILED: ShowPicture(Picture::Warning); break;
        default: break;
    }
    m_LastGsmEvent = e.event;
}

void TGsmRelay::ShowPicture(Picture picture) {
    m_Picture = picture;
    const QLabel* source = picture == Picture::Ok ? m_Controls.okPicture
                           : picture == Picture::Warning ? m_Controls.warningPicture
                                                         : nullptr;
    m_Controls.stateButton->setIcon(source ? QIcon(source->pixmap()) : QIcon());
}

// The next message from a phone is shown in the send box and goes out 10 ms
// later, one at a time. What goes out is the queued message itself: a script
// step or the operator may put another text into the box meanwhile.
void TGsmRelay::HandOverNext() {
    if (m_HandingOver || m_Inbox.empty()) return;
    m_HandingOver = true;
    m_Controls.sendBox->SetProgramText(QString::fromLatin1(m_Inbox.front().text.c_str()));
    m_Controls.sendTimer->start();
}

void TGsmRelay::InvokeSendButtonClickTimerTimer() {
    m_Controls.sendTimer->stop();
    if (m_Inbox.empty()) {
        m_HandingOver = false;
        return;
    }
    const Received message = m_Inbox.front();
    m_Inbox.pop_front();
    m_Hooks.send(platform::Latin1ToUtf8(message.number), platform::Latin1ToUtf8(message.text));
    m_HandingOver = false;
    HandOverNext();
}

void TGsmRelay::NotifySendFailed(const std::string& senderNumber) {
    if (!m_GsmHandle || senderNumber == kTypedSender) return;
    sGsmMessage m{};
    const std::string number = platform::Utf8ToLatin1(senderNumber);
    std::memcpy(m.number, number.data(), std::min(number.size(), sizeof m.number - 1));
    const std::string notice = platform::Utf8ToLatin1("Viestin lähetys laitteelle epäonnistui, tv Sms-simulaattori");
    std::memcpy(m.text, notice.data(), std::min(notice.size(), sizeof m.text - 1));
    GSM_SendMessage(m_GsmHandle, &m);
}

void TGsmRelay::ForwardAnswer(const char* number, const char* text) {
    // An answer that comes while the modem starts or initialises again waits
    // in the library's queue: dropping it would lose it for good.
    if (!m_GsmHandle) return;
    const std::string to = Field(number, 21);
    if (to == kTypedSender) return;
    sGsmMessage m{};
    std::memcpy(m.number, number, std::min<size_t>(strnlen(number, 21), sizeof m.number - 1));
    std::memcpy(m.text, text, strnlen(text, 161));
    GSM_SendMessage(m_GsmHandle, &m);
}
