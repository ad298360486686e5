/*
 * Shows the lost-connection label in the status bar only when a disconnect follows a connected
 * state that CloseRequested has not cancelled, so neither a failed first attempt nor a requested
 * close raises it.
 */
#include "ConnectionStatus.h"

#include <QLabel>
#include <QStatusBar>

TConnectionStatus::TConnectionStatus(QStatusBar* bar)
    : m_Label(new QLabel(QString::fromUtf8(CONNECTION_LOST_TEXT), bar)) {
    m_Label->setObjectName("ConnectionLost");
    m_Label->setStyleSheet("QLabel { color: #b00000; font-weight: bold; }");
    bar->addPermanentWidget(m_Label);
    m_Label->hide();
}

void TConnectionStatus::StateChanged(EConnectionState state) {
    m_State = state;
    if (state == csConnected) m_OpenExpected = true;
    m_Label->setVisible(Lost());
}

void TConnectionStatus::CloseRequested() {
    m_OpenExpected = false;
    m_Label->hide();
}

bool TConnectionStatus::Lost() const { return m_OpenExpected && m_State == csDisconnected; }
