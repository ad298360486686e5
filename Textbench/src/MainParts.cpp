// The main window's parts that send and show messages, pick keywords, run
// scripts and relay through the GSM modem, on the window's controls.
#include "MainForm.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "GsmRelay.h"
#include "GsmStatusTexts.h"
#include "Keywords.h"
#include "LimitedMemo.h"
#include "MessageHandler.h"
#include "MessageReader.h"
#include "MessageView.h"
#include "Scripts.h"
#include "platform/GuiCalls.h"

void TMainForm::BuildParts() {
    auto status = [this](int panel, const QString& text) { SetStatusText(panel, text); };

    TMessageViewHooks view;
    view.connected = [this] { return m_Connected; };
    view.connect = [this] { ConnectBtnClick(); };
    view.send = [this](TDeviceSms* record, std::uint16_t device) {
        return m_MessageHandler && m_MessageHandler->Send(record, device);
    };
    view.follow = [this](int device) {
        if (m_Reader) m_Reader->m_FollowDevice = device;
    };
    view.writeLog = [this](const std::string& text, bool sent) { WriteMessageLog(text, sent); };
    view.setStatus = status;
    // A relayed message the controller did not take, and every answer shown:
    // the relay sends them on to the phones.
    view.sendFailed = [this](const std::string& senderNumber) { m_GsmRelay->NotifySendFailed(senderNumber); };
    view.answerShown = [this](const TDeviceSms& answer) { m_GsmRelay->ForwardAnswer(answer.Number, answer.Text); };
    m_MessageView = std::make_unique<TMessageView>(
        TMessageViewControls{TxMessageMemo, MessageMemoTV, MessageMemo, Tekstiikkunassa1}, view);
    connect(SendButton, &QPushButton::clicked, this, [this] { m_MessageView->SendButtonClick(); });
    connect(Kopioilhetettvksi1, &QAction::triggered, this, [this] { m_MessageView->Kopioilhetettvksi1Click(); });

    TKeywordHooks keywords;
    keywords.programFolder = m_Options.programFolder;
    keywords.deviceId = [this] { return m_Settings.deviceId; };
    keywords.serviceCode = [this] { return m_Settings.serviceCode; };
    keywords.askProgramNumber = [this]() -> std::optional<std::string> {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, QStringLiteral("Aikaohjelma"),
                                                     QStringLiteral("Anna aikaohjelman numero!"), QLineEdit::Normal,
                                                     QString(), &ok);
        if (!ok) return std::nullopt;
        return answer.toStdString();
    };
    keywords.send = [this] { m_MessageView->SendButtonClick(); };
    m_Keywords = std::make_unique<TKeywords>(TKeywordControls{KeywordsCB, {QM8502, QM3802, QM2702}, TxMessageMemo, SendButton},
                                             keywords);

    TScriptHooks scripts;
    scripts.programFolder = m_Options.programFolder;
    scripts.exchangeStopped = [this] { return ConnectBtn->isEnabled(); };
    scripts.connect = [this] { ConnectBtnClick(); };
    scripts.send = [this] { m_MessageView->SendButtonClick(); };
    // The window takes no input meanwhile; the reader's answers still come in.
    scripts.pause = [](int ms) { platform::GuiWait([] { return false; }, ms); };
    scripts.setStatus = status;
    scripts.execDialog = m_Options.runScriptDialog;
    m_Scripts = std::make_unique<TScripts>(
        TScriptControls{this, SkriptCommandsButton, LopetaSkriptiButton, TxMessageMemo, SkriptTimer}, scripts,
        m_MessageView->AwaitingReply());
    connect(SkriptCommandsButton, &QPushButton::clicked, this, [this] { m_Scripts->SkriptCommandsButtonClick(); });
    connect(LopetaSkriptiButton, &QPushButton::clicked, this, [this] { m_Scripts->LopetaSkriptiButtonClick(); });

    TGsmRelayHooks relay;
    relay.settings = [this] {
        const sGsmModemSettings& g = m_Settings.gsmModem;
        return TGsmRelaySettings{g.modemType, g.comPort, g.pinCode, g.scaNumber};
    };
    relay.statusText = ModemStatusText;
    relay.setStatus = status;
    relay.send = [this](const std::string& senderNumber, const std::string& text) {
        m_MessageView->SendRelayed(senderNumber, text);
    };
    m_GsmRelay = std::make_unique<TGsmRelay>(TGsmRelayControls{ToolButtonModemOn, ModemStateButton, ImageModemOk,
                                                               ImageModemWarning, TxMessageMemo,
                                                               InvokeSendButtonClickTimer},
                                             relay);
    connect(ToolButtonModemOn, &QToolButton::clicked, this, [this] { m_GsmRelay->ToolButtonModemOnClick(); });
}
