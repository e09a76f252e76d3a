/*
 * Two separate steps of a tick that share MaterialSuckerState. run_material_suckers classifies the
 * read-back cells below each sucker, queues an edit for each cell taken, and pays the entity once
 * per component from the counts. The read-back is a frame old, so a taken cell can still show its
 * material; sucked_cells keeps it from being paid twice. run_flask_suction only works out where
 * each flask sucks and leaves the cells to update_material_sucker.
 */
#include "spells/frame/material_suckers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "data/material_table.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/frame_field_text.h"
#include "gpu/read_backs.h"
#include "gpu/window_cells.h"
#include "lua/random_unit.h"
#include "spells/material_sucker.h"

namespace kr {

namespace {

constexpr int kForgetAfter = 5;      // frames a sucked cell stays untouched
constexpr int kGoldCountReset = 20;  // frames without gold after which the count returns to 0
constexpr int kGoldSoundFrom = 9;    // the gold sound plays once the count is above this
constexpr double kHealthPerTick = 0.04;
constexpr int kFlaskRadius = 3;
constexpr double kMouthReach = 6, kMouthLift = 5, kLyingFlaskLift = 3;

enum class Sucked { none, gold, health };

// Indices of the sucked materials; -1 stands for a name the table lacks.
struct SuckedMaterials {
    int gold = -1, gold_radioactive = -1, health = -1;
};

int material_index(const MaterialTable& materials, const char* name) {
    const auto it = materials.by_name.find(std::string_view(name));
    return it == materials.by_name.end() ? -1 : it->second;
}

// The cast of y to 32 unsigned bits keeps a negative y from spreading its sign into the half of x:
// (1, -1) gives 0x00000001FFFFFFFF.
uint64_t cell_key(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }

struct SuckerFlags {
    bool gold = false, health = false;
};

// Negative materials are turned away first, so a cell without a material cannot match an index
// left at -1.
Sucked classify(int material, const SuckerFlags& flags, const SuckedMaterials& m) {
    if (material < 0) return Sucked::none;
    if (flags.gold && (material == m.gold || material == m.gold_radioactive)) return Sucked::gold;
    if (flags.health && material == m.health) return Sucked::health;
    return Sucked::none;
}

// Throws one to three sparks. The generator is shared with the rest of the engine, so the number
// and order of the draws (count, then angle, speed and lifetime per spark) affect every later user
// of it.
void throw_sparks(MaterialSuckerWorld& w, int32_t x, int32_t y, Sucked kind) {
    const int count = int(w.rng() % 3) + 1;
    for (int i = 0; i < count; ++i) {
        const double angle = random_unit(w.rng) * 2 * std::numbers::pi;
        // The division by 60 turns cells per second into cells per frame.
        const double speed = (random_unit(w.rng) * 40 + 10) / 60;
        const double lifetime = 20 + random_unit(w.rng) * 20;
        if (!w.push_spark) continue;
        w.push_spark({x + 0.5, y + 0.5, std::cos(angle) * speed, std::sin(angle) * speed, lifetime,
                      kind == Sucked::gold ? "spark_yellow" : "spark_green"});
    }
}

struct SuckCounts {
    int gold = 0, health = 0;
};

// The 11 columns by 4 rows below the entity, rows outer.
SuckCounts suck_cells(MaterialSuckerState& state, MaterialSuckerWorld& w, const CellTestView& cells,
                      const SuckedMaterials& m, const SuckerFlags& flags, double px, double py) {
    SuckCounts counts;
    for (int dy = 1; dy <= 4; ++dy) {
        for (int dx = -5; dx <= 5; ++dx) {
            // An entity at (100, 50) covers x 95 to 105 and y 51 to 54.
            const int32_t x = int32_t(px) + dx, y = int32_t(py) + dy;
            const int material = window_material(cells, x, y);
            if (material < 0 || state.sucked_cells.contains(cell_key(x, y))) continue;
            const Sucked kind = classify(material, flags, m);
            // A full edit list leaves the cell in place, unsucked and unpaid.
            if (kind == Sucked::none || w.edits.size() >= kSuckerEditCap) continue;
            w.edits.push_back({float(x + 0.5), float(y + 0.5), 0.6f, 0, 4, float(material), 1, 0});
            // Marked only together with its edit, so a cell refused by a full list can be tried
            // again next tick. The mark also stops a second sucker from taking the same cell in
            // this tick.
            state.sucked_cells[cell_key(x, y)] = w.frame;
            throw_sparks(w, x, y, kind);
            ++(kind == Sucked::gold ? counts.gold : counts.health);
        }
    }
    return counts;
}

// Disabled components count too; null when the entity has none of the type.
ComponentRecord* first_component(EntityRuntime& world, int entity, const char* type) {
    const std::vector<int> list = world.get_components(entity, type, "", true);
    return list.empty() ? nullptr : world.find_component(list.front());
}

// Adds one fixed step however many cells were sucked, capped at the maximum: hp 3.98 with max_hp 4
// becomes 4, not 4.02.
void heal(EntityRuntime& world, int entity) {
    ComponentRecord* damage = first_component(world, entity, "DamageModelComponent");
    if (!damage) return;
    FieldMap& f = damage->fields;
    const double hp = std::atof(f["hp"].c_str()), max_hp = std::atof(f["max_hp"].c_str());
    write_fixed_field(f, "hp", std::min(hp + kHealthPerTick, max_hp));
}

// Adds one coin per cell to the wallet. The running count grows even for an entity without a
// wallet, and it is shared by all suckers.
void pay_gold(MaterialSuckerState& state, MaterialSuckerWorld& w, int entity, int gold) {
    if (ComponentRecord* wallet = first_component(w.world, entity, "WalletComponent")) {
        std::string& money = wallet->fields["money"];
        money = std::to_string(int64_t(std::atoll(money.c_str())) + gold);
    }
    state.gold_suck_count += gold;
    state.last_gold_frame = w.frame;
    if (w.script_log) std::printf("frame %d: entity %d sucks %d gold%c", w.frame, entity, gold, '\n');
    // A count of 9 is still silent; the sound starts at 10.
    if (state.gold_suck_count > kGoldSoundFrom) w.world.play_entity_sound_loop(entity, "sound_pick_gold_sand", 1, 0);
}

}  // namespace

void run_material_suckers(MaterialSuckerState& state, MaterialSuckerWorld& w) {
    // A cell sucked in frame 100 is skipped up to frame 104 and free again in 105. Forgetting
    // comes before sucking, so it can be taken in that same frame.
    std::erase_if(state.sucked_cells, [&w](const auto& cell) { return w.frame - cell.second >= kForgetAfter; });
    if (w.reads.cells_if_read()) {
        const CellTestView cells{w.reads.cells_if_read(), w.reads.cells_x, w.reads.cells_y, 0, 0, {}};
        const SuckedMaterials m{material_index(w.materials, "gold"), material_index(w.materials, "gold_radioactive"),
                                material_index(w.materials, "magic_liquid_hp_regeneration")};
        static const std::string kType = "MaterialSuckerComponent";
        for (const int entity : w.world.entities_with_component(kType)) {
            for (const int c : w.world.get_components(entity, kType, "", false)) {
                const SuckerFlags flags{w.world.component_text_or(c, "suck_gold", "") == "1",
                                        w.world.component_text_or(c, "suck_health", "") == "1"};
                if (!flags.gold && !flags.health) continue;
                const WorldPoint at = entity_world_position(w.world, w.reads, entity);
                const SuckCounts counts = suck_cells(state, w, cells, m, flags, at.x, at.y);
                if (counts.health > 0) heal(w.world, entity);
                if (counts.gold > 0) pay_gold(state, w, entity, counts.gold);
            }
        }
    }
    // Runs even without a read-back. After gold in frame 100 the count lasts through frame 120 and
    // is 0 from 121.
    if (w.frame - state.last_gold_frame > kGoldCountReset) state.gold_suck_count = 0;
}

void run_flask_suction(MaterialSuckerState& state, FlaskSuckerWorld& w, const FlaskSuctionInputs& in) {
    // Emptied before the early return, so a tick without suction leaves no old claims behind.
    state.flask_claims.clear();
    if (!in.controllable || in.ents.empty()) return;
    if (in.held_item != 0 && !in.fire_held && in.mouse_known) {
        const double px = in.ents[0].a.x, py = in.ents[0].a.y, mouth_y = py - kMouthLift;
        // The mouth follows the mouse inside a box of 6 cells either way around the point 5 above
        // the player. With the player at (100, 50) and the mouse at (130, 48) it sits at (106,
        // 48).
        update_material_sucker(w, in.held_item, px + std::clamp(in.target_x - px, -kMouthReach, kMouthReach),
                               mouth_y + std::clamp(in.target_y - mouth_y, -kMouthReach, kMouthReach), kFlaskRadius);
    }
    // Entity to GPU slot. Slot 0 is the player and is left out; should an entity appear twice,
    // emplace keeps the lower slot.
    std::map<int, size_t> slot_of;
    // The smallest of the three sizes keeps both spans in range.
    const size_t slots = std::min<size_t>({in.slots, in.ents.size(), in.slot_entities.size()});
    for (size_t slot = 1; slot < slots; ++slot)
        if (in.slot_entities[slot] != 0) slot_of.emplace(in.slot_entities[slot], slot);
    for (const int potion : w.world.entities_with_tag("potion")) {
        // Potions in the player's item slots are carried, not lying in the world.
        if (std::find(in.item_slots.begin(), in.item_slots.end(), potion) != in.item_slots.end()) continue;
        const auto at = slot_of.find(potion);
        if (at == slot_of.end() || !w.world.is_alive(potion)) continue;
        const EntityState& record = in.ents[at->second];
        if (record.st.w & ent_flag::freed) continue;
        update_material_sucker(w, potion, record.a.x, record.a.y - kLyingFlaskLift, kFlaskRadius);
    }
}

}  // namespace kr
