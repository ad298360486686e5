#pragma once
// The settings dialog: device identification, message log, GSM modem and
// whether the dialog is shown at start, on four pages of which the first
// (the connection page) is never shown as a tab.
#include <QDialog>

#include <string>

#include "Settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QButtonGroup;

// The connection list's entry for the shared TCP/IP connection, offered when
// the Netpool library lies in the current folder.
constexpr const char* SHARED_TCP_IP_ENTRY = "TCP/IP/JAETTU";
constexpr const char* NETPOOL_LIBRARY_FILE = "libNetpool.so";
constexpr const char* NO_GSM_PORT_ENTRY = "NONE";

struct TGsmOperator {
    const char* name;
    const char* scaNumber;   // the SMS service centre, international form
};
constexpr int GSM_OPERATOR_COUNT = 5;
extern const TGsmOperator g_GsmOperators[GSM_OPERATOR_COUNT];

class TSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // currentFolder is where the Netpool library is looked for.
    TSettingsDlg(QWidget* owner, const std::string& currentFolder);

    void SetSettings(TSettings settings);
    void GetSettings(TSettings* settings) const;

    // "COM12" gives 12: every "COM" and every blank removed, the rest as a
    // decimal number; 0 when it does not convert ("NONE", "TCP/IP/JAETTU").
    static int ComPortNumber(const std::string& portName);
    // 0 for port 0; else the index of the last connection-list entry of that
    // port, -1 when the port is not in the list.
    int ComPortIndex(int portNumber) const;

    // Controls, named as in the form.
    QTabWidget* PageControl1 = nullptr;
    QComboBox* ComSelect = nullptr;
    QGroupBox* YhteysmuotoRG = nullptr;
    QRadioButton* PcYhteysRB = nullptr;
    QRadioButton* SmsYhteysRB = nullptr;
    QGroupBox* PuhNroGB = nullptr;
    QLineEdit* GSMNumberEdit = nullptr;
    QLineEdit* LaitetunnusEdit = nullptr;
    QLineEdit* HuoltokoodiEdit = nullptr;
    QCheckBox* LogToFileCheckBox = nullptr;
    QLineEdit* LogFileEdit = nullptr;
    QComboBox* ComboBoxGsmModemCom = nullptr;
    QComboBox* ComboBoxGsmModemType = nullptr;
    QLineEdit* EditPinCode = nullptr;
    QComboBox* GSMOperatorCB = nullptr;
    QLineEdit* EditScaNumber = nullptr;
    QLabel* GsmComLabel = nullptr;
    QLabel* GsmTypeLabel = nullptr;
    QLabel* GsmPinLabel = nullptr;
    QLabel* GsmScaLabel = nullptr;
    QCheckBox* StartQuestionEnable = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // While the GSM modem is open its settings are shown but cannot be changed.
    void LockGsmSettings();

public slots:
    void ComSelectChange();
    void OKBtnClick();
    void ComboBoxGsmModemComChange();
    void GSMOperatorCBChange();

private:
    void BuildLayout();
    void FillPortLists();
    // YhteysmuotoRG's selected entry, -1 when none.
    int ProtocolIndex() const;
    void SelectProtocolIndex(int index);

    TSettings m_Settings;
    int m_PrevComIndex = -1;
    QButtonGroup* m_ProtocolButtons = nullptr;
};
