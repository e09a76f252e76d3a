// The text of a twin entity's state in the fields that no lane mirrors: what a
// retype compares before it compiles a new kind.
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

// An emitter's area radius counts as its nearest whole number (half away from zero).
std::string signature_value(const ComponentRecord& c, const std::string& field, const std::string& value) {
    if (c.type == "ParticleEmitterComponent" && field.starts_with("area_circle_radius"))
        return std::to_string(std::llround(std::strtod(value.c_str(), nullptr)));
    return value;
}

}  // namespace

std::string twin_signature(EntityRuntime* world, int entity) {
    if (!world) return {};
    const EntityRecord* e = world->find_entity(entity);
    if (!e) return {};
    std::string text;
    for (int id : e->components) {
        const ComponentRecord* c = world->find_component(id);
        if (!c || fproj_lane_of_field(c->type, "") == kTwinLaneIgnored) continue;
        text += c->type;
        text += c->enabled ? "{" : "!{";
        for (const auto& [field, value] : c->fields) {  // ascending byte order of the names
            if (fproj_lane_of_field(c->type, field) != kTwinLaneNone) continue;
            text += field;
            text += '=';
            text += signature_value(*c, field, value);
            text += ';';
        }
        text += '}';
    }
    return text;
}

}  // namespace kr
