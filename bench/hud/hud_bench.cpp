// The HUD's frame costs: draw_hud of the demo run's HUD at 1280 x 720 with
// the demo game's pictures and fonts, alone and with the open inventory's
// veil; the clear and the tile staging of an unchanged HUD; 2,000 sprite
// particles flown and recorded; fx_anims on lavapipe with 256 sprite
// particles against none, and fx_hand with the held picture, the arm, the cape
// and ten NPC pictures against an empty HandPool, in full-window copy passes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "copy_pass_timer.h"
#include "core/hud/sprite_particles.h"
#include "core/recording/simulation_recording.h"
#include "data/wak.h"
#include "gpu/flare_record.h"
#include "gpu/hand_pool.h"
#include "projectile_draw_support.h"
#include "spells/fx_tables.h"
#include "ui/draw_hud.h"
#include "ui/overlay_staging.h"
#include "ui/ui_switches.h"

namespace {

using namespace kr;

struct HudBench {
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    HudAssets assets;
    std::vector<uint32_t> storage = std::vector<uint32_t>(kOverlayWords, 0);
    std::vector<uint8_t> stage = std::vector<uint8_t>(kOverlayBlocksOffset + kOverlayMaxTiles * kOverlayTileBytes, 0);
    OverlayCanvas canvas;
    OverlayStaging staging;
    HudFrame frame;
    const char* names[8] = {"sand", "water", "oil", "lava", "acid", "rock_static", "wood_static", "fire"};
    uint32_t colours[8] = {0xFFD6BA78u, 0xFF2F5BD8u, 0xFF3D3728u, 0xFFFF6000u,
                           0xFF00FF60u, 0xFF808080u, 0xFF7A5230u, 0xFFFF9020u};

    HudBench() {
        load_hud_assets(assets, wak, UiSwitches{});
        canvas.pixels = storage.data();
        canvas.width = 1280;
        canvas.height = 720;
        // The demo run's HUD at frame 60: the player with full health and fuel,
        // a wand's mana, a message, the help hint and the crosshair.
        frame.world_mode = true;
        frame.has_player = true;
        frame.hp = frame.max_hp = 4;
        frame.mana = 115;
        frame.max_mana = 150;
        frame.money = 30;
        frame.messages = {"Picked up a wand"};
        frame.world_text = "seed 1729514036";
        frame.brush_names = names;
        frame.brush_colours = colours;
        frame.mouse_x = 940;
        frame.mouse_y = 417;
        frame.wand_slots.resize(4);
        frame.item_slots.resize(4);
        frame.active_wand = 0;
    }
};

HudBench& hud_bench() {
    static HudBench* b = new HudBench;
    return *b;
}

void BM_DrawHud(benchmark::State& state) {
    HudBench& b = hud_bench();
    b.frame.inventory_open = state.range(0) != 0;
    for (auto _ : state) draw_hud(b.canvas, b.assets, b.frame);
    b.frame.inventory_open = false;
}
// Arg: the inventory open (its veil over the whole canvas).
BENCHMARK(BM_DrawHud)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UnchangedHudStaging(benchmark::State& state) {
    HudBench& b = hud_bench();
    std::vector<OverlayCopy> copies;
    stage_overlay_tiles(b.canvas, b.staging, b.stage.data(), copies);  // the first frame stages every tile
    for (auto _ : state) {
        b.canvas.clear();
        copies.clear();
        stage_overlay_tiles(b.canvas, b.staging, b.stage.data(), copies);
    }
    state.counters["regions"] = double(copies.size());
}
BENCHMARK(BM_UnchangedHudStaging)->Unit(benchmark::kMillisecond);

void BM_SpriteParticles(benchmark::State& state) {
    SpriteParticleState s;
    SpriteParticle p;
    p.sprite = 0;
    p.lifetime = 1e9;
    p.vx = 3;
    p.gravity_y = 10;
    p.angular_velocity = 1;
    p.da = -0.01f;
    s.particles.assign(2000, p);
    int frame = 0;
    uint64_t bytes = 0;
    const auto write = [&bytes](uint64_t, const void*, uint64_t length) { bytes += length; };
    for (auto _ : state) {
        advance_sprite_particles(s, ++frame);
        write_sprite_particle_records(s, write);
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_SpriteParticles)->Unit(benchmark::kMillisecond);

// fx_anims of one frame over `n` sprite particles of a 7 x 7 picture spread
// over the window, turned and scaled, half of them behind the world.
struct SpriteGpuBench {
    test::ProjectileWorld w{R"(<CellData name="air" /><CellData name="rock" cell_type="solid" />)"};
    std::unique_ptr<bench::CopyPassTimer> copy;

    SpriteGpuBench() {
        w.fill(0, 300, 1024, 276, "rock");
        w.upload();
        w.g.zero_now(w.g.fxCtl, 0, w.g.fxCtl.size);
        constexpr uint32_t kPool = 0xF0000;
        auto* pool = static_cast<uint32_t*>(w.mapped.fxTexPtr);
        for (uint32_t i = 0; i < 49; ++i) pool[kPool + i] = 0xFFC08040u;
        auto* tables = static_cast<FxTables*>(w.mapped.fxTablesPtr);
        EffectAnimRecord& anim = tables->anims[3];
        const float hotspot = 3.5f;
        anim.r[0].w[0] = kPool;
        anim.r[0].w[1] = anim.r[0].w[2] = 7;
        anim.r[0].w[3] = 1;
        anim.r[1].w[0] = 6;
        std::memcpy(&anim.r[3].w[2], &hotspot, 4);
        std::memcpy(&anim.r[3].w[3], &hotspot, 4);
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
        fill(0);
        run(1);
        copy->pass_ms(w.pc);
    }

    void fill(int n) {
        std::vector<SpriteParticleRecord> r(kSpriteParticleRecords);
        for (int i = 0; i < n; ++i) {
            SpriteParticleRecord& p = r[size_t(i)];
            p.x = float(w.pc.view_x) + 8.0f + float(i % 64) * 16.0f;
            p.y = float(w.pc.view_y) + 40.0f + float(i / 64) * 120.0f;
            p.sprite = 3;
            p.rotation = float(i) * 0.1f;
            p.scale_x = i % 2 ? -1.5f : 1.5f;
            p.scale_y = 1.5f;
            p.colour = 0xFFFFFFFFu;
        }
        w.g.upload(w.g.fxState, kSpriteParticleTableOffset, r.data(), r.size() * sizeof(SpriteParticleRecord));
    }

    void run(int n) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n; ++t) {
                w.pc.frame = ++w.tick;
                w.pc.pass_ = 0;
                rec.pass(KernelId::fx_anims, w.pc, {2});
            }
        });
    }
};

void BM_FxAnimsSpriteParticles(benchmark::State& state) {
    static SpriteGpuBench* b = new SpriteGpuBench;
    b->fill(int(state.range(0)));
    bench::time_tick_submits(state, *b->copy, b->w.pc, 50, [] {}, [&](int n) { b->run(n); });
}
// Arg: sprite particle records drawn each frame.
BENCHMARK(BM_FxAnimsSpriteParticles)->Arg(0)->Arg(256)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// fx_hand of one frame: nothing in the HandPool, or the player's 16 x 6 held
// picture, the 5 x 3 arm, the 32 x 32 cape and ten NPCs' 16 x 6 pictures.
struct HandGpuBench {
    test::ProjectileWorld w{R"(<CellData name="air" /><CellData name="rock" cell_type="solid" />)"};
    std::unique_ptr<bench::CopyPassTimer> copy;
    std::vector<EntityState> records = std::vector<EntityState>(12);

    HandGpuBench() {
        w.fill(0, 300, 1024, 276, "rock");
        w.upload();
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
        fill(false);
        run(1);
        copy->pass_ms(w.pc);
    }

    void fill(bool busy) {
        uint32_t* pool = static_cast<uint32_t*>(w.mapped.fxTexPtr) + kFxPoolEngineBase;
        std::fill(pool, pool + hand_pool::npc_records + hand_pool::npc_words * hand_pool::npc_max, 0u);
        const auto put = [pool](uint32_t word, float v) { std::memcpy(&pool[word], &v, 4); };
        for (uint32_t i = 0; i < 96; ++i) pool[hand_pool::pictures + i] = 0xFF806040u;
        for (uint32_t i = 0; i < 32 * 32; ++i) pool[hand_pool::cape_texels + i] = i % 3 ? 0xFF503070u : 0u;
        for (uint32_t i = 0; i < 15; ++i) pool[hand_pool::arm_texel_words + i] = 0xFFA01C80u;
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].a = {float(w.pc.view_x) + 60.0f + 80.0f * float(i), float(w.pc.view_y) + 280.0f, 0, 0};
            records[i].st.x = i == 0 ? int32_t(EntityKind::player) : int32_t(EntityKind::walker);
        }
        records[0].ex15 = {records[0].a.x + 50, records[0].a.y - 20, busy ? 1.0f : 0.0f, 0.1f};
        records[0].ex17 = {float(kFxPoolEngineBase + hand_pool::pictures), 16, 6, 0};
        records[0].ex18 = {2, 3, 1, 0};
        if (busy) {
            pool[hand_pool::arm_present] = 1;
            pool[hand_pool::arm_texels] = kFxPoolEngineBase + hand_pool::arm_texel_words;
            pool[hand_pool::arm_size] = 5, pool[hand_pool::arm_size + 1] = 3;
            put(hand_pool::arm_root, 1), put(hand_pool::arm_root + 1, -6), put(hand_pool::arm_hand, 4);
            pool[hand_pool::cape_present] = 1;
            put(hand_pool::cape_origin, -16), put(hand_pool::cape_origin + 1, -20);
            for (uint32_t n = 0; n < hand_pool::npc_max; ++n) {
                NpcHandRecord r;
                r.slot_plus_one = int32_t(n) + 2;
                r.picture = kFxPoolEngineBase + hand_pool::pictures;
                r.width = 16, r.height = 6, r.grip_x = 2, r.grip_y = 3, r.facing_x4 = 4, r.box_middle_y = -3;
                r.aim_x = records[n + 1].a.x + 100, r.aim_y = records[n + 1].a.y - 30;
                std::memcpy(&pool[hand_pool::npc_records + hand_pool::npc_words * n], &r, sizeof r);
            }
            pool[hand_pool::npc_count] = hand_pool::npc_max;
        }
        w.upload_records(records);
    }

    void run(int n) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n; ++t) {
                w.pc.frame = ++w.tick;
                rec.pass(KernelId::fx_hand, w.pc, {1});
            }
        });
    }
};

void BM_FxHandHeldPictures(benchmark::State& state) {
    static HandGpuBench* b = new HandGpuBench;
    b->fill(state.range(0) != 0);
    bench::time_tick_submits(state, *b->copy, b->w.pc, 50, [] {}, [&](int n) { b->run(n); });
}
// Arg: 0 an empty HandPool, 1 the held picture, the arm, the cape and ten NPC pictures.
BENCHMARK(BM_FxHandHeldPictures)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
