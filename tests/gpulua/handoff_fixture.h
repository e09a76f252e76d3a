#pragma once
// The hand-off over a small game: projectile entities of the two projectile
// programs, a gravity well of a neighbour program, read-back projectile slots,
// one watched source, and LuaTasks writes collected by byte offset. The
// world has no Lua host, so a run the hook declines is recorded as a CPU run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gpulua/gpu_lua_handoff.h"
#include "gpulua/gpu_lua_program_set.h"
#include "spells/projectile_state_fixture.h"

namespace kr::test {

inline const std::string kGrenadeScript = "data/scripts/projectiles/grenade_anti_gravity.lua";
inline const std::string kCloudScript = "data/scripts/projectiles/cloud_position.lua";
inline const std::string kGravityScript = "data/scripts/projectiles/projectile_gravity.lua";
inline const std::string kGravityText = "-- pulls projectiles in\nlocal x = 1\n";

inline const std::map<std::string, std::string> kHandoffFiles = {
    {"data/e/cloud.xml",
     R"(<Entity tags="projectile"><LuaComponent script_source_file="data/scripts/projectiles/cloud_position.lua"/>)"
     R"(<ProjectileComponent/><VelocityComponent/></Entity>)"},
    {"data/e/grenade.xml",
     R"(<Entity tags="projectile"><LuaComponent script_source_file="data/scripts/projectiles/grenade_anti_gravity.lua")"
     R"( execute_every_n_frame="2"/><ProjectileComponent/><VelocityComponent/></Entity>)"},
    {"data/e/well.xml",
     R"(<Entity><LuaComponent script_source_file="data/scripts/projectiles/projectile_gravity.lua"/></Entity>)"},
    {"data/e/stray.xml", R"(<Entity tags="projectile"><ProjectileComponent/></Entity>)"},
    {"data/e/heavy.xml", R"(<Entity><ProjectileComponent ragdoll_force_multiplier="0"/></Entity>)"},
    {"data/e/plain.xml", R"(<Entity><ProjectileComponent blood_count_multiplier="3"/></Entity>)"},
    {kGravityScript, kGravityText},
};

struct HandoffFixture {
    EntityRuntime world{nullptr, nullptr};
    ProjectileStateFixture fx{world, kHandoffFiles};
    GpuLuaProgramSet programs;
    GpuLuaHandoff h;
    uint32_t entity_slots = 8;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> writes;  // LuaTasks, in order
    std::vector<std::string> cpu_runs;                              // files the hook declined

    HandoffFixture() {
        programs.sources.push_back({kGravityScript, text_hash_without_cr(kGravityText)});
        fx.p.twin_services.slot_count = &entity_slots;
        h.on = true;
        h.world = &world;
        h.programs = &programs;
        h.wak = fx.wak.get();
        h.twins = &fx.p.twin_services;
        h.types = &fx.p.system->types();
        h.write_tasks = [this](uint64_t offset, const void* bytes, size_t size) {
            const auto* b = static_cast<const uint8_t*>(bytes);
            writes.push_back({offset, std::vector<uint8_t>(b, b + size)});
        };
        world.callbacks.run_script_on_gpu = [this](int entity, int component, const std::string& file,
                                                   const std::string& function, const std::vector<LVal>& args) {
            const bool took = run_component_script_hook(h, entity, component, file, function, args);
            if (!took) cpu_runs.push_back(file);
            return took;
        };
        world.set_frame(40);
    }

    int spawn(const std::string& file, double x = 0, double y = 0) {
        return world.spawn_from_xml(file, x, y, 0, false, nullptr);
    }
    int lua_of(int entity) { return world.get_components(entity, "LuaComponent", "", true).at(0); }
    // Runs the entity's script as the entity world's update does; true when the GPU took it.
    bool run(int entity, const std::string& file) { return world.run_script(entity, lua_of(entity), file, "", {}); }

    // A live projectile in the read-back slot with its twin record.
    void live_twin(int entity, int slot, uint32_t serial) {
        fx.read[size_t(slot)].d.w = int32_t(serial);
        fx.twin(entity, slot, serial);
    }

    std::vector<uint32_t> words_at(uint64_t offset) const {
        for (const auto& [at, bytes] : writes)
            if (at == offset) {
                std::vector<uint32_t> w(bytes.size() / 4);
                std::memcpy(w.data(), bytes.data(), bytes.size());
                return w;
            }
        return {};
    }
};

}  // namespace kr::test
