#pragma once
// A small world for the worm step: a player record in slot 0, worms and
// dragons of our own with their segment records and registry entries, a cell
// window at the origin of air, soil and rock, and every service the step
// reaches collected for the checks.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/creature_state.h"
#include "behaviours/worm_step.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "gpu_slots_fixture.h"
#include "spells/particle_request.h"

namespace kr::test {

using Fields = std::map<std::string, std::string>;
using Components = std::vector<std::pair<std::string, Fields>>;  // in the entity's order, a type may repeat

struct WormFixture {
    SlotsFixture f;
    CreatureState creatures;
    MaterialTable materials;
    int air = 0, soil = 0, rock = 0;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kWormWindowWidth) * kWormWindowHeight);
    std::vector<uint32_t> records;  // as uploaded, word 1 of each the flag word
    std::mt19937 rng{99};
    std::unique_ptr<ParticleRequests> particles = std::make_unique<ParticleRequests>();
    std::vector<EditRecord> cell_edits;
    std::vector<PendingShot> shots;
    std::vector<std::string> fired;  // animations whose events were fired
    std::vector<double> shakes;      // screen-shake strengths
    int tick = 0;
    int view_x = 0, view_y = 0;
    bool log = false, script_log = false;

    WormFixture() {
        materials.load(R"(<Materials>
            <CellData name="air" wang_color="ff000000" />
            <CellData name="soil" cell_type="solid" wang_color="ff604020" />
            <CellData name="rock" cell_type="solid" wang_color="ff707070" tags="[indestructible]" />
        </Materials>)");
        air = materials.find("air")->index;
        soil = materials.find("soil")->index;
        rock = materials.find("rock")->index;
        records.assign(materials.materials.size() * kMaterialRecordWords, 0);
        records[size_t(soil) * kMaterialRecordWords + 1] = kMatKindStatic;
        records[size_t(rock) * kMaterialRecordWords + 1] = kMatKindStatic;
        particles->count = 0;
        f.add(record_of_kind(EntityKind::player, 500, 300));  // slot 0
        f.world.callbacks.screenshake = [this](double strength) { shakes.push_back(strength); };
    }

    // The player's entity on slot 0, mortal, of herd 0.
    int player() {
        const int id = f.world.create_entity("player");
        f.world.set_player(id);
        f.slot_entities[0] = id;
        f.host[0].ex8.y = 1;
        f.world.add_tag(id, "mortal");
        return id;
    }
    // A mortal walker of the herd (ex8.y - 1) at the point.
    int creature(float x, float y, int herd_plus_one = 3) {
        EntityState e = record_of_kind(EntityKind::walker, x, y);
        e.ex8.y = herd_plus_one;
        const int id = f.add_entity(e);
        f.world.add_tag(id, "mortal");
        return id;
    }
    // A worm head at the point with `segments` segment records, its registry entry and these components; its
    // entity id. The worm's herd is ex8.y 2.
    int worm(float x, float y, int segments, const Components& components) {
        EntityState head = record_of_kind(EntityKind::flyer, x, y);
        head.ex8.y = 2;
        const int id = f.add_entity(head);
        const int root = slot_of(id);
        for (int i = 0; i < segments; ++i) {
            EntityState part = record_of_kind(EntityKind::part, x, y);
            part.st.w = ent_flag::not_self_moving;
            part.ex19 = {0, 0, 1, float(root + 1)};
            f.add(part);
        }
        f.table.worm_segments[root] = {root + 1, segments};
        for (const auto& [type, fields] : components) f.world.create_component(id, type, fields);
        return id;
    }
    int slot_of(int entity) { return f.world.find_entity(entity)->gpu_slot; }
    EntityState& rec(int entity) { return f.host[size_t(slot_of(entity))]; }
    EntityState& part(int entity, int i) { return f.host[size_t(slot_of(entity) + 1 + i)]; }
    WormState& state(int entity) { return creatures.worm_states.at(entity); }

    void put(int x, int y, int material) {
        cells[size_t(y - view_y) * kWormWindowWidth + size_t(x - view_x)] = uint32_t(material);
    }
    void fill(int x0, int y0, int x1, int y1, int material) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) put(x, y, material);
    }

    WormContext context() {
        AiProbeView v;
        v.cells = cells.data();
        v.cells_x = view_x;
        v.cells_y = view_y;
        v.material_records = records;
        WormContext c{.slots = f.slots,
                      .creatures = creatures,
                      .materials = materials,
                      .view = v,
                      .rng = rng,
                      .tick = tick,
                      .view_x = view_x,
                      .view_y = view_y,
                      .log = log,
                      .script_log = script_log,
                      .particles = particles.get(),
                      .cell_edits = &cell_edits,
                      .shots = &shots};
        c.fire_events = [this](int, int, const std::string& name) { fired.push_back(name); };
        return c;
    }
    void step() {
        f.frame = tick;
        WormContext c = context();
        run_worms(c);
        ++tick;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
};

}  // namespace kr::test
