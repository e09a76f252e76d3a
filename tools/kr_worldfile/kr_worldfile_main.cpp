// kr_worldfile <data.wak> <world file> <seed>
// The engine's start-up step of a world file on an empty store, with the
// archive's material table and empty globals; then "store: <n> chunks, cells
// <hash>" (FNV-1a 64 over the chunks in ascending key order, each key then its
// words, little-endian); then the exit step with the store as loaded. Exit 0
// whatever the file held; 1 for a wrong command line or an archive that cannot
// be read.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "capture/world_save_steps.h"
#include "data/material_document.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/material_conversion_hooks.h"

namespace {

uint64_t fnv1a(uint64_t h, const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

uint64_t store_hash(const kr::ChunkCells& chunks) {
    std::vector<uint64_t> keys;
    for (const auto& entry : chunks) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint64_t key : keys) {
        h = fnv1a(h, &key, sizeof key);
        const std::vector<int32_t>& words = chunks.at(key);
        h = fnv1a(h, words.data(), words.size() * 4);
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kr_worldfile <data.wak> <world file> <seed>\n");
        return 1;
    }
    kr::MaterialTable materials;
    try {
        const kr::Wak wak(argv[1]);
        materials.load(kr::assemble_material_document(wak, {}));
        materials.add_loose_variants();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kr_worldfile: %s\n", e.what());
        return 1;
    }
    const int32_t check = int32_t(uint32_t(std::strtoul(argv[3], nullptr, 10)));
    kr::ChunkCells chunks;
    kr::MaterialConversions conversions;
    std::map<std::string, std::string> globals;
    const kr::WorldSaveTargets targets{chunks, materials, conversions, &globals};
    const kr::WorldSave save = kr::load_world_at_start(argv[2], check, targets);
    std::printf("store: %zu chunks, cells %016" PRIx64 "\n", chunks.size(), store_hash(chunks));
    kr::save_world_at_exit(save, check, targets);
    return 0;
}
