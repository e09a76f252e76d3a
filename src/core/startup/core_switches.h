#pragma once
// The engine core's KR_ switches, read once at start-up. A valued switch
// keeps its text; the step that uses it parses it where it always has.
#include <optional>
#include <string>

#include "core/testing/convert_hook.h"
#include "core/testing/test_hook_switches.h"

namespace kr {

struct CoreSwitches {
    bool unbuffered = false;                        // KR_UNBUF: standard output unbuffered
    std::optional<std::string> window_size;         // KR_WIN: "<w>x<h>" client size
    bool gpu_lua = false;                           // KR_GPU_LUA: translate the GPU Lua programs
    bool profile = false;                           // KR_PROFILE: per-frame timing sums and their summary
    std::optional<std::string> perf_auto;           // KR_PERF_AUTO: slow-frame threshold in ms
    std::optional<std::string> perf_at;             // KR_PERF_AT: frame of a performance report
    std::optional<std::string> cpu_busy;            // KR_CPU_BUSY: ms of busy wait per frame from frame 600
    std::optional<std::string> start_delay;         // KR_STARTDELAY: ms of waiting after each start-up step
    std::optional<std::string> render_alpha;        // KR_RENDER_ALPHA: fixed render alpha
    bool gpu_rigid = false;                         // KR_GPU_RIGID: rigid bodies on the GPU
    bool twin_log = false;                          // KR_TWINLOG: a line per CPU twin event of the GPU events
    bool collision_debug = false;                   // KR_COLLDBG: lines for blasts and body impulses of the GPU events
    bool no_displace = false;                       // KR_NODISPLACE: no displace pass
    bool all_tiles_awake = false;                   // KR_ALLTILES: the movement passes run every tile
    bool no_fog = false;                            // KR_NOFOG: fog-of-war display off
    bool no_glow = false;                           // KR_NOGLOW: glow off
    bool no_light = false;                          // KR_NOLIGHT: lighting off
    bool sky_debug = false;                         // KR_SKYDBG: sky debug view
    std::optional<std::string> shot_sequence;       // KR_SHOTSEQ: "start:every:count" pictures
    std::optional<std::string> column;              // KR_COLUMN: cell column dump of the picture frames
    std::optional<std::string> cells;               // KR_CELLS: cells around a point
    std::optional<std::string> material_histogram;  // KR_MATHIST: material counts of the window
    bool camera_trace = false;                      // KR_CAMTRACE: a camera line per frame
    std::optional<std::string> free_camera;         // KR_FREECAM: free-camera schedule
    std::optional<std::string> far_hold;            // KR_FARHOLD: far-block hold frames
    bool far_log = false;                           // KR_FARLOG: far-block log lines
    std::optional<std::string> wang_dump;           // KR_WANGDUMP: "X:Y" wang colours at start
    bool fog_types = false;                         // KR_FOGTYPES: fog-of-war types of the biome tiles
    bool no_store = false;                          // KR_NO_STORE: leaving cells are not stored
    bool region = false;                            // KR_REGION: look-ahead regions in automated runs
    int hop = 0;                                    // KR_HOP: every N frames the player hops 512 cells
    bool hop_back = false;                          // KR_HOPBACK: hops alternate left and right
    bool async_test = false;                        // KR_ASYNCTEST: region requests to the right
    bool frame_stat = false;                        // KR_FRAMESTAT: region switch timings and slow frames
    bool ai_slow = false;                           // KR_AISLOW: a line for each creature path search above 3 ms
    bool path_log = false;                          // KR_PATHLOG: the points of each creature path found
    bool ai_steer = false;                          // KR_AISTEER: each steered creature every 10 ticks
    int ai_depth = -1;                              // KR_AIDEPTH: a hunter's wander depth after misses, -1 its own
    bool fish_log = false;                          // KR_FISHLOG: each fish every 30th tick
    bool perf_log = false;                          // KR_PERFLOG: a line of frame times and counts every 60 frames
    bool tile_log = false;                          // KR_TILELOG: tile spawn script lines
    bool portals = false;                           // KR_PORTALS: the start spawns that are teleports
    int interact = -1;                              // KR_INTERACT: tick of the first of six interactions
    bool ent_log = false;                           // KR_ENT_LOG: spawns per entity file at start
    bool all_unlocked = false;                      // KR_ALLUNLOCKED: the game profile is not read
    bool kill_log = false;                          // KR_KILLLOG: a line per entity killed
    bool damage_number_log = false;                 // KR_DMGNUMLOG: a line per damage number shown
    bool arm_log = false;                           // KR_ARMLOG: the arm's and the cape's lines
    bool hand_log = false;                          // KR_HANDLOG: the NPC hands every 10th frame
    bool no_npc_hands = false;                      // KR_NONPCHAND: NPCs show no held pictures
    bool edit_log = false;                          // KR_EDITLOG: the frame's cell edits as they go to the GPU
    bool no_scripts = false;                        // KR_NOSCRIPTS: no update box, so no scheduled scripts run
    int box_dump = -1;                              // KR_BOXDUMP: frame of the list of the largest entity boxes
    bool no_ai = false;                             // KR_NOAI: no creature AI, no navigation grid
    std::optional<int> kick_at;                     // KR_KICKAT: tick of an automated run's kick
    std::optional<ConvertSwitch> convert;           // KR_CONVERT: "tick:from:to" materials converted at the tick
    bool physics_ai_debug = false;                  // KR_PAIDBG: every 60th tick a line per physics creature
    std::optional<int> gold_spam;                   // KR_GOLDSPAM: the gold request every N-th tick from tick 11
    // The inventory, the flasks and the new-wand dialog.
    bool edit_wands = false;                 // KR_EDITWANDS: wands may be edited everywhere
    std::optional<int> throw_wand;           // KR_THROWWAND: frame of an automated run's throw of the held wand
    std::optional<int> throw_flask;          // KR_THROW: frame of an automated run's flask throw
    std::optional<int> drink;                // KR_DRINK: first of 60 frames of an automated run's drinking
    std::optional<std::string> pop_pick;     // KR_POPPICK: "frame:slot" choice of the new-wand dialog
    // Arena props.
    std::optional<std::string> hp_log;      // KR_HPLOG: entity file text whose hit points print every 30 frames
    std::optional<std::string> enable_tag;  // KR_ENABLETAG: frame at which "disabled_at_start" components wake
    bool flash_log = false;                 // KR_FLASHLOG: a line per dummy hit flash
    // Starting inventory.
    std::optional<std::string> spell;        // KR_SPELL: a card for the first wand
    std::optional<std::string> deck;         // KR_DECK: the first wand's cards, comma separated
    std::optional<std::string> mana;         // KR_MANA: with KR_DECK, the first wand's mana and mana_max
    std::optional<std::string> fire_wait;    // KR_FIREWAIT: with KR_DECK, its fire-rate wait
    std::optional<std::string> reload;       // KR_RELOAD: with KR_DECK, its reload time
    std::optional<std::string> mana_charge;  // KR_MANACHARGE: with KR_DECK, its mana charge speed
    std::optional<std::string> capacity;     // KR_CAPACITY: with KR_DECK, its deck capacity
    bool unlimited = false;                  // KR_UNLIMITED: infinite spells in the world state
    std::optional<std::string> flask_start;  // KR_FLASKSTART: "amount" of water or "material:amount;..."
    bool flask_debug = false;                // KR_FLASKDBG: the script fields of a potion's components
    std::optional<std::string> full;         // KR_FULL: loose cards given to the entity world's inventory list
    // The test and diagnostic hooks of the materials step.
    TestHookSwitches test_hooks;
    // Test switches of the tick's "portals, test hooks" step.
    std::optional<std::string> conv_test;          // KR_CONVTEST: "x0:y0:x1:y1:material" converted at tick 30
    std::optional<std::string> elec_water;         // KR_ELECWATER: "x:y:radius:tick" material disc
    std::optional<std::string> elec_material;      // KR_ELECMAT: KR_ELECWATER's material (water)
    std::optional<std::string> throw_script;       // KR_THROWSCRIPT: throw script of the starting items, tick 10
    std::optional<std::string> interact_script;    // KR_INTERACTSCRIPT: a test interactable at tick 5
    std::optional<std::string> player_shot;        // KR_PLAYERSHOT: the player's shot script, tick 10
    bool projectile_log = false;                   // KR_PROJLOG: a line per live projectile slot
    std::optional<std::string> shot_script;        // KR_SHOTSCRIPT: shot script of the ranged creatures, tick 20
    std::optional<std::string> lua_file;           // KR_LUA: a Lua file run in the entity world's host
    std::optional<std::string> lua_frames;         // KR_LUAFRAME: KR_LUA's ticks, comma list (10)
    std::optional<std::string> kill_player;        // KR_KILLPLAYER: tick of the killing damage
    std::optional<std::string> perks;              // KR_PERKS: perk names for tools/perk_test.lua, tick 10
    bool energy_log = false;                       // KR_ENERGYLOG: the player's energy every 3rd tick
    std::optional<std::string> pool;               // KR_POOL: "material:radius" pool at the spawn, tick 5
    std::optional<std::string> water_scan;         // KR_WATERSCAN: a material's cells at tick 30
    bool stray_scan = false;                       // KR_STRAYSCAN: cells among water at tick 30
    std::optional<std::string> find_material;      // KR_FINDMAT: a material's cells and bounds at tick 20
    std::optional<std::string> material_count;     // KR_MATCOUNT: every N-th tick, material counts
    std::optional<std::string> material_count_of;  // KR_MATCOUNT_MATS: their materials (water,mud; * all)
    std::optional<std::string> region_rect;        // KR_REGION: "x:y:w:h" world rectangle as text
    std::optional<std::string> region_rect_at;     // KR_REGIONF: its tick (30)
    bool wand_debug = false;                       // KR_WANDDBG: the wands' records and sprites at tick 80
    bool joint_count = false;                      // KR_JOINTCOUNT: bodies and joint ends every 20th tick
    std::optional<std::string> body_track;         // KR_BODYTRACK: GPU slot whose bodies are printed every tick
    std::optional<std::string> body_list;          // KR_BODYLIST: tick of a line per body record
    std::optional<std::string> bodies;             // KR_BODIES: every N-th frame's body records of automated runs
    bool bodies_all = false;                       // KR_BODIESALL: KR_BODIES prints every record
    std::optional<std::string> embed_check;        // KR_EMBEDCHECK: every N-th frame's bodies inside static cells
    std::optional<std::string> test_fx;            // KR_TESTFX: entity file loaded as a child at tick 100
    std::optional<std::string> test_fx_on;         // KR_TESTFXON: its parents ("player" or creatures)
    // Test switches of the late step, after the last-frame checks.
    std::optional<std::string> money;            // KR_MONEY: the player's money at frame 3
    std::optional<std::string> teleport;         // KR_TELEPORT: "x:y:frame" (frame 5), ":nocd"
    std::optional<std::string> teleport_path;    // KR_TELEPATH: "frame:x:y,..." teleports
    std::optional<std::string> teleport_second;  // KR_TELEPORT2: "x:y:frame" teleport
    std::optional<std::string> root_list;        // KR_RTLIST: frame of the root entity list
    std::optional<std::string> emitter_list;     // KR_EMITLIST: frame of the emitter list
    bool entity_list = false;                    // KR_ENTLIST: the creatures near the player, frame 8
    std::optional<std::string> player_log;       // KR_PLAYERLOG: first of 40 frames of player lines
    std::optional<std::string> hang_at;          // KR_HANGAT: frame at which the main thread hangs for good
    // The debug tools.
    std::optional<std::string> cheat_test;  // KR_CHEATTEST: the scripted debug session; its value is typed as the filter
    std::optional<std::string> cheat_pick;  // KR_CHEATPICK: the test wand picked up at 47, number key 1-8 pressed at 50
    std::optional<std::string> test_deck;   // KR_TESTDECK: the test wand's cards, comma separated ("1": the built-in deck)
    std::optional<std::string> test_cast;   // KR_TESTCAST: the test wand's spells per cast (25)
    bool open_panels = false;               // KR_OPENPANELS: castprobe opens the spell panel and the wand maker
    std::optional<std::string> maker_test;  // KR_MAKERTEST: "deck|always cast" made into a wand at frame 30
};

// The one reader of the environment for the engine core.
CoreSwitches read_core_switches();
// The process's core switches: read on first use, which start-up makes its
// first step; tests set fields here.
CoreSwitches& core_switches();

// A valued switch as the C text its parsers take; null when unset.
inline const char* switch_text(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

}  // namespace kr
