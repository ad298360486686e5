// The drawing-settings file of a target: the pens of the points the operator
// changed and the polling list.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "BaseOnlineConnection.h"
#include "XmlSupport.h"
#include "platform/Convert.h"
#include "platform/Files.h"

using namespace pollcore;

namespace {

using ElementIndex = std::unordered_map<std::string, pugi::xml_node>;

// Joins the attribute texts as they stand in the file, without converting them. id 12, groupId 3
// and deviceIndex 1 give 12_3_1, which must equal the text PointKey builds from the numbers; an id
// written as 012 would find no point.
std::string ElementKey(const pugi::xml_node& e) {
    return Attr(e, "id") + "_" + Attr(e, "groupId") + "_" + Attr(e, "deviceIndex");
}

// The device index is part of the key so that points with equal id and group in two devices stay
// apart.
std::string PointKey(const CMeasurePoint& p, const CDevice& device) {
    return std::to_string(p.GetID()) + "_" + std::to_string(p.GetGroupID()) + "_" +
           std::to_string(device.GetIndex());
}

// A file may hold several elements with one key: the first counts.
ElementIndex IndexByKey(const pugi::xml_node& points) {
    ElementIndex index;
    for (const pugi::xml_node& e : ChildElements(points)) index.emplace(ElementKey(e), e);
    return index;
}

TMeasPointList AllPoints(const CDevice& device) {
    TMeasPointList points;
    device.GetMeasPoints(&points, -1);
    return points;
}

// One element's settings, converted before any point changes.
struct PointSetting {
    // Borrowed from the device; valid while the device list is left alone.
    CMeasurePoint* point;
    double differenceArea;
    int penWidth;
    // Without a value, here and in the other optional fields, the point keeps the setting it has.
    std::optional<int> penColor;
    double shiftFactor;
    std::string name;
    std::string unit;
    bool poll;
    std::optional<int> penStyle;
    std::optional<int> indexInLog;
};

// A missing or empty attribute is no error, since WriteSetting leaves out a colour that was not
// changed. Text that is present but no integer still throws.
std::optional<int> OptionalInt(const pugi::xml_node& e, const char* name) {
    if (Attr(e, name).empty()) return std::nullopt;
    return ReadInt(e, name);
}

// penWidth and poll are converted without the optional step, so an absent one reaches the integer
// conversion as empty text. The two decimals fall back to 0 instead. Nothing in the point is
// touched here.
PointSetting ReadSetting(CMeasurePoint& p, const pugi::xml_node& e) {
    return {&p,
            ReadDecimal(Attr(e, "differenceArea")),
            ReadInt(e, "penWidth"),
            OptionalInt(e, "penColor"),
            ReadDecimal(Attr(e, "shiftFactor")),
            Attr(e, "measureName"),
            Attr(e, "unit"),
            ReadInt(e, "poll") != 0,
            OptionalInt(e, "penStyle"),
            OptionalInt(e, "indexInLog")};
}

void ApplySetting(CBaseOnlineConnection& connection, const PointSetting& s) {
    CMeasurePoint& p = *s.point;
    TDrawingSettings& ds = *p.GetDrawingSettings();
    ds.differenceArea = s.differenceArea;
    ds.penWidth = static_cast<std::uint8_t>(s.penWidth);
    if (s.penColor) ds.penColor = *s.penColor;
    ds.shiftFactor = s.shiftFactor;
    // An empty name or unit means the file does not override it, so the point's present text
    // stays.
    if (!s.name.empty()) p.SetName(s.name);
    if (!s.unit.empty()) p.SetUnit(s.unit);
    p.SetPollint(s.poll);
    if (s.penStyle) ds.penStyle = *s.penStyle;
    if (s.indexInLog) ds.indexInLog = *s.indexInLog;
    // Points join the list in the order of the devices; the caller sorts once all settings are in.
    if (p.IsPolling()) connection.AddPollingPoint(&p);
}

// Colour, name and unit are written only when their flag is set or writeAll asks for them; the
// rest is written each time. With just DS_COLOR_CHANGED set, an existing element keeps the
// measureName and unit it had, and a new one gets neither, so a later load leaves the point's own
// texts in place.
void WriteSetting(pugi::xml_node& e, CMeasurePoint& p, bool writeAll) {
    TDrawingSettings& ds = *p.GetDrawingSettings();
    const int flags = ds.changeFlags;
    SetAttr(e, "differenceArea", WriteDecimal(ds.differenceArea));
    SetAttr(e, "penWidth", platform::IntToStr(ds.penWidth));
    if (writeAll || (flags & DS_COLOR_CHANGED)) SetAttr(e, "penColor", platform::IntToStr(ds.penColor));
    SetAttr(e, "shiftFactor", WriteDecimal(ds.shiftFactor));
    if (writeAll || (flags & DS_NAME_CHANGED)) SetAttr(e, "measureName", p.GetName());
    if (writeAll || (flags & DS_UNIT_CHANGED)) SetAttr(e, "unit", p.GetUnit());
    SetAttr(e, "poll", p.IsPolling() ? "1" : "0");
    SetAttr(e, "penStyle", platform::IntToStr(ds.penStyle));
    SetAttr(e, "indexInLog", platform::IntToStr(ds.indexInLog));
}

}  // namespace

// A missing or unparsable file, or one without a points element, empties the polling list and
// returns without an event. A file nested too deep or with a bad integer throws and leaves points
// and list as they were. With null devices the list is emptied and the event is still raised.
void CBaseOnlineConnection::LoadDrawingSettings(TDeviceList* devices, const std::string& file) {
    // Must outlive the index below, whose nodes are handles into this document.
    XmlFile xml;
    std::string damage;
    if (!platform::FileExists(file) || !LoadXml(file, xml, &damage)) {
        // Too deep a file is damaged as one with a bad number is: nothing changes.
        if (!damage.empty()) throw PollcoreConvertError(damage);
        m_PollingPoints->clear();
        return;
    }
    const pugi::xml_node points = FirstChildElement(xml.doc.document_element());
    if (!points) {
        m_PollingPoints->clear();
        return;
    }
    const ElementIndex index = IndexByKey(points);
    // Every setting is converted before the first is applied: a damaged file
    // throws with nothing changed, so its settings are left out as a whole.
    std::vector<PointSetting> settings;
    if (devices) {
        try {
            for (CDevice* device : *devices) {
                if (!device) continue;
                for (CMeasurePoint* p : AllPoints(*device)) {
                    auto it = index.find(PointKey(*p, *device));
                    if (it != index.end()) settings.push_back(ReadSetting(*p, it->second));
                }
            }
        } catch (const platform::ConvertError& e) {
            throw PollcoreConvertError(e.what());
        }
    }
    // Cleared only after the last conversion that can throw, and before ApplySetting starts to
    // refill it.
    m_PollingPoints->clear();
    for (const PointSetting& s : settings) ApplySetting(*this, s);
    // Has to follow the loop, because ApplySetting sets the indexInLog values that the order
    // depends on.
    SortPointsByIndexInLog(*m_PollingPoints);
    RaiseEvent(EVENT_DEVICES_CHANGED);
}

// Merges changed points into the file: elements of unchanged points stay as they are unless
// clearAll removes them. False means the file could not be used or written, and the change flags
// then remain set for another attempt.
bool CBaseOnlineConnection::SaveDrawingSettings(TDeviceList* devices, const std::string& file,
                                                bool clearAll, bool writeAll) {
    XmlFile xml;
    pugi::xml_node points;
    if (platform::FileExists(file)) {
        // A damaged file is never overwritten: the operator's settings may still be in it.
        if (!LoadXml(file, xml)) return false;
        points = FirstChildElement(xml.doc.document_element());
        if (!points) return false;
    } else {
        // LoadDrawingSettings expects this shape: the settings are children of the root's first
        // child element.
        points = NewXml(xml, "TrendDrawingSettings").append_child("MeasPoints");
    }
    if (clearAll)
        while (pugi::xml_node c = points.first_child()) points.remove_child(c);
    // Built after the clearing, so it holds no handle to a removed element.
    ElementIndex index = IndexByKey(points);

    // The change flags are cleared only once the file is written, so a
    // failed write loses nothing.
    TMeasPointList written;
    if (devices) {
        for (CDevice* device : *devices) {
            if (!device) continue;
            for (CMeasurePoint* p : AllPoints(*device)) {
                // No flag set means nothing to save, even when writeAll is true.
                if (p->GetDrawingSettings()->changeFlags == 0) continue;
                const std::string key = PointKey(*p, *device);
                auto it = index.find(key);
                pugi::xml_node e;
                if (it != index.end()) {
                    e = it->second;
                } else {
                    e = points.append_child("MeasPointSetting");
                    SetAttr(e, "id", platform::IntToStr(p->GetID()));
                    SetAttr(e, "groupId", platform::IntToStr(p->GetGroupID()));
                    SetAttr(e, "deviceIndex", platform::IntToStr(device->GetIndex()));
                    // Entered at once, so a later point with the same key reuses this element
                    // instead of adding a second one.
                    index.emplace(key, e);
                }
                WriteSetting(e, *p, writeAll);
                written.push_back(p);
            }
        }
    }
    if (!SaveXml(xml, file)) return false;
    for (CMeasurePoint* p : written) p->GetDrawingSettings()->changeFlags = 0;
    return true;
}
