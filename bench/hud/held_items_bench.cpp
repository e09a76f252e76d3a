// The per-frame costs of the entities on the HUD and in the hand, over the
// demo game: an unchanged looping animation asked again (every creature,
// every tick), a cached hotspot position, the cape's step and raster, and the
// held-items step (slot rows, the hand lanes and ten NPC pictures).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "behaviours/entity_slot_uploads.h"
#include "behaviours/npc_held_items.h"
#include "behaviours/player_inventory.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_records.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "gpu/gpu_context.h"
#include "spells/gun_runtime.h"
#include "ui/held_items.h"
#include "ui/hud_frame.h"
#include "ui/item_images.h"
#include "ui/player_cape.h"
#include "ui/sprite_animations.h"
#include "ui/sprite_hotspots.h"
#include "ui/ui_image.h"

namespace {

using namespace kr;

// Times four per-frame steps of entity pictures, each benchmark building its own world over the
// demo game's archive so that none sees another's changes. Set-up comes ahead of the timed loop,
// and where a step has first-use work, one call is made there too, leaving the loop to measure the
// repeated case. The loops then advance a tick or frame number and call the step again with the
// state kept from the iteration before.
struct Demo {
    Wak wak{std::filesystem::path(KR_BENCH_GAME_DIR) / "data" / "data.wak"};
    // Members are built in declaration order, so the archive exists before the world takes its
    // address and outlives it on destruction.
    EntityRuntime world{&wak, nullptr};
};

void BM_UnchangedLoopingAnimation(benchmark::State& state) {
    Demo d;
    std::vector<EntityState> host(kEntitySlots);
    uint32_t live = 2;
    bool batching = true;
    std::vector<PendingUpload> pending;
    GpuContext g;
    // The context is never initialised: these two buffers get a made-up non-null handle and a size
    // of 16 MiB, so nothing here may pass them to a real Vulkan call.
    for (GpuBuffer* b : {&g.entInst, &g.entTex}) b->buf = reinterpret_cast<VkBuffer>(uintptr_t{1}), b->size = 1 << 24;
    GpuWriteContext upload{&batching, &g, &pending};
    GpuEntityTable table(&d.wak);
    std::vector<int> slot_entities(kEntitySlots);
    std::array<std::vector<uint8_t>, 2> marks{std::vector<uint8_t>(kEntitySlots), std::vector<uint8_t>(kEntitySlots)};
    std::vector<float> hp(kEntitySlots), ctrl(kCtrlWords);
    int attacker = 0, frame = 0;
    // Spans of fixed extent need exactly that many elements behind them, which is why host and
    // ctrl are sized by the same constants.
    GpuSlots slots{std::span<EntityState, kEntitySlots>(host.data(), kEntitySlots), live, upload, table, slot_entities,
                   marks, hp, attacker, frame, std::span<float, kCtrlWords>(ctrl.data(), kCtrlWords), d.world};
    EntityUploads uploads{0, 1, 1 << 22};
    const int slime = d.world.create_entity("slime");
    d.world.add_component(slime, "SpriteComponent", {{"image_file", "data/entities/animals/gfx/kr_slime.xml"}});
    SpriteInstance s;
    s.slot = 1;
    s.path = "data/entities/animals/gfx/kr_slime.xml";
    table.sprites.push_back(s);
    SpriteAnimations animations(&d.wak);
    // The first request starts the animation outside the timings. After SkipWithError the loop
    // runs no iterations, though the lines after it still execute.
    if (!play_entity_animation(animations, slots, uploads, slime, 1, "walk", 0, true)) state.SkipWithError("no walk");
    // Drops what the first request queued, so the writes counter holds only entries added by the
    // repeated requests, summed over all iterations; 0 means they queued nothing.
    pending.clear();
    int tick = 1;
    for (auto _ : state) benchmark::DoNotOptimize(play_entity_animation(animations, slots, uploads, slime, 1, "walk", ++tick, true));
    state.counters["writes"] = double(pending.size());
}
BENCHMARK(BM_UnchangedLoopingAnimation);

// The player of the demo on slot 0 of a one-record read-back, with its hotspots.
struct PlayerDemo : Demo {
    PlayerDemo() {
        player = world.spawn_from_xml("data/entities/player.xml", 256, 760, 1, false, nullptr);
        world.find_entity(player)->gpu_slot = 0;
        records[0].a.x = 256, records[0].a.y = 760;
        // Points into the records vector, whose members are already built when this body runs. The
        // vector must not be resized afterwards, or the read-back would point at freed memory.
        reads.entities = reinterpret_cast<const uint8_t*>(records.data());
        reads.entity_slots = 1;
    }
    std::vector<EntityState> records = std::vector<EntityState>(1);
    ReadBacks reads;
    int player = 0;
    SpriteHotspots hotspots{&wak};
};

void BM_CachedHotspotPosition(benchmark::State& state) {
    PlayerDemo d;
    double x = 0, y = 0;
    // Asks once before timing, so that the loop measures later lookups of a hotspot known to
    // exist. Only the tick changes between them; the player's record stays put.
    if (!entity_hotspot_position(d.hotspots, d.world, {d.reads, 0}, d.player, "cape_root", x, y))
        state.SkipWithError("no cape_root");
    int tick = 0;
    for (auto _ : state) {
        entity_hotspot_position(d.hotspots, d.world, {d.reads, ++tick}, d.player, "cape_root", x, y);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CachedHotspotPosition);

void BM_PlayerCape(benchmark::State& state) {
    PlayerDemo d;
    EntityDefCache defs(&d.wak);
    std::vector<uint32_t> pool(0x8000);
    std::mt19937 rng(1);
    CapeCloth cape;
    CapeFrame f;
    f.wak = &d.wak;
    f.defs = &defs;
    f.world = &d.world;
    f.hotspots = &d.hotspots;
    f.player = d.player;
    f.player_file = "data/entities/player.xml";
    f.record = d.records.data();
    // The floor is solid from row 775 down at every x, 15 rows below the player's recorded y of
    // 760.
    f.blocks = [](int, int y) { return y >= 775; };
    f.rng = &rng;
    f.pool = pool;
    // The first update sets the cape up outside the timings, and the flag checked next tells
    // whether it succeeded.
    update_player_cape(cape, f);
    if (!cape.initialised) state.SkipWithError("no cape");
    for (auto _ : state) {
        f.at.tick = ++f.frame;
        // The player moves a quarter pixel a frame, so the cape never settles under a still
        // player: frame 39 puts x at 265.75, and frame 40 snaps it back to 256.
        d.records[0].a.x = 256 + float(f.frame % 40) * 0.25f;
        update_player_cape(cape, f);
    }
    state.counters["points"] = double(cape.x.size());
}
BENCHMARK(BM_PlayerCape);

void BM_HeldItemsStep(benchmark::State& state) {
    PlayerDemo d;
    GunRuntime gun(d.wak, d.world);
    PlayerInventory inventory(d.world, &gun);
    MaterialTable materials;
    std::vector<uint8_t> xml;
    if (d.wak.read("data/materials.xml", xml)) materials.load(std::string(xml.begin(), xml.end()));
    ItemImageCaches caches;
    UiImageCache ui;
    ui.wak = &d.wak;
    load_potion_bases(caches, d.wak);
    ItemImages items{caches, ui, d.world, &d.wak, &materials, &inventory, &gun, &gun.lua()};
    const int wand = d.world.spawn_from_xml("data/entities/items/starter_wand.xml", 0, 0, 0, false, nullptr);
    const std::vector<int> abilities = d.world.get_components(wand, "AbilityComponent", "", true);
    // The return is needed here, since front() on an empty list is undefined.
    if (abilities.empty()) return state.SkipWithError("no starter wand");
    d.world.find_component(abilities.front())->fields["sprite_file"] = "data/items_gfx/wand.png";
    inventory.wand_slots[0] = wand;
    gun.equip(wand);
    std::vector<EntityState> records(12);
    records[0] = d.records[0];
    std::map<int, NpcItem> npcs;
    for (int i = 1; i <= 10; ++i) {
        const int npc = d.world.create_entity("npc");
        // The slot number doubles as the index into records, where 0 is the player and 1 to 10 are
        // these NPCs, at x 100 to 1000. All ten hold the player's own wand entity.
        d.world.find_entity(npc)->gpu_slot = i;
        records[size_t(i)].a.x = 100.0f * float(i);
        npcs[npc].item = wand;
    }
    std::vector<uint32_t> pool(0x8000);
    // Kept outside the loop, so pictures and state built in one frame are still there for the
    // next, as in a running game.
    HeldItemsState held;
    HudFrame hud;
    double recoil = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        fill_slot_rows(hud, {items, inventory, &gun, 0, -1, frame});
        HandFrame hand{items, inventory, &gun, 0, -1, true, false, records.data(), true, 300, 700, pool, recoil};
        benchmark::DoNotOptimize(hand_lanes(held, hand));
        update_npc_hands(held, {items, npcs, records, {}, pool, frame, false});
    }
    state.counters["npc_records"] = double(pool[hand_pool::npc_count]);
    state.counters["shown"] = double(held.pictures.offsets.size());
}
BENCHMARK(BM_HeldItemsStep);

}  // namespace
