#pragma once
// An XML file of the archive, read and parsed in one call.
#include <memory>
#include <string_view>

#include "data/xml.h"

namespace kr {

class Wak;

// The parsed document, or null when the file is missing or does not parse.
std::unique_ptr<XmlElement> read_archive_xml(const Wak& wak, std::string_view path);

}  // namespace kr
