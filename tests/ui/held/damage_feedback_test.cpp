// The damage feedback on the HUD: the pop and fade of a damage number, BLOCK,
// the small bars over hurt creatures, the status icons each shown once and
// the dummies' readouts.
#include <gtest/gtest.h>

#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "entities/entity_test_support.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"
#include "ui/damage_feedback.h"
#include "ui/hud_frame.h"
#include "ui/ui_image.h"

namespace kr::test {
namespace {

// A view at the origin where one cell is 3 pixels, so expected positions are cell coordinates
// times 3.
const FeedbackView kView{.view_x = 0, .view_y = 0, .scale = 3, .width = 1024, .height = 576, .centre_x = 100,
                         .centre_y = 100};

// The two starts cover a number that grows into place and one that shrinks into place.
TEST(DamageFeedback, ANumberHoldsItsSizeThroughThePopDelayThenOvershoots) {
    for (double start : {0.5, 1.5}) {
        DamageNumber n;
        n.start_scale = start;
        n.pop_delay = 0.3;
        for (double age : {0.0, 0.15, 0.3}) {
            n.age = age;
            EXPECT_DOUBLE_EQ(damage_number_look(n).size, start) << age;
        }
        n.age = 0.4;
        const double size = damage_number_look(n).size;
        // One check for both directions: from 0.5 the size must be above 1, from 1.5 below 1, so
        // the product is positive either way.
        EXPECT_GT((size - 1) * (1 - start), 0) << "past full size at 0.4 s from " << start << ": " << size;
        n.age = 1.2;
        EXPECT_NEAR(damage_number_look(n).size, 1, 0.01);
        // Nearly invisible shortly before the number is removed at 1.25 s, so it does not vanish
        // abruptly.
        EXPECT_LT(damage_number_look(n).alpha, 10);
        n.age = 0.2;
        EXPECT_EQ(damage_number_look(n).alpha, 255) << "before the fade";
    }
}

// One call of add_damage_numbers ages the numbers, removes the expired ones and adds the texts for
// the rest.
TEST(DamageFeedback, BlockIsYellowFullSizeWithoutShadowAndOldNumbersGo) {
    DamageNumbers numbers(3);
    numbers[0] = {.x = 100, .y = 100, .amount = 7, .block = true, .start_x = 100, .start_y = 100, .start_scale = 1.5};
    numbers[1] = {.x = 100, .y = 100, .amount = 42, .start_x = 100, .start_y = 100, .crit = true};
    // Half a step short of the end: the call adds 1/60 s, which takes it past 1.25 s.
    numbers[2] = {.x = 100, .y = 100, .amount = 1, .age = 1.25 - 1.0 / 120};
    HudFrame hud;
    add_damage_numbers(hud, numbers, kView, false, 5, false);
    EXPECT_EQ(numbers.size(), 2u) << "a number of 1.25 s is gone";
    ASSERT_EQ(hud.float_texts.size(), 2u);
    const FloatText& block = hud.float_texts[0];
    EXPECT_EQ(block.text, "BLOCK");
    EXPECT_EQ(block.colour, 0xFFFFFF00u);
    // A start scale of 1.5 would give 3 as it does for the hit below, so 2 shows that the block
    // ignores it.
    EXPECT_EQ(block.scale, 2) << "round(3 x 2 / 3), no pop";
    EXPECT_FALSE(block.shadow);
    const FloatText& hit = hud.float_texts[1];
    EXPECT_EQ(hit.text, "42 - CRIT");
    EXPECT_EQ(hit.colour, 0xFFFF0000u);
    EXPECT_TRUE(hit.shadow);
    EXPECT_EQ(hit.scale, 3) << "round(2 x 1.5)";
    EXPECT_DOUBLE_EQ(numbers[0].age, 1.0 / 60);
    // The fourth argument pauses the ageing. The call appends to the same HudFrame, so the
    // references block and hit must not be used after it.
    add_damage_numbers(hud, numbers, kView, true, 6, false);
    EXPECT_DOUBLE_EQ(numbers[0].age, 1.0 / 60) << "paused";
}

// A world without archive or Lua, plus the per-slot records that the feedback reads. There are
// four slots, so a creature's slot must be 0 to 3.
struct SlotWorld {
    SlotWorld() { records.resize(4); }
    int creature(int slot, float hp, float max_hp) {
        const int e = world.create_entity("");
        // The link is kept in both directions, entity to slot here and slot to entity on the next
        // line; the two must agree for a record to be matched with its components.
        world.find_entity(e)->gpu_slot = slot;
        slot_entities[size_t(slot)] = e;
        EntityState& r = records[size_t(slot)];
        r.st.x = int32_t(EntityKind::walker);
        r.a.x = 100, r.a.y = 100;
        r.hp.x = hp;
        // The maximum is stored as an integer in thousandths while hp is a plain float, so 4 hit
        // points are 4000 here and 4 above.
        r.x.w = int32_t(max_hp * 1000);
        return e;
    }
    FeedbackSlots slots() { return {&world, records, slot_entities}; }
    EntityRuntime world{nullptr, nullptr};
    std::vector<EntityState> records;
    std::vector<int> slot_entities = std::vector<int>(4);
};

// Three creatures, each with a health bar component: one unhurt, one hurt, and a boss whose bar is
// not shown in the world.
TEST(DamageFeedback, OnlyHurtCreaturesWithABarInTheWorldGetTheSmallBar) {
    SlotWorld w;
    const int full = w.creature(1, 4, 4), hurt = w.creature(2, 2, 4), boss = w.creature(3, 1, 4);
    for (int e : {full, hurt, boss}) w.world.add_component(e, "HealthBarComponent", {});
    w.world.add_component(boss, "BossHealthBarComponent", {{"in_world", "0"}});
    HudFrame hud;
    add_health_bars(hud, w.slots(), kView);
    ASSERT_EQ(hud.creature_bars.size(), 1u);
    EXPECT_FLOAT_EQ(hud.creature_bars[0].hp, 2);
    // Box top 100 - 3 = 97, less 6 cells, is 91, which is 273 pixels.
    EXPECT_EQ(hud.creature_bars[0].y, (100 - 3 - 6) * 3) << "6 cells over the box top";
    ASSERT_EQ(hud.boss_bars.size(), 1u) << "the boss's bar is in the GUI";
    EXPECT_FLOAT_EQ(hud.boss_bars[0].hp, 1);
    // Out of range: 600 cells from the camera centre.
    w.records[3].a.x = 701;
    // The frame is emptied first, because the function appends and the boss's earlier bar would
    // still be there.
    hud = {};
    add_health_bars(hud, w.slots(), kView);
    EXPECT_TRUE(hud.boss_bars.empty());
}

TEST(DamageFeedback, AnIconShownByTwoSourcesAppearsOnce) {
    const std::unique_ptr<Wak> wak = make_archive({{"icon.png", png_file(3, 2, std::vector<uint32_t>(6, 0xffffffffu))},
                                                   {"other.png", png_file(5, 4, std::vector<uint32_t>(20, 0xff00ff00u))}});
    EntityRuntime world(wak.get(), nullptr);
    UiImageCache images;
    images.wak = wak.get();
    const int player = world.create_entity("player");
    const int child = world.create_entity("perk");
    // The icons of child entities count as the player's own, after those on the player itself.
    world.add_child(player, child);
    world.add_component(player, "UIIconComponent", {{"icon_sprite_file", "icon.png"}, {"name", "Wet"}, {"display_above_head", "1"}});
    world.add_component(child, "UIIconComponent", {{"icon_sprite_file", "icon.png"}, {"name", "Perk"}});
    // Hidden in the HUD row but shown above the head, so it counts in only one of the two lists.
    world.add_component(child, "UIIconComponent", {{"icon_sprite_file", "other.png"}, {"display_in_hud", "0"}, {"display_above_head", "1"}});
    // Marked as a perk, this one appears in neither list.
    world.add_component(child, "UIIconComponent", {{"icon_sprite_file", "perk.png"}, {"is_perk", "1"}});
    EntityState record;
    record.a.x = 50, record.a.y = 60;
    HudFrame hud;
    add_status_icons(hud, {world, nullptr, nullptr, images, player, &record}, kView);
    ASSERT_EQ(hud.status_icons.size(), 1u);
    // The child's component with the same picture is dropped, so the title is that of the first
    // one met.
    EXPECT_EQ(hud.status_icons[0].title, "Wet");
    ASSERT_EQ(hud.head_icons.size(), 2u);
    // Widths 3 and 5 with a gap of 2 centred on x 50; each sits on y0 = 60 - 3 - 8.
    EXPECT_EQ(hud.head_icons[0].x, (50 - 5) * 3);
    EXPECT_EQ(hud.head_icons[1].x, (50 - 5 + 5) * 3);
    // Icons share a bottom line at 49, so the top of the 4 cell high picture is at 45.
    EXPECT_EQ(hud.head_icons[1].y, (60 - 3 - 8 - 4) * 3);
    EXPECT_EQ(hud.head_icons[0].scale, 3);
}

TEST(DamageFeedback, AStatusAndAPerkOfOneIconShowItOnce) {
    mark_scripts_changed();
    const std::unique_ptr<Wak> wak = make_archive(
        {{"icon.png", png_file(3, 2, std::vector<uint32_t>(6, 0xffffffffu))},
         {"data/scripts/status_effects/status_list.lua",
          R"(status_effects = { { id = "WET", ui_name = "Wet", ui_icon = "icon.png", effect_entity = "wet.xml" } })"}});
    SeedState seed;
    LuaHost lua(*wak, &seed);
    EntityRuntime world(wak.get(), nullptr);
    MaterialTable materials;
    MaterialDef water;
    water.name = "water";
    water.index = 1;
    // Ties the material to the status by its id, which must match the id in status_list.lua above.
    water.props = {{"status.ingestion", "WET:1;"}};
    // Water sits at position 1 behind an empty entry, so that its place in the list, its index and
    // by_name agree.
    materials.materials = {MaterialDef{}, water};
    materials.by_name["water"] = 1;
    StatusEffects statuses(materials, &lua, world);
    const int player = world.create_entity("player");
    statuses.add_ingestion(player, 1, 10);
    // Asserted first: without an active status the single icon below would be the component's and
    // prove nothing about duplicates.
    ASSERT_EQ(statuses.active_statuses(player), std::vector<std::string>{"WET"});
    world.add_component(player, "UIIconComponent", {{"icon_sprite_file", "icon.png"}, {"name", "Damp"}});
    UiImageCache images;
    images.wak = wak.get();
    HudFrame hud;
    add_status_icons(hud, {world, &statuses, &lua, images, player, nullptr}, kView);
    ASSERT_EQ(hud.status_icons.size(), 1u);
    EXPECT_EQ(hud.status_icons[0].title, "WET") << "the status comes first; its untranslated name gives its id";
}

TEST(DamageFeedback, ADummyShowsItsHitPointsAndDamageOrThatItRespawns) {
    SlotWorld w;
    const int dummy = w.creature(1, 46, 46);
    // The second readout has no damage to report, and the third names an entity that does not
    // exist.
    const DummyReadout readouts[] = {{dummy, 100, 140, 50, 100, 159}, {dummy, 100, 140, 0, 0, 0}, {999, 100, 140, 9, 1, 2}};
    HudFrame hud;
    add_dummy_readouts(hud, readouts, w.slots(), kView);
    ASSERT_EQ(hud.float_texts.size(), 3u);
    // 46 hit points are shown times 25 as 1150. The 50 damage fell in frames 100 to 159, which is
    // 60 frames or one second, hence 50 a second.
    EXPECT_EQ(hud.float_texts[0].text, "hp 1150  total 50  dps 50");
    EXPECT_EQ(hud.float_texts[0].y, 100 * 3);
    EXPECT_EQ(hud.float_texts[0].colour, 0xe6f0dca0u);
    EXPECT_FALSE(hud.float_texts[0].shadow);
    EXPECT_EQ(hud.float_texts[1].text, "hp 1150");
    EXPECT_EQ(hud.float_texts[2].text, "respawning...");
    // The slot still holds the dummy's record, so the text must depend on the entity being alive
    // and not on the record's hit points.
    w.world.kill_entity(dummy);
    hud = {};
    add_dummy_readouts(hud, readouts, w.slots(), kView);
    EXPECT_EQ(hud.float_texts[0].text, "respawning...");
}

}  // namespace
}  // namespace kr::test
