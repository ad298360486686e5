// The COM port setting, its dialog, and the target's drawing settings.
#include <QApplication>
#include <QSpinBox>

#include <filesystem>
#include <system_error>

#include "ConnectionSettings.h"
#include "SioConnection.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

std::string CSioConnection::DrawingSettingsPath() const {
    return platform::JoinPath(GetTargetsDir(), GetTarget() + ".stn");
}

void CSioConnection::LoadConnectionSettings(bool autoStart) {
    m_ComPort = platform::IniFile(m_IniFile).ReadInteger(SIO_INI_SECTION, SIO_INI_COM_PORT, 0);
    if (autoStart) ConnectAndFindDevices();
}

void CSioConnection::SaveConnectionSettings() {
    platform::IniFile(m_IniFile).WriteInteger(SIO_INI_SECTION, SIO_INI_COM_PORT, m_ComPort);
    // A missing targets folder would drop the operator's pens without a word.
    std::error_code ignored;
    std::filesystem::create_directories(GetTargetsDir(), ignored);
    SaveDrawingSettings(m_Devices, DrawingSettingsPath(), false, false);
}

void CSioConnection::ShowConnectionSettings() {
    // A dialog needs a widget application; a host without one cannot ask.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    TFormConnectionSettings form;
    form.CSpinEditComPort->setValue(m_ComPort);
    if (form.exec() == QDialog::Accepted) m_ComPort = form.CSpinEditComPort->value();
}
