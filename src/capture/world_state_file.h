#pragma once
// The world file's text companion ("<world file>.state"): one line per
// whole-world material conversion, "conv\t<from>\t<to>", in the order they
// were made, then one per script global, "global\t<key>\t<value>", in key order.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "world/world_store.h"

namespace kr {

class MaterialTable;
struct MaterialConversions;

// What a world file and its companion fill and are written from.
struct WorldSaveTargets {
    ChunkCells& chunks;
    const MaterialTable& materials;
    MaterialConversions& conversions;
    std::map<std::string, std::string>* globals = nullptr;  // the script globals; null without a Lua host
};

// Takes the companion's lines: a conversion whose two names the material
// table holds is appended to the conversions (marked changed); a global sets
// its key (the value is everything after the key's tab, tabs included) when
// there are globals. Returns the lines not taken, unchanged and in order.
std::vector<std::string> read_world_state(std::string_view text, const WorldSaveTargets& t);

// The companion's text: the conversions, the globals whose key holds no tab or
// line feed and whose value holds no line feed, then the kept lines.
std::string world_state_text(const WorldSaveTargets& t, const std::vector<std::string>& kept);

}  // namespace kr
