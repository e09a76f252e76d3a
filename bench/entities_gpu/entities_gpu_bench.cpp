// The GPU entity table and its kernels: spawns per second of the demo game's
// creature and item files into the table, and the entity passes of one tick
// (ents_prev, entities, displace, vines, the sprite layers and the three
// sprite phases) at 1,000 slots and 2,000 sprite instances, and the sprites of
// 1,000 worm segments plain, at angle 0 and turned, also as numbers of
// full-window copy passes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "copy_pass_timer.h"
#include "data/wak.h"
#include "entities/gpu_entity_table.h"
#include "entity_world.h"

namespace {

using namespace kr;
using kr::test::EntityWorld;

constexpr std::string_view kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" liquid_gravity="0.9" />
  <CellData name="water" cell_type="liquid" density="2" liquid_viscosity="40" />
)";

constexpr int kSlots = 1000;
constexpr int kInstancesPerSlot = 2;
constexpr int kImage = 12;  // pixels a side of every sprite

void BM_TableSpawns(benchmark::State& state) {
    const Wak wak(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    const char* files[] = {"data/entities/animals/kr_slime.xml", "data/entities/animals/kr_bat.xml",
                           "data/entities/items/kr_flask.xml"};
    int64_t spawns = 0;
    for (auto _ : state) {
        // A fresh table per round of 3,000 spawns stays under the slot limit.
        GpuEntityTable table(&wak);
        for (int i = 0; i < 3000; ++i) {
            const int slot =
                table.spawn_from_xml({files[i % 3], double(i % 900), double(i / 900 * 20), {}}, false, false);
            benchmark::DoNotOptimize(slot);
        }
        spawns += 3000;
    }
    state.counters["spawns_per_s"] = benchmark::Counter(double(spawns), benchmark::Counter::kIsRate);
}

// The sprite layers cleared and the three sprite phases, as every frame records them.
void record_sprites(CommandSink& sink, PassRecorder& rec, EntityWorld& w) {
    sink.barrier(BarrierKind::before_transfer);
    sink.fill(w.g.spriteLayer0, 0, VK_WHOLE_SIZE, 0);
    sink.fill(w.g.spriteLayer1, 0, VK_WHOLE_SIZE, 0xFFFFFFFFu);
    sink.fill(w.g.spriteLayer2, 0, VK_WHOLE_SIZE, 0);
    sink.barrier(BarrierKind::after_transfer);
    rec.phases(KernelId::sprites, w.pc, kSpritePhases, {uint32_t(w.pc.ent_count)});
}

struct PassBench {
    EntityWorld w{kMaterials};
    std::unique_ptr<bench::CopyPassTimer> copy;

    PassBench() {
        w.fill(0, EntityWorld::H - 40, EntityWorld::W, 40, "rock");
        w.fill_random(0, EntityWorld::H - 140, EntityWorld::W, 100, {"air", "water", "sand"}, 7);
        w.upload();
        // Creatures in rows over the floor, each drawn by two instances of one image.
        std::vector<EntityState> records(kSlots);
        for (int i = 0; i < kSlots; ++i) {
            EntityState& r = records[size_t(i)];
            r.st.x = int32_t(EntityKind::walker);
            r.a.x = float(8 + (i % 100) * 10);
            r.a.y = float(60 + (i / 100) * 30);
            r.hp.x = 10;
        }
        std::vector<uint32_t> atlas(1 + kImage * kImage, 0xFF80C040u);
        atlas[0] = 0;
        std::vector<uint32_t> words;
        for (int i = 0; i < kSlots * kInstancesPerSlot; ++i) {
            SpriteInstance s;
            s.slot = i / kInstancesPerSlot;
            s.stand = s.walk = {1, kImage, kImage, 1, 6};
            s.offset_x = kImage / 2;
            s.offset_y = kImage;
            s.z_index = float(i % kInstancesPerSlot);
            pack_body_image(s, words);
        }
        w.upload_records(records);
        w.upload_instances(words);
        w.upload_atlas(atlas);
        w.pc.ent_count = kSlots * kInstancesPerSlot;
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
        // Lavapipe compiles a pipeline on its first dispatch: once, outside the timings.
        run(1, -1);
        copy->pass_ms(w.pc);
    }

    // The entity passes of n ticks, as the simulation records them, in one
    // submit; `only` picks one of them (0 ents_prev, 1 entities, 2 displace,
    // 3 vines, 4 the sprite layers and sprites), -1 all.
    void run(int n, int only) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            const GroupCount per_slot = record_groups(kSlots);
            const auto on = [only](int pass) { return only < 0 || only == pass; };
            for (int t = 0; t < n; ++t, ++w.tick) {
                w.pc.frame = w.tick;
                if (on(0)) rec.pass(KernelId::ents_prev, w.pc, per_slot);
                if (on(1)) rec.pass(KernelId::entities, w.pc, per_slot);
                if (on(2)) rec.pass(KernelId::displace, w.pc, {kSlots});
                if (on(3)) rec.pass(KernelId::vines, w.pc, per_slot);
                if (on(4)) record_sprites(sink, rec, w);
            }
        });
    }
};

PassBench& pass_bench() {
    static PassBench* b = new PassBench;
    return *b;
}

void BM_EntityPasses(benchmark::State& state) {
    PassBench& b = pass_bench();
    const int ticks = 10;
    const int only = int(state.range(0));
    double total_s = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.run(ticks, only);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total_s += s;
    }
    const double ms_per_tick = total_s * 1e3 / (double(state.iterations()) * ticks);
    state.counters["ms_per_tick"] = ms_per_tick;
    state.counters["copy_passes_per_tick"] = ms_per_tick / b.copy->pass_ms(b.w.pc);
}

// 1,000 worm segments of 8 x 3 pixels spread over the window, each its own
// sprite instance: mode 0 drawn as plain records, 1 as segments at angle 0,
// 2 as segments each turned by an angle of its own.
struct SegmentBench {
    static constexpr int kSegments = 1000, kLength = 8, kThickness = 3;
    EntityWorld w{kMaterials};
    std::unique_ptr<bench::CopyPassTimer> copy;

    SegmentBench() {
        std::vector<uint32_t> atlas(1 + kLength * kThickness, 0xFFC08040u);
        atlas[0] = 0;
        std::vector<uint32_t> words;
        for (int i = 0; i < kSegments; ++i) {
            SpriteInstance s;
            s.slot = i;
            s.stand = s.walk = {1, kLength, kThickness, 1, 6};
            s.offset_x = kLength / 2;
            s.offset_y = kThickness / 2;
            pack_body_image(s, words);
        }
        w.upload_instances(words);
        w.upload_atlas(atlas);
        w.pc.ent_count = kSegments;
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
    }
    void set_mode(int mode) {
        std::vector<EntityState> records(kSegments);
        for (int i = 0; i < kSegments; ++i) {
            EntityState& r = records[size_t(i)];
            r.a.x = float(8 + (i % 50) * 20);
            r.a.y = float(10 + (i / 50) * 27);
            r.ex7.x = mode == 2 ? 0.1f + 0.37f * float(i % 17) : 0.0f;
            if (mode > 0) {
                r.st.w = ent_flag::not_self_moving;
                r.ex19.w = 1;  // a worm's segment
            }
        }
        w.upload_records(records);
        run(1);  // the pipeline's first dispatch compiles it, outside the timings
    }
    void run(int n) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n; ++t, ++w.tick) {
                w.pc.frame = w.tick;
                record_sprites(sink, rec, w);
            }
        });
    }
};

void BM_SegmentSprites(benchmark::State& state) {
    static SegmentBench* b = new SegmentBench;
    b->set_mode(int(state.range(0)));
    bench::time_tick_submits(state, *b->copy, b->w.pc, 10, [] {}, [](int ticks) { b->run(ticks); });
}

BENCHMARK(BM_TableSpawns)->Unit(benchmark::kMillisecond);
// Arg: -1 every entity pass of a tick, else one of them (see PassBench::run).
BENCHMARK(BM_EntityPasses)->DenseRange(-1, 4)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
// Arg: 0 plain records, 1 segments at angle 0, 2 turned segments (see SegmentBench).
BENCHMARK(BM_SegmentSprites)->DenseRange(0, 2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
