#pragma once
// The system's own XML reader: elements and attributes only. Text, comments,
// processing instructions, CDATA sections and declarations are skipped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kr {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // document order, repeats kept
    std::vector<std::unique_ptr<XmlElement>> children;

    // The value of the first attribute of that name, or null.
    const std::string* find_attr(std::string_view attr_name) const;
    // The value of the first attribute of that name, else the default.
    std::string attr(std::string_view attr_name, std::string_view def) const;
    // The first child element of that name, or null.
    const XmlElement* child(std::string_view child_name) const;
};

// Elements nested deeper than this fail like any other structural fault, so a
// hostile file cannot exhaust the stack.
constexpr int kXmlMaxDepth = 1024;

class XmlParser {
public:
    explicit XmlParser(std::string_view text) : text_(text.data()), len_(text.size()) {}

    std::unique_ptr<XmlElement> parse_element(int depth = 1);
    std::string parse_name();
    void skip_misc();
    // With the position on the construct's "<": moves past the first terminator
    // after the opener; fails at the "<" when there is none.
    void skip_construct(std::string_view opener, std::string_view terminator);
    [[noreturn]] void fail(const std::string& message) const;

    uint64_t pos = 0;

private:
    bool at_end() const { return pos >= len_; }
    bool starts_with(std::string_view s) const;
    void skip_space();

    const char* text_;
    size_t len_;
};

// Parses a whole document; throws std::runtime_error on a fault.
std::unique_ptr<XmlElement> parse_xml(std::string_view text);

// Replaces &amp; &lt; &gt; &quot; &apos;; anything else after "&" stays as written.
void decode_xml_entities(std::string& s);

}  // namespace kr
