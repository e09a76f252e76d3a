// The entity definition reader: the input is an entity XML file; its definition
// is built and its physics offsets read.
#include <cstdint>
#include <exception>

#include "entities/entity_def.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto wak = kr::fuzz::archive_with("data/entities/fuzz.xml", data, size);
        kr::EntityDefCache cache(wak.get());
        if (kr::EntityDef* def = cache.get("data/entities/fuzz.xml")) {
            double x = 0;
            double y = 0;
            def->physics_body_offsets(x, y);
            def->body_spawn_offset(10.0, 20.0, x, y);
            for (const kr::ChildDef& child : def->children) cache.get(child.key);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
