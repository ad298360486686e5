/*
 * Loads the XML with pugixml and flattens its two levels into one list of points, each carrying
 * its group's id and name. ReadInt does the integer attributes, and its first failure ends the
 * whole read with the reason in error, which may be null.
 */
#include "DeviceDescription.h"

#include <pugixml.hpp>

#include "platform/Convert.h"

namespace emulators {

namespace {

bool ReadInt(const pugi::xml_node& node, const char* name, bool required, int& out,
             std::string* error) {
    std::string text = node.attribute(name).value();
    // An absent or empty optional attribute leaves out untouched, so the caller's initial value
    // stands as the default.
    if (text.empty() && !required) return true;
    auto v = platform::TryStrToInt(text);
    if (!v) {
        if (error) *error = std::string("attribute ") + name + " is not an integer: '" + text + "'";
        return false;
    }
    out = *v;
    return true;
}

}  // namespace

bool ReadDeviceDescription(const std::string& path, DeviceDescription& out, std::string* error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        if (error) *error = path + ": " + parsed.description();
        return false;
    }
    // Cleared only once the file has parsed: a parse failure keeps the old points, while a later
    // bad attribute leaves those read so far.
    out.points.clear();
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node group : root.children()) {
        // Comments and text are nodes too and carry no attributes to read.
        if (group.type() != pugi::node_element) continue;
        int groupId = 0;
        if (!ReadInt(group, "id", true, groupId, error)) return false;
        std::string groupName = group.attribute("name").value();
        for (pugi::xml_node pt : group.children()) {
            if (pt.type() != pugi::node_element) continue;
            PointInfo p;
            p.groupId = groupId;
            p.groupName = groupName;
            int mask = 0;
            if (!ReadInt(pt, "nvIndex", false, p.nvIndex, error) ||
                !ReadInt(pt, "dataStartIndex", false, p.dataStartIndex, error) ||
                !ReadInt(pt, "dataEndIndex", false, p.dataEndIndex, error) ||
                !ReadInt(pt, "id", true, p.id, error) || !ReadInt(pt, "mask", true, mask, error))
                return false;
            p.mask = mask;
            p.name = pt.attribute("name").value();
            p.unit = pt.attribute("unit").value();
            p.onText = pt.attribute("OnText").value();
            p.offText = pt.attribute("OffText").value();
            std::string divisor = pt.attribute("divisor").value();
            // An absent divisor keeps PointInfo's default, whereas one that does not start with a
            // number becomes 0.
            if (!divisor.empty()) p.divisor = platform::ParseLeadingDouble(divisor).value_or(0.0);
            out.points.push_back(p);
        }
    }
    return true;
}

}  // namespace emulators
