/*
 * Runs the debug mode's wand tools for one frame. Key presses, the castprobe automation and the
 * cheat script are first merged into one ToolRequests, so all three take the same path through the
 * toggling, the test wand and the maker panel. DebugToolsState carries the wand, its countdown and
 * the panel flags from frame to frame. The debug mode is toggled before the other requests are
 * looked at, and the spell panel's request is left in the state for its own step.
 */
#include "core/hud/debug_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "behaviours/player_control.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "lua/lua_host.h"
#include "platform/virtual_keys.h"
#include "platform/window_input.h"
#include "spells/gun_runtime.h"
#include "ui/hud_frame.h"
#include "ui/wand_maker_panel.h"

namespace kr {

namespace {

constexpr uint32_t kBannerColour = 0xffffc040u;
// Named apart from the list because the cheat script counts this perk's effects on the player.
constexpr const char* kEditPerk = "EDIT_WANDS_EVERYWHERE";
constexpr const char* kDebugPerks[] = {
    kEditPerk,          "PROTECTION_FIRE",        "PROTECTION_RADIOACTIVITY", "PROTECTION_EXPLOSION",
    "PROTECTION_MELEE", "PROTECTION_ELECTRICITY", "PROTECTION_FREEZE"};
// 25 cards, as many as the deck capacity and the default cards per cast that update_test_wand
// writes.
constexpr const char* kBuiltInDeck[] = {"DAMAGE",     "AREA_DAMAGE", "BOUNCE_EXPLOSION",
                                        "LIFETIME",   "LIFETIME",    "ARC_ELECTRIC",
                                        "CHAIN_BOLT", "LASER",       "LASER",
                                        "LASER",      "LASER",       "LASER",
                                        "LASER",      "LASER",       "LASER",
                                        "LASER",      "LASER",       "BUCKSHOT",
                                        "BUCKSHOT",   "BUCKSHOT",    "BUCKSHOT",
                                        "LIGHTNING",  "LIGHTNING",   "LIGHTNING",
                                        "LIGHTNING"};

// Clears the request as it is read, so one key press is acted on once.
bool take(bool& request) {
    const bool was = request;
    request = false;
    return was;
}

// This frame's requests of the window, the castprobe automation and the KR_CHEATTEST script.
struct ToolRequests {
    bool debug = false, test_wand = false, maker = false, spells = false;
    // Set by the castprobe automation alone; a wand made by its key is not put in the player's
    // hands.
    bool pick_up_test_wand = false;
};

// The order of the frames matters: debug mode comes on at 10 because a test wand request is
// dropped without it, and the wand is asked for at 11, before the spell panel of 12, because an
// open spell panel blocks it.
void castprobe_automation(const DebugToolsState& st, const DebugToolsFrame& f, ToolRequests& r) {
    const CoreSwitches& sw = f.switches;
    if (!f.castprobe || sw.cheat_test) return;
    if (f.frame == 10 && !st.debug_mode) r.debug = true;
    if (f.frame == 11 && !sw.maker_test) r.test_wand = r.pick_up_test_wand = true;
    if (f.frame == 12 && sw.open_panels && !st.spells.open) r.spells = true;
    if (f.frame == 14 && sw.open_panels && !st.maker_open) r.maker = true;
}

// A missing component and a missing field both give an empty string, so the printout shows a gap
// instead of stopping.
std::string field_or_empty(EntityRuntime& world, int component, const char* field) {
    const ComponentRecord* r = world.find_component(component);
    if (!r) return {};
    const auto it = r->fields.find(field);
    return it == r->fields.end() ? std::string() : it->second;
}

void cheat_script(const DebugToolsState& st, DebugToolsFrame& f, ToolRequests& r) {
    const CoreSwitches& sw = f.switches;
    if (!sw.cheat_test) return;
    WindowInput& in = f.input;
    switch (f.frame) {
    case 28: r.debug = true; break;
    // Both fit in one frame: the spell panel opens in a later HUD step, so it is still closed when
    // the wand's request is checked.
    case 30: r.test_wand = r.spells = true; break;
    case 32: in.text_field_characters += *sw.cheat_test; break;
    case 40:
        // At width 1280 and scale 2 the left edge is (1280 - 896) / 2 = 192, so the pointer goes
        // to x 232 and y 68. In a narrow window the edge stays at 4.
        in.mouse_x = std::max((f.width - 448 * f.s) / 2, 4) + 20 * f.s;
        in.mouse_y = 34 * f.s;
        in.mouse_moved = true;
        // Presses are a running count; the maker panel takes a difference from the count it last
        // saw as a click.
        ++in.left_presses;
        break;
    case 45: in.panel_close_request = true; break;
    case 46:
        std::printf("debug perk effects: %zu%c",
                    f.world && f.player_id ? f.world->game_effects_of(f.player_id, kEditPerk).size() : size_t(0), '\n');
        break;
    default: break;
    }
    if (!sw.cheat_pick || !f.world) return;
    if (f.frame == 47 && f.player_id && st.test_wand && f.world->is_alive(st.test_wand))
        f.world->pick_up_item(st.test_wand, f.player_id);
    if (f.frame == 50) {
        const int key = std::atoi(sw.cheat_pick->c_str());
        // Keys count from 1 and slots from 0, so "3" asks for slot 2. Text that is no number
        // becomes 0 and is ignored.
        if (key >= 1 && key <= 8) {
            in.number_key_request = true;
            in.number_key_slot = key - 1;
        }
    }
}

void print_test_wand(EntityRuntime& world, int wand) {
    if (wand == 0) return;
    // The card count is the number of the wand's child entities.
    const size_t cards = world.get_children(wand).size();
    for (int c : world.get_components(wand, "AbilityComponent", "", true))
        std::printf("test wand: capacity %s, per cast %s, shuffle %s, mana %s, regen %s, cards %zu%c",
                    field_or_empty(world, c, "gun_config.deck_capacity").c_str(),
                    field_or_empty(world, c, "gun_config.actions_per_round").c_str(),
                    field_or_empty(world, c, "gun_config.shuffle_deck_when_empty").c_str(),
                    field_or_empty(world, c, "mana_max").c_str(), field_or_empty(world, c, "mana_charge_speed").c_str(),
                    cards, '\n');
}

void toggle_debug_mode(DebugToolsState& st, const DebugToolsFrame& f) {
    st.debug_mode = !st.debug_mode;
    std::printf("debug mode %s%c", st.debug_mode ? "on" : "off", '\n');
    // Without a world, player or Lua host the perks stay ungiven, and the next switch to debug
    // mode tries again.
    if (!st.debug_mode || st.perks_given || !f.world || !f.player_id || !f.lua) return;
    // Set before the scripts run, so a perk that fails is reported but not tried again, and
    // switching the mode off and on does not stack perks.
    st.perks_given = true;
    for (const char* perk : kDebugPerks) {
        // A castprobe run gets the wand-editing perk alone, so its player still takes damage as
        // usual.
        if (f.castprobe && std::string_view(perk).starts_with("PROTECTION_")) continue;
        const std::string chunk = "dofile('data/scripts/perks/perk.lua'); perk_pickup(0, " +
                                  std::to_string(f.player_id) + ", '" + perk + "', false, false, true)";
        std::string error;
        if (!f.lua->run_string(chunk, "debug_perk", &error))
            std::printf("debug perk %s: %s%c", perk, error.c_str(), '\n');
    }
}

// The test wand's cards from its own scripts are killed while it counts down;
// then it gets the test deck, and the fields of a fast wand every frame of the countdown.
void update_test_wand(DebugToolsState& st, const DebugToolsFrame& f) {
    EntityRuntime& world = *f.world;
    const int wand = st.test_wand;
    // The countdown also stands still once the wand is dead; at 0 the wand's fields and cards are
    // left alone.
    if (wand == 0 || st.test_wand_countdown <= 0 || !world.is_alive(wand)) return;
    --st.test_wand_countdown;
    // Comes before the deck is added: on the last frame the other order would kill the new cards
    // too.
    kill_wand_cards(world, wand);
    if (st.test_wand_countdown == 0) {
        const std::optional<std::string>& deck = f.switches.test_deck;
        // "1" picks the built-in deck and other text is read as action ids between commas. Without
        // the switch the wand gets no cards here.
        if (deck && *deck == "1")
            for (const char* id : kBuiltInDeck) world.add_gun_action(wand, id, false);
        else if (deck)
            for (const std::string& id : split_comma_list(*deck)) world.add_gun_action(wand, id, false);
        if (st.pick_up_test_wand && f.player_id) {
            world.pick_up_item(wand, f.player_id);
            // The watch is checked earlier in the frame than this, so the wand is first looked for
            // in the slots on the next frame.
            st.maker.watch = {wand, kWatchFrames};
        }
    }
    const std::string per_cast = f.switches.test_cast.value_or("25");
    for (int c : world.get_components(wand, "AbilityComponent", "", true)) {
        ComponentRecord* r = world.find_component(c);
        if (!r) continue;
        auto& fields = r->fields;
        fields["gun_config.deck_capacity"] = "25";
        fields["gun_config.actions_per_round"] = per_cast;
        fields["gun_config.shuffle_deck_when_empty"] = "0";
        fields["gun_config.reload_time"] = "1";
        fields["gunaction_config.fire_rate_wait"] = "1";
        fields["gunaction_config.spread_degrees"] = "0";
        fields["gunaction_config.speed_multiplier"] = "1";
        fields["mana_max"] = fields["mana"] = fields["mana_charge_speed"] = "100000";
        fields["ui_name"] = "Test wand";
    }
}

bool tools_ready(const DebugToolsState& st, const DebugToolsFrame& f) {
    return st.debug_mode && f.player.gun && f.player.gun->ready();
}

void maker_panel(DebugToolsState& st, DebugToolsFrame& f, HudFrame& hud, std::vector<UiHitRect>& hits) {
    WindowInput& in = f.input;
    // The click is worked out before the seen count is updated below. Several presses since the
    // last frame count as one click.
    MakerPanelInput view{f.s,           f.t, in.mouse_x, in.mouse_y, f.shift, in.left_presses != st.maker_clicks_seen,
                         st.spells.open};
    st.maker_clicks_seen = in.left_presses;
    MakerPanelServices services{
        f.world, f.player.inventory.get(), f.player.gun.get(), f.images, held_wand(f.player), f.spawn_x, f.spawn_y};
    WandMakerPanel panel(st.maker, view, services);
    panel.build();
    for (const ClickableRect& c : panel.clickables) hits.push_back({c.rect.x, c.rect.y, c.rect.w, c.rect.h});
    hud.panels.push_back(std::move(panel.panel));
}

}  // namespace

void run_debug_tools(DebugToolsState& st, DebugToolsFrame& f, HudFrame& hud, std::vector<UiHitRect>& hits) {
    WindowInput& in = f.input;
    ToolRequests r;
    // The requests are taken even with debug mode off, so a key pressed then has no late effect
    // when the mode comes on.
    r.debug = take(in.debug_mode_request);
    r.test_wand = take(in.test_wand_request);
    r.maker = take(in.wand_maker_request);
    r.spells = take(in.spells_panel_request);
    // The steps timed by the frame number run once however often a frame is drawn.
    const bool new_frame = f.frame != st.last_frame;
    st.last_frame = f.frame;
    if (new_frame) {
        castprobe_automation(st, f, r);
        cheat_script(st, f, r);
    }
    // Overwritten on each run, so a request does not linger into a later frame.
    st.spell_panel_request = r.spells;

    // Must precede the checks of debug_mode below, which then see the new mode in the same frame.
    if (r.debug) toggle_debug_mode(st, f);
    // The slot notice: a watched wand found in a wand slot is taken in the hand as by its number key.
    const int slot = st.maker.update_watch(f.player.inventory.get(), in.number_key_request);
    if (slot >= 0) {
        in.number_key_request = true;
        in.number_key_slot = slot;
    }
    if (f.world) {
        if (r.test_wand && st.debug_mode && !st.spells.open) {
            // A second wand replaces the first as the tracked one; the first stays in the world,
            // and its countdown is no longer run.
            st.test_wand = f.world->load_entity(kTestWandFile, f.spawn_x, f.spawn_y);
            st.test_wand_countdown = kMakingFrames;
            st.pick_up_test_wand = r.pick_up_test_wand;
            std::printf("test wand %d at (%.0f, %.0f)%c", st.test_wand, f.spawn_x, f.spawn_y, '\n');
        }
        update_test_wand(st, f);
        if (new_frame && f.frame == 30 && f.switches.maker_test)
            st.maker.make_test_wand(*f.world, *f.switches.maker_test, f.spawn_x, f.spawn_y);
        st.maker.update_creation(*f.world, f.player.inventory.get(), f.player_id);
    }
    if (new_frame && f.frame == 50 && f.switches.cheat_test && f.world) print_test_wand(*f.world, st.test_wand);

    const bool ready = tools_ready(st, f);
    if (r.maker && ready) {
        st.maker_open = !st.maker_open;
        // Presses made before the panel opened are marked as seen, so they do not click on it.
        st.maker_clicks_seen = in.left_presses;
    }
    // Leaving debug mode or losing a ready gun closes the maker, and it stays closed until it is
    // asked for again.
    if (!ready) st.maker_open = false;
    if (st.maker_open) maker_panel(st, f, hud, hits);

    if (st.debug_mode) {
        InfoPanel banner;
        banner.texts.push_back({8 * f.s, f.height - 12 * f.s, "DEBUG MODE (F8)   K test wand   C spells   M wand maker",
                                kBannerColour, f.t});
        hud.panels.push_back(std::move(banner));
    }
}

}  // namespace kr
