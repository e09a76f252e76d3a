// The player's cast of a tick over a small gun.lua of its own: the gate, the
// aim and cast point, recoil, kick, sounds, the workshop visualizer, the logs
// and what is handed to the shot services.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/material_gpu.h"
#include "entities/entity_state.h"
#include "entity_test_support.h"
#include "gpu/cell_blocks.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "gpu/read_backs.h"
#include "gpu/recording.h"
#include "lua/lua_host.h"
#include "spells/frame/player_cast.h"
#include "spells/gun_runtime.h"
#include "spells/spells_switches.h"
#include "switch_guard.h"

namespace kr {
namespace {

// Each card plays its id and runs its action; `cast_extra`, when a test sets it, runs after the deck.
constexpr const char* kGunLua = R"(
deck = {}
function ConfigGun_Init(gun) end
function ConfigGunActionInfo_Init(c) c.fire_rate_wait = 0 end
function _clear_deck(x) deck = {} end
function _add_card_to_deck(id, entity, uses, flag) deck[#deck + 1] = { id = id, entity = entity } end
function _start_shot(m) mana = m end
function _draw_actions_for_shot(x)
  for _, card in ipairs(deck) do
    OnActionPlayed(card.id)
    for _, a in ipairs(actions) do if a.id == card.id then a.action(card) end end
  end
  if cast_extra then cast_extra() end
end
function _handle_reload() end
actions = {
  { id = "BOLT", sprite = "data/ui_gfx/gun_actions/bolt.png",
    action = function() BeginProjectile("data/entities/projectiles/bolt.xml"); EndProjectile() end },
  { id = "KICK", sprite = "", action = function() RegisterGunShotEffects(30) end },
  { id = "MANY", sprite = "data/ui_gfx/gun_actions/many.png",
    action = function() for i = 1, 34 do OnActionPlayed(i % 2 == 0 and "BOLT" or "NOT_AN_ACTION") end end },
  { id = "BROKEN", action = function() error(string.rep("x", 400)) end },
}
)";

constexpr const char* kGenerated =
    "function ConfigGunActionInfo_ReadToLua(action_name, fire_rate_wait, speed_multiplier) end\n";

// Builds a wand whose cards are child entities. The index in the list becomes inventory_slot.x,
// which gives the cards their order, and an empty list gives a wand with no cards at all.
std::string wand_xml(const std::vector<std::string>& cards) {
    std::string xml = R"(<Entity tags="wand"><AbilityComponent use_gun_script="1" mana="100" mana_max="100"/>)";
    for (size_t i = 0; i < cards.size(); ++i)
        xml += "<Entity><ItemComponent inventory_slot.x=\"" + std::to_string(i) +
               "\"/><ItemActionComponent action_id=\"" + cards[i] + "\"/></Entity>";
    return xml + "</Entity>";
}

// Of the four AudioComponents in bolt.xml only two should be heard: one is disabled and one has an
// empty event_root. The player carries a script_wand_fired component from the start, while
// script_shot is added by the test that needs it.
std::unique_ptr<Wak> cast_archive() {
    return test::make_archive({
        {"data/scripts/gun/gun.lua", kGunLua},
        {"data/scripts/gun/gunaction_generated.lua", kGenerated},
        {"data/entities/items/wand_bolt.xml", wand_xml({"BOLT"})},
        {"data/entities/items/wand_kick.xml", wand_xml({"KICK"})},
        {"data/entities/items/wand_many.xml", wand_xml({"MANY"})},
        {"data/entities/items/wand_broken.xml", wand_xml({"BROKEN"})},
        {"data/entities/items/wand_empty.xml", wand_xml({})},
        {"data/entities/projectiles/bolt.xml", R"(<Entity>
            <AudioComponent event_root="player_projectiles/bolt"/>
            <AudioComponent event_root="player_projectiles/muted" _enabled="0"/>
            <AudioComponent event_root=""/>
            <AudioComponent event_root="player_projectiles/crackle" _enabled="1"/>
          </Entity>)"},
        {"data/entities/player.xml", R"(<Entity name="player">
            <LuaComponent script_wand_fired="data/scripts/wand_fired.lua"/></Entity>)"},
        {"data/entities/buildings/workshop_spell_visualizer.xml", R"(<Entity tags="workshop_spell_visualizer"/>)"},
        {"data/entities/buildings/workshop_spell_visualizer_tile.xml",
         R"(<Entity tags="workshop_spell_visualizer_tile"><SpriteComponent image_file="data/ui_gfx/blank.png"/></Entity>)"},
    });
}

struct Sound {
    std::string event;
    float x, y, volume;
};

struct Spawned {
    int projectiles;
    float x, y, dx, dy;
    int frame, shooter, herd;
};

// Materials: 0 air, 1 static rock, 2 water, 3 sand.
std::vector<uint32_t> material_records() {
    // The vector starts zeroed, which leaves air without a kind. The tail words follow the last of
    // the four records and must be counted in the size.
    std::vector<uint32_t> records(4 * kMaterialRecordWords + kMaterialRecordTailWords);
    records[1 * kMaterialRecordWords + 1] = kMatKindStatic;
    records[2 * kMaterialRecordWords + 1] = kMatKindLiquid;
    // Sand has a kind of its own plus the sand flag. The tests below need it to block a cell
    // although water does not.
    records[3 * kMaterialRecordWords + 1] = kMatKindSandLiquid | kMatFlagSand;
    return records;
}

constexpr int32_t kViewX = 1000, kViewY = 2000;
// The player stands at 500, 300 inside the view, well away from its edges, so the casts here meet
// no border by accident.
constexpr float kPlayerX = 1500, kPlayerY = 2300;

// Everything a cast reads or changes, held as members and handed over through world(). The order
// of declaration matters: wak and host must exist before runtime, which gets their addresses, and
// gun is built on both wak and runtime. What the services are called with is collected in sounds,
// spawned and script_passes.
struct PlayerCast : ::testing::Test {
    std::unique_ptr<Wak> wak = cast_archive();
    test::RecordingScriptHost host;
    EntityRuntime runtime{wak.get(), &host};
    GunRuntime gun{*wak, runtime};
    std::array<int, 4> wand_slots{};  // the player's
    std::array<float, kCtrlWords> ctrl{};
    EntityState player_record;
    // With batching on, an upload is collected in pending, where a test can read its target,
    // offset and bytes.
    bool batching = true;
    std::vector<PendingUpload> pending;
    GpuContext g;
    GpuWriteContext upload{&batching, &g, &pending};
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kGridW) * kGridH);
    std::vector<uint32_t> records = material_records();
    std::vector<Sound> sounds;
    std::vector<Spawned> spawned;
    int script_passes = 0;
    PlayerCastState state;
    CastInputs in;
    int wand = 0;

    void SetUp() override {
        ASSERT_TRUE(gun.ready()) << gun.error();
        // A non-null value that is no real buffer. The tests compare the address of g.ents and do
        // not use the handle.
        g.ents.buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
        g.ents.size = kEntTableBytes;
        runtime.set_player(runtime.spawn_from_xml("data/entities/player.xml", kPlayerX, kPlayerY, 0, true, nullptr));
        ctrl[kCtrlPlayerX] = kPlayerX;
        ctrl[kCtrlPlayerY] = kPlayerY;
        ctrl[kCtrlPlayerFacing] = 1;
        // The last two values are the velocity. They are not zero, so a push that replaced the
        // velocity instead of adding to it would show.
        player_record.a = {kPlayerX, kPlayerY, 0.25f, -0.5f};
        // Stored one higher than the herd: 3 means herd 2, and 0 means no herd, which reaches the
        // shot as -1.
        player_record.ex8.y = 3;  // herd 2
        in.fire = true;
        in.control = true;
        in.view_x = kViewX;
        in.view_y = kViewY;
        // Shots start from a point 5 above the player's position, so this aim is exactly level and
        // the direction comes out as 1, 0.
        aim_at(kPlayerX + 100, kPlayerY - 5);
        hold("data/entities/items/wand_bolt.xml");
    }

    // Spawns a new wand and makes it both the entity in slot 0 and the one the gun has equipped; a
    // cast needs the two to agree. The previous wand stays in the world but is no longer in the
    // slot.
    void hold(const std::string& file) {
        wand = runtime.spawn_from_xml(file, kPlayerX, kPlayerY, 0, true, nullptr);
        wand_slots[0] = wand;
        ASSERT_TRUE(gun.equip(wand));
    }
    // Takes world coordinates and stores them relative to the view. The fraction is cut off, and
    // the point should lie inside the view, as an aim_x of -1 stands for no aim.
    void aim_at(float world_x, float world_y) {
        in.aim_x = int32_t(world_x) - kViewX;
        in.aim_y = int32_t(world_y) - kViewY;
    }
    // Fills a box of world cells with a material.
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t material) {
        // Both corners are included. The box must lie inside the view, because the index is not
        // checked and a smaller coordinate would wrap to a huge one.
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) cells[size_t(y - kViewY) * kGridW + size_t(x - kViewX)] = material;
    }
    // Looks up the component of the wand now held, so after hold() it must be called again.
    int ability() { return runtime.get_components(wand, "AbilityComponent", "", true).front(); }

    // Wraps the members for one cast. The services record what they are given and start nothing,
    // and the read-back has the same origin as the view, so a filled cell is seen where it was
    // painted.
    CastWorld world(bool audio_ready = true) {
        CastServices services;
        services.audio.ready = audio_ready;
        services.audio.play = [this](std::string_view e, float x, float y, float v) {
            sounds.push_back({std::string(e), x, y, v});
        };
        services.run_shot_scripts = [this](Shot&, float, float, float, float) { ++script_passes; };
        services.spawn_shot = [this](const Shot& s, float x, float y, float dx, float dy, int frame, int shooter,
                                     int herd) {
            // The projectiles are counted here because the shot is only lent to the callback by
            // reference.
            spawned.push_back({count_shot_projectiles(s), x, y, dx, dy, frame, shooter, herd});
            return true;
        };
        return CastWorld{.ctrl = std::span<const float, kCtrlWords>(ctrl),
                         .player_record = player_record,
                         .upload = upload,
                         .cells = {cells.data(), kViewX, kViewY, kViewX, kViewY, records},
                         .runtime = runtime,
                         .gun = gun,
                         .wand_slots = wand_slots,
                         .defs = runtime.defs,
                         .services = std::move(services)};
    }
    // Fires on a fresh frame (the gun waits at least one frame after a fire).
    void cast(bool audio_ready = true) {
        // Moving on first means that a test which sets in.frame to 41 has its cast on frame 42.
        ++in.frame;
        CastWorld w = world(audio_ready);
        run_player_cast(state, in, w);
    }
    std::vector<std::string> sound_events() const {
        std::vector<std::string> out;
        for (const Sound& s : sounds) out.push_back(s.event);
        return out;
    }
};

// Checks the lookup behind the cast point on its own. A coordinate outside the window blocks,
// while a cell inside it blocks only if the read-back holds a solid material there.
TEST(CellBlocks, WindowEdgesAndMaterialKinds) {
    std::vector<uint32_t> cells(size_t(kGridW) * kGridH);
    const std::vector<uint32_t> records = material_records();
    cells[0] = 1;        // rock at the read-back's first cell
    cells[1] = 2;        // water
    cells[2] = 3;        // sand
    cells[3] = 0x50001;  // rock with bits above the material index
    cells[4] = 9;        // a material the records do not hold
    // The read-back and the window both start at 100, 50 here, so cells[0] is that coordinate.
    const CellTestView view{cells.data(), 100, 50, 100, 50, records};
    struct Case {
        int32_t x, y;
        bool blocks;
    };
    // 0x50001 still counts as rock because only the low bits pick the material. Index 9 lies past
    // the four records and is taken as free. On the right, the last column 100 + kGridW - 1 is
    // inside and the next one is outside.
    for (const Case& c : std::vector<Case>{{100, 50, true},
                                           {101, 50, false},
                                           {102, 50, true},
                                           {103, 50, true},
                                           {104, 50, false},
                                           {105, 50, false},
                                           {99, 50, true},
                                           {100, 49, true},
                                           {100 + kGridW - 1, 50 + kGridH - 1, false},
                                           {100 + kGridW, 50, true},
                                           {100, 50 + kGridH, true}})
        EXPECT_EQ(cell_blocks_flask(view, c.x, c.y), c.blocks) << c.x << "," << c.y;

    // Before the first read-back only the window counts; after a scroll the
    // read-back is looked up at its own origin.
    EXPECT_FALSE(cell_blocks_flask({nullptr, 0, 0, 100, 50, records}, 100, 50));
    EXPECT_TRUE(cell_blocks_flask({nullptr, 0, 0, 100, 50, records}, 99, 50));
    // The window now starts at 98 but the read-back still at 100. Coordinate 100 must find the
    // rock in cells[0]; using the window's origin would read cells[2], the sand, and make 99 read
    // the water.
    const CellTestView scrolled{cells.data(), 100, 50, 98, 50, records};
    EXPECT_TRUE(cell_blocks_flask(scrolled, 100, 50));
    // With no data for this cell the answer is free, unlike outside the window, where it is
    // blocked.
    EXPECT_FALSE(cell_blocks_flask(scrolled, 99, 50));  // in the window, not in the read-back

    ReadBacks reads;
    reads.cells = cells.data();
    reads.cells_x = 7;
    reads.cells_y = 8;
    // Until cells_read is set the view gets no cells, even though the pointer is already there.
    EXPECT_EQ(cell_test_view(reads, 1, 2, records).cells, nullptr);
    reads.cells_read = true;
    // The two origins come from different places: the read-back's from reads, the window's from
    // the arguments.
    const CellTestView made = cell_test_view(reads, 1, 2, records);
    EXPECT_EQ(made.cells, cells.data());
    EXPECT_EQ(made.cells_x, 7);
    EXPECT_EQ(made.view_y, 2);
}

TEST_F(PlayerCast, FiresAlongTheAimFromTheCastPointAndSendsTheEvents) {
    runtime.create_component(runtime.player, "LuaComponent", {{"script_shot", "data/scripts/shot.lua"}});
    cast();
    EXPECT_EQ(state.player_cast_count, 1);
    ASSERT_EQ(spawned.size(), 1u);
    const Spawned& s = spawned[0];
    EXPECT_EQ(s.projectiles, 1);
    EXPECT_FLOAT_EQ(s.dx, 1);
    EXPECT_FLOAT_EQ(s.dy, 0);
    // The cast point lies 8 along the aim from the origin, which is 5 above the player's position.
    EXPECT_FLOAT_EQ(s.x, kPlayerX + 8);
    EXPECT_FLOAT_EQ(s.y, kPlayerY - 5);
    EXPECT_EQ(s.frame, in.frame);
    EXPECT_EQ(s.shooter, 1);
    EXPECT_EQ(s.herd, 2);
    // Counts one pass for the script_shot component added above; the fixture's player has none of
    // its own.
    EXPECT_EQ(script_passes, 1);
    // The host sees only wand_fired, since the shot scripts go through a service that the fixture
    // merely counts.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].file, "data/scripts/wand_fired.lua");
    EXPECT_EQ(host.calls[0].function, "wand_fired");
    ASSERT_EQ(host.calls[0].args.size(), 1u);
    EXPECT_EQ(host.calls[0].args[0].num_value, wand);
    EXPECT_EQ(state.wand_recoil_kick, 1);  // no item_recoil_max

    // A player without a herd, and no shot script on the player's tree.
    player_record.ex8.y = 0;
    // back() is the script_shot component, as it was added after the one from player.xml.
    // Disabling it must be enough to stop the pass.
    runtime.set_component_enabled(runtime.get_components(runtime.player, "LuaComponent", "", true).back(), false);
    cast();
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[1].herd, -1);
    // Still the one from the first cast.
    EXPECT_EQ(script_passes, 1);
}

TEST_F(PlayerCast, AimAtTheOriginFiresAlongTheFacing) {
    // Aims at the very point shots start from, where the direction has no length and cannot be
    // normalised.
    aim_at(kPlayerX, kPlayerY - 5);
    cast();
    ctrl[kCtrlPlayerFacing] = -0.5f;
    cast();
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_FLOAT_EQ(spawned[0].dx, 1);
    EXPECT_FLOAT_EQ(spawned[0].dy, 0);
    // Only the sign of the facing counts: -0.5 gives a full -1, which also puts the cast point 8
    // to the left.
    EXPECT_FLOAT_EQ(spawned[1].dx, -1);
    EXPECT_FLOAT_EQ(spawned[1].dy, 0);
    EXPECT_FLOAT_EQ(spawned[1].x, kPlayerX - 8);
}

TEST_F(PlayerCast, AWallPullsTheCastPointBackToTheOrigin) {
    aim_at(kPlayerX, kPlayerY - 105);  // straight up
    // The origin is at y 2295 and the free cast point would be 2287. Rock fills 2287 to 2290, so
    // the point moves back to 2291, which is the origin less 4.
    fill(int32_t(kPlayerX), int32_t(kPlayerY) - 13, int32_t(kPlayerX), int32_t(kPlayerY) - 10, 1);
    cast();
    // Sand from 2287 down to the origin's own cell at 2295 leaves no free cell on the way. The
    // cast still happens, from the origin.
    fill(int32_t(kPlayerX), int32_t(kPlayerY) - 13, int32_t(kPlayerX), int32_t(kPlayerY) - 5, 3);
    cast();
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_FLOAT_EQ(spawned[0].y, kPlayerY - 5 - 4);  // the first free cell below the rock
    EXPECT_FLOAT_EQ(spawned[1].x, kPlayerX);          // solid all the way: the origin
    EXPECT_FLOAT_EQ(spawned[1].y, kPlayerY - 5);
}

TEST_F(PlayerCast, WandKickIsTheClampedRecoilMaximum) {
    struct Case {
        const char* text;
        double kick;
    };
    // The value is held between 0 and 2, and an empty text counts as 1 instead of 0.
    for (const Case& c : std::vector<Case>{{"5", 2}, {"-1", 0}, {"0.5", 0.5}, {"", 1}}) {
        runtime.find_component(ability())->fields["item_recoil_max"] = c.text;
        cast();
        EXPECT_EQ(state.wand_recoil_kick, c.kick) << c.text;
    }
}

TEST_F(PlayerCast, RecoilPushesTheBodyAwayFromTheAim) {
    hold("data/entities/items/wand_kick.xml");
    // Recoil is measured from the player's position, not from the point 5 above it: 30 and 40 give
    // a length of 50 and the direction 0.6, 0.8.
    aim_at(kPlayerX + 30, kPlayerY + 40);
    cast();
    // The recoil of 30 becomes a push of 0.5 against the aim: 0.25 - 0.3 = -0.05 across, and -0.5
    // - 0.4 = -0.9 on the next line.
    EXPECT_FLOAT_EQ(player_record.a.z, 0.25f - 0.6f * 0.5f);
    EXPECT_FLOAT_EQ(player_record.a.w, -0.5f - 0.8f * 0.5f);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].dst, &g.ents);
    // The upload starts at the third value of a and is 8 bytes long, so it covers the velocity and
    // leaves the position before it untouched.
    EXPECT_EQ(pending[0].offset, ent_offset::a + ent_offset::lz);
    ASSERT_EQ(pending[0].bytes.size(), 8u);
    float sent[2];
    std::memcpy(sent, pending[0].bytes.data(), sizeof sent);
    EXPECT_EQ(sent[0], player_record.a.z);
    EXPECT_EQ(sent[1], player_record.a.w);

    aim_at(kPlayerX, kPlayerY);  // on the player's own position
    cast();
    // The distance is zero here, so the velocity stays as it was and nothing more is uploaded. The
    // shot itself still has a direction, because its origin lies 5 higher.
    EXPECT_FLOAT_EQ(player_record.a.z, 0.25f - 0.6f * 0.5f);
    EXPECT_EQ(pending.size(), 1u);
}

TEST_F(PlayerCast, CastSoundsInOrderAndCreateSoundsAtTheCastPoint) {
    // Mana is zeroed during the draw because _start_shot assigns it anew for a cast; a value set
    // from outside would be lost.
    ASSERT_TRUE(gun.lua().run_string(
        "cast_extra = function() OnNotEnoughManaForAction(); ActionUsesRemainingChanged(0, 0); mana = 0 end", "t",
        nullptr));
    hold("data/entities/items/wand_empty.xml");
    cast();
    // The order is fixed by the cast and not by the order of the Lua calls, which report the
    // missing mana first. The sound for missing mana is heard twice, once for the refused action
    // and once for the mana left at 0.
    EXPECT_EQ(sound_events(), (std::vector<std::string>{"magic_wand/action_consumed", "magic_wand/out_of_mana",
                                                        "magic_wand/casting_empty_wand", "magic_wand/out_of_mana"}));
    // The wand's own sounds play at the origin of the shot, without the 8 along the aim that the
    // create sounds further down have.
    for (const Sound& s : sounds) {
        EXPECT_EQ(s.x, kPlayerX);
        EXPECT_EQ(s.y, kPlayerY - 5);
        EXPECT_EQ(s.volume, 1);
    }

    // The hook would otherwise go on running in the later casts and add its sounds to theirs.
    ASSERT_TRUE(gun.lua().run_string("cast_extra = nil", "t", nullptr));
    hold("data/entities/items/wand_bolt.xml");
    for (int i = 0; i < 2; ++i) {  // the second cast reads the cached roots
        sounds.clear();
        cast();
        // The event is the root with /create added. The disabled and the empty component are left
        // out, and the rest keep their order in the file.
        EXPECT_EQ(sound_events(),
                  (std::vector<std::string>{"player_projectiles/bolt/create", "player_projectiles/crackle/create"}));
        EXPECT_EQ(sounds[0].x, kPlayerX + 8);
    }
    // One entry for the one projectile file, although it was cast twice.
    EXPECT_EQ(state.projectile_create_sounds.size(), 1u);

    sounds.clear();
    // Without audio the cast must go on as usual, only silent.
    cast(false);
    EXPECT_TRUE(sounds.empty());
    // One from the empty wand, two from the loop and the silent one: a cast without cards is still
    // handed on as a shot.
    EXPECT_EQ(spawned.size(), 4u);
}

TEST_F(PlayerCast, NoCastWithoutTheWandInHand) {
    struct Case {
        const char* what;
        void (*change)(PlayerCast&);
    };
    // One change at a time to a setup that would otherwise fire. The slots run from 0 to 3, so 4
    // is just past the end, and slot 1 holds no wand.
    const std::vector<Case> cases{
        {"item in hand", [](PlayerCast& t) { t.in.selected_item_slot = 0; }},
        {"fire released", [](PlayerCast& t) { t.in.fire = false; }},
        {"no control", [](PlayerCast& t) { t.in.control = false; }},
        {"no aim", [](PlayerCast& t) { t.in.aim_x = -1; }},
        {"other wand slot", [](PlayerCast& t) { t.in.selected_wand_slot = 1; }},
        {"slot out of range", [](PlayerCast& t) { t.in.selected_wand_slot = 4; }},
        {"nothing equipped", [](PlayerCast& t) { t.gun.equip(0); }},
    };
    for (const Case& c : cases) {
        // Saves the frame too, so the step that cast() makes is undone and the refused tries leave
        // no trace in the timing.
        const CastInputs saved = in;
        c.change(*this);
        cast();
        EXPECT_EQ(state.player_cast_count, 0) << c.what;
        in = saved;
        // Only one case touches the gun, but its state is not part of the saved inputs and has to
        // be restored apart.
        gun.equip(wand);
    }
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(sounds.empty());

    cast();
    cast();
    // Both casts above went through, on frames 1 and 2. Going back one makes the next try frame 2
    // again, which is before the gun may fire.
    in.frame -= 1;  // the next-fire frame is not reached: no effects at all
    cast();
    EXPECT_EQ(state.player_cast_count, 2);
    EXPECT_EQ(spawned.size(), 2u);
}

TEST_F(PlayerCast, WorkshopLaysOutThirtyTilesOfTheLastCast) {
    const int visualizer =
        runtime.spawn_from_xml("data/entities/buildings/workshop_spell_visualizer.xml", 40, 60, 0, true, nullptr);
    hold("data/entities/items/wand_many.xml");
    // Sets no switch, so the visualizer is there but no tiles may appear.
    cast();  // not in a workshop
    EXPECT_TRUE(runtime.entities_with_tag("workshop_spell_visualizer_tile").empty());

    in.castprobe = true;
    // The one card MANY plays itself and then 34 more, 35 in all, so the layout is cut at 30. Ten
    // tiles go in a row, 16 apart.
    cast();
    cast();  // the first layout is replaced
    std::vector<int> tiles;
    // Replaced tiles may still be listed under the tag, so only living ones are counted.
    for (int t : runtime.entities_with_tag("workshop_spell_visualizer_tile"))
        if (runtime.is_alive(t)) tiles.push_back(t);
    ASSERT_EQ(tiles.size(), 30u);
    auto image = [&](int tile, const char* type) {
        return runtime.component_text_or(runtime.get_components(tile, type, "", true).front(), "image_file", "");
    };
    auto position = [&](int tile) {
        double x, y, r, sx, sy;
        runtime.get_transform(tile, x, y, r, sx, sy);
        return std::array<double, 2>{x, y};
    };
    EXPECT_EQ(position(tiles[0]), (std::array<double, 2>{40, 60}));
    EXPECT_EQ(position(tiles[9]), (std::array<double, 2>{40 + 9 * 16, 60}));
    EXPECT_EQ(position(tiles[10]), (std::array<double, 2>{40, 76}));
    // Tile 29 is the tenth in the third row: 40 + 144 across and 60 + 32 = 92 down.
    EXPECT_EQ(position(tiles[29]), (std::array<double, 2>{40 + 9 * 16, 92}));
    EXPECT_EQ(image(tiles[0], "SpriteComponent"), "data/ui_gfx/gun_actions/many.png");
    // The first of the 34 is odd and names no known action, which gets the empty picture instead
    // of being left out. Leaving it out would move the later tiles forward.
    EXPECT_EQ(image(tiles[1], "SpriteComponent"), "data/ui_gfx/gun_actions/empty.png");
    EXPECT_EQ(image(tiles[2], "SpriteComponent"), "data/ui_gfx/gun_actions/bolt.png");
    // The tile's blank sprite shows the action's picture itself; a second sprite would mean it was
    // added on top.
    EXPECT_EQ(runtime.get_components(tiles[0], "SpriteComponent", "", true).size(), 1u);
    const EntityRecord* first = runtime.find_entity(tiles[0]);
    ASSERT_EQ(first->extra_components.size(), 2u);
    EXPECT_EQ(first->extra_components[1].type, "SpriteReplace");
    EXPECT_EQ(first->extra_components[1].attrs.at("offset_x"), "2");
    EXPECT_EQ(first->extra_components[1].attrs.at("z_index"), "1");

    // KR_WORKSHOP counts too; a dead visualizer shows nothing.
    in.castprobe = false;
    test::SwitchGuard workshop(spells_switches().workshop, true);
    runtime.kill_entity(visualizer);
    cast();
    // The old layout goes even though there is no visualizer left to lay out a new one.
    for (int t : runtime.entities_with_tag("workshop_spell_visualizer_tile")) EXPECT_FALSE(runtime.is_alive(t));
}

TEST_F(PlayerCast, LogLinesOfTheShotLogAndOfAutomatedRuns) {
    test::SwitchGuard log(spells_switches().shot_log, true);
    in.frame = 41;
    testing::internal::CaptureStdout();
    cast();
    // The shot log alone prints one short line; the mana and the errors belong to automated runs.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 42: cast 1 projectile(s): BOLT\n");

    in.automated = true;
    // Done before the capture starts, so that anything printed while equipping stays out of the
    // compared text.
    hold("data/entities/items/wand_broken.xml");
    testing::internal::CaptureStdout();
    cast();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head =
        "frame 43: cast 0 projectile(s): BROKEN\nframe 43: cast 0 projectile(s), mana 0, played: BROKEN\n";
    // Has to stop the test on a mismatch, because cutting the text at head.size() throws if the
    // output is shorter.
    ASSERT_EQ(out.substr(0, head.size()), head);
    const std::string error = out.substr(head.size());
    EXPECT_EQ(error.rfind("gun error: ", 0), 0u);
    // The action raises an error of more than 400 characters, of which the log keeps 300; the 1 is
    // the line end.
    EXPECT_EQ(error.size(), std::string("gun error: ").size() + 300 + 1);
    EXPECT_EQ(error.back(), '\n');
    // A cast whose Lua failed still counts as a cast.
    EXPECT_EQ(state.player_cast_count, 2);
}

}  // namespace
}  // namespace kr
