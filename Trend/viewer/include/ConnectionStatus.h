#pragma once
// Whether the connection was lost: after it has been open, a closed state
// that no close command asked for (the server gone, the line lost) is shown
// in the status bar until the connection opens again.
#include "ConnectionState.h"

class QLabel;
class QStatusBar;

constexpr const char* CONNECTION_LOST_TEXT = "Yhteys katkennut";

class TConnectionStatus {
public:
    // Adds its text, hidden, to the status bar.
    explicit TConnectionStatus(QStatusBar* bar);

    void StateChanged(EConnectionState state);
    // The operator (or the shut-down) closes: the closed state that follows is no loss.
    void CloseRequested();
    bool Lost() const;
    QLabel* Label() const { return m_Label; }

private:
    QLabel* m_Label;
    EConnectionState m_State = csDisconnected;
    bool m_OpenExpected = false;   // it has been open and no close was asked since
};
