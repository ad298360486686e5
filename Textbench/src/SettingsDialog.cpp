#include "SettingsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/ComPorts.h"
#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/FormHelpers.h"
#include "platform/MessageBox.h"

using platform::Named;
using platform::U;

// The public SMS service-centre numbers of the operators.
const TGsmOperator g_GsmOperators[GSM_OPERATOR_COUNT] = {
    {"Sonera", "+358405202000"},
    {"Elisa", "+358508771010"},
    {"DNA", "+358447983500"},
    {"Saunalahti", "+358508771010"},
    {"TeleFinland", "+358405202000"},
};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

// The controls must exist before anything is filled. FillPortLists clears the port list, so the
// shared connection entry has to be added after it, which also places that entry below the ports.
TSettingsDlg::TSettingsDlg(QWidget* owner, const std::string& currentFolder) : QDialog(owner) {
    BuildLayout();

    // Row i of this list is entry i of g_GsmOperators; SetSettings and GSMOperatorCBChange rely on
    // the two having the same order.
    for (const TGsmOperator& op : g_GsmOperators) GSMOperatorCB->addItem(U(op.name));
    FillPortLists();
    // The shared connection is offered only when its library file is found in the given folder.
    if (platform::FileExists(platform::JoinPath(currentFolder, NETPOOL_LIBRARY_FILE)))
        ComSelect->addItem(U(SHARED_TCP_IP_ENTRY));
    ComSelectChange();
}

void TSettingsDlg::BuildLayout() {
    setObjectName("SettingsDlg");
    setWindowTitle(U("Asetukset"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);

    // The connection page: carried, never shown as a tab.
    auto* connectionPage = Named(new QWidget, "Yhteysasetukset");
    auto* connectionLayout = new QVBoxLayout(connectionPage);
    auto* comGroup = Named(new QGroupBox(U("COM-portti"), connectionPage), "ComGB");
    auto* comLayout = new QVBoxLayout(comGroup);
    ComSelect = Named(new QComboBox(comGroup), "ComSelect");
    // Editable so that the field can hold a text that is not in the list; SetSettings uses this
    // for a stored port that is missing from the machine.
    ComSelect->setEditable(true);
    comLayout->addWidget(ComSelect);
    connectionLayout->addWidget(comGroup);
    YhteysmuotoRG = Named(new QGroupBox(U("Yhteysmuoto"), connectionPage), "YhteysmuotoRG");
    auto* rgLayout = new QHBoxLayout(YhteysmuotoRG);
    PcYhteysRB = Named(new QRadioButton(U("PC-yhteys"), YhteysmuotoRG), "PcYhteysRB");
    SmsYhteysRB = Named(new QRadioButton(U("SMS-yhteys"), YhteysmuotoRG), "SmsYhteysRB");
    m_ProtocolButtons = new QButtonGroup(this);
    // The ids are the stored protocol number less one: GetSettings adds 1 to the checked id, and
    // SetSettings subtracts it again.
    m_ProtocolButtons->addButton(PcYhteysRB, 0);
    m_ProtocolButtons->addButton(SmsYhteysRB, 1);
    rgLayout->addWidget(PcYhteysRB);
    rgLayout->addWidget(SmsYhteysRB);
    connectionLayout->addWidget(YhteysmuotoRG);
    PuhNroGB = Named(new QGroupBox(U("Puhelinnumero"), connectionPage), "PuhNroGB");
    auto* phoneLayout = new QVBoxLayout(PuhNroGB);
    GSMNumberEdit = Named(new QLineEdit(PuhNroGB), "GSMNumberEdit");
    phoneLayout->addWidget(GSMNumberEdit);
    connectionLayout->addWidget(PuhNroGB);
    connectionLayout->addStretch(1);
    PageControl1->addTab(connectionPage, U("Yhteysasetukset"));

    auto* devicePage = Named(new QWidget, "Laitetiedot");
    auto* deviceLayout = new QVBoxLayout(devicePage);
    auto* protection = Named(new QGroupBox(U("Master-laitteen suojaus"), devicePage), "MasterGB");
    auto* protectionLayout = new QFormLayout(protection);
    LaitetunnusEdit = Named(new QLineEdit(protection), "LaitetunnusEdit");
    HuoltokoodiEdit = Named(new QLineEdit(protection), "HuoltokoodiEdit");
    protectionLayout->addRow(U("Laitetunnus:"), LaitetunnusEdit);
    protectionLayout->addRow(U("Huoltokoodi:"), HuoltokoodiEdit);
    deviceLayout->addWidget(protection);
    deviceLayout->addStretch(1);
    PageControl1->addTab(devicePage, U("Laitetiedot"));

    auto* logPage = Named(new QWidget, "Lokitiedosto");
    auto* logLayout = new QVBoxLayout(logPage);
    LogToFileCheckBox = Named(new QCheckBox(U("Tallenna viestit tiedostoon"), logPage), "LogToFileCheckBox");
    LogFileEdit = Named(new QLineEdit(logPage), "LogFileEdit");
    logLayout->addWidget(LogToFileCheckBox);
    logLayout->addWidget(LogFileEdit);
    logLayout->addStretch(1);
    PageControl1->addTab(logPage, U("Lokitiedosto"));

    auto* gsmPage = Named(new QWidget, "GsmModeemi");
    auto* gsmLayout = new QFormLayout(gsmPage);
    ComboBoxGsmModemCom = Named(new QComboBox(gsmPage), "ComboBoxGsmModemCom");
    ComboBoxGsmModemType = Named(new QComboBox(gsmPage), "ComboBoxGsmModemType");
    // The row number is stored as the modem type, so changing the order or inserting an entry
    // would change the meaning of saved settings.
    ComboBoxGsmModemType->addItems({U("Falcom A2"), U("Siemens M20 / Nokia"), U("Ericsson GM12")});
    EditPinCode = Named(new QLineEdit(gsmPage), "EditPinCode");
    GSMOperatorCB = Named(new QComboBox(gsmPage), "GSMOperatorCB");
    EditScaNumber = Named(new QLineEdit(gsmPage), "EditScaNumber");
    GsmComLabel = Named(new QLabel(U("Com-portti:"), gsmPage), "GsmComLabel");
    GsmTypeLabel = Named(new QLabel(U("Modeemin tyyppi:"), gsmPage), "GsmTypeLabel");
    GsmPinLabel = Named(new QLabel(U("Pin koodi:"), gsmPage), "GsmPinLabel");
    GsmScaLabel = Named(new QLabel(U("Sanomakeskuksen numero:"), gsmPage), "GsmScaLabel");
    gsmLayout->addRow(GsmComLabel, ComboBoxGsmModemCom);
    gsmLayout->addRow(GsmTypeLabel, ComboBoxGsmModemType);
    gsmLayout->addRow(GsmPinLabel, EditPinCode);
    auto* scaRow = new QHBoxLayout;
    scaRow->addWidget(GSMOperatorCB);
    scaRow->addWidget(EditScaNumber, 1);
    gsmLayout->addRow(GsmScaLabel, scaRow);
    PageControl1->addTab(gsmPage, U("GSM modeemi"));

    // Hiding the tab keeps the page and its controls alive, so their values can still be set and
    // read. The index is the page's position, which means the connection page must remain the
    // first one added.
    PageControl1->setTabVisible(0, false);
    PageControl1->setCurrentIndex(1);

    StartQuestionEnable = Named(new QCheckBox(U("Älä näytä tätä ikkunaa aloitettaessa"), this), "StartQuestionEnable");
    layout->addWidget(StartQuestionEnable);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = Named(new QPushButton(U("OK"), this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(U("Peruuta"), this), "CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TSettingsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes only from a choice made by the user. Code that sets the row
    // itself, as SetSettings does, has to call ComSelectChange where the dependent controls must
    // follow.
    connect(ComSelect, &QComboBox::activated, this, &TSettingsDlg::ComSelectChange);
    connect(ComboBoxGsmModemCom, &QComboBox::activated, this, &TSettingsDlg::ComboBoxGsmModemComChange);
    connect(GSMOperatorCB, &QComboBox::activated, this, &TSettingsDlg::GSMOperatorCBChange);
}

// Fills both lists from the same sorted ports. The modem list has the "none" entry on top, so a
// port in row i of ComSelect is in row i + 1 there; ComSelectChange and SetSettings depend on this
// shift.
void TSettingsDlg::FillPortLists() {
    ComSelect->clear();
    ComboBoxGsmModemCom->clear();
    ComboBoxGsmModemCom->addItem(U(NO_GSM_PORT_ENTRY));
    ComboBoxGsmModemCom->setCurrentIndex(0);
    // Both lists hold the ports in the order of their numbers (COM3 before COM10).
    std::vector<std::string> ports = platform::ListComPorts();
    // Sorting by number is needed because a text sort would put COM10 before COM3. Names without a
    // usable number count as 0 and come first, in the order they were listed.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const std::string& a, const std::string& b) { return ComPortNumber(a) < ComPortNumber(b); });
    for (const std::string& port : ports) {
        ComSelect->addItem(Q(port));
        ComboBoxGsmModemCom->addItem(Q(port));
    }
    ComSelect->setCurrentIndex(ComSelect->count() > 0 ? 0 : -1);
}

// Drops each "COM" and each space and reads what is left as a number: "COM3" gives 3 and "COM 12"
// gives 12. If the rest is not a number, as with "NONE", the result is 0.
int TSettingsDlg::ComPortNumber(const std::string& portName) {
    std::string rest;
    for (size_t i = 0; i < portName.size();) {
        if (portName.compare(i, 3, "COM") == 0) {
            i += 3;
        } else {
            if (portName[i] != ' ') rest += portName[i];
            ++i;
        }
    }
    return platform::StrToIntDef(rest, 0);
}

// Finds the ComSelect row of a port number. Number 0 means no port is set and gives the first row;
// a port that is not in the list gives -1. If two rows have the same number, the later one wins.
int TSettingsDlg::ComPortIndex(int portNumber) const {
    if (portNumber == 0) return 0;
    int index = -1;
    for (int i = 0; i < ComSelect->count(); ++i)
        if (ComPortNumber(S(ComSelect->itemText(i))) == portNumber) index = i;
    return index;
}

// Gives -1 when neither button is checked, which GetSettings turns into protocol 0.
int TSettingsDlg::ProtocolIndex() const { return m_ProtocolButtons->checkedId(); }

void TSettingsDlg::SelectProtocolIndex(int index) {
    QAbstractButton* button = m_ProtocolButtons->button(index);
    if (button) {
        button->setChecked(true);
        return;
    }
    // No entry: neither button is checked.
    m_ProtocolButtons->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is switched
    // off around this loop.
    for (QAbstractButton* b : m_ProtocolButtons->buttons()) b->setChecked(false);
    m_ProtocolButtons->setExclusive(true);
}

// Loads all controls from the settings and keeps a copy, whose protocol ComSelectChange looks at
// later. Call it before showing the dialog, since it overwrites whatever has been entered.
void TSettingsDlg::SetSettings(TSettings settings) {
    m_Settings = std::move(settings);
    LaitetunnusEdit->setText(Q(m_Settings.deviceId));
    HuoltokoodiEdit->setText(Q(m_Settings.serviceCode));
    LogToFileCheckBox->setChecked(m_Settings.logToFile);
    LogFileEdit->setText(Q(m_Settings.logFileName));

    const int comIndex = ComPortIndex(m_Settings.com);
    ComSelect->setCurrentIndex(comIndex);
    // A stored port that is not on this machine stays in the edit text, so
    // confirming the dialog keeps it.
    if (comIndex < 0 && m_Settings.com != 0) ComSelect->setEditText(Q("COM" + std::to_string(m_Settings.com)));
    // Remembered as the row to return to if the user picks the port that the modem uses.
    m_PrevComIndex = ComSelect->currentIndex();

    StartQuestionEnable->setChecked(!m_Settings.startInquiry);

    if (m_Settings.protocol == PROTOCOL_SHARED_TCP_IP) {
        const int shared = ComSelect->findText(U(SHARED_TCP_IP_ENTRY));
        if (shared >= 0)
            ComSelect->setCurrentIndex(shared);
        else
            ComSelect->setEditText(U(SHARED_TCP_IP_ENTRY));
        // Setting the row from code does not raise activated, so the phone number box and the
        // protocol group are updated by hand.
        ComSelectChange();
    } else {
        // Protocol 1 selects button 0 and protocol 2 selects button 1. Higher values are treated
        // as 2, and 0 gives -1, which leaves both buttons unchecked.
        SelectProtocolIndex(std::min<int>(m_Settings.protocol, 2) - 1);
    }

    GSMNumberEdit->setText(Q(m_Settings.tcpIp.gsmNumber));

    // Zero is handled separately because ComPortIndex returns row 0 for it, and the shift by one
    // below would then select the first real port and not "none".
    if (m_Settings.gsmModem.comPort == 0) {
        ComboBoxGsmModemCom->setCurrentIndex(0);
    } else {
        const int index = ComPortIndex(m_Settings.gsmModem.comPort);
        // A stored port that is not on this machine leaves the list without a selection, and
        // GetSettings then leaves the stored number alone.
        ComboBoxGsmModemCom->setCurrentIndex(index < 0 ? -1 : index + 1);
    }

    ComboBoxGsmModemType->setCurrentIndex(m_Settings.gsmModem.modemType);
    EditPinCode->setText(Q(m_Settings.gsmModem.pinCode));
    EditScaNumber->setText(Q(m_Settings.gsmModem.scaNumber));

    GSMOperatorCB->setCurrentIndex(-1);
    // Some entries of the table share a number, and the first match is selected: for the number in
    // the first and the last entry, row 0 is shown. A number that matches no entry leaves the list
    // without a selection.
    for (int i = 0; i < GSM_OPERATOR_COUNT; ++i) {
        if (EditScaNumber->text() == U(g_GsmOperators[i].scaNumber)) {
            GSMOperatorCB->setCurrentIndex(i);
            break;
        }
    }
}

// Updates the caller's settings in place. Fields without a control here, such as the host address
// and the TCP port, keep their values, so pass in the current settings and not an empty object.
void TSettingsDlg::GetSettings(TSettings* s) const {
    s->deviceId = S(LaitetunnusEdit->text());
    s->serviceCode = S(HuoltokoodiEdit->text());
    s->logToFile = LogToFileCheckBox->isChecked();
    s->logFileName = S(LogFileEdit->text());
    s->com = ComPortNumber(S(ComSelect->currentText()));
    s->startInquiry = !StartQuestionEnable->isChecked();
    // With a host from the command line, the protocol and the phone number are not taken from the
    // controls; the values in s remain.
    if (s->protocol != PROTOCOL_HOST_FROM_COMMAND_LINE) {
        s->protocol = ComSelect->currentText() == U(SHARED_TCP_IP_ENTRY)
                          ? PROTOCOL_SHARED_TCP_IP
                          : static_cast<std::uint8_t>(ProtocolIndex() + 1);
        s->tcpIp.gsmNumber = S(GSMNumberEdit->text());
    }
    // There is no control for the address; each call sets it to 0.
    s->deviceAddress = 0;
    // A stored modem port that is not on this machine is kept (the list then
    // has no entry selected).
    if (ComboBoxGsmModemCom->currentIndex() >= 0)
        s->gsmModem.comPort = ComPortNumber(S(ComboBoxGsmModemCom->currentText()));
    s->gsmModem.modemType = ComboBoxGsmModemType->currentIndex();
    s->gsmModem.pinCode = S(EditPinCode->text());
    s->gsmModem.scaNumber = S(EditScaNumber->text());
}

// Refuses a port already chosen for the modem and adapts the connection page to the selected
// entry. It runs on a user's choice and is also called directly by the constructor and
// SetSettings.
void TSettingsDlg::ComSelectChange() {
    // The GSM list has "NONE" first, so the same port sits one entry lower there.
    const int comIndex = ComSelect->currentIndex();
    const int gsmIndex = ComboBoxGsmModemCom->currentIndex();
    // With COM3 in row 2 here and row 3 in the modem list, 3 == 2 + 1 reports the conflict. The
    // test gsmIndex > 0 leaves out the "none" row, and comIndex >= 0 leaves out a text that
    // belongs to no row.
    if (comIndex >= 0 && gsmIndex > 0 && gsmIndex == comIndex + 1) {
        platform::ShowMessage("Portti varattu gsm-modeemille!");
        ComSelect->setCurrentIndex(m_PrevComIndex);
        return;
    }
    // Stored only after the conflict test, so the remembered row is never one that was just
    // refused.
    m_PrevComIndex = comIndex;
    if (m_Settings.protocol == PROTOCOL_HOST_FROM_COMMAND_LINE) return;
    const bool shared = ComSelect->currentText() == U(SHARED_TCP_IP_ENTRY);
    // The phone number is asked for only with the shared connection, and the choice between the
    // two protocols is open only without it.
    PuhNroGB->setVisible(shared);
    YhteysmuotoRG->setEnabled(!shared);
}

void TSettingsDlg::OKBtnClick() {
    if (ComSelect->currentText() == U(SHARED_TCP_IP_ENTRY) && !GSMNumberEdit->text().startsWith('+')) {
        platform::ShowMessage("Puhelinnumeron pitää olla muodossa '+358...'");
        return;
    }
    if (!IsPinCode(S(EditPinCode->text()))) {
        platform::ShowMessage(kPinCodeDigitsOnly);
        return;
    }
    accept();
}

void TSettingsDlg::ComboBoxGsmModemComChange() {}

void TSettingsDlg::GSMOperatorCBChange() {
    const int i = GSMOperatorCB->currentIndex();
    // The list has row -1 when no operator is selected, so the index is checked before the table
    // is read. A choice replaces any number typed into the field.
    if (i >= 0 && i < GSM_OPERATOR_COUNT) EditScaNumber->setText(U(g_GsmOperators[i].scaNumber));
}

// Greys out the modem controls together with their labels. Disabled controls keep their contents,
// so GetSettings still returns the loaded modem values.
void TSettingsDlg::LockGsmSettings() {
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxGsmModemCom, ComboBoxGsmModemType, EditPinCode,
                                                      GSMOperatorCB, EditScaNumber, GsmComLabel, GsmTypeLabel,
                                                      GsmPinLabel, GsmScaLabel})
        w->setEnabled(false);
}
