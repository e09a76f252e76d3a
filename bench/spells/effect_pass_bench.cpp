// The twins' effect pass of one tick over plain host memory: 1,000 twins whose
// entities carry no effect component (one stamp comparison each), alone and
// beside 200 twins each carrying a black hole, a laser and an area effect,
// over a window of air above a rock floor with 16 creatures standing on it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/projectile_table.h"
#include "spells/effect_components.h"
#include "spells/effect_context.h"
#include "spells/effect_steps.h"
#include "spells/projectile_twin.h"
#include "spells/twin_mirror.h"

namespace {

using namespace kr;

// Times the effect update of projectile twins in a world built once per run. EffectWorld's
// constructor fills the cell window, the creature table and the read-back slots, then points
// EffectContext at these buffers and at callbacks that only count. tick() hands each twin with its
// entity to update_effect_components, so the twins of one tick share the same context, edit list
// and hit list. One tick runs before the timing starts, and the counters are read after the loop.
constexpr int kWidth = 1024, kHeight = 576;
constexpr int kFloorY = 300;  // rock from this row down
constexpr size_t kCreatures = 16;

// The context keeps the addresses of members, and its callbacks capture this, so an EffectWorld
// has to stay where it was constructed: in a copy or a moved object they would still refer to the
// old one.
struct EffectWorld {
    EntityRuntime world{nullptr, nullptr};
    MaterialTable materials;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0);
    std::vector<EntityState> ents = std::vector<EntityState>(kCreatures);
    std::vector<int> slot_entities = std::vector<int>(kCreatures, 0);
    std::vector<FProj> read = std::vector<FProj>(kProjectileSlots);
    std::vector<EditRecord> edits;
    std::vector<ProjectileEvent> extra_hits;
    TwinServices services;
    EffectContext ctx;
    std::vector<ProjectileTwin> twins;
    uint64_t particles = 0, ent_writes = 0;

    EffectWorld(int with_effects, int without) {
        materials.load(R"(<Materials>
            <CellData name="air" cell_type="gas"/>
            <CellData name="rock" cell_type="solid" durability="6" hp="50"/>
        </Materials>)");
        const uint32_t rock = uint32_t(materials.find("rock")->index);
        // Cells are stored row by row: cell (3, 300) is word 300 * 1024 + 3 = 307,203.
        for (int y = kFloorY; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) cells[size_t(y) * kWidth + size_t(x)] = rock;
        for (size_t s = 0; s < kCreatures; ++s) {
            const int id = world.create_entity("creature");
            world.add_tag(id, "hittable");
            world.add_tag(id, "mortal");
            ents[s].st.x = int32_t(EntityKind::walker);
            ents[s].a = {float(40 + 60 * s), float(kFloorY - 4), 0, 0};
            // Slot 0 is the player, known through world.player, so slot_entities[0] stays 0; slots
            // 1 to 15 hold their creature's entity id.
            if (s == 0)
                world.player = id;
            else
                slot_entities[s] = id;
        }
        // A raw pointer into the vector: read must not be resized after this. The slots written in
        // the loop below are still seen through it.
        services.read = read.data();
        ctx.world = &world;
        ctx.materials = &materials;
        ctx.cells = cells.data();
        ctx.cell_edits = &edits;
        ctx.push_fx_event = [this](double, double, double, double, float, float, uint32_t, bool, bool) { ++particles; };
        ctx.entity_slots = uint32_t(kCreatures);
        ctx.ents = ents;
        ctx.slot_entities = slot_entities;
        ctx.write_ent = [this](uint32_t, uint64_t, const void*, uint64_t) { ++ent_writes; };
        ctx.twins = &services;
        ctx.extra_hits = &extra_hits;
        ctx.steps = effect_steps();

        for (int i = 0; i < with_effects + without; ++i) {
            // Twins stand 5 cells apart from x = 20 to 995 and start over at i = 196, where 980 %
            // 980 is 0. Their y runs through 294, 293 and 292, just above the floor at 300.
            const double x = 20 + (i * 5) % 980, y = kFloorY - 6 - (i % 3);
            const int id = world.create_entity("twin");
            world.find_entity(id)->x = x;
            world.find_entity(id)->y = y;
            world.find_entity(id)->rotation = std::numbers::pi / 2;  // the lasers point down at the floor
            world.add_component(id, "VelocityComponent", {});
            world.add_component(id, "ProjectileComponent", {{"mWhoShot", "0"}});
            world.add_component(id, "SpriteComponent", {});
            // The first with_effects twins get the three effects; the rest keep only the base
            // components above.
            if (i < with_effects) {
                world.add_component(id, "BlackHoleComponent", {{"radius", "16"}, {"damage_probability", "0.25"}});
                world.add_component(id, "LaserEmitterComponent",
                                    {{"laser.max_length", "64"},
                                     {"laser.max_cell_durability_to_destroy", "8"},
                                     {"laser.damage_to_cells", "100"},
                                     {"laser.damage_to_entities", "0.01"},
                                     {"laser.beam_radius", "1.5"}});
                world.add_component(id, "GameAreaEffectComponent", {{"radius", "24"}, {"frame_length", "10"}});
            }
            FProj& f = read[size_t(i)];
            f.a = {float(x), float(y), 0, 0};
            f.b.x = 0.2f;
            // Serials start at 1 because a d.w of 0 means a free slot. The twin below gets the
            // same number, which ties it to this projectile.
            f.d.w = i + 1;
            ProjectileTwin t;
            t.slot = i;
            t.serial = uint32_t(i + 1);
            t.entity = id;
            twins.push_back(t);
        }
    }

    void tick() {
        for (ProjectileTwin& t : twins) update_effect_components(ctx, t, *world.find_entity(t.entity));
        // Advanced after the loop, so that the twins of one tick all see the same frame number.
        ++ctx.frame;
        edits.clear();  // the engine core empties the list every frame
        // Nothing here consumes these hits; left alone they would pile up from tick to tick.
        extra_hits.clear();
    }
};

void BM_EffectPass(benchmark::State& state) {
    EffectWorld w(int(state.range(0)), 1000);
    w.tick();  // the gates see every entity's stamp once
    for (auto _ : state) w.tick();
    state.counters["particles"] = benchmark::Counter(double(w.particles), benchmark::Counter::kAvgIterations);
    state.counters["hits"] = benchmark::Counter(double(w.ent_writes), benchmark::Counter::kAvgIterations);
}
// The argument counts the twins with effects, which come on top of the 1,000 without: Arg(0) is
// the baseline and Arg(200) walks 1,200 twins.
BENCHMARK(BM_EffectPass)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
