// The magic-shield part's script done natively: while the script and its
// library are the reviewed versions and none of the globals it uses was
// replaced, a run keeps the part on its circle around the owner without Lua.
#include <cmath>
#include <vector>

#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/magic_shield_digests.h"
#include "entities/runtime_routines.h"
#include "entities/value_text.h"

namespace kr {

namespace {

constexpr double kRadius = 16;
constexpr double kTurnPerRot = 0.02;

// The globals the script uses, in the order they are checked.
const std::vector<const char*>& shield_globals() {
    static const std::vector<const char*> names = {
        "dofile_once",        "GetUpdatedEntityID", "EntityGetComponent", "ipairs",
        "ComponentGetValue",  "ComponentGetValue2", "ComponentSetValue2", "EntityGetTransform",
        "EntitySetTransform", "EntityKill",         "math.cos",           "math.sin"};
    return names;
}

// Points the entry at the part's storages; false when a storage lacks its value field.
bool refresh_shield_entry(EntityRuntime& world, ShieldPartCache& entry, const EntityRecord& part) {
    entry = ShieldPartCache{};
    for (int id : world.get_components(part.id, "VariableStorageComponent", "", false)) {
        const ComponentRecord& c = world.components.at(id);
        entry.has_storage = true;
        auto name = c.fields.find("name");
        if (name == c.fields.end()) continue;
        const bool angle = name->second == "angle";
        auto value = c.fields.find(angle ? "value_float" : "value_int");
        if (value == c.fields.end()) return false;
        if (angle) {
            entry.angle_text = &value->second;
            entry.angle_component = id;
        } else if (name->second == "rot") {
            entry.rot_text = &value->second;
        } else if (name->second == "owner") {
            entry.owner_text = &value->second;
        }
    }
    entry.stamp = part.component_stamp;
    return true;
}

}  // namespace

bool EntityRuntime::run_magic_shield_natively(int entity, const std::string& file) {
    if (file != kMagicShieldScript || !lua || !lua->is_chunk_cached(file)) return false;

    const int64_t overrides = wak ? int64_t(wak->override_count) : 0;
    if (overrides != native_digest_overrides) {
        native_digests_ok = content_digest_matches(kMagicShieldScript, kMagicShieldScriptDigest) &&
                            content_digest_matches(kMagicShieldUtilities, kMagicShieldUtilitiesDigest);
        native_digest_overrides = overrides;
    }
    if (!native_digests_ok) return false;

    const int64_t calls = int64_t(lua->call_count());
    if (calls != native_builtins_calls || lua->env_name() != native_builtins_env) {
        native_builtins_ok = lua->env_has_stock_builtins(shield_globals()) &&
                             lua->mod_appends(kMagicShieldScript).empty() &&
                             lua->mod_appends(kMagicShieldUtilities).empty();
        native_builtins_calls = calls;
        native_builtins_env = lua->env_name();
    }
    if (!native_builtins_ok) return false;

    const EntityRecord* part = find_entity(entity);
    if (!part) return false;
    ShieldPartCache& entry = shield_part_cache[entity];
    if (entry.stamp != part->component_stamp && !refresh_shield_entry(*this, entry, *part)) {
        entry = ShieldPartCache{};
        return false;
    }

    double angle = 0;
    if (entry.angle_text && (!text_to_number(*entry.angle_text, angle) || !std::isfinite(angle))) return false;
    if (!cached_text_number(entry.rot_text, entry.rot_seen, entry.rot) ||
        !cached_text_number(entry.owner_text, entry.owner_seen, entry.owner))
        return false;
    if (entry.owner < -2147483648.0 || entry.owner > 2147483647.0) return false;
    const double rot = entry.rot;
    const int owner = int(entry.owner);

    // What the script would find for the owner; a missing entity's answer is
    // indistinguishable there from an owner resting at the origin, which
    // therefore goes to Lua.
    double ox = 0, oy = 0, orot = 0, osx = 1, osy = 1;
    const bool owner_found = owner != 0 && get_transform(owner, ox, oy, orot, osx, osy);
    if (owner_found && ox == 0 && oy == 0 && orot == 0 && osx == 1 && osy == 1) return false;

    if (entry.has_storage) angle += rot * kTurnPerRot;
    if (entry.has_storage && entry.angle_component != 0)
        set_component_value(entry.angle_component, "value_float", at_field_precision(LVal::number(angle)));
    if (owner != 0) {
        const double turn = rot + angle;
        if (owner_found) {
            if (const EntityRecord* me = find_entity(entity))
                set_transform(entity, ox + std::cos(turn) * kRadius, oy - std::sin(turn) * kRadius, me->rotation,
                              me->scale_x, me->scale_y);
        } else {
            kill_entity(entity);
        }
    }
    ++native_script_runs;
    return true;
}

}  // namespace kr
