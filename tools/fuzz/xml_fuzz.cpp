// The XML reader: the input is a document; every attribute value is decoded.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "data/xml.h"

// Parses the fuzzer's bytes and visits the whole element tree through an explicit stack, so deep
// nesting adds no call depth here. A std::exception ends the run as an ordinary outcome; other
// failures reach the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto root = kr::parse_xml(std::string_view(reinterpret_cast<const char*>(data), size));
        std::vector<const kr::XmlElement*> open{root.get()};
        while (!open.empty()) {
            const kr::XmlElement* element = open.back();
            open.pop_back();
            for (const auto& [name, value] : element->attributes) {
                // The decoder edits its argument in place, so it gets a copy of the const
                // attribute.
                std::string text = value;
                kr::decode_xml_entities(text);
            }
            for (const auto& child : element->children) open.push_back(child.get());
        }
    } catch (const std::exception&) {
    }
    return 0;
}
