// The test switches that print the projectile slots, the player's energy,
// the wands' records and the rigid bodies, and the one that kills the player.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/testing/test_switch_plan.h"
#include "core/testing/test_switches.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/gpu_entity_table.h"
#include "entities/read_back_record.h"
#include "gpu/ctrl_record.h"
#include "gpu/projectile_table.h"
#include "physics/rigid_body_table.h"
#include "spells/frame/projectile_state.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {

namespace {

// Writes diagnostic lines to stdout about the projectile slots, the player, the wands and the
// rigid bodies, and in one case adds damage to the player. The switches test their own setting and
// tick first, then read what the tick already holds: the records read back from the GPU, the
// control floats, the sprite instances and the body table. A GPU slot number ties these sources
// together, as a body's owner, a sprite's slot and an entity's gpu_slot all refer to it. Slot 0 is
// the player's. The helpers in the unnamed namespace print or count; kill_player_switch is the one
// that writes game state.
constexpr int32_t kKillDamage = 1000000;  // pending damage x 1000
constexpr int kKillRepeat = 90;           // the killing damage comes again this many ticks later

// The kind is looked up from the record's type to add the file name and the bounce rule. Without a
// projectile system, or for a type with no kind, the line still appears, with "?" as the file and
// anyangle 0.
void print_projectile(const TickContext& t, uint32_t slot, const FProj& p) {
    const ProjectileKind* kind = nullptr;
    if (t.projectiles && t.projectiles->system) kind = t.projectiles->system->types().kind_of_type(p.d.x);
    std::printf(
        "frame %d: proj %d dz %x type %d at (%.1f, %.1f) v (%.2f, %.2f) age %d life %.0f dmg %.2f shooter %d herd %d "
        "team %d bounces %.0f anyangle %d %s%c",
        t.frame.clock.tick, int(slot), unsigned(p.d.z), p.d.x, p.a.x, p.a.y, p.a.z, p.a.w, int(p.c.z), p.b.y, p.b.x,
        int(p.e.z), int(p.e.w), (p.d.z & kFProjTeamMask) >> kFProjTeamShift, p.c.w,
        kind && kind->bounce_at_any_angle ? 1 : 0, kind && !kind->file.empty() ? kind->file.c_str() : "?", '\n');
}

// Shows the same wand as three sources see it: its GPU record, the sprite instances that carry its
// slot, and its SpriteComponents. A wand without a GPU slot skips the first two and still gets its
// component lines.
void print_wand_parts(const TickContext& t, EntityRuntime& world, const EntityRecord& e) {
    // The sign is tested before the cast, because a gpu_slot of -1 would turn into slot
    // 4294967295.
    if (const EntityState* r = e.gpu_slot >= 0 ? read_back_record(t.reads, uint32_t(e.gpu_slot)) : nullptr)
        std::printf("wand gpu a=(%.2f, %.2f) home=(%.2f, %.2f) st3=%d%c", r->a.x, r->a.y, e.x, e.y, r->st.w, '\n');
    if (t.entities.table && e.gpu_slot >= 0)
        for (const SpriteInstance& s : t.entities.table->sprites)
            if (s.slot == e.gpu_slot)
                std::printf("wand inst ox=%d oy=%d w=%d h=%d z=%.1f%c", s.offset_x, s.offset_y, s.stand.width,
                            s.stand.height, s.z_index, '\n');
    for (const int c : world.get_components(e.id, "SpriteComponent", "", true))
        std::printf("wand sprite %s off %s,%s anim %s%c", world.component_text_or(c, "image_file", "").c_str(),
                    world.component_text_or(c, "offset_x", "").c_str(),
                    world.component_text_or(c, "offset_y", "").c_str(),
                    world.component_text_or(c, "rect_animation", "").c_str(), '\n');
}

// In ticks: the count is printed at ticks 20, 40, 60 and so on.
constexpr int kJointCountEvery = 20;

// A negative partner marks an unused entry. This counts ends, not joints, so a joint that both of
// its bodies record adds 2 to the total.
int joint_ends(const RigidBodyRecord& r) {
    int n = 0;
    for (const int32_t partner : r.joint_partner) n += partner >= 0 ? 1 : 0;
    return n;
}

// Goes from slot to entity id to entity record. A negative slot, one past the end of the list, an
// id of 0 or an entity that is no longer found all give "-".
std::string owner_file(const TickContext& t, int slot) {
    const std::vector<int>& entities = t.entities.slot_entities;
    const int entity = slot >= 0 && size_t(slot) < entities.size() ? entities[size_t(slot)] : 0;
    const EntityRecord* r = entity && t.entities.world ? t.entities.world->find_entity(entity) : nullptr;
    return r ? r->filename : "-";
}

void joint_count_line(const TickContext& t, const RigidBodyTable& table) {
    int bodies = 0, ends = 0;
    // The count bounds the records in use but takes in free ones, so each record has to be tested
    // before it is counted.
    for (int i = 0; i < *table.count; ++i) {
        if (table.is_free(i)) continue;
        ++bodies;
        ends += joint_ends(table.record(i));
    }
    std::printf("frame %d: %d bodies, %d joint ends%c", t.frame.clock.tick, bodies, ends, '\n');
}

// Sums up one slot across the body table, the read-back record and the sprite instances, so that a
// body or sprite left behind by its entity shows up in one line.
void body_track_line(const TickContext& t, const RigidBodyTable& table, int slot) {
    int bodies = 0;
    float x = 0, y = 0;
    for (int i = 0; i < *table.count; ++i) {
        const RigidBodyRecord& r = table.record(i);
        if (table.is_free(i) || r.owner != slot) continue;
        ++bodies;
        // The position is overwritten by each match, so the last body wins: with bodies 3 and 7 on
        // this slot the line says 2 bodies and gives the place of body 7. With no match it stays
        // (0.0, 0.0).
        x = r.x;
        y = r.y;
    }
    // Without a record the line prints ent (0.0, 0.0) and dead 0, so dead 0 alone does not prove
    // that the entity lives.
    const EntityState* e = slot >= 0 ? read_back_record(t.reads, uint32_t(slot)) : nullptr;
    int instances = 0;
    if (t.entities.table)
        for (const SpriteInstance& sp : t.entities.table->sprites) instances += sp.slot == slot ? 1 : 0;
    std::printf("track frame %d: slot %d bodies %d at (%.1f, %.1f) ent (%.1f, %.1f) dead %d inst %d%c",
                t.frame.clock.tick, slot, bodies, x, y, e ? e->a.x : 0.0f, e ? e->a.y : 0.0f,
                e && (e->st.w & ent_flag::freed) ? 1 : 0, instances, '\n');
}

void body_list_lines(const TickContext& t, const RigidBodyTable& table) {
    for (int i = 0; i < *table.count; ++i) {
        const RigidBodyRecord& r = table.record(i);
        if (table.is_free(i)) continue;
        // A negative owner is clamped to 0 to give a valid index, which fetches the player's
        // record. The flag below then rejects it: a body with owner -1 prints hp 0.00 and kind -1
        // instead of the player's values.
        const EntityState* e = read_back_record(t.reads, uint32_t(std::max(r.owner, 0)));
        const bool has = e && r.owner >= 0;
        std::printf("body %d slot %d (%s) at (%.0f, %.0f) dead %d flags %d density %.3f nail (%.1f, %.1f, %.1f) "
                    "group %.0f hp %.2f leak %.0f mat %.0f mode %.0f kind %d%c",
                    i, r.owner, owner_file(t, r.owner).c_str(), r.x, r.y, has && (e->st.w & ent_flag::freed) ? 1 : 0,
                    int(r.flags), r.density, r.nail_x, r.nail_y, r.nail_strength, r.group, has ? e->hp.x : 0.0f,
                    has ? e->ex7.y : 0.0f, has ? e->ex5.z : 0.0f, has ? e->ex2.y : 0.0f, has ? e->st.x : -1, '\n');
    }
}

}  // namespace

void projectile_log_switch(TickContext& t, const TestSwitchPlan& p) {
    const uint8_t* slots = t.reads.projectiles_read();
    if (!p.projectile_log || !slots) return;
    for (uint32_t slot = 0; slot < kProjectileSlots; ++slot) {
        FProj rec;
        // The read-back is plain bytes, so the record is copied out rather than read through a
        // cast pointer, which would break the alignment and aliasing rules.
        std::memcpy(&rec, slots + size_t(slot) * kProjectileRecordBytes, sizeof rec);
        // A zero in d.w marks a slot with nothing to print.
        if (rec.d.w != 0) print_projectile(t, slot, rec);
    }
}

void kill_player_switch(TickContext& t, const TestSwitchPlan& p) {
    const int tick = t.frame.clock.tick;
    // The plan holds the tick itself: a value of 200 deals the damage at ticks 200 and 290.
    if (!p.kill_player || (tick != *p.kill_player && tick != *p.kill_player + kKillRepeat)) return;
    const EntityState* player = read_back_record(t.reads, 0);
    GpuWriteContext& w = t.frame.uploads.context;
    if (!player || !w.g) return;
    // The write below replaces the whole number, so the pending amount read back is added in;
    // otherwise damage already waiting would be lost. With 5000 pending the new value is 1005000.
    const int32_t pending = player->x.x + kKillDamage;
    // Four bytes at the lx part of x are written, which leaves the rest of the player's record as
    // the GPU has it.
    gpu_write_ent(w, *w.g, 0, ent_offset::x + ent_offset::lx, &pending, sizeof pending);
}

void energy_log_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.energy_log || t.frame.clock.tick % 3 != 0) return;
    const EntityState* player = read_back_record(t.reads, 0);
    if (!player) return;
    // Height and energy come from the control floats, while the speed and flags come from the
    // record of slot 0.
    std::printf("frame %d: player y %.1f vy %.2f energy %.3f flags %d%c", t.frame.clock.tick, t.ctrl[kCtrlPlayerY],
                player->a.w, t.ctrl[kCtrlPlayerFlight], player->st.w, '\n');
}

void wand_debug_switch(TickContext& t, const TestSwitchPlan& p) {
    // One tick of the run, so the whole report is printed once.
    if (!p.wand_debug || t.frame.clock.tick != 80) return;
    EntityRuntime& world = *t.entities.world;
    for (const int id : world.entities_with_file_matching("wand_level"))
        if (const EntityRecord* e = world.find_entity(id)) print_wand_parts(t, world, *e);
    // The errors are printed without being cleared, so whoever takes the list later still gets
    // them.
    for (const std::string& error : world.script_errors) std::printf("script error so far: %s%c", error.c_str(), '\n');
    for (const int id : world.entities_with_file_matching("wand")) {
        const EntityRecord* e = world.find_entity(id);
        if (!e) continue;
        const std::vector<int> children = world.get_children(id);
        std::printf("frame %d: wand %d (%s) alive %d gpu %d at (%.1f, %.1f) parent %d children %d:", t.frame.clock.tick,
                    id, e->filename.c_str(), e->alive ? 1 : 0, e->gpu_slot, e->x, e->y, e->parent,
                    int(children.size()));
        // The children continue the line begun above, and the newline after the loop ends it even
        // when there are none.
        for (const int child : children) std::printf(" [%s]", world.get_filename(child).c_str());
        std::printf("\n");
    }
}

void body_switches(TickContext& t, const TestSwitchPlan& p) {
    // The count is a pointer which the helpers dereference without a test, so it has to be checked
    // here before any of them runs.
    if (!t.physics || !t.physics->table || !t.physics->table->count) return;
    const RigidBodyTable& table = *t.physics->table;
    const int tick = t.frame.clock.tick;
    if (p.joint_count && tick % kJointCountEvery == 0) joint_count_line(t, table);
    // Has no tick test, so the tracked slot gets a line each tick.
    if (p.body_track) body_track_line(t, table, *p.body_track);
    if (p.body_list && *p.body_list == tick) body_list_lines(t, table);
}

}  // namespace kr
