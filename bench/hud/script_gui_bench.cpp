// The scripts' GUI and the debug panels over the demo game: a frame of the
// demo's own GUI script, the collection of 5,000 GUI items, and the wand
// maker's and the spell panel's layouts of one frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "behaviours/player_inventory.h"
#include "core/hud/debug_tools.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "lua/lua_host.h"
#include "spells/gun_runtime.h"
#include "ui/gui_api_table.h"
#include "ui/panel_records.h"
#include "ui/script_gui.h"
#include "ui/ui_image.h"
#include "ui/wand_maker_panel.h"

namespace {

using namespace kr;

const std::filesystem::path kArchive = std::filesystem::path(KR_BENCH_GAME_DIR) / "data" / "data.wak";

// The demo game's kr_gui.lua in an entity world's host with the GUI bound, the mouse over its button.
void BM_DemoGuiScriptFrame(benchmark::State& state) {
    Wak wak(kArchive);
    SeedState seed;
    LuaHost host(wak, &seed);
    bind_entity_families(host, LuaHostKind::EntityRuntime);
    bind_api(host, LuaHostKind::EntityRuntime, ApiFamily::Game, gui_api());
    std::unique_ptr<EntityRuntime> world = make_entity_runtime(wak, host);
    world->hooks.mouse_screen_pos = [](double& x, double& y) {
        x = 522;
        y = 62;
    };
    world->hooks.mouse_button_state = [](int, int) { return false; };
    std::string error;
    if (!host.run_file("data/scripts/kr_gui.lua", &error)) state.SkipWithError(error.c_str());
    if (!host.call_function("kr_gui_update", {}, &error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        host.call_function("kr_gui_update", {}, &error);
        benchmark::DoNotOptimize(error);
    }
    state.counters["items"] = double(script_gui_registry().objects.rbegin()->second.items.size());
}
BENCHMARK(BM_DemoGuiScriptFrame)->Unit(benchmark::kMicrosecond);

// 5,000 items in ten objects at a spread of depths.
void BM_CollectGuiDrawItems(benchmark::State& state) {
    script_gui_registry().objects.clear();
    for (int k = 0; k < 10; ++k) {
        ScriptGui& gui = script_gui_registry().objects[create_script_gui()];
        for (int i = 0; i < 500; ++i) {
            GuiDrawItem item;
            item.z = double((i * 7 + k) % 13) - 6;
            item.text = "item";
            gui.items.push_back(item);
        }
    }
    std::vector<GuiDrawItem> items;
    for (auto _ : state) {
        collect_gui_draw_items(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = double(items.size());
}
BENCHMARK(BM_CollectGuiDrawItems)->Unit(benchmark::kMillisecond);

// The open maker with both lists holding twelve spells, and the spell panel beside it, as one frame lays them out.
void BM_MakerAndSpellPanelLayouts(benchmark::State& state) {
    Wak wak(kArchive);
    EntityRuntime world(&wak, nullptr);
    GunRuntime gun(wak, world);
    PlayerInventory inventory(world, &gun);
    UiImageCache images;
    images.wak = &wak;
    WandMaker maker;
    maker.values.deck.assign(12, "KR_SPARK");
    maker.values.always_cast.assign(12, "KR_EMBER");
    SpellPanelState spells;
    for (auto _ : state) {
        WandMakerPanel panel(maker, {2, 1, 200, 150, false, false, true}, {&world, &inventory, &gun, &images, 0, 0, 0});
        panel.build();
        const std::vector<SpellEntry> entries = spell_entries(gun, nullptr, &images, "");
        InfoPanel spell_panel;
        build_spell_panel(spells, entries, {1280, 720, 2, 1, 900, 100, false, true}, spell_panel);
        benchmark::DoNotOptimize(panel.panel.texts.data());
        benchmark::DoNotOptimize(spell_panel.texts.data());
    }
}
BENCHMARK(BM_MakerAndSpellPanelLayouts)->Unit(benchmark::kMicrosecond);

}  // namespace
