#include "gpulua/gpu_lua_handoff.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpulua/gpu_lua_program_set.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_types.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

constexpr uint32_t kFirstNeighborProgram = 3;

bool is_neighbor_program(uint32_t program) { return program >= kFirstNeighborProgram; }

// A lifecycle switch of a LuaComponent: present with a text other than "" and "0".
bool switch_field_set(const ComponentRecord& c, const char* name) {
    const auto it = c.fields.find(name);
    return it != c.fields.end() && !it->second.empty() && it->second != "0";
}

std::vector<int> enabled_components(EntityRuntime& world, const EntityRecord& e, const char* type) {
    std::vector<int> ids;
    const auto it = e.components_by_type.find(type);
    if (it == e.components_by_type.end()) return ids;
    for (int id : it->second)
        if (const ComponentRecord* c = world.find_component(id); c && c->enabled) ids.push_back(id);
    return ids;
}

bool has_one_enabled(EntityRuntime& world, const EntityRecord& e, const char* type) {
    return enabled_components(world, e, type).size() == 1;
}

// The handler fields of a component: a component with event scripts stays on the CPU.
bool has_event_scripts(const ComponentRecord& c) {
    for (const auto& [name, value] : c.fields)
        if (name.size() > 7 && name.starts_with("script_") && name != "script_source_file" && !value.empty())
            return true;
    return false;
}

const ProjectileTwin* first_twin_of(const TwinList& twins, int entity, bool any_slot) {
    for (const ProjectileTwin& t : twins.records)
        if (t.entity == entity && (any_slot || (t.slot >= 0 && uint32_t(t.slot) < kProjectileSlots))) return &t;
    return nullptr;
}

bool neighbor_run(GpuLuaHandoff& h, EntityRecord& e, const ComponentRecord& c, const std::string& file,
                  uint32_t program) {
    for (const char* name :
         {"enable_coroutines", "remove_after_executed", "execute_on_added", "execute_on_removed", "call_init_function"})
        if (switch_field_set(c, name)) return false;
    const int frame = h.world->frame_number();
    if (frame == h.overflow_frame) return false;
    const bool log = entity_switches().script_log;
    if (h.fields.size() >= lua_tasks::kMaxFields) {
        if (log) std::printf("GPU Lua neighbor capacity reached; replaying whole batch on CPU%c", '\n');
        h.overflow_frame = frame;
        replay_neighbor_batch_on_cpu(h);
        return false;
    }
    if (!projectile_twins_in_sync(h, false)) return false;

    lua_tasks::NeighborField f;
    f.data[0] = std::bit_cast<uint32_t>(float(e.x));
    f.data[1] = std::bit_cast<uint32_t>(float(e.y));
    f.data[2] = program;
    if (const ProjectileTwin* t = first_twin_of(*h.twins->twins, e.id, true)) {
        f.source[0] = uint32_t(t->slot + 1);
        f.source[1] = t->serial;
    }
    f.source[2] = gpu_lua_script_table[program - 1].neighbour ? 1u : 0u;
    h.fields.push_back(f);
    h.batch.push_back({e.id, c.id, file});
    if (log)
        std::printf("frame %d: GPU Lua neighbor field entity %d program %u %s%c", frame, e.id, program, file.c_str(),
                    '\n');
    return true;
}

bool projectile_run(GpuLuaHandoff& h, EntityRecord& e, const ComponentRecord& c, const std::string& file,
                    uint32_t program) {
    EntityRuntime& world = *h.world;
    const std::vector<int> lua = enabled_components(world, e, "LuaComponent");
    if (lua.size() != 1 || lua[0] != c.id) return false;
    if (!has_one_enabled(world, e, "ProjectileComponent") || !has_one_enabled(world, e, "VelocityComponent"))
        return false;
    const auto coroutines = c.fields.find("enable_coroutines");
    if (coroutines != c.fields.end() && coroutines->second == "1") return false;
    for (const char* name : {"execute_on_added", "execute_on_removed", "remove_after_executed", "call_init_function"})
        if (switch_field_set(c, name)) return false;
    if (has_event_scripts(c)) return false;

    const TwinServices& ts = *h.twins;
    const ProjectileTwin* twin = first_twin_of(*ts.twins, e.id, false);
    if (!twin || twin->serial == 0 || !ts.holds_serial(twin->slot, twin->serial)) return false;
    const FProj& slot = *ts.slot(twin->slot);
    if (slot.d.z & fproj_flag::killed) return false;

    if (program == 1) {
        const int first = e.components_by_type.find("ProjectileComponent")->second.front();
        const int shooter = std::atoi(world.component_text_or(first, "mWhoShot", "0").c_str());
        const int code = shooter_code_of_entity(ts, shooter);
        const uint32_t entity_slots = ts.slot_count ? *ts.slot_count : 0;
        if (!world.is_alive(shooter) || code < 1 || uint32_t(code - 1) >= entity_slots) return false;
        if (int(slot.e.z) != code) return false;
    }

    const int frame = world.frame_number();
    const uint32_t task[4] = {twin->serial, uint32_t(frame), lua_tasks::pending_state(program), 0};
    h.write_tasks(uint64_t(twin->slot) * lua_tasks::kEntryBytes, task, sizeof task);
    h.batch.push_back({e.id, c.id, file});
    if (entity_switches().script_log)
        std::printf("frame %d: GPU Lua queued entity %d slot %d serial %d program %u %s%c", frame, e.id, twin->slot,
                    int(twin->serial), program, file.c_str(), '\n');
    return true;
}

}  // namespace

const GpuLuaSource* changed_gpu_lua_source(GpuLuaHandoff& h) {
    if (!h.programs || !h.wak) return nullptr;
    for (GpuLuaSource& source : h.programs->sources) {
        if (!h.wak->has_override(source.path)) continue;
        std::vector<uint8_t> bytes;
        if (!h.wak->read(source.path, bytes) ||
            !source.matches({reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
            return &source;
    }
    return nullptr;
}

bool run_component_script_hook(GpuLuaHandoff& h, int entity, int component, const std::string& file,
                               const std::string& function, const std::vector<LVal>& args) {
    if (!h.on || h.replaying || !h.programs || !h.world || !h.twins || !h.twins->twins) return false;
    const uint32_t program = gpu_lua_script_id(file);
    if (program == 0 || !function.empty() || !args.empty() || !h.twins->slot(0)) return false;
    EntityRuntime& world = *h.world;
    if (!world.is_alive(entity)) return false;
    if (changed_gpu_lua_source(h)) {
        if (!h.fields.empty()) replay_neighbor_batch_on_cpu(h);
        return false;
    }
    EntityRecord* e = world.find_entity(entity);
    const ComponentRecord* c = world.find_component(component);
    if (!e || !c) return false;
    if (is_neighbor_program(program)) return neighbor_run(h, *e, *c, file, program);
    return h.write_tasks && projectile_run(h, *e, *c, file, program);
}

void replay_neighbor_batch_on_cpu(GpuLuaHandoff& h) {
    if (!h.world) return;
    EntityRuntime& world = *h.world;
    h.replaying = true;
    // A replayed script may queue more runs: walk by index over what was listed before.
    const size_t listed = h.batch.size();
    for (size_t i = 0; i < listed; ++i) {
        const GpuLuaBatchEntry entry = h.batch[i];
        if (!is_neighbor_program(gpu_lua_script_id(entry.file))) continue;
        if (world.is_alive(entry.entity) && world.is_component_enabled(entry.component))
            world.run_script(entry.entity, entry.component, entry.file, "", {});
    }
    h.replaying = false;
    h.fields.clear();
    std::erase_if(h.batch,
                  [](const GpuLuaBatchEntry& entry) { return is_neighbor_program(gpu_lua_script_id(entry.file)); });
}

bool projectile_twins_in_sync(GpuLuaHandoff& h, bool force) {
    if (!h.world || !h.twins || !h.twins->twins) return false;
    EntityRuntime& world = *h.world;
    const int frame = world.frame_number();
    if (!force && h.in_sync_frame == frame) return h.in_sync;
    h.in_sync_frame = frame;
    h.in_sync = true;

    const TwinServices& ts = *h.twins;
    std::unordered_map<int, const ProjectileTwin*> twin_of;
    for (const ProjectileTwin& t : ts.twins->records) twin_of[t.entity] = &t;
    if (h.types)
        for (int type = 0; type < h.types->type_count(); ++type)
            if (const ProjectileKind* k = h.types->kind_of_type(type); k && k->multi_velocity_projectile)
                return h.in_sync = false;

    for (auto& [id, e] : world.entities) {
        if (!e.alive) continue;
        const bool tagged = e.tags.contains("projectile");
        const ProjectileKind* kind = nullptr;
        if (const auto it = twin_of.find(id);
            it != twin_of.end() && ts.holds_serial(it->second->slot, it->second->serial))
            kind = h.types ? h.types->kind_of_type(ts.slot(it->second->slot)->d.x) : nullptr;
        if (!kind) {
            if (tagged) return h.in_sync = false;
            continue;
        }
        if (tagged != kind->tagged_projectile) return h.in_sync = false;
        if (tagged && has_one_enabled(world, e, "VelocityComponent") != kind->single_velocity) return h.in_sync = false;
    }
    return h.in_sync;
}

}  // namespace kr
