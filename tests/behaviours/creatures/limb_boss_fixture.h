#pragma once
// A small world for the limb bosses: a boss record with its limb segments and
// hanging chain in the table's registry, limb definitions made in place, an
// empty window at the origin with rock where a case puts it.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "behaviours/creature_state.h"
#include "behaviours/limb_boss_step.h"
#include "behaviours/path_grid.h"
#include "data/material_gpu.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "gpu_slots_fixture.h"

namespace kr::test {

using Fields = std::map<std::string, std::string>;
using Attrs = std::map<std::string, std::string>;

constexpr uint32_t kLimbTestRock = 1;
constexpr int kLegWidth = 10;

struct LimbWorld {
    SlotsFixture f;
    CreatureState creatures;
    PathGrid grid;  // empty unless a case builds it: the path steers straight at the goal
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kLimbWindowWidth) * kLimbWindowHeight);
    std::vector<uint32_t> records = std::vector<uint32_t>(2 * kMaterialRecordWords, 0);
    std::mt19937 rng{99};
    std::vector<EditRecord> edits;
    std::vector<std::string> sounds;
    int tick = 1;
    int view_x = 0;

    LimbWorld() {
        records[kLimbTestRock * kMaterialRecordWords + 1] = kMatKindStatic;
        f.add(record_of_kind(EntityKind::player, 900, 500));  // slot 0, far from the bosses
        f.host[0].ex8.y = 1;
    }
    int player() {
        const int id = f.world.create_entity("player");
        f.world.set_player(id);
        f.world.add_tag(id, "mortal");
        f.slot_entities[0] = id;
        return id;
    }
    void rock(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) cells[size_t(y) * kLimbWindowWidth + size_t(x)] = kLimbTestRock;
    }
    // A limb file's definition: an IKLimbComponent with the attributes, and the other components given.
    std::string limb_def(const std::string& key, Attrs limb, std::map<std::string, Attrs> more = {}) {
        auto def = make_entity_def();
        def->key = key;
        def->components.push_back({"IKLimbComponent", std::move(limb)});
        for (auto& [type, attrs] : more) def->components.push_back({type, attrs});
        f.table.defs.defs[key] = std::move(def);
        return key;
    }
    // A boss record at (x, y) with the components given and a two-segment limb per key.
    int boss(float x, float y, std::map<std::string, Fields> components, std::vector<std::string> limbs = {},
             std::vector<bool> attackers = {}) {
        EntityState e = record_of_kind(EntityKind::flyer, x, y);
        e.ex8.y = 2;
        e.st.w = ent_flag::special;
        const int id = f.add_entity(e);
        for (auto& [type, fields] : components) f.world.create_component(id, type, fields);
        std::vector<LimbDef>& groups = f.table.limbs[slot_of(id)];
        for (size_t i = 0; i < limbs.size(); ++i) {
            LimbDef d{limbs[i], int(f.live), 2, i < attackers.size() && attackers[i], {kLegWidth, kLegWidth}};
            for (int s = 0; s < 2; ++s) {
                EntityState seg = record_of_kind(EntityKind::part, x, y);
                seg.st.w = ent_flag::not_self_moving;
                seg.ex7.y = 1;
                f.add(seg);
            }
            groups.push_back(d);
        }
        return id;
    }
    // A hanging chain of three points at the offset from the boss.
    int chain(int boss_id, float dx, float dy) {
        EntityState head = record_of_kind(EntityKind::part, rec(boss_id).a.x + dx, rec(boss_id).a.y + dy);
        head.ex = {3, 0, 2, 777};
        head.ex4.x = 3;
        const int slot = f.add(head);
        for (int i = 0; i < 3; ++i) {
            EntityState point = head;
            point.ex = {};
            point.st.w = ent_flag::not_self_moving;
            f.add(point);
        }
        f.table.verlet_anchors[slot_of(boss_id)].push_back({slot, dx, dy});
        return slot;
    }
    int slot_of(int id) { return f.world.find_entity(id)->gpu_slot; }
    EntityState& rec(int id) { return f.host[size_t(slot_of(id))]; }
    LimbBossState& state(int id) { return creatures.limb_bosses.at(id); }
    FieldMap& fields(int id, const std::string& type) {
        return f.world.find_component(f.world.get_components(id, type, "", true).front())->fields;
    }
    EntityState& segment(int id, size_t limb, int j) {
        return f.host[size_t(f.table.limbs[slot_of(id)][limb].first + j)];
    }
    void step() {
        AiProbeView v;
        v.cells = cells.data();
        v.cells_x = view_x;
        v.cells_y = 0;
        v.material_records = records;
        LimbBossContext c{.slots = f.slots,
                          .creatures = creatures,
                          .grid = grid,
                          .materials = nullptr,
                          .view = v,
                          .rng = rng,
                          .tick = tick,
                          .view_x = view_x,
                          .view_y = 0,
                          .log = false,
                          .cell_edits = &edits,
                          .play_audio = [this](int, const std::string& event) { sounds.push_back(event); }};
        run_limb_bosses(c);
        ++tick;
    }
    size_t writes() const { return f.pending.size(); }
};

}  // namespace kr::test
