#pragma once
// What a world-generation host records instead of spawning: entity loads and
// pixel scenes, with the components scripts added or overrode.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lua/component_def.h"

namespace kr {

struct SpawnRecord {
    int32_t kind = 0;  // 0 entity load, 3 pixel scene or background sprite
    std::string file;
    std::string file2;
    std::string file3;
    double x = 0;
    double y = 0;
    int32_t id = 0;
    // Components added by scripts, and override entries whose type is "=" + a
    // component type: their fields replace the template's for that type.
    std::vector<ComponentDef> components;
};

struct SpawnComponentRef {
    int32_t entity = 0;
    int32_t slot = 0;  // >= 0: index into components; < 0: template component ~slot
    std::string type;
};

// True when the tag is empty or is one whole element of the "_tags" list.
bool component_fields_have_tag(const std::string& tag, const std::map<std::string, std::string>& fields);

}  // namespace kr
