#include "core/glue/body_damage_hooks.h"

#include <memory>

#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "entities/gpu_slots.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "lua/random_unit.h"
#include "physics/body_blast.h"
#include "spells/fx_host_state.h"
#include "spells/particle_requests.h"

namespace kr {

void attach_body_damage_hooks(const BodyDamageTargets& t) {
    PhysicsState& p = t.physics;
    EntityWorldState& ent = t.entities;
    if (!p.table || !ent.table || !ent.gpu_slots) return;
    auto ctx = std::make_shared<BodyBlastContext>();
    ctx->random_unit = [&rng = ent.rng] { return random_unit(rng); };
    ctx->bodies = p.table.get();
    ctx->ents = ent.gpu_slots->ents;
    ctx->slot_entities = &ent.slot_entities;
    ctx->world = ent.world.get();
    ctx->entity_table = ent.table.get();
    ctx->body_tables = &p.body_tables;
    ctx->materials = &t.materials;
    ctx->write_atlas_word = [&upload = t.frame.uploads.context, &g = t.g](uint64_t byte, uint32_t word) {
        gpu_write(upload, g.entTex, byte, &word, 4);
    };
    ctx->removals = &p.pixel_removals;
    ctx->push_particle = [&fx = t.fx](const ParticleRequest& r) { append_particle_request(fx.requests, r); };
    ctx->log = core_switches().collision_debug;
    p.body_blast = [ctx, window = t.window](double x, double y, double radius, double durability, double energy,
                                            double stain) {
        const CellTestView v = window.now();
        ctx->cells = v.cells;
        ctx->cells_x = v.cells_x;
        ctx->cells_y = v.cells_y;
        ctx->material_records = v.material_records;
        body_blast(*ctx, x, y, radius, durability, energy, stain);
    };
}

}  // namespace kr
