// Finding the controller at device address 0 and its model.
#include <memory>

#include "ClientConnection.h"
#include "DeviceIdentification.h"
#include "SioConnection.h"
#include "platform/MessageBox.h"

namespace {

// A drawing-settings file that cannot be read: the file, the conversion's reason.
std::string DamagedSettingsText(const std::string& file, const std::string& reason) {
    return "Piirtoasetustiedosto " + file + " on virheellinen (" + reason + "), sen asetukset jätetään pois.";
}

}  // namespace

TDeviceList* CSioConnection::FindDevices() {
    ClearDevices();
    if (GetConnectionState() != csConnected || !m_ClientConnection) return nullptr;

    auto device = std::make_unique<CDevice>();
    device->SetIndex(0);
    char data[CLIENT_BUFFER_SIZE];
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    int length = 0;
    sio::TIdentity identity;
    if (m_ClientConnection->GetSNVT(sio::VAR_IDENTIFICATION, data, &length)) {
        identity = sio::FromVariable95(bytes, length);
    } else {
        if (!m_ClientConnection->GetSNVT(sio::VAR_OLD_IDENTIFICATION, data, &length)) return m_Devices;
        identity.model = sio::ModelFromVariable1(bytes, length);
        if (identity.model.empty()) return m_Devices;
    }

    device->SetDeviceTypeStr(identity.model);
    device->SetName(identity.name);
    // A model without a usable description file still gives the device,
    // with what could be read.
    try {
        GetMeasurePoints(device.get(), DescriptionFilePath(identity.model));
    } catch (...) {
    }
    AddDevice(device.release());
    // A damaged drawing-settings file changes nothing: the device stays with
    // the description file's settings, and the operator learns which file to mend.
    const std::string settingsFile = DrawingSettingsPath();
    try {
        LoadDrawingSettings(m_Devices, settingsFile);
    } catch (const PollcoreConvertError& e) {
        platform::ShowMessage(DamagedSettingsText(settingsFile, e.what()));
    }
    return m_Devices;
}
