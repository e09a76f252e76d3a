// World files and their companions: the input is read as a world file (under
// the check value its own header holds, so the chunks are reached) and as a
// companion's text.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "../../tests/scratch_folder.h"
#include "capture/world_file.h"
#include "capture/world_state_file.h"
#include "data/material_table.h"
#include "entities/material_conversion_hooks.h"

namespace {

const kr::MaterialTable& materials() {
    static const kr::MaterialTable table = [] {
        kr::MaterialTable t;
        t.load(R"(<Materials><CellData name="air" cell_type="gas"/><CellData name="sand" cell_type="liquid"/>
                  <CellData name="water" cell_type="liquid"/></Materials>)");
        return t;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kr::test::ScratchFolder folder("kr_fuzz_world");
    static const std::string path = (folder.path() / "w.bin").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), long(size));
    int32_t check = 0;
    if (size >= 12) std::memcpy(&check, data + 8, 4);
    kr::ChunkCells chunks;
    kr::load_world_file(chunks, path, check);

    kr::MaterialConversions conversions;
    std::map<std::string, std::string> globals;
    const kr::WorldSaveTargets targets{chunks, materials(), conversions, &globals};
    const auto kept = kr::read_world_state({reinterpret_cast<const char*>(data), size}, targets);
    kr::world_state_text(targets, kept);
    return 0;
}
