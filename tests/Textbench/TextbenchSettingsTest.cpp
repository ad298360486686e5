// The INI file beside the program and the settings dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "GsmRelay.h"
#include "TextbenchFixture.h"
#include "platform/ComPorts.h"
#include "platform/IniFile.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // Keeps the permission bits alone. A file that cannot be examined gives 0, which matches no
    // mode expected here.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// The section and key lines of an INI file in their order.
std::vector<std::string> KeyOrder(const std::string& text) {
    // Section lines are kept whole and key lines are cut before the equals sign, so "[File]" stays
    // and "Com=4" becomes "Com". A carriage return left by getline is removed first, otherwise the
    // blank lines of a CR LF file would not count as empty.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        out.push_back(line[0] == '[' ? line : line.substr(0, line.find('=')));
    }
    return out;
}

int Accept(TSettingsDlg& dialog) {
    // OK may refuse the values and leave the dialog unaccepted, so the result is read back from
    // the dialog instead of being assumed.
    dialog.OKBtnClick();
    return dialog.result();
}

TEST_F(TextbenchTest, NoIniFileGivesTheDefaultsAndANewFileInItsOrder) {
    {
        // The window lives in a block of its own because the file is written when it shuts down.
        // The checks of the file come after the block.
        auto w = MakeWindow({"PORT=7600"});
        const TSettings& s = w->Settings();
        EXPECT_TRUE(s.logToFile);
        EXPECT_EQ(s.logFileName, "LogFile.txt");
        EXPECT_EQ(s.deviceId, "QM01");
        EXPECT_EQ(s.serviceCode, "2947");
        EXPECT_EQ(s.gsmModem.pinCode, "2947");
        EXPECT_EQ(s.gsmModem.modemType, 1);
        EXPECT_EQ(s.gsmModem.comPort, 0);
        EXPECT_TRUE(s.startInquiry);
        EXPECT_EQ(s.protocol, 1);
        EXPECT_EQ(s.com, 1);
        EXPECT_TRUE(w->Tekstiikkunassa1->isChecked());
        EXPECT_FALSE(w->Puunkymikkuna1->isChecked());
        EXPECT_FALSE(w->MessageMemoTV->isVisibleTo(w.get()));
        EXPECT_TRUE(w->MessageMemo->isVisibleTo(w.get()));
    }
    const std::vector<std::string> expected = {
        "[File]", "Name", "LogFile?", "[Device]", "DeviceID", "ServiceCode", "Master?", "DeviceAddress",
        "[Form]", "Left", "Top", "Width", "Height", "[Connection]", "Com", "Protocol", "SlavePollInterval",
        "[Settings]", "StartInquiry", "View", "Keywords", "[TCP/IP settings]", "GSM-Number",
        "[GsmModemSettings]", "ModemType", "ComPort", "PinCode", "ScaNumber"};
    // The comparison covers order as well as presence, so a key added to or moved in the saving
    // code has to be changed in the list above too.
    EXPECT_EQ(KeyOrder(ReadProgramFile("Textbench.ini")), expected);
    platform::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadInteger("Connection", "SlavePollInterval", 0), 10);
    EXPECT_EQ(ini.ReadString("Settings", "View", ""), "Memo");
    EXPECT_EQ(ini.ReadString("GsmModemSettings", "PinCode", ""), "2947");
    // The file holds the SIM's PIN code: its owner alone reads it.
    EXPECT_EQ(ModeOf(IniPath()), 0600u);
}

TEST_F(TextbenchTest, IniFileModeIsOwnerOnlyOnEverySave) {
    WriteIni("[GsmModemSettings]\nPinCode=1234\n");
    // The file is first opened up to other users, so the check shows that saving tightens an
    // existing file and does not just create new ones with the right mode.
    ASSERT_EQ(::chmod(IniPath().c_str(), 0644), 0);
    // The returned window is not kept, so it is destroyed at the end of this statement and saves
    // its settings at once.
    MakeWindow();
    EXPECT_EQ(ModeOf(IniPath()), 0600u);
    EXPECT_EQ(platform::IniFile(IniPath()).ReadString("GsmModemSettings", "PinCode", ""), "1234");
    // The rewrites leave no other file behind (the keyword lists lie beside the program).
    EXPECT_EQ(m_Dir->Names(), (std::vector<std::string>{"QM-270 keywords.txt", "QM-380 keywords.txt",
                                                        "QM-850 keywords.txt", "Textbench.ini"}));
}

TEST_F(TextbenchTest, IniTableCases) {
    // Each row is one start and shut-down with the given file and arguments, followed by a look at
    // one key. An unusable poll interval becomes 10. With HOST= the stored Com and Protocol stay
    // as they were, so one start with that argument does not change the normal connection.
    // Protocol 258 is 256 + 2, and its low 8 bits give 2.
    struct Case {
        const char* name;
        const char* ini;
        std::vector<std::string> args;
        const char* section;
        const char* key;
        const char* expected;   // after the shut-down
    } cases[] = {
        {"poll interval kept", "[Connection]\nSlavePollInterval=7\n", {}, "Connection", "SlavePollInterval", "7"},
        {"poll interval -1", "[Connection]\nSlavePollInterval=-1\n", {}, "Connection", "SlavePollInterval", "10"},
        {"poll interval text", "[Connection]\nSlavePollInterval=x\n", {}, "Connection", "SlavePollInterval", "10"},
        {"host leaves Com", "[Connection]\nCom=4\nProtocol=2\n", {"HOST=server"}, "Connection", "Com", "4"},
        {"host leaves Protocol", "[Connection]\nCom=4\nProtocol=2\n", {"HOST="}, "Connection", "Protocol", "2"},
        {"no host writes Com", "[Connection]\nCom=4\nProtocol=2\n", {}, "Connection", "Com", "4"},
        {"view in lower case", "[Settings]\nView=tree\n", {}, "Settings", "View", "Memo"},
        {"tree view", "[Settings]\nView=Tree\n", {}, "Settings", "View", "Tree"},
        {"autostart clears the inquiry", "", {"AutoStart"}, "Settings", "StartInquiry", "0"},
        {"device address kept without the dialog", "[Device]\nDeviceAddress=5\n", {}, "Device", "DeviceAddress", "5"},
        {"protocol low 8 bits", "[Connection]\nProtocol=258\n", {}, "Connection", "Protocol", "2"},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        { MakeWindow(c.args); }
        EXPECT_EQ(platform::IniFile(IniPath()).ReadString(c.section, c.key, "<none>"), c.expected) << c.name;
        // After the last row this also leaves no file behind, and the check below relies on that
        // to see what goes into a new one.
        std::filesystem::remove(IniPath());
    }
    // HOST= writes neither key into a new file.
    { MakeWindow({"HOST=server"}); }
    EXPECT_FALSE(platform::IniFile(IniPath()).ValueExists("Connection", "Com"));
    EXPECT_FALSE(platform::IniFile(IniPath()).ValueExists("Connection", "Protocol"));
}

TEST_F(TextbenchTest, ViewTogglesShowExactlyOneView) {
    auto w = MakeWindow();
    w->Puunkymikkuna1->trigger();
    // isVisibleTo asks whether the widget would show if its window did, so the test does not
    // depend on the window being on the screen.
    EXPECT_TRUE(w->MessageMemoTV->isVisibleTo(w.get()));
    EXPECT_FALSE(w->MessageMemo->isVisibleTo(w.get()));
    EXPECT_TRUE(w->Puunkymikkuna1->isChecked());
    EXPECT_FALSE(w->Tekstiikkunassa1->isChecked());
    w->Tekstiikkunassa1->trigger();
    EXPECT_FALSE(w->MessageMemoTV->isVisibleTo(w.get()));
    EXPECT_TRUE(w->MessageMemo->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Puunkymikkuna1->isChecked());
    EXPECT_TRUE(w->Tekstiikkunassa1->isChecked());
    // Choosing the marked item again keeps it marked.
    w->Tekstiikkunassa1->trigger();
    EXPECT_TRUE(w->Tekstiikkunassa1->isChecked());
}

TEST_F(TextbenchTest, ConfirmedDialogTakesItsValues) {
    // The stored values differ from the ones set in the dialog or from the defaults, so the checks
    // can tell which were taken, kept or reset.
    WriteIni("[Device]\nDeviceAddress=9\n[GsmModemSettings]\nComPort=0\n[Connection]\nCom=4\nProtocol=1\n"
             "[TCP/IP settings]\nGSM-Number=+3581\n");
    {
        auto w = MakeWindow({"HOST=server"});
        m_Dialog = [](TSettingsDlg& d) {
            // The connection page is never a tab; the device page comes first.
            EXPECT_FALSE(d.PageControl1->isTabVisible(0));
            EXPECT_EQ(d.PageControl1->currentIndex(), 1);
            EXPECT_EQ(d.ComboBoxGsmModemCom->currentText().toStdString(), "NONE");
            EXPECT_EQ(d.LaitetunnusEdit->text().toStdString(), "QM01");
            d.LaitetunnusEdit->setText("QM77");
            // This number is not taken over, because the connection is not the shared one. The
            // settings and the file both keep +3581.
            d.GSMNumberEdit->setText("+358999");
            // Checking this box turns the inquiry off: startInquiry is false afterwards.
            d.StartQuestionEnable->setChecked(true);
            d.LogToFileCheckBox->setChecked(false);
            return Accept(d);
        };
        // Enabled by hand beforehand, so that the disabled state below must come from accepting
        // the dialog with no modem port chosen.
        w->ToolButtonModemOn->setEnabled(true);
        w->Asetukset1->trigger();
        EXPECT_EQ(m_DialogShown, 1);
        const TSettings& s = w->Settings();
        EXPECT_EQ(s.deviceId, "QM77");
        EXPECT_EQ(s.protocol, PROTOCOL_HOST_FROM_COMMAND_LINE);
        EXPECT_EQ(s.tcpIp.gsmNumber, "+3581");
        EXPECT_EQ(s.gsmModem.comPort, 0);
        EXPECT_FALSE(s.startInquiry);
        EXPECT_FALSE(s.logToFile);
        // Confirming the dialog resets the address from 9 to 0, whereas the table above shows that
        // it is kept when the dialog is not used.
        EXPECT_EQ(s.deviceAddress, 0);
        EXPECT_FALSE(w->ToolButtonModemOn->isEnabled());
    }
    platform::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadInteger("Device", "DeviceAddress", -1), 0);
    EXPECT_EQ(ini.ReadString("Device", "DeviceID", ""), "QM77");
    // The protocol came from the command line, so the file keeps Com=4 even after a confirmed
    // dialog.
    EXPECT_EQ(ini.ReadInteger("Connection", "Com", 0), 4);
    EXPECT_EQ(ini.ReadInteger("Settings", "StartInquiry", 1), 0);
    EXPECT_EQ(ini.ReadString("TCP/IP settings", "GSM-Number", ""), "+3581");
}

TEST_F(TextbenchTest, CancelledDialogChangesNothing) {
    auto w = MakeWindow();
    m_Dialog = [](TSettingsDlg& d) {
        d.LaitetunnusEdit->setText("QM77");
        d.CancelBtn->click();
        // The result comes from the dialog itself, so the test also covers the wiring of the
        // Cancel button.
        return d.result();
    };
    w->Asetukset1->trigger();
    EXPECT_EQ(w->Settings().deviceId, "QM01");
}

TEST_F(TextbenchTest, OperatorsAndServiceCentreNumbers) {
    auto w = MakeWindow();
    m_Dialog = [](TSettingsDlg& d) {
        EXPECT_EQ(d.GSMOperatorCB->count(), 5);
        EXPECT_EQ(d.GSMOperatorCB->itemText(0).toStdString(), "Sonera");
        EXPECT_EQ(d.GSMOperatorCB->itemText(4).toStdString(), "TeleFinland");
        // No operator is selected while the stored number matches none in the table.
        EXPECT_EQ(d.GSMOperatorCB->currentIndex(), -1);
        for (const TGsmOperator& op : g_GsmOperators) EXPECT_EQ(op.scaNumber[0], '+') << op.name;
        d.GSMOperatorCB->setCurrentIndex(2);
        // The change handler copies the operator's number into the edit field, and OK then stores
        // what the field holds.
        d.GSMOperatorCBChange();
        EXPECT_EQ(d.EditScaNumber->text().toStdString(), g_GsmOperators[2].scaNumber);
        return Accept(d);
    };
    w->Asetukset1->trigger();
    EXPECT_EQ(w->MutableSettings().gsmModem.scaNumber, g_GsmOperators[2].scaNumber);
    m_Dialog = [](TSettingsDlg& d) {
        // The operator itself is found again from the stored number. A number of the user's own
        // matches none, so the third dialog opens with no selection.
        EXPECT_EQ(d.GSMOperatorCB->currentIndex(), 2);
        d.EditScaNumber->setText("+3585550000");
        return Accept(d);
    };
    w->Asetukset1->trigger();
    m_Dialog = [](TSettingsDlg& d) {
        EXPECT_EQ(d.GSMOperatorCB->currentIndex(), -1);
        return int(QDialog::Rejected);
    };
    w->Asetukset1->trigger();
}

TEST_F(TextbenchTest, OpenModemLocksTheGsmSettings) {
    auto w = MakeWindow();
    // Open on a port that is not there: the modem is open all the same.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is remembered above and put back at
    // the end for the tests that follow.
    std::filesystem::current_path(m_Folder);   // its queue file goes there
    w->GsmRelay().ToolButtonModemOnClick();
    ASSERT_NE(w->GsmRelay().Handle(), nullptr);
    m_Dialog = [](TSettingsDlg& d) {
        // The five modem fields are locked while a modem handle exists, and the device fields stay
        // open for editing.
        EXPECT_FALSE(d.ComboBoxGsmModemCom->isEnabled());
        EXPECT_FALSE(d.ComboBoxGsmModemType->isEnabled());
        EXPECT_FALSE(d.EditPinCode->isEnabled());
        EXPECT_FALSE(d.GSMOperatorCB->isEnabled());
        EXPECT_FALSE(d.EditScaNumber->isEnabled());
        EXPECT_TRUE(d.LaitetunnusEdit->isEnabled());
        return int(QDialog::Rejected);
    };
    w->Asetukset1->trigger();
    EXPECT_EQ(m_DialogShown, 1);
    w->GsmRelay().ToolButtonModemOnClick();
    std::filesystem::current_path(previous);
}

// A private port folder with the given COM links, as the platform's port list sees them.
class PortFolder {
public:
    PortFolder(const std::string& folder, std::vector<int> ports) {
        const char* old = std::getenv(platform::kPortDirEnv);
        // Copied at once, because the text getenv returns may become invalid when setenv changes
        // the variable below.
        if (old) m_Old = old;
        // Kept apart from the text, so that a variable that was set but empty is restored as empty
        // and not removed.
        m_HadOld = old != nullptr;
        ::setenv(platform::kPortDirEnv, folder.c_str(), 1);
        // The variable is set before the links are published, so that they land in the private
        // folder. The links lead to /dev/null, as the tests list the ports and need no working
        // device.
        for (int n : ports) platform::PublishComLink(n, "/dev/null");
    }
    // Restores the environment when the object goes. The tests declare it before the window, so
    // the window is destroyed first and still sees the private folder.
    ~PortFolder() {
        if (m_HadOld)
            ::setenv(platform::kPortDirEnv, m_Old.c_str(), 1);
        else
            ::unsetenv(platform::kPortDirEnv);
    }

private:
    bool m_HadOld = false;
    std::string m_Old;
};

std::vector<std::string> Entries(QComboBox* box) {
    // Reads the list as UTF-8 strings in display order, so two boxes can be compared directly.
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

// Where a port sits in a list of names; -1 when absent.
int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

TEST_F(TextbenchTest, PortListsAreSortedByNumberAndShareTheirOrder) {
    // Given out of order on purpose. Sorted as text, COM10 would come before COM3, so the check
    // below tells sorting by number from sorting by name.
    PortFolder ports(m_Folder + "/ports", {10, 3, 5});
    WriteIni("[GsmModemSettings]\nComPort=10\n[Connection]\nCom=5\n");
    auto w = MakeWindow();
    m_Dialog = [](TSettingsDlg& d) {
        const std::vector<std::string> com = Entries(d.ComSelect), gsm = Entries(d.ComboBoxGsmModemCom);
        EXPECT_EQ(gsm.front(), "NONE");
        // The modem list is the connection list with NONE in front, so a port at index i of one is
        // at i + 1 of the other.
        EXPECT_EQ(std::vector<std::string>(gsm.begin() + 1, gsm.end()), com);
        const int i3 = IndexOf(com, "COM3"), i5 = IndexOf(com, "COM5"), i10 = IndexOf(com, "COM10");
        // Checks the relative order and not fixed positions. The test on i3 matters because an
        // absent port gives -1, which would pass the comparisons.
        EXPECT_TRUE(i3 >= 0 && i3 < i5 && i5 < i10) << i3 << " " << i5 << " " << i10;
        // Without the Netpool library no shared connection is offered.
        EXPECT_EQ(IndexOf(com, SHARED_TCP_IP_ENTRY), -1);
        EXPECT_EQ(d.ComSelect->currentText().toStdString(), "COM5");
        EXPECT_EQ(d.ComboBoxGsmModemCom->currentText().toStdString(), "COM10");
        EXPECT_EQ(d.ComboBoxGsmModemCom->currentIndex(), i10 + 1);
        EXPECT_EQ(TSettingsDlg::ComPortNumber("COM12"), 12);
        // An entry that names no COM port gives 0, the same value the settings use for no modem
        // port.
        EXPECT_EQ(TSettingsDlg::ComPortNumber("NONE"), 0);
        EXPECT_EQ(TSettingsDlg::ComPortNumber(SHARED_TCP_IP_ENTRY), 0);

        // The modem's port cannot be taken for the connection.
        d.ComSelect->setCurrentIndex(i10);
        // COM10 belongs to the modem, so the handler reports it and goes back to COM5, the last
        // valid choice. The move to COM3 further down is accepted.
        d.ComSelectChange();
        EXPECT_EQ(d.ComSelect->currentText().toStdString(), "COM5");
        d.ComSelect->setCurrentIndex(i3);
        d.ComSelectChange();
        EXPECT_EQ(d.ComSelect->currentText().toStdString(), "COM3");
        return Accept(d);
    };
    w->Asetukset1->trigger();
    // A single message shows that the change to the free port COM3 raised none.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Portti varattu gsm-modeemille!"});
    EXPECT_EQ(w->Settings().com, 3);
    EXPECT_EQ(w->Settings().gsmModem.comPort, 10);
}

TEST_F(TextbenchTest, StoredPortsMissingFromTheMachineAreKept) {
    PortFolder ports(m_Folder + "/ports", {});
    WriteIni("[GsmModemSettings]\nComPort=42\n[Connection]\nCom=41\n");
    auto w = MakeWindow();
    // Accept is used as the dialog action itself, so the dialog is confirmed without touching a
    // field. The stored ports 41 and 42 must survive although neither is on the machine, or one
    // visit to the dialog would lose them.
    m_Dialog = Accept;
    w->Asetukset1->trigger();
    EXPECT_EQ(w->Settings().com, 41);
    EXPECT_EQ(w->Settings().gsmModem.comPort, 42);
}

TEST_F(TextbenchTest, SharedConnectionNeedsAnInternationalNumber) {
    // An empty file is enough here, since its presence makes the dialog offer the shared
    // connection.
    m_Dir->WriteFile("libNetpool.so", "");
    WriteIni("[Connection]\nProtocol=3\n");
    auto w = MakeWindow();
    m_Dialog = [](TSettingsDlg& d) {
        EXPECT_EQ(d.ComSelect->currentText().toStdString(), SHARED_TCP_IP_ENTRY);
        EXPECT_FALSE(d.YhteysmuotoRG->isEnabled());
        // Tried three times: with the number as stored, in the national form and in the
        // international form. The first two are refused and leave the dialog open for correction,
        // which gives the two messages expected below.
        d.OKBtnClick();
        EXPECT_NE(d.result(), int(QDialog::Accepted));
        d.GSMNumberEdit->setText("0401234567");
        d.OKBtnClick();
        EXPECT_NE(d.result(), int(QDialog::Accepted));
        d.GSMNumberEdit->setText("+358401234567");
        return Accept(d);
    };
    w->Asetukset1->trigger();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>(2, "Puhelinnumeron pitää olla muodossa '+358...'"));
    EXPECT_EQ(w->Settings().protocol, 3);
    // With the shared connection the number is taken over, unlike in the test with a host from the
    // command line.
    EXPECT_EQ(w->Settings().tcpIp.gsmNumber, "+358401234567");
}

TEST_F(TextbenchTest, APinCodeHoldsDigitsOnly) {
    auto w = MakeWindow();
    m_Dialog = [](TSettingsDlg& d) {
        for (const char* bad : {"12\"", "12a4", "1 234"}) {
            d.EditPinCode->setText(bad);
            d.OKBtnClick();
            EXPECT_NE(d.result(), int(QDialog::Accepted)) << bad;
        }
        d.EditPinCode->setText("1234");
        return Accept(d);
    };
    w->Asetukset1->trigger();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>(3, "PIN-koodissa saa olla vain numeroita"));
    EXPECT_EQ(w->Settings().gsmModem.pinCode, "1234");
}

}  // namespace
