#pragma once
// The point element of a device description file as a plug-in's
// CreateMeasurePoint sees it: its attributes, read by name, in file order.
#include <string>
#include <utility>
#include <vector>

class CPointElement {
public:
    using Attribute = std::pair<std::string, std::string>;   // name, value (UTF-8)

    CPointElement() = default;
    explicit CPointElement(std::vector<Attribute> attributes) : m_Attributes(std::move(attributes)) {}

    // The value of the first attribute of that name; "" when there is none.
    std::string GetAttribute(const std::string& name) const {
        for (const Attribute& a : m_Attributes)
            if (a.first == name) return a.second;
        return std::string();
    }
    bool HasAttribute(const std::string& name) const {
        for (const Attribute& a : m_Attributes)
            if (a.first == name) return true;
        return false;
    }
    void AddAttribute(std::string name, std::string value) {
        m_Attributes.emplace_back(std::move(name), std::move(value));
    }
    const std::vector<Attribute>& GetAttributes() const { return m_Attributes; }

private:
    std::vector<Attribute> m_Attributes;
};
