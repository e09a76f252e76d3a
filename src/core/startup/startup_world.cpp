// Start-up steps 12 and 31: the generated world around the start tile. The
// area generator with the world probes over its biome map, the biome cells of
// the effect table, the pool residency, the start region built in parallel
// and packed for the GPU, its start area and spawns queued; once
// the buffers exist, the region's data goes to the pools and the window is
// generated on the first frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/loop/engine_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/material_table.h"
#include "lua/mod_host.h"
#include "platform/quit_signal.h"
#include "world/biome_modifiers.h"
#include "world/region_plan_task.h"
#include "world/world_probes.h"

namespace kr {

namespace {

constexpr uint32_t kFieldPoolWords = 16u << 20;
constexpr uint32_t kMaterialPoolWords = 12u << 20;
constexpr uint32_t kBackgroundPoolWords = 4u << 20;
constexpr uint32_t kSceneChunkCount = 4096;
constexpr size_t kBiomeValuesOffset = 34804;

uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

int32_t fog_type_of(const BiomeInfo& b) {
    const BiomeModifierEntry* mods = find_biome_modifiers(b.biome_filename);
    if (!mods) return b.fog_of_war_type;
    const auto it = mods->values.find("fog_of_war_type");
    if (it == mods->values.end()) return b.fog_of_war_type;
    if (it->second == "HEAVY_CLEAR_AT_PLAYER") return 1;
    if (it->second == "HEAVY_CLEAR_WITH_MAGIC") return 2;
    if (it->second == "HEAVY_NO_CLEAR") return 3;
    return 0;
}

// Per biome-map tile, its fog-of-war type and the biome values the kernels read.
void write_biome_cells(const BiomeMap& map, size_t materials, std::vector<uint32_t>& table) {
    const size_t w = size_t(map.image.width), h = size_t(map.image.height);
    const size_t p = 10 * materials + 1156;
    if (table.size() < p + w * h + 2) return;
    const bool values_fit = table.size() >= p + kBiomeValuesOffset + 4 * w * h;
    const bool print_fog = core_switches().fog_types;
    table[p] = uint32_t(w);
    table[p + 1] = uint32_t(h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const BiomeInfo* b = map.biome_at(int(x), int(y));
            const BiomeValues v = b ? biome_values(b->biome_filename) : BiomeValues{};
            table[p + 2 + w * y + x] = uint32_t(b ? fog_type_of(*b) : 0);
            if (values_fit) {
                uint32_t* out = &table[p + kBiomeValuesOffset + 4 * (w * y + x)];
                out[0] = float_bits(v.projectile_drag_coeff);
                out[1] = float_bits(v.entity_gravity_y_multiplier);
                out[2] = (uint32_t(v.fog_of_war_delta) & 0xFF) | (uint32_t(v.fire_extinguish_chance) & 0xFF) << 8 |
                         (uint32_t(v.reaction_freeze_chance) & 0xFF) << 16 |
                         (uint32_t(v.reaction_unfreeze_chance) & 0xFF) << 24;
                out[3] = float_bits(v.dust_amount);
            }
            if (print_fog && b && b->fog_of_war_type != 0)
                std::printf("fog type %d: tile %d,%d %s%c", b->fog_of_war_type, int(x), int(y), b->name.c_str(), '\n');
        }
}

// KR_WANGDUMP=X:Y: the start area's wang colours around the world cell (X, Y).
void dump_wang_colours(const AreaBuild& area, const char* text) {
    int X = 0, Y = 0;
    char colon = 0;
    if (!text || std::sscanf(text, "%d%c%d", &X, &colon, &Y) != 3 || colon != ':') return;
    const int cx = int(std::floor((X - area.origin_x) / 10.0));
    const int cy = int(std::floor((Y - area.origin_y) / 10.0));
    const Image& map = area.terrain;
    for (int y = cy - 6; y <= cy + 8; ++y) {
        for (int x = cx - 8; x <= cx + 8; ++x) {
            if (x < 0 || y < 0 || x >= map.width || y >= map.height) continue;
            const uint32_t px = map.pixels[size_t(y) * map.width + x];
            std::printf("%02x%02x%02x ", px & 0xFF, (px >> 8) & 0xFF, (px >> 16) & 0xFF);
        }
        std::printf("\n");
    }
    std::printf("(center pixel %d,%d)%c", cx, cy, '\n');
}

// The queued spawns of the 3 x 3 tiles around the start tile, in queue order.
std::vector<size_t> start_spawn_list(const DeferredSpawns& s, int tile_x, int tile_y) {
    std::vector<size_t> list;
    for (size_t i = 0; i < s.deferred_spawns.size(); ++i) {
        const DeferredSpawn& d = s.deferred_spawns[i];
        if (d.file != kTileScriptsMarker && std::abs(d.tile_x - tile_x) <= 1 && std::abs(d.tile_y - tile_y) <= 1)
            list.push_back(i);
    }
    return list;
}

}  // namespace

void start_world(Engine& e, StartupScratch& s) {
    const uint32_t seed = e.options.world_seed;
    const int tx = e.options.start_tile_x, ty = e.options.start_tile_y;

    // 12.1, 12.2. Biome modifiers, then the mods' (not the game's) "OnBiomeConfigLoaded".
    run_biome_modifiers(*e.wak, seed);
    if (e.mods.host) call_mod_callbacks(*e.mods.host, "OnBiomeConfigLoaded", {}, false);

    // 12.3. The generator and the world probes; the start area is built with
    // the start region.
    const MaterialTable& materials = *e.materials.table;
    WorldState& w = e.world;
    w.area_gen = std::make_unique<AreaGenerator>(*e.wak, materials, seed);
    // A quit ends the start region's builds early; start-up then stops after this step.
    w.area_gen->stop_builds_when(quit_signal_received);
    install_world_probes(w.area_gen->biome_map());

    // 12.4. Biome cells of the effect table.
    write_biome_cells(w.area_gen->biome_map(), materials.size(), s.mat_tables);

    // 12.5, 12.6. Residency, the start region and its spawns; the streaming's
    // hooks over the engine are installed with the other host callbacks.
    w.residency =
        std::make_unique<PoolResidency>(kFieldPoolWords, kMaterialPoolWords, kBackgroundPoolWords, kSceneChunkCount);
    attach_generator(w.streaming, *w.area_gen, *w.residency);
    w.streaming.async_test = core_switches().async_test;
    w.streaming.frame_stat = core_switches().frame_stat;
    w.store.generated_world = true;
    w.store.region_table = &w.streaming.current_table;
    // The region's areas build in parallel; the start area is one of them.
    // Where the generator could not build it, building it here reports why
    // (unless a quit stopped the builds).
    s.start_region = start_region(w.streaming, *w.area_gen, tx, ty);
    if (const Area* start = w.area_gen->area(tx, ty))
        s.start_area = *start;
    else if (!quit_signal_received())
        s.start_area = build_area(*e.wak, materials, int32_t(seed), tx, ty);
    for (const std::string& key : s.start_region.keys) {
        const auto it = s.start_region.spawns.find(key);
        if (it != s.start_region.spawns.end()) queue_deferred_spawns(w.spawns, key, it->second);
    }

    // 12.7. The start spawn list.
    s.start_spawns = start_spawn_list(w.spawns, tx, ty);

    // 12.8.
    dump_wang_colours(s.start_area, switch_text(core_switches().wang_dump));
}

void set_world_view_origin(Engine& e, const StartupScratch& s) {
    const AreaBuild& a = s.start_area;
    ViewState& v = e.view;
    // The camera starts at the window centre: the spawn point, or without a
    // player the centre of the start area's wang terrain.
    if (e.entities.player_present)
        start_camera(v.camera, e.options.spawn_x, e.options.spawn_y, v.view_x, v.view_y);
    else
        start_camera(v.camera, int(a.terrain.width * 5 + a.origin_x), int(a.terrain.height * 5 + a.origin_y), v.view_x,
                     v.view_y);
    v.camera.schedule = parse_free_camera_schedule(switch_text(core_switches().free_camera));
    std::printf("world: %s area (%d,%d)-(%d,%d), wang %dx%d, origin (%d,%d), view (%d,%d)\n", a.name.c_str(), a.rect[0],
                a.rect[1], a.rect[2], a.rect[3], a.terrain.width, a.terrain.height, int(a.origin_x), int(a.origin_y),
                v.view_x, v.view_y);
}

void start_area_builds(Engine& e) {
    // 31. The start region's data goes to the pools whole; the first frame
    // generates the window from it.
    start_streaming(e.world.streaming);
    e.frame.sim.regenerate = true;
}

}  // namespace kr
