// The inventory step of a tick over the demo game: the screen open with four
// wands of 26 cards each and the mouse on a card, so that its tooltip is built,
// as every tick with the open screen lays it out anew.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "behaviours/player_inventory.h"
#include "core/stages/inventory_screen.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_records.h"
#include "entities/entity_runtime.h"
#include "spells/gun_runtime.h"
#include "ui/ui_image.h"

namespace {

using namespace kr;

// Times repeated layouts of the open inventory screen over a prepared game state. The constructor
// fills an entity world with four wands, makes their cards child entities and puts the wands in
// the inventory's slots. items() then bundles that state, partly as pointers to members, so the
// fixture has to outlive the bundle. The benchmark passes the bundle to run_inventory_screen with
// the same inputs and the same screen state each time.
struct InventoryBench {
    Wak wak{std::filesystem::path(KR_BENCH_GAME_DIR) / "data" / "data.wak"};
    // Members are built in declaration order, and each of these takes earlier ones: world needs
    // wak, gun needs both, and inventory needs world and gun.
    EntityRuntime world{&wak, nullptr};
    GunRuntime gun{wak, world};
    PlayerInventory inventory{world, &gun};
    MaterialTable materials;
    ItemImageCaches caches;
    UiImageCache ui;

    InventoryBench() {
        std::vector<uint8_t> xml;
        if (wak.read("data/materials.xml", xml)) materials.load(std::string(xml.begin(), xml.end()));
        ui.wak = &wak;
        load_potion_bases(caches, wak);
        for (int w = 0; w < 4; ++w) {
            const int wand = world.create_entity("wand");
            world.add_component(wand, "AbilityComponent",
                                {{"use_gun_script", "1"},
                                 {"sprite_file", "data/items_gfx/wand.png"},
                                 {"gun_config.deck_capacity", "26"},
                                 {"gun_config.actions_per_round", "2"}});
            // Slots 0 to 25 match the deck capacity of 26, with KR_EMBER on even slots and
            // KR_SPARK on odd ones, 13 of each.
            for (int k = 0; k < 26; ++k) {
                const int card = world.create_entity("card");
                world.add_component(card, "ItemActionComponent", {{"action_id", k % 2 ? "KR_SPARK" : "KR_EMBER"}});
                world.add_component(card, "ItemComponent", {{"inventory_slot.x", std::to_string(k)}});
                // Slot numbers repeat from wand to wand, so the parent link is what ties a card to
                // its own wand.
                world.find_entity(card)->parent = wand;
            }
            inventory.wand_slots[size_t(w)] = wand;
        }
    }
    ItemImages items() { return {caches, ui, world, &wak, &materials, &inventory, &gun, &gun.lua()}; }
};

void BM_InventoryStepOpen(benchmark::State& state) {
    InventoryBench bench;
    ItemImages items = bench.items();
    InventoryScreenState screen;
    InventoryInputs in;
    in.window_width = 1280;
    in.controllable = true;
    in.open = true;
    in.mouse_moved = true;
    in.mouse_x = 60;  // the first wand's first card (s = 2)
    in.mouse_y = 180;
    // An untimed first layout supplies the counters and keeps first-use work out of the loop.
    run_inventory_screen(screen, items, bench.inventory, 0, -1, in, {});
    state.counters["rects"] = double(screen.rects.size());
    state.counters["tooltip_rows"] = double(screen.hud.tooltip.size());
    for (auto _ : state) {
        run_inventory_screen(screen, items, bench.inventory, 0, -1, in, {});
        benchmark::DoNotOptimize(screen.hud.lines.data());
    }
}
BENCHMARK(BM_InventoryStepOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
