#pragma once
// The debug mode for testing wands: F8 turns it on with the wand-editing perk,
// K makes a test wand, M opens the wand maker and C the spell panel; castprobe
// switches them on at fixed frames, and KR_CHEATTEST scripts a whole session.
// The state lives in FrameState; the steps run in every frame's
// "text sprites, panels" section.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "behaviours/wand_maker.h"

namespace kr {

class EntityRuntime;
class GunRuntime;
class LuaHost;
struct CoreSwitches;
struct HudFrame;
struct InfoPanel;
struct Image;
struct PlayerState;
struct UiHitRect;
struct UiImageCache;
struct WindowInput;

struct SpellPanelState {
    bool open = false;
    int clicks_seen = 0;
    std::string filter;  // lower case
    int page = 0, pages = 1;
    int hovered = -1;  // the hovered cell of the page
};

struct DebugToolsState {
    bool debug_mode = false;
    bool perks_given = false;
    int test_wand = 0;
    int test_wand_countdown = 0;
    bool pick_up_test_wand = false;
    WandMaker maker;  // with the made wand and the watch of both wands
    bool maker_open = false;
    int maker_clicks_seen = 0;
    SpellPanelState spells;
    bool spell_panel_request = false;  // C, or the automation's, for this frame's spell panel
    int last_frame = -1;               // the frame whose timed steps ran; a frame drawn twice runs them once
};

// What the debug tools read and act on in one frame.
struct DebugToolsFrame {
    int frame = 0;
    bool castprobe = false;
    int32_t width = 0, height = 0;  // the window in pixels
    int32_t s = 1, t = 1;           // the HUD and text scales
    bool shift = false;
    const CoreSwitches& switches;
    WindowInput& input;  // its F8, K, M, C, Esc, typed text and Backspace are consumed here
    EntityRuntime* world = nullptr;
    LuaHost* lua = nullptr;  // the entity world's host
    const PlayerState& player;
    int player_id = 0;                // 0: no player
    double spawn_x = 0, spawn_y = 0;  // above the player, else the middle of the view
    UiImageCache* images = nullptr;
};

inline constexpr const char* kTestWandFile = "data/entities/items/wand_level_10.xml";

// Steps 1 to 7 and 9 of the frame: debug mode and its perks, the slot notice,
// the castprobe automation and the KR_CHEATTEST script, the test and made
// wands, the maker panel (its clickable rectangles join the hit list) and the banner.
void run_debug_tools(DebugToolsState& st, DebugToolsFrame& f, HudFrame& hud, std::vector<UiHitRect>& hits);

// The spell panel's entries: every action of the gun, labelled by its
// translated name or its id, that the filter matches in "id label" lower-cased.
struct SpellEntry {
    std::string id, label;
    const Image* icon = nullptr;
    int32_t type = -1;
};
std::vector<SpellEntry> spell_entries(GunRuntime& gun, LuaHost* translations, UiImageCache* images,
                                      const std::string& filter);

struct SpellPanelView {
    int32_t width = 0, height = 0, s = 1, t = 1;
    int32_t mouse_x = -1, mouse_y = -1;
    bool clicked = false;
    bool maker_open = false;  // three columns at the right of the maker
};

// The page laid out into the panel; a click moves the page by an arrow or gives the clicked cell's id.
std::optional<std::string> build_spell_panel(SpellPanelState& st, std::span<const SpellEntry> matches,
                                             const SpellPanelView& view, InfoPanel& panel);

// CreateItemActionEntity with the id and the point as Lua values, so an id never becomes code.
void spawn_spell_card(LuaHost& lua, const std::string& id, double x, double y);

// Step 8: the spell panel toggled, its typed filter, its page and its clicks.
void run_spell_panel(DebugToolsState& st, DebugToolsFrame& f, HudFrame& hud);

}  // namespace kr
