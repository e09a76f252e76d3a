/*
 * Reads the file's bytes from the archive and parses them, turning a failed read and a standard
 * exception from the parser alike into null.
 */
#include "data/archive_xml.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "data/wak.h"

namespace kr {

std::unique_ptr<XmlElement> read_archive_xml(const Wak& wak, std::string_view path) {
    std::vector<uint8_t> bytes;
    if (!wak.read(path, bytes)) return nullptr;
    try {
        return parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace kr
