/*
 * Carries out the player's actions with a held flask and the shots of a polymorphed player.
 * run_flask_actions aims once, then pours, drinks and throws in that order, and each step reads
 * the material counts anew, so it sees what the step before took out. Pouring queues cell edits,
 * drinking hands amounts to the ingest callback, and throwing puts a newly spawned flask in place
 * of the held item. run_polymorph_attack stands apart from these and queues a pending shot.
 */
#include "core/stages/flask_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/player_inventory.h"
#include "data/material_table.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/material_inventory.h"
#include "lua/random_unit.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr const char* kEmptyFlask = "data/entities/items/pickup/potion_empty.xml";
constexpr const char* kSpear = "data/entities/projectiles/spear.xml";
constexpr const char* kAcidShot = "data/entities/projectiles/acidshot.xml";
constexpr const char* kAcidShooter = "data/entities/animals/acidshooter.xml";

// Gives -1 for a name the table does not have; callers test for it before they use the index.
int material_index(const MaterialTable& materials, const std::string& name) {
    const MaterialDef* m = materials.find(name);
    return m ? m->index : -1;
}

// Gives 0 when the entity has no such component, which callers treat as false.
int flask_component(EntityRuntime& world, int entity) {
    const std::vector<int> c = world.get_components(entity, "MaterialInventoryComponent", "", true);
    return c.empty() ? 0 : c.front();
}

void pour(FlaskWorld& w, const FlaskAim& aim, int component) {
    MaterialCounts counts = read_material_counts(w.world, component);
    double total = material_counts_total(counts);
    if (counts.empty() || total <= 0) return;
    // Counts whole drops, at most 4 per call: a total of 2.7 allows 2, and a total below 1 none.
    const int n = int(std::min(total, 4.0));
    // Full speed is reached at 60 cells and the lowest at 45 or less; a target 48 cells away gives
    // 1.25 * 0.8 = 1.0.
    const double speed = 1.25 * std::clamp(aim.distance / 60.0, 0.75, 1.0);
    // The cap applies to the whole list, so records already queued leave room for fewer drops.
    for (int k = 0; k < n && w.cell_edits.size() < kFlaskDropRecords; ++k) {
        total = material_counts_total(counts);
        // Picks a material in proportion to its amount. With amounts 30 and 10, a random number of
        // 0.8 makes r 32; the first entry takes off 30 and the remaining 2 picks the second. The
        // walk stops at the last entry, so rounding cannot carry pick past the end.
        double r = random_unit(w.rng) * total;
        size_t pick = 0;
        while (pick + 1 < counts.size() && r >= counts[pick].amount) r -= counts[pick++].amount;
        const double ox = (random_unit(w.rng) - 0.5) * 1.5, oy = (random_unit(w.rng) - 0.5) * 1.5;
        const double vx = aim.dir_x * speed + (random_unit(w.rng) - 0.5) * 0.5;
        const double vy = aim.dir_y * speed + (random_unit(w.rng) - 0.5) * 0.5;
        MaterialCount& c = counts[pick];
        const int material = material_index(w.materials, c.material);
        // A drop needs one whole unit. A skipped pick still uses up its turn, so fewer than n
        // drops may come out.
        if (material < 0 || c.amount < 1) continue;
        c.amount -= 1;
        w.cell_edits.push_back({float(aim.nozzle_x + ox), float(aim.nozzle_y + oy), 0.9f, float(vx), 3.0f,
                                float(material), 1.0f, float(vy)});
    }
    write_material_counts(w.world, component, std::move(counts));
}

void drink(FlaskWorld& w, int component) {
    MaterialCounts counts = read_material_counts(w.world, component);
    const double total = material_counts_total(counts);
    if (total <= 0) return;
    const double amount = std::min(total, 5.0);
    for (MaterialCount& c : counts) {
        // Each material gives its share of the sip, based on the total before drinking: from 30
        // and 10, a sip of 5 takes 3.75 and 1.25.
        const double portion = amount * c.amount / total;
        const int material = material_index(w.materials, c.material);
        if (material >= 0) w.ingest(material, portion);
        c.amount -= portion;
    }
    write_material_counts(w.world, component, std::move(counts));
}

void throw_flask(const FlaskInputs& in, FlaskWorld& w, const FlaskAim& aim, int component, int& held_item_slot) {
    const int flask = w.world.spawn_from_xml(kEmptyFlask, aim.nozzle_x, aim.nozzle_y, 0, true, nullptr);
    if (flask > 0) {
        // The contents have to be copied before the held item is killed below, because its
        // component is the source.
        if (const int target = flask_component(w.world, flask); target && component)
            write_material_counts(w.world, target, read_material_counts(w.world, component));
        // With Q the flask is let go without speed or lift. Otherwise 40 cells of distance give
        // speed 2, and the limits are reached at 16 and 60 cells.
        const double speed = in.q_pressed ? 0 : std::clamp(aim.distance * 0.05, 0.8, 3.0);
        const double lift = in.q_pressed ? 0 : 0.3;
        if (w.launch) w.launch(flask, aim.dir_x * speed, aim.dir_y * speed - lift);
    }
    w.world.remove_from_inventory_list(in.held_item);
    w.world.kill_entity(in.held_item);
    w.inventory.remove_item(in.held_item);
    // A negative slot is what run_flask_actions takes as nothing held.
    held_item_slot = -1;
}

}  // namespace

FlaskAim flask_aim(const FlaskInputs& in, const CellTestView& cells) {
    FlaskAim aim;
    const double sx = in.player_x, sy = in.player_y - 5;
    const double dx = in.target_x - sx, dy = in.target_y - sy;
    aim.distance = std::hypot(dx, dy);
    // A target almost on the starting point gives no usable direction and would divide by nearly
    // zero, so the facing decides.
    if (aim.distance > 0.001) {
        aim.dir_x = dx / aim.distance;
        aim.dir_y = dy / aim.distance;
    } else {
        aim.dir_x = in.facing >= 0 ? 1 : -1;
        aim.dir_y = 0;
    }
    aim.nozzle_x = sx + aim.dir_x * 6;
    aim.nozzle_y = sy + aim.dir_y * 6;
    // A blocked nozzle backs up one cell at a time. Six steps undo the 6 cells added above, so it
    // never ends up behind the starting point. Rounding down puts -0.5 in cell -1, where a plain
    // cast would give 0.
    for (int k = 0;
         k < 6 && cell_blocks_flask(cells, int32_t(std::floor(aim.nozzle_x)), int32_t(std::floor(aim.nozzle_y))); ++k) {
        aim.nozzle_x -= aim.dir_x;
        aim.nozzle_y -= aim.dir_y;
    }
    return aim;
}

void run_flask_actions(FlaskActionState& state, const FlaskInputs& in, FlaskWorld& w, int& held_item_slot) {
    const bool right_pressed = in.right_held && !state.right_before;
    // Updated before the early return, so a button pressed while actions are barred does not count
    // as a new press once they are allowed again.
    state.right_before = in.right_held;
    if (!in.controllable || in.held_item_slot < 0 || !in.held_item || !in.mouse_known) return;
    const FlaskAim aim = flask_aim(in, w.cells);
    const int component = flask_component(w.world, in.held_item);
    if (in.fire_held && component) pour(w, aim, component);
    // drink calls ingest without a check of its own, so an empty callback has to be caught here.
    if (in.drinking && !in.polymorphed && !in.inventory_open && component && w.ingest) drink(w, component);
    // Throwing comes last because it removes the item whose component the other two steps use.
    if (right_pressed && !in.brush_mode && !in.inventory_open) throw_flask(in, w, aim, component, held_item_slot);
}

void launch_slot_bodies(RigidBodyTable& bodies, int slot, double vx, double vy, std::mt19937& rng) {
    if (!bodies.count) return;
    for (int i = 0; i < *bodies.count; ++i) {
        if (bodies.is_free(i) || bodies.record(i).owner != slot) continue;
        // The random spin is centred on zero, so bodies can turn either way.
        bodies.set_velocity(i, vx, vy, (random_unit(rng) - 0.5) * 0.6);
        bodies.wake_in_radius(bodies.record(i).x, bodies.record(i).y, 2);
    }
}

void run_polymorph_attack(const PolymorphAttackInputs& in, EntityRuntime& world, EntityDefCache* defs,
                          std::mt19937& rng, int& next_shot_frame, std::vector<PendingShot>& queue) {
    if (!in.pressed || in.frame < next_shot_frame || !in.mouse_known || !in.record) return;
    const std::vector<int> animal = world.get_components(in.body, "AnimalAIComponent", "", true);
    if (animal.empty()) return;
    const int ai = animal.front();
    std::string file = world.component_text_or(ai, "attack_ranged_entity_file", kSpear);
    double offset_x = world.component_number_or(ai, "attack_ranged_offset_x", 0);
    double offset_y = world.component_number_or(ai, "attack_ranged_offset_y", 0);
    double frames_between = world.component_number_or(ai, "attack_ranged_frames_between", 0);
    // Each attack that passes its roll overwrites the choice, so the last one to pass wins; the
    // values read above hold only if none does.
    for (int attack : world.get_components(in.body, "AIAttackComponent", "", false)) {
        const uint32_t r = rng();
        // The roll runs from 0 to 100. A probability of 100 passes on every roll, and 50 passes on
        // 0 to 50, which is 51 of 101 values.
        if (world.component_number_or(attack, "use_probability", 100) < double(r % 101)) continue;
        file = world.component_text_or(attack, "attack_ranged_entity_file", kSpear);
        offset_x = world.component_number_or(attack, "attack_ranged_offset_x", 0);
        offset_y = world.component_number_or(attack, "attack_ranged_offset_y", 0);
        frames_between = world.component_number_or(attack, "frames_between", 180);
    }
    // Only the acid shooter's own body may fire the acid shot; for another body the attack ends
    // here without a cooldown.
    if (file == kAcidShot && world.get_filename(in.body) != kAcidShooter) return;
    if (file.empty()) return;
    const double facing = in.record->st.y < 0 ? -1 : 1;
    // The horizontal offset is mirrored with the facing: an offset of 8 starts the shot at 8 less
    // than the body's x when it faces left.
    const double ox = in.record->a.x + facing * offset_x, oy = in.record->a.y + offset_y;
    const double dx = in.target_x - ox, dy = in.target_y - oy, distance = std::hypot(dx, dy);
    const double ux = distance > 1e-6 ? dx / distance : facing, uy = distance > 1e-6 ? dy / distance : 0;
    double speed = 100;
    if (const EntityDef* def = defs ? defs->get(file) : nullptr) {
        const ComponentDef* projectile = def->first_component("ProjectileComponent");
        const double lo = component_def_float(projectile, "speed_min", 60);
        const double hi = component_def_float(projectile, "speed_max", 60);
        speed = lo + (hi - lo) * random_unit(rng);
    }
    // The second point lies one speed's length from the first along the aim, so the distance
    // between the two carries the speed.
    queue.push_back({file, in.body, ox, oy, ox + ux * speed, oy + uy * speed, true, 0});
    // With 180 frames between shots, one fired at frame 1000 allows the next at frame 1180.
    next_shot_frame = in.frame + int(frames_between);
    if (in.log) std::printf("frame %d: the polymorphed player shoots %s%c", in.frame, file.c_str(), '\n');
}

}  // namespace kr
