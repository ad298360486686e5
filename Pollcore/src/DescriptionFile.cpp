// The device description file: drawing groups and measurement points of one
// controller model.
#include <cstring>
#include <exception>
#include <memory>

#include "BaseOnlineConnection.h"
#include "XmlSupport.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

using namespace pollcore;

namespace {

// Copies every attribute in file order, so a plug-in can also read attributes that
// GetMeasurePoints itself does not use.
CPointElement ToPointElement(const pugi::xml_node& node) {
    CPointElement element;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        element.AddAttribute(a.name(), a.value());
    return element;
}

void SetGroupName(TDrawingGroup& group, const std::string& name) {
    // The field holds 127 bytes and its zero; a longer name is cut on a
    // character boundary.
    const std::string cut = platform::TruncateUtf8(name, sizeof group.name - 1);
    // The cut text has at most 127 bytes, so the terminator lands at index 127 at the latest, the
    // last byte of the field.
    std::memcpy(group.name, cut.data(), cut.size());
    group.name[cut.size()] = '\0';
}

}  // namespace

// Fills the device from a two-level file: the root's children are groups and their children are
// points. Only a missing file shows a message. A false result may leave the device partly filled,
// and the caller decides its fate: CreateDevice deletes it, LoadDevicesFromFile keeps it.
bool CBaseOnlineConnection::GetMeasurePoints(CDevice* device, const std::string& file) {
    if (!device) return false;
    if (!platform::FileExists(file)) {
        platform::ShowMessage("Laitteen kuvaustiedostoa " + file + " ei löydy!");
        return false;
    }
    XmlFile xml;
    if (!LoadXml(file, xml)) return false;
    // A bad integer (ours or one the plug-in reads) stops the reading at its
    // element; what was added before stays in the device.
    try {
        for (const pugi::xml_node& groupNode : ChildElements(xml.doc.document_element())) {
            auto group = std::make_unique<TDrawingGroup>();
            group->id = ReadInt(groupNode, "id");
            SetGroupName(*group, Attr(groupNode, "name"));
            // Taken before the group is handed over, and cut to the 16 bits that a point's group
            // number has.
            const unsigned short groupId = static_cast<unsigned short>(group->id);
            device->AddDrawingGroup(group.release());

            for (const pugi::xml_node& pointNode : ChildElements(groupNode)) {
                const CPointElement element = ToPointElement(pointNode);
                // The smart pointer frees the point if a bad integer below throws before the
                // device takes it over. A null answer skips this element and the reading goes on.
                std::unique_ptr<CMeasurePoint> point(CreateMeasurePoint(&element));
                if (!point) continue;
                point->SetParentDeviceID(static_cast<unsigned short>(device->GetIndex()));
                point->SetID(static_cast<unsigned short>(ReadInt(pointNode, "id")));
                point->SetName(Attr(pointNode, "name"));
                point->SetMask(ReadInt(pointNode, "mask"));
                point->SetGroupID(groupId);
                point->SetUnit(Attr(pointNode, "unit"));
                const std::string onText = Attr(pointNode, "OnText");
                // The two texts are replaced as a pair: without an OnText, an OffText is ignored
                // and both constructor defaults stay.
                if (!onText.empty()) {
                    point->SetOnHint(onText);
                    point->SetOffHint(Attr(pointNode, "OffText"));
                }
                const std::string divisor = Attr(pointNode, "divisor");
                // Without the attribute the divisor stays 1.0, so values are not scaled.
                if (!divisor.empty()) point->SetDivisor(ReadDecimal(divisor));
                if (!Attr(pointNode, "defaultColor").empty())
                    point->GetDrawingSettings()->penColor = ReadInt(pointNode, "defaultColor");
                device->AddMeasPoint(point.release());
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
