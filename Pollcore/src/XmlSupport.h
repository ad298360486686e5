#pragma once
// Reading and writing the XML files: parsing with the file's own encoding,
// walking child elements by position, the number formats of the files, and
// writing through a temporary file.
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace pollcore {

struct XmlFile {
    pugi::xml_document doc;
    pugi::xml_encoding encoding = pugi::encoding_utf8;   // written back in the same encoding
};

// Deeper than any file of the system (three levels): a file nested further
// is taken as damaged, so no reader walks it and no writer writes it back.
constexpr int kMaxXmlDepth = 32;

// False when the file cannot be read, does not parse (no root element
// included) or nests elements deeper than kMaxXmlDepth; the last sets
// *damage to the reason, the others leave it empty.
bool LoadXml(const std::string& path, XmlFile& file, std::string* damage = nullptr);
// A new document: the "utf-8" declaration and the root element.
pugi::xml_node NewXml(XmlFile& file, const char* rootName);
// Writes the whole document atomically; false when it could not be written.
bool SaveXml(const XmlFile& file, const std::string& path);

// The element children of node, in document order (element names are never examined).
std::vector<pugi::xml_node> ChildElements(const pugi::xml_node& node);
pugi::xml_node FirstChildElement(const pugi::xml_node& node);

// The attribute's text; "" when absent.
std::string Attr(const pugi::xml_node& node, const char* name);
// Sets the attribute, replacing its value, or appends it after the others.
void SetAttr(pugi::xml_node& node, const char* name, const std::string& value);

// Integers through the class library's conversion: throws platform::ConvertError.
int ReadInt(const pugi::xml_node& node, const char* name);
// Decimals with a full stop whatever the locale; empty or non-numeric gives 0.
double ReadDecimal(const std::string& text);
// General float text with a full stop whatever the locale.
std::string WriteDecimal(double value);

}  // namespace pollcore
