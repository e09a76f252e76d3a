/*
 * Runs the test switches due at the current tick, once per call. Changes to the world come first,
 * money and then teleports, and the listings that print to standard output follow; the endless
 * hang is last, so the other switches due in its frame have already run. Entity listings walk the
 * entity runtime, creature lines use the read-back records, where slot 0 is the player, and body
 * reports walk the rigid-body table. No state is kept here between frames, so each decision rests
 * on the tick and the plan alone.
 */
#include "core/testing/late_switches.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/loop/entity_world_state.h"
#include "core/testing/test_switch_plan.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "gpu/cell_word.h"
#include "gpu/ctrl_record.h"
#include "gpu/recording.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int kEntityListFrame = 8;
constexpr double kEntityListRange = 1500;
constexpr int kPlayerLineEvery = 60;
constexpr int kPlayerLogFrames = 40;

// The entity's components of the type, disabled ones included.
std::vector<int> components_of(EntityRuntime& world, int entity, const char* type) {
    return world.get_components(entity, type, "", true);
}

std::string text_of(EntityRuntime& world, int component, const char* field) {
    return world.component_text_or(component, field, "");
}

// The amount goes into the field as text, in each wallet component of the player, disabled ones
// included.
void set_money(EntityRuntime& world, const std::string& money) {
    for (const int wallet : components_of(world, world.player, "WalletComponent"))
        if (ComponentRecord* c = world.find_component(wallet)) c->fields["money"] = money;
}

void teleports(const LateSwitchSources& s) {
    const TestSwitchPlan& p = s.plan;
    // Without a callback no teleport switch has an effect. Stops due on the same frame are all
    // carried out, in the order first, path, second.
    if (!s.teleport) return;
    if (p.teleport && p.teleport->frame == s.tick) s.teleport(p.teleport->x, p.teleport->y);
    for (const TeleportAt& stop : p.teleport_path)
        if (stop.frame == s.tick) s.teleport(stop.x, stop.y);
    if (p.teleport_second && p.teleport_second->frame == s.tick) s.teleport(p.teleport_second->x, p.teleport_second->y);
}

// " cost=", " action=", " text='...'" or " img=" per item component of the entity.
std::string item_text(EntityRuntime& world, int entity) {
    // Each piece starts with its own space, so the result can follow the slot number in the root
    // list directly, and an entity without these components adds nothing.
    std::string out;
    for (const int c : components_of(world, entity, "ItemCostComponent")) out += " cost=" + text_of(world, c, "cost");
    for (const int c : components_of(world, entity, "ItemActionComponent"))
        out += " action=" + text_of(world, c, "action_id");
    for (const int c : components_of(world, entity, "SpriteComponent")) {
        if (text_of(world, c, "is_text_sprite") == "1")
            out += " text='" + text_of(world, c, "text") + "'";
        else
            out += " img=" + text_of(world, c, "image_file");
    }
    return out;
}

// Never returns and never looks at a stop request: only a second signal ends it.
[[noreturn]] void hang_for_good(int tick) {
    std::printf("hanging at frame %d%c", tick, '\n');
    // The loop below never reaches a normal exit that would flush the stream, so without this the
    // line could stay in the buffer when output goes to a file or pipe.
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void root_list(EntityRuntime& world) {
    std::printf("money %d%c", world.player_money(), '\n');
    for (const auto& [id, e] : world.entities) {
        // A parent of 0 marks a root; children are left out, and their item components are not
        // shown with the root's.
        if (!e.alive || e.parent != 0) continue;
        std::printf("rt %d %s (%.0f, %.0f) gpu %d%s%c", id, e.filename.c_str(), e.x, e.y, e.gpu_slot,
                    item_text(world, id).c_str(), '\n');
    }
}

void emitter_list(EntityRuntime& world) {
    for (const auto& [id, e] : world.entities)
        if (e.alive && e.components_by_type.count("ParticleEmitterComponent"))
            std::printf("emitter entity %d %s gpu %d parent %d%c", id, e.filename.c_str(), e.gpu_slot, e.parent, '\n');
}

// Walkers and flyers are always listed, a body only when its ex5.x is above 0.
bool listed_creature(const EntityState& r) {
    const int32_t kind = r.st.x;
    return kind == int32_t(EntityKind::walker) || kind == int32_t(EntityKind::flyer) ||
           (kind == int32_t(EntityKind::body) && r.ex5.x > 0);
}

void entity_list(const LateSwitchSources& s) {
    const EntityState* player = read_back_record(s.reads, 0);
    // Distances are measured from the player's record, so without it there is nothing to list.
    if (!player) return;
    // No slot count is known here: the walk ends at the first slot without a record.
    for (uint32_t slot = 1;; ++slot) {
        const EntityState* r = read_back_record(s.reads, slot);
        if (!r) return;
        const double dx = double(r->a.x) - player->a.x, dy = double(r->a.y) - player->a.y;
        // Squares are compared to avoid a root. An offset of (900, 1200) gives 2250000, exactly
        // 1500 squared, and is still listed.
        if (!listed_creature(*r) || dx * dx + dy * dy > kEntityListRange * kEntityListRange) continue;
        // A slot past the table, or one mapped to entity 0, has no entity and prints "-" as its
        // file.
        const int id = slot < s.entities.slot_entities.size() ? s.entities.slot_entities[slot] : 0;
        const std::string file = id != 0 ? s.entities.world->get_filename(id) : std::string("-");
        std::printf("  %s%c", file.c_str(), '\n');
        std::printf("creature %d kind %d at (%.0f, %.0f) dx %.0f dy %.0f hp %.2f%c", int(slot), r->st.x, r->a.x, r->a.y,
                    dx, dy, r->hp.x, '\n');
    }
}

void player_lines(const LateSwitchSources& s) {
    const TestSwitchPlan& p = s.plan;
    if (!s.automated || !s.entities.player_present) return;
    // With the player log on, this line appears every frame, otherwise at ticks 0, 60, 120 and so
    // on.
    if (p.player_log || s.tick % kPlayerLineEvery == 0) {
        int32_t hits = 0;
        // The record is an array of floats, but this slot holds the bits of an integer; copying
        // the bytes keeps them, where a conversion from float would change the value.
        std::memcpy(&hits, s.ctrl + kCtrlAttackHits, sizeof hits);
        std::printf("frame %d: player (%.1f, %.1f) hp %.2f, attack hits so far %d%c", s.tick, s.ctrl[kCtrlPlayerX],
                    s.ctrl[kCtrlPlayerY], s.ctrl[kCtrlPlayerHp], hits, '\n');
    }
    // The detailed lines cover 40 frames from the start given: a start of 100 logs ticks 100 to
    // 139.
    if (p.player_log && s.tick >= *p.player_log && s.tick < *p.player_log + kPlayerLogFrames)
        if (const EntityState* r = read_back_record(s.reads, 0))
            std::printf("f%d y %.2f vy %.3f flags %d%c", s.tick, r->a.y, r->a.w, r->st.w, '\n');
}

// KR_BODIES: the fragile bodies' records (every record with KR_BODIESALL).
void body_records(const LateSwitchSources& s) {
    const RigidBodyTable& t = *s.bodies;
    for (int i = 0; i < *t.count; ++i) {
        const RigidBodyRecord& r = t.record(i);
        // Written as a negated comparison, so a threshold that is NaN counts as not fragile too.
        if (!(r.speed_threshold > 0) && !s.plan.bodies_all) continue;
        std::printf("f%d body %d slot %d pos (%.1f,%.1f) v (%.2f,%.2f) flags %d thr %.2f nail (%.1f,%.1f) joints %d %d %d "
                    "%d%c",
                    s.tick, i, r.owner, r.x, r.y, r.vx, r.vy, int(r.flags), r.speed_threshold, r.nail_x, r.nail_y,
                    r.joint_partner[0], r.joint_partner[1], r.joint_partner[2], r.joint_partner[3], '\n');
    }
}

// KR_EMBEDCHECK: the live bodies whose centre lies in a static cell of the read-back.
void embedded_bodies(const LateSwitchSources& s) {
    const uint32_t* cells = s.reads.cells_if_read();
    if (!cells || !s.materials) return;
    const RigidBodyTable& t = *s.bodies;
    for (int i = 0; i < *t.count; ++i) {
        const RigidBodyRecord& r = t.record(i);
        // Flooring keeps negative positions in the right cell: -0.5 belongs to cell -1, while a
        // plain cast would give 0. The origin is then taken off to get window coordinates.
        const int64_t x = int64_t(std::floor(r.x)) - s.reads.cells_x, y = int64_t(std::floor(r.y)) - s.reads.cells_y;
        // The range test must come before the cell lookup, as bodies may lie outside the window.
        if (t.is_free(i) || x < 0 || y < 0 || x >= kGridW || y >= kGridH) continue;
        const uint32_t m = cell_material(cells[y * kGridW + x]);
        // The index is checked against the table before the table is read; only cells of the solid
        // type count as embedding.
        if (m >= s.materials->size() || s.materials->materials[m].cell_type != kCellSolid) continue;
        const std::vector<int>& owners = s.entities.slot_entities;
        // A body may have no valid owner slot; entity 0 then stands for none and the file prints
        // as "-".
        const int entity = r.owner >= 0 && size_t(r.owner) < owners.size() ? owners[size_t(r.owner)] : 0;
        const std::string file = entity && s.entities.world ? s.entities.world->get_filename(entity) : "-";
        std::printf("frame %d: body %d slot %d (%s) centre (%.1f, %.1f) inside %s, v (%.2f, %.2f)%c", s.tick, i,
                    r.owner, file.c_str(), r.x, r.y, s.materials->materials[m].name.c_str(), r.vx, r.vy, '\n');
    }
}

}  // namespace

void run_late_switches(const LateSwitchSources& s) {
    const TestSwitchPlan& p = s.plan;
    EntityRuntime* world = s.entities.world.get();
    if (world && p.money && s.tick == 3) set_money(*world, *p.money);
    teleports(s);
    if (world && p.root_list && s.tick == *p.root_list) root_list(*world);
    if (world && p.emitter_list && s.tick == *p.emitter_list) emitter_list(*world);
    if (world && p.entity_list && s.automated && s.tick == kEntityListFrame) entity_list(s);
    player_lines(s);
    // count is itself a pointer, and both reports dereference it without a test of their own.
    if (s.bodies && s.bodies->count) {
        // Ticks 2, 6 and 10 are fixed; a value above 1 adds its multiples, so 4 prints at 0, 2, 4,
        // 6, 8, 10, 12, 16. A value of 1 or less adds none, which also keeps a zero out of the
        // remainder.
        if (p.bodies && s.automated &&
            (s.tick == 2 || s.tick == 6 || s.tick == 10 || (*p.bodies > 1 && s.tick % *p.bodies == 0)))
            body_records(s);
        if (p.embed_check && s.tick % *p.embed_check == 0) embedded_bodies(s);
    }
    if (p.hang_at && s.tick == *p.hang_at) hang_for_good(s.tick);
}

}  // namespace kr
