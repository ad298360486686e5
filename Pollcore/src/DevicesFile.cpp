// The devices file: a saved list of found controllers.
#include "BaseOnlineConnection.h"
#include "XmlSupport.h"
#include "platform/Convert.h"
#include "platform/Files.h"

using namespace pollcore;

// Returns the connection's own list, not a copy, so the caller must not delete it. Null means the
// file was missing or could not be loaded.
TDeviceList* CBaseOnlineConnection::LoadDevicesFromFile(const std::string& file) {
    XmlFile xml;
    if (!platform::FileExists(file) || !LoadXml(file, xml)) return nullptr;
    // The old devices go only after the file has been loaded, so a null result leaves them in
    // place.
    DestroyDevices();
    for (const pugi::xml_node& e : ChildElements(xml.doc.document_element())) {
        int address;
        try {
            // Read before the device is allocated, so a bad address leaks nothing when it throws.
            // Devices from earlier elements stay in the list.
            address = ReadInt(e, "address");
        } catch (const platform::ConvertError& err) {
            throw PollcoreConvertError(err.what());
        }
        CDevice* device = new CDevice;
        // Comes before the description is read, because the points take their address from the
        // device.
        device->SetIndex(address);
        device->SetDeviceTypeStr(Attr(e, "deviceType"));
        device->SetName(Attr(e, "name"));
        m_Devices->push_back(device);
        // The device stays also when its description cannot be read.
        GetMeasurePoints(device, DescriptionFilePath(device->GetDeviceTypeStr()));
    }
    RaiseEvent(EVENT_DEVICES_CHANGED);
    return m_Devices;
}

bool CBaseOnlineConnection::SaveDevicesToFile(const std::string& file) {
    XmlFile xml;
    pugi::xml_node root;
    if (platform::FileExists(file)) {
        if (!LoadXml(file, xml)) return false;   // never overwrite a damaged file
        // Only the children are removed; the existing root element itself is kept and refilled.
        root = xml.doc.document_element();
        while (pugi::xml_node c = root.first_child()) root.remove_child(c);
    } else {
        root = NewXml(xml, "Devices");
    }
    for (CDevice* device : *m_Devices) {
        pugi::xml_node e = root.append_child("Device");
        SetAttr(e, "address", platform::IntToStr(device->GetIndex()));
        SetAttr(e, "deviceType", device->GetDeviceTypeStr());
        SetAttr(e, "name", device->GetName());
    }
    return SaveXml(xml, file);
}
