// The materials reader: the input is data/materials.xml; the table is built
// with its loose variants and every material's flow properties are read.
#include <cstdint>
#include <exception>

#include "data/material_document.h"
#include "data/material_table.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto wak = kr::fuzz::archive_with("data/materials.xml", data, size);
        kr::MaterialTable table;
        table.load(kr::assemble_material_document(*wak, {}));
        table.add_loose_variants();
        for (const kr::MaterialDef& material : table.materials) kr::read_liquid_gas_props(material);
    } catch (const std::exception&) {
    }
    return 0;
}
