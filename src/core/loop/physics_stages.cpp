/*
 * Feeds the engine's state to the CPU rigid-body code through input structs and callbacks built
 * anew for each call. One stage takes the physics debug keys and, when asked, writes a dump of the
 * bodies. The other runs three steps in a fixed order on a due tick: the host physics, the hits on
 * creatures and the contact effects. These steps share one PhysicsState, one set of body owners
 * and the same cell planes read back from the GPU, so a later step works on what an earlier one
 * left in that state.
 */
#include "core/loop/physics_stages.h"

#include <algorithm>
#include <chrono>

#include "bodies/contact_effects.h"
#include "bodies/crack.h"
#include "bodies/creature_hits.h"
#include "bodies/host_physics.h"
#include "bodies/host_physics_switches.h"
#include "core/loop/engine_state.h"
#include "core/stages/physics_debug_keys.h"
#include "core/startup/core_switches.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "gpu/ctrl_record.h"
#include "gpu/gpu_write.h"
#include "physics/frame_dump.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"
#include "platform/program_folder.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

// Without GPU slots `ents` keeps its default, while the slot count and the upload callback are
// filled in regardless.
BodyOwners body_owners(Engine& e) {
    BodyOwners o;
    if (e.entities.gpu_slots) o.ents = e.entities.gpu_slots->ents;
    o.slot_count = e.entities.slots;
    GpuWriteContext* upload = &e.frame.uploads.context;
    GpuContext* g = e.g.get();
    // The callback copies two pointers into the engine, so it holds no reference to this
    // function's locals; the upload context and the GPU context must outlive the returned owners.
    o.upload = [upload, g](int slot, size_t offset, const void* bytes, size_t length) {
        gpu_write_ent(*upload, *g, uint32_t(slot), offset, bytes, length);
    };
    return o;
}

// The pose history's lookups: the record's entity and its file.
PoseLookups pose_lookups(Engine& e) {
    // The lookups keep pointers and references into the engine's state instead of copies, so they
    // read the values current when they are called and must not outlive the engine.
    PoseLookups l;
    const std::vector<int>* slot_entities = &e.entities.slot_entities;
    // A slot outside the list gives entity 0: with 4 entries, both -1 and 4 return 0.
    l.slot_entity = [slot_entities](int slot) {
        return slot >= 0 && size_t(slot) < slot_entities->size() ? (*slot_entities)[size_t(slot)] : 0;
    };
    EntityRuntime* world = e.entities.world.get();
    // A missing world or an unknown entity gives an empty file name, so the caller needs no check
    // of its own.
    l.entity_file = [world](int entity) {
        const EntityRecord* r = world ? world->find_entity(entity) : nullptr;
        return r ? r->filename : std::string();
    };
    l.body_material = [&tables = e.physics.body_tables](int body) { return tables.material_of(body); };
    return l;
}

// Does nothing until both the physics system and the body table exist, which lets the callbacks
// below call it without a test.
void record_poses(Engine& e, int frame) {
    if (e.physics.system && e.physics.table)
        record_physics_poses(e.physics.poses, frame, *e.physics.system, *e.physics.table, pose_lookups(e));
}

}  // namespace

void physics_dump_stage(Engine& e, WindowInput& in) {
    PhysicsState& p = e.physics;
    const int frame = e.frame.clock.tick;
    const std::optional<int>& at = host_physics_switches().dump_at;
    // The key handling stands first in the condition so that it runs on every call; behind the
    // null tests, the key requests would stay untaken while there is no system or table. A run
    // without a dump tick passes false, since `at` is tested before it is read.
    if (!take_physics_debug_keys(in, p, at && *at == frame) || !p.system || !p.table) return;
    PhysicsDumpSources s;
    s.system = p.system.get();
    s.poses = &p.poses;
    s.record_poses = [&e](int f) { record_poses(e, f); };
    // A negative body count is raised to 0 before the cast to size_t, where -1 would otherwise
    // become a huge length for the record view.
    s.bodies = {uint32_t(p.table->shape_epoch),
                uint32_t(p.table->shape_words),
                {p.table->records, size_t(std::max(*p.table->count, 0))}};
    if (e.entities.gpu_slots) s.slots.ents = e.entities.gpu_slots->ents;
    s.slots.table = e.entities.table.get();
    s.slots.slot_count = e.entities.slots;
    s.slots.slot_entities = &e.entities.slot_entities;
    s.slots.slot_origin = &p.slot_origin;
    s.world = e.entities.world.get();
    // The mapped cells are handed over only when this frame has read them back; otherwise the dump
    // gets the default of `planes`.
    if (e.frame.sim.cells_read) s.planes = static_cast<const uint32_t*>(e.mapped.cellsReadPtr);
    s.planes_x = e.frame.sim.readback_x;
    s.planes_y = e.frame.sim.readback_y;
    s.materials = e.materials.table.get();
    s.program_folder = program_folder().string();
    s.seed = e.options.world_seed;
    s.frame = frame;
    s.view_x = e.view.view_x;
    s.view_y = e.view.view_y;
    s.free_camera = e.view.camera.free_camera;
    if (e.entities.player_present) {
        const auto* ctrl = static_cast<const float*>(e.mapped.ctrlPtr);
        s.player_x = ctrl[kCtrlPlayerX];
        s.player_y = ctrl[kCtrlPlayerY];
    }
    // The dump is stamped with wall-clock milliseconds, separate from the tick passed in
    // `s.frame`. Success and failure both post a message with the folder.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const PhysicsDumpResult r = run_physics_dump(s, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    post_screen_message(e.frame.screen_messages, (r.saved ? "Physics dump saved: " : "Physics dump failed: ") + r.folder);
}

void physics_stage(Engine& e, PhysicsStages& stages) {
    FrameState& f = e.frame;
    PhysicsState& p = e.physics;
    const CoreSwitches& sw = core_switches();
    const HostPhysicsSwitches& physics_sw = host_physics_switches();
    // Each of these conditions skips all three steps before a profiler section is entered. A due
    // tick is not enough: a held game step, or a frame without cells read back, also leaves the
    // bodies as they are.
    if (p.gpu_rigid || !p.system || !p.table || !f.clock.tick_due || f.clock.no_game_step || !f.sim.cells_read ||
        !e.mapped.cellsReadPtr)
        return;
    FrameProfiler& profiler = *e.diagnostics.profiler;
    stages.step.enter(profiler);
    const auto* planes = static_cast<const uint32_t*>(e.mapped.cellsReadPtr);
    const BodyOwners owners = body_owners(e);

    HostPhysicsInputs in;
    in.planes = planes;
    in.planes_x = f.sim.readback_x;
    in.planes_y = f.sim.readback_y;
    in.frame = f.clock.tick;
    // A dump tick named for the run turns the history on at every step, not just at that tick, so
    // that the dump finds the poses of the frames before it.
    in.pose_history = p.debug_view || p.collider_overlay || physics_sw.dump_at.has_value();
    in.collision_debug = sw.collision_debug;
    in.world = e.entities.world.get();
    in.slot_entities = &e.entities.slot_entities;
    in.entity_table = e.entities.table.get();
    // Works on a copy, so the two callbacks added for this tick do not end up in the stored
    // conversion services.
    HostPhysicsServices services = p.conversion_services;
    const MaterialTable* materials = e.materials.table.get();
    // A negative index turns into a huge size_t and fails the same range test as one past the end,
    // so both give "?". The returned pointer belongs to the material table.
    services.material_name = [materials](int m) {
        return materials && size_t(m) < materials->size() ? materials->materials[size_t(m)].name.c_str() : "?";
    };
    services.record_poses = [&e](int frame) { record_poses(e, frame); };
    run_host_physics(p, physics_sw, in, owners, services);

    stages.hits.enter(profiler);
    CreatureHitInputs hits;
    hits.frame = f.clock.tick;
    hits.world = e.entities.world.get();
    hits.slot_entities = &e.entities.slot_entities;
    hits.debug = physics_sw.hit_debug;
    hits.log = physics_sw.hit_log;
    if (e.entities.gpu_slots) hits.bleed_on_damage = e.entities.gpu_slots->bleed_on_damage;
    run_creature_hits(p, hits, owners);

    stages.effects.enter(profiler);
    // The crack template is looked up the first time bodies crack, and kept.
    if (!p.crack_settings_read && e.entities.table)
        p.crack_settings = read_crack_settings(e.entities.table->defs.get(kCrackTemplateFile));
    p.crack_settings_read = true;
    // Takes the same planes and readback origin as the physics step, so contacts and cells refer
    // to the same picture of the world.
    ContactEffectInputs effects;
    effects.frame = f.clock.tick;
    effects.cells = planes;
    effects.cells_x = in.planes_x;
    effects.cells_y = in.planes_y;
    effects.view_x = e.view.view_x;
    effects.view_y = e.view.view_y;
    effects.materials = materials;
    effects.collision_debug = sw.collision_debug;
    ContactEffectServices effect_services;
    effect_services.cracks = p.crack_services;
    if (e.entities.gpu_slots) effect_services.bleed_on_damage = e.entities.gpu_slots->bleed_on_damage;
    // Without a request list `push_particle` stays unset. The list pointer is captured by value
    // because the callback is called later, from within run_contact_effects.
    if (e.projectiles.fx.requests)
        effect_services.push_particle = [list = e.projectiles.fx.requests](const ParticleRequest& r) {
            append_particle_request(list, r);
        };
    // An impact sounds at most once a material within a short time and distance, by the entity world's frames.
    effect_services.audio_ready = e.audio.client.is_ready();
    // Without an entity world the frame number passed on is 0. The audio state and the relations
    // are captured by reference, which holds because the callback is used within this call.
    effect_services.play_impact_sound = [&audio = e.audio, &relations = e.material_relations,
                                         world = e.entities.world.get()](const ImpactSound& sound, float volume,
                                                                          float speed, double x, double y) {
        play_impact_sound(audio.client, relations, audio.impacts, world ? world->frame_number() : 0, sound.event,
                          volume, speed, float(x), float(y));
    };
    run_contact_effects(p, physics_sw, effects, owners, EffectRandom{&e.entities.rng}, effect_services);
}

}  // namespace kr
