/*
 * Cuts the text between the outer Materials tags out of each file and strings the pieces together
 * inside one new pair, without parsing them as XML.
 */
#include "data/material_document.h"

#include <stdexcept>
#include <string_view>

#include "data/wak.h"

namespace kr {

namespace {

void append_materials_body(std::string& doc, std::string_view text) {
    size_t open = text.find("<Materials");
    if (open == std::string_view::npos) return;
    // The opening tag may carry attributes, so the body starts after its first '>'.
    size_t gt = text.find('>', open);
    size_t close = text.rfind("</Materials>");
    if (gt == std::string_view::npos || close == std::string_view::npos || close <= gt) return;
    doc.append(text.substr(gt + 1, close - gt - 1));
}

}  // namespace

std::string assemble_material_document(const Wak& wak, const std::vector<std::string>& mod_material_files) {
    std::string doc = "<Materials>";
    std::vector<uint8_t> bytes;
    if (!wak.read("data/materials.xml", bytes)) throw std::runtime_error("data/materials.xml not in archive");
    append_materials_body(doc, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Order matters: when two elements share a name, MaterialTable::load builds from the later
    // one, so a mod can replace a material of the game's file.
    for (const std::string& path : mod_material_files) {
        bytes.clear();
        if (!wak.read(path, bytes)) continue;
        append_materials_body(doc, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    doc += "</Materials>";
    return doc;
}

}  // namespace kr
