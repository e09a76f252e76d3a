// The item pictures' and panels' costs over the demo game: the panel of a wand
// with 26 cards, rebuilt as the HUD rebuilds it every frame it shows, and a
// flask's picture asked again, as every HUD frame asks for it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "behaviours/player_inventory.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_records.h"
#include "entities/entity_runtime.h"
#include "spells/gun_runtime.h"
#include "ui/info_panels.h"
#include "ui/ui_image.h"

namespace {

using namespace kr;

// Times two pieces of item drawing against one prepared wand and a set of picture caches. The
// constructor loads the materials and potion bases, then builds a wand entity with 26 child cards.
// Both benchmarks make their own fixture, take the ItemImages bundle from items() and do the work
// once before timing it. The bundle points into the fixture, so the fixture has to stay alive as
// long as the bundle is used.
struct ItemBench {
    Wak wak{std::filesystem::path(KR_BENCH_GAME_DIR) / "data" / "data.wak"};
    // The order of these members matters, as the world is built on wak, the gun on wak and world,
    // and the inventory on world and gun.
    EntityRuntime world{&wak, nullptr};
    GunRuntime gun{wak, world};
    PlayerInventory inventory{world, &gun};
    MaterialTable materials;
    ItemImageCaches caches;
    UiImageCache ui;
    int wand = 0;

    ItemBench() {
        std::vector<uint8_t> xml;
        if (wak.read("data/materials.xml", xml)) materials.load(std::string(xml.begin(), xml.end()));
        ui.wak = &wak;
        load_potion_bases(caches, wak);
        wand = world.create_entity("wand");
        world.add_component(wand, "AbilityComponent",
                            {{"use_gun_script", "1"},
                             {"sprite_file", "data/items_gfx/wand.png"},
                             {"gun_config.deck_capacity", "26"},
                             {"gunaction_config.fire_rate_wait", "10"}});
        for (int k = 0; k < 26; ++k) {
            const int card = world.create_entity("card");
            world.add_component(card, "ItemActionComponent", {{"action_id", k % 2 ? "KR_SPARK" : "KR_EMBER"}});
            world.add_component(card, "ItemComponent", {{"inventory_slot.x", std::to_string(k)}});
            // A card entity starts out unattached; this link makes it one of the wand's cards.
            world.find_entity(card)->parent = wand;
        }
    }
    ItemImages items() { return {caches, ui, world, &wak, &materials, &inventory, &gun, &gun.lua()}; }
};

void BM_WandPanel26Cards(benchmark::State& state) {
    ItemBench bench;
    ItemImages items = bench.items();
    const PanelPlace place{0, 0, 378 * 2, 2, 2};
    InfoPanel shown;
    build_wand_panel(items, bench.wand, place, shown, 0, false);
    int typed = 0;
    // Each term adds 1 only for a line that is a slot, has an action type of 0 or more and has a
    // picture, so text lines and empty slots add nothing.
    for (const PanelLine& line : shown.lines) typed += line.slot && line.action_type >= 0 && line.image;
    state.counters["cards_shown"] = typed;  // 26 when every card's action and picture were found
    for (auto _ : state) {
        // A new panel per iteration keeps lines from piling up and counts the growth of its
        // vectors in the time.
        InfoPanel panel;
        benchmark::DoNotOptimize(build_wand_panel(items, bench.wand, place, panel, 0, false));
        benchmark::DoNotOptimize(panel.lines.data());
    }
}
BENCHMARK(BM_WandPanel26Cards)->Unit(benchmark::kMicrosecond);

void BM_RepeatedPotionIcon(benchmark::State& state) {
    ItemBench bench;
    ItemImages items = bench.items();
    // The first request happens outside the timing, so the loop sees only repeats with the same
    // material and the same last argument.
    potion_icon(items, "water", 1);
    for (auto _ : state) benchmark::DoNotOptimize(potion_icon(items, "water", 1));
}
BENCHMARK(BM_RepeatedPotionIcon)->Unit(benchmark::kNanosecond);

}  // namespace
