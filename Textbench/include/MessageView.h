#pragma once
// Sending and showing messages in the main window: the send operation that
// every way of sending ends in (the button, the Enter key, keywords,
// scripts, the GSM relay), the reader's events, the tree and text views of
// the exchange and the two ways of copying a shown message back into the
// send box. Texts are UTF-8 here; the record holds Latin-1.
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

#include "DeviceSms.h"

class QAction;
class QPlainTextEdit;
class QString;
class QTreeWidget;
class QTreeWidgetItem;
class TLimitedMemo;

// Status bar panels written here.
constexpr int STATUS_PANEL_MESSAGE = 2;
constexpr int STATUS_PANEL_SENT = 3;
constexpr int STATUS_PANEL_RECEIVED = 4;

// The marker of a message typed in the simulator.
inline constexpr const char* LOCAL_SENDER_NUMBER = "1234";

struct TMessageViewControls {
    TLimitedMemo* txMessageMemo;     // the send box
    QTreeWidget* messageMemoTV;      // the tree view
    QPlainTextEdit* messageMemo;     // the text view
    QAction* textViewItem;           // "Teksti-ikkunassa": checked while the text view is shown
};

// What the main window does on the view's behalf.
struct TMessageViewHooks {
    std::function<bool()> connected;                          // m_Connected
    std::function<void()> connect;                            // ConnectBtnClick
    std::function<bool(TDeviceSms* record, std::uint16_t device)> send;   // CMessageHandler::Send
    std::function<void(int device)> follow;                   // the reader's m_FollowDevice
    std::function<void(const std::string& text, bool sent)> writeLog;     // WriteMessageLog
    std::function<void(int panel, const QString& text)> setStatus;
    // Optional: a send of a message from a phone failed (the sender is not
    // the local marker); an answer was shown.
    std::function<void(const std::string& senderNumber)> sendFailed;
    std::function<void(const TDeviceSms& answer)> answerShown;
};

class TMessageView : public QObject {
    Q_OBJECT
public:
    TMessageView(TMessageViewControls controls, TMessageViewHooks hooks, QObject* parent = nullptr);

    // The send operation for the send box's text, sent as the simulator's
    // own ("1234"): the button, the Enter key, keywords and scripts.
    void SendButtonClick();
    // The send operation for a phone's message that the GSM relay hands
    // over: its own text under its own number, whatever the send box holds
    // by then. Both UTF-8.
    void SendRelayed(const std::string& senderNumber, const std::string& text);
    // The reader's event function; runs on the GUI thread.
    void HandleReaderEvent(int event, TDeviceSms* record);
    void AddToMessageView(const std::string& text, bool sent);
    void MessageMemoTVDblClick();
    void Kopioilhetettvksi1Click();
    // "Poista kaikki": removes every node of the tree.
    void Poistakaikki1Click();
    static void SelectMemoText(QPlainTextEdit* memo, bool collapse);
    // The device number of a message from its first four characters: every
    // message of the simulator goes to device 0.
    static std::uint16_t DeviceNumberOf(const std::string& text);

    // Whether the last message shown is followed by more; the script run
    // also sets and clears it.
    bool& AwaitingReply() { return m_AwaitingReply; }
    int SentCount() const { return m_SentCount; }
    int ReceivedCount() const { return m_ReceivedCount; }
    int TreeEntryCount() const { return m_TreeEntryCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Steps 4 to 10 of a send; cutInBox: the text was cut before it went
    // into the send box.
    void Send(std::string text, const std::string& senderNumber, bool cutInBox);
    int TextLineCount() const;
    void AddTextLine(const QString& line);

    TMessageViewControls m_Controls;
    TMessageViewHooks m_Hooks;
    bool m_AwaitingReply = false;
    int m_SentCount = 0;
    int m_ReceivedCount = 0;
    int m_TreeEntryCount = 0;
    QTreeWidgetItem* m_LastSentNode = nullptr;
};
