// Event delivery: raising records bits on any thread; the event timer, which
// lives on the GUI thread, delivers them there.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "BaseOnlineConnection.h"
#include "platform/DebugOut.h"

namespace {
constexpr int kEventTimerMs = 100;
}

// The timer's signal is connected to a receiver owned by the connection, so
// destroying the connection ends delivery even if the timer, owned by the
// parent, fires later. The QPointer notices a timer that its parent destroyed.
struct CBaseOnlineConnection::EventLink {
    QPointer<QTimer> timer;
    QObject receiver;
};

void CBaseOnlineConnection::SetParentComponent(QObject* parent) {
    EndEventDelivery();
    m_ParentComponent = parent;
    m_EventLink = new EventLink;
    if (parent) m_EventLink->receiver.moveToThread(parent->thread());
    // Without a parent the link owns the timer, so it is not leaked.
    QTimer* timer = new QTimer(parent ? parent : &m_EventLink->receiver);
    timer->setSingleShot(true);   // the handler disables it anyway
    timer->setInterval(kEventTimerMs);
    m_EventLink->timer = timer;
    QObject::connect(timer, &QTimer::timeout, &m_EventLink->receiver,
                     [this, timer] { EventTimerTimer(timer); });
    m_EventTimer = timer;
}

void CBaseOnlineConnection::EndEventDelivery() {
    if (!m_EventLink) return;
    if (QTimer* timer = m_EventLink->timer.data()) {
        QObject::disconnect(timer, nullptr, &m_EventLink->receiver, nullptr);
        // A timer belongs to its thread: stop it there.
        QMetaObject::invokeMethod(timer, [timer] { timer->stop(); }, Qt::AutoConnection);
    }
    delete m_EventLink;
    m_EventLink = nullptr;
    m_EventTimer = nullptr;
}

void CBaseOnlineConnection::SubscribeEvents(TStateChangedCallback onState,
                                            TDevicesChangedCallback onDevices,
                                            TTargetChangedCallback onTarget) {
    m_OnStateChanged = std::move(onState);
    m_OnDevicesChanged = std::move(onDevices);
    m_OnTargetChanged = std::move(onTarget);
}

void CBaseOnlineConnection::RaiseEvent(int bits) {
    m_PendingEvents.fetch_or(bits);
    QTimer* timer = m_EventLink ? m_EventLink->timer.data() : nullptr;
    if (!timer) return;   // stays pending until a raise after SetParentComponent
    // Queued onto the timer's thread. A running timer is left alone, so a
    // burst of raises is delivered 100 ms after its first one.
    QMetaObject::invokeMethod(
        timer,
        [timer] {
            if (!timer->isActive()) timer->start();
        },
        Qt::QueuedConnection);
}

void CBaseOnlineConnection::EventTimerTimer(QObject*) {
    if (m_EventTimer) m_EventTimer->stop();
    platform::OutputDebugString("EventTimerTimer");
    const int bits = m_PendingEvents.exchange(0);
    if ((bits & EVENT_STATE_CHANGED) && m_OnStateChanged) m_OnStateChanged(m_ConnectionState.load());
    if ((bits & EVENT_DEVICES_CHANGED) && m_OnDevicesChanged) m_OnDevicesChanged(m_Devices);
    if ((bits & EVENT_TARGET_CHANGED) && m_OnTargetChanged) m_OnTargetChanged(std::string(m_Target));
}
