/*
 * Parses XML text into a tree of elements with names and attributes; character data between tags
 * is dropped. parse_xml moves to the root and calls parse_element, which reads one tag, recurses
 * for each child and checks the closing name. All methods advance the shared position pos, which
 * must not pass the end of the text. Errors go through fail, which throws, so the code after a
 * failed check can rely on it.
 */
#include "data/xml.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace kr {

namespace {

bool is_name_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':' || c == '_';
}

}  // namespace

// Returns the first match when a name is repeated, since the parser keeps duplicates. Null tells a
// missing attribute from an empty one.
const std::string* XmlElement::find_attr(std::string_view attr_name) const {
    for (const auto& [k, v] : attributes)
        if (k == attr_name) return &v;
    return nullptr;
}

std::string XmlElement::attr(std::string_view attr_name, std::string_view def) const {
    const std::string* v = find_attr(attr_name);
    return v ? *v : std::string(def);
}

const XmlElement* XmlElement::child(std::string_view child_name) const {
    for (const auto& c : children)
        if (c->name == child_name) return c.get();
    return nullptr;
}

void XmlParser::fail(const std::string& message) const {
    throw std::runtime_error("xml: " + message + " at offset " + std::to_string(pos));
}

bool XmlParser::starts_with(std::string_view s) const {
    // Comparing with the remaining length first keeps memcmp inside the text.
    return len_ - pos >= s.size() && std::memcmp(text_ + pos, s.data(), s.size()) == 0;
}

void XmlParser::skip_space() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(text_[pos]))) ++pos;
}

// Must be called with pos on the opener, as skip_misc does after starts_with; otherwise the
// remaining length could wrap. The search begins behind the opener, and pos ends just after the
// terminator.
void XmlParser::skip_construct(std::string_view opener, std::string_view terminator) {
    std::string_view rest(text_ + pos + opener.size(), len_ - pos - opener.size());
    size_t at = rest.find(terminator);
    if (at == std::string_view::npos) fail("unterminated construct");
    pos += opener.size() + at + terminator.size();
}

// Stops at the "<" of an opening or closing tag, or at the end. The general "<!" test comes after
// those for comments and CDATA, which it would also match and end at their first ">".
void XmlParser::skip_misc() {
    for (;;) {
        while (!at_end() && text_[pos] != '<') ++pos;
        if (at_end()) return;
        if (starts_with("<!--"))
            skip_construct("<!--", "-->");
        else if (starts_with("<?"))
            skip_construct("<?", "?>");
        else if (starts_with("<![CDATA["))
            skip_construct("<![CDATA[", "]]>");
        else if (starts_with("<!"))
            skip_construct("<!", ">");
        else
            return;
    }
}

std::string XmlParser::parse_name() {
    uint64_t start = pos;
    while (!at_end() && is_name_char(static_cast<unsigned char>(text_[pos]))) ++pos;
    // Refusing an empty name also guarantees that each round of the attribute loop moves forward.
    if (pos == start) fail("expected name");
    return std::string(text_ + start, pos - start);
}

// Expects pos on "<" and leaves it just after the element. The depth limit bounds the recursion,
// so deep nesting gives an error instead of exhausting the stack.
std::unique_ptr<XmlElement> XmlParser::parse_element(int depth) {
    if (depth > kXmlMaxDepth) fail("elements nested deeper than " + std::to_string(kXmlMaxDepth));
    auto el = std::make_unique<XmlElement>();
    ++pos;  // "<"
    el->name = parse_name();

    for (;;) {
        skip_space();
        if (at_end()) fail("unexpected end in tag");
        char c = text_[pos];
        // A self-closing tag returns here, without looking for children or a closing tag.
        if (c == '/') {
            ++pos;
            if (at_end() || text_[pos] != '>') fail("expected '>'");
            ++pos;
            return el;
        }
        if (c == '>') {
            ++pos;
            break;
        }
        std::string name = parse_name();
        skip_space();
        std::string value;
        // An attribute without "=" is kept with an empty value.
        if (!at_end() && text_[pos] == '=') {
            ++pos;
            skip_space();
            if (at_end()) fail("expected value");
            char q = text_[pos];
            if (q == '"' || q == '\'') {
                ++pos;
                // Only the same quote character ends the value, so the other kind, ">" and line
                // breaks may appear inside it.
                const void* close = std::memchr(text_ + pos, q, len_ - pos);
                if (!close) fail("unterminated attribute");
                uint64_t end = static_cast<uint64_t>(static_cast<const char*>(close) - text_);
                value.assign(text_ + pos, end - pos);
                pos = end + 1;
            } else {
                uint64_t start = pos;
                while (!at_end()) {
                    char b = text_[pos];
                    // An unquoted value ends at white space, ">" or "/", so in <a b=1/> the value
                    // is 1 and the slash closes the tag.
                    if (std::isspace(static_cast<unsigned char>(b)) || b == '>' || b == '/') break;
                    ++pos;
                }
                value.assign(text_ + start, pos - start);
            }
            decode_xml_entities(value);
        }
        el->attributes.emplace_back(std::move(name), std::move(value));
    }

    for (;;) {
        skip_misc();
        if (at_end()) fail("unclosed element " + el->name);
        if (starts_with("</")) break;
        // Siblings get the same depth; only nesting raises it.
        el->children.push_back(parse_element(depth + 1));
    }
    pos += 2;
    std::string closing = parse_name();
    if (closing != el->name) fail("mismatched closing tag " + closing + " for " + el->name);
    skip_space();
    if (at_end() || text_[pos] != '>') fail("expected '>'");
    ++pos;
    return el;
}

std::unique_ptr<XmlElement> parse_xml(std::string_view text) {
    XmlParser p(text);
    // Starts behind a three-byte UTF-8 byte order mark; the size test keeps pos within the text.
    if (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB)
        p.pos = 3;
    p.skip_misc();
    if (p.pos >= text.size()) throw std::runtime_error("xml: no root element");
    // Returns once the root element closes, so whatever follows it is not examined.
    return p.parse_element();
}

// Works in a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
// Other references, numeric ones included, stay as written.
void decode_xml_entities(std::string& s) {
    if (s.find('&') == std::string::npos) return;
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(s.size());
    std::string_view in(s);
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] == '&') {
            bool replaced = false;
            for (const auto& [ent, ch] : kEntities) {
                if (in.substr(i, ent.size()) == ent) {
                    out.push_back(ch);
                    i += ent.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out.push_back(in[i++]);
    }
    // The view in points into s, so s is replaced only after the loop.
    s = std::move(out);
}

}  // namespace kr
