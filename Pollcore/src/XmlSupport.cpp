/*
 * Wraps the parser so that a file can be loaded, changed and saved without losing its encoding,
 * comments or declaration. LoadXml records the encoding in XmlFile and SaveXml writes with it. The
 * node helpers hand out handles into that document, which must stay alive while they are used.
 * Missing nodes and attributes read as empty rather than failing; the integer conversion is what
 * throws.
 */
#include "XmlSupport.h"

#include <sstream>

#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace pollcore {

namespace {
// The default flags drop the declaration, comments and processing instructions, which would then
// vanish from the file at the next save.
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

// Whether elements nest deeper than limit below node; walked without
// recursion, so any depth is safe to look at.
bool DeeperThan(const pugi::xml_node& top, int limit) {
    // Counts the elements open at n; the root element is level 1. For a root with one empty child
    // it goes 1, 2, back to 1 on leaving the child, and 0 on leaving the root.
    int depth = 0;
    pugi::xml_node n = top.first_child();
    while (n && n != top) {
        if (n.type() == pugi::node_element) {
            if (++depth > limit) return true;
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            --depth;
        }
        // Climbs until a node has a next sibling, closing one level for each element left.
        // Reaching top ends the walk.
        while (n != top && !n.next_sibling()) {
            n = n.parent();
            if (n != top && n.type() == pugi::node_element) --depth;
        }
        if (n != top) n = n.next_sibling();
    }
    return false;
}
}

bool LoadXml(const std::string& path, XmlFile& file, std::string* damage) {
    std::string data;
    if (!platform::ReadWholeFile(path, data)) return false;
    pugi::xml_parse_result r =
        file.doc.load_buffer(data.data(), data.size(), kParseFlags, pugi::encoding_auto);
    // A file without an encoding of its own that is not UTF-8 comes from an
    // 8-bit system: read it as Latin-1 and write it back so.
    if (r && r.encoding == pugi::encoding_utf8 && !platform::IsValidUtf8(data))
        r = file.doc.load_buffer(data.data(), data.size(), kParseFlags, pugi::encoding_latin1);
    if (!r || !file.doc.document_element()) return false;
    if (DeeperThan(file.doc, kMaxXmlDepth)) {
        // Emptied so the caller cannot go on with the rejected document.
        file.doc.reset();
        if (damage) *damage = "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels";
        return false;
    }
    file.encoding = r.encoding;
    return true;
}

pugi::xml_node NewXml(XmlFile& file, const char* rootName) {
    file.doc.reset();
    file.encoding = pugi::encoding_utf8;
    pugi::xml_node decl = file.doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    return file.doc.append_child(rootName);
}

bool SaveXml(const XmlFile& file, const std::string& path) {
    std::ostringstream out;
    // The flag stops the library from adding a declaration of its own; one held in the document as
    // a node is still written.
    file.doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration, file.encoding);
    return platform::WriteFileAtomic(path, out.str(), true);
}

std::vector<pugi::xml_node> ChildElements(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) out.push_back(c);
    return out;
}

pugi::xml_node FirstChildElement(const pugi::xml_node& node) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return pugi::xml_node();
}

std::string Attr(const pugi::xml_node& node, const char* name) {
    // An absent attribute is a null handle, whose value is an empty string, not a null pointer.
    return node.attribute(name).value();
}

void SetAttr(pugi::xml_node& node, const char* name, const std::string& value) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(value.c_str());
}

int ReadInt(const pugi::xml_node& node, const char* name) {
    return platform::StrToInt(Attr(node, name));
}

double ReadDecimal(const std::string& text) {
    return platform::ParseLeadingDouble(text).value_or(0.0);
}

std::string WriteDecimal(double value) { return platform::FloatToStr(value, '.'); }

}  // namespace pollcore
