/*
 * Turns the process environment into one CoreSwitches record that the engine core shares. Presence
 * flags become booleans and most valued switches keep their raw text for the step that uses them,
 * while a few are converted here to numbers or parsed structures. core_switches fills the record
 * on its first call and hands out the same object afterwards, so a variable changed later has no
 * effect on it.
 */
#include "core/startup/core_switches.h"

#include <cstdlib>

#include "platform/env_text.h"

namespace kr {

namespace {

// A frame number, as atoi reads it; unset when the variable is missing.
std::optional<int> frame_switch(const char* name) {
    const std::optional<std::string> text = env_text(name);
    // Keeps a missing variable apart from a value of 0, which is a valid frame number.
    if (!text) return std::nullopt;
    // Text after the leading digits is dropped, so "12abc" gives 12. Text without a leading number
    // gives 0 and still counts as set.
    return std::atoi(text->c_str());
}

}  // namespace

// Each call reads the environment afresh into a new record and leaves the shared one alone.
// Switches that are not set keep the defaults of the struct or become empty optionals.
CoreSwitches read_core_switches() {
    CoreSwitches s;
    s.unbuffered = env_is_set("KR_UNBUF");
    s.window_size = env_text("KR_WIN");
    s.gpu_lua = env_is_set("KR_GPU_LUA");
    s.profile = env_is_set("KR_PROFILE");
    s.perf_auto = env_text("KR_PERF_AUTO");
    s.perf_at = env_text("KR_PERF_AT");
    s.cpu_busy = env_text("KR_CPU_BUSY");
    s.start_delay = env_text("KR_STARTDELAY");
    s.render_alpha = env_text("KR_RENDER_ALPHA");
    s.gpu_rigid = env_is_set("KR_GPU_RIGID");
    s.twin_log = env_is_set("KR_TWINLOG");
    s.collision_debug = env_is_set("KR_COLLDBG");
    s.no_displace = env_is_set("KR_NODISPLACE");
    s.all_tiles_awake = env_is_set("KR_ALLTILES");
    // The switches named no_ turn something off, so their false default leaves it on in a run
    // without variables.
    s.no_fog = env_is_set("KR_NOFOG");
    s.no_glow = env_is_set("KR_NOGLOW");
    s.no_light = env_is_set("KR_NOLIGHT");
    s.sky_debug = env_is_set("KR_SKYDBG");
    s.shot_sequence = env_text("KR_SHOTSEQ");
    s.column = env_text("KR_COLUMN");
    s.cells = env_text("KR_CELLS");
    s.material_histogram = env_text("KR_MATHIST");
    s.camera_trace = env_is_set("KR_CAMTRACE");
    s.free_camera = env_text("KR_FREECAM");
    s.far_hold = env_text("KR_FARHOLD");
    s.far_log = env_is_set("KR_FARLOG");
    s.wang_dump = env_text("KR_WANGDUMP");
    s.fog_types = env_is_set("KR_FOGTYPES");
    s.no_store = env_is_set("KR_NO_STORE");
    // The same variable is read again further down as the text of a rectangle. Setting a rectangle
    // therefore also turns on this flag.
    s.region = env_is_set("KR_REGION");
    const std::optional<std::string> hop = env_text("KR_HOP");
    // Missing, "0" and text without a number all end as 0, which hop_distance treats as no hops.
    s.hop = hop ? std::atoi(hop->c_str()) : 0;
    s.hop_back = env_is_set("KR_HOPBACK");
    s.async_test = env_is_set("KR_ASYNCTEST");
    s.frame_stat = env_is_set("KR_FRAMESTAT");
    s.ai_slow = env_is_set("KR_AISLOW");
    s.path_log = env_is_set("KR_PATHLOG");
    s.ai_steer = env_is_set("KR_AISTEER");
    // Assigned only when the variable exists, since the default -1 has its own meaning.
    // KR_AIDEPTH=0 is thus a real depth of 0, not the default.
    if (const std::optional<std::string> depth = env_text("KR_AIDEPTH")) s.ai_depth = std::atoi(depth->c_str());
    s.fish_log = env_is_set("KR_FISHLOG");
    s.perf_log = env_is_set("KR_PERFLOG");
    // The default -1 survives only when the variable is missing; text without a number gives tick
    // 0.
    if (const std::optional<std::string> interact = env_text("KR_INTERACT")) s.interact = std::atoi(interact->c_str());
    if (const std::optional<std::string> box_dump = env_text("KR_BOXDUMP")) s.box_dump = std::atoi(box_dump->c_str());
    s.tile_log = env_is_set("KR_TILELOG");
    s.portals = env_is_set("KR_PORTALS");
    s.ent_log = env_is_set("KR_ENT_LOG");
    s.all_unlocked = env_is_set("KR_ALLUNLOCKED");
    s.kill_log = env_is_set("KR_KILLLOG");
    s.damage_number_log = env_is_set("KR_DMGNUMLOG");
    s.arm_log = env_is_set("KR_ARMLOG");
    s.hand_log = env_is_set("KR_HANDLOG");
    s.no_npc_hands = env_is_set("KR_NONPCHAND");
    s.edit_log = env_is_set("KR_EDITLOG");
    s.no_scripts = env_is_set("KR_NOSCRIPTS");
    s.no_ai = env_is_set("KR_NOAI");
    s.kick_at = frame_switch("KR_KICKAT");
    // Parsed here rather than kept as text, so users of the field get the finished structure.
    // Without the variable the parser is not called and the field stays empty.
    if (const std::optional<std::string> convert = env_text("KR_CONVERT")) s.convert = parse_convert_switch(*convert);
    s.physics_ai_debug = env_is_set("KR_PAIDBG");
    s.gold_spam = frame_switch("KR_GOLDSPAM");
    s.edit_wands = env_is_set("KR_EDITWANDS");
    s.throw_wand = frame_switch("KR_THROWWAND");
    s.throw_flask = frame_switch("KR_THROW");
    s.drink = frame_switch("KR_DRINK");
    s.pop_pick = env_text("KR_POPPICK");
    s.hp_log = env_text("KR_HPLOG");
    s.enable_tag = env_text("KR_ENABLETAG");
    s.flash_log = env_is_set("KR_FLASHLOG");
    s.spell = env_text("KR_SPELL");
    s.deck = env_text("KR_DECK");
    // Read whether or not KR_DECK is set. This function does not check switches that belong
    // together, so the step that uses them has to look at both.
    s.mana = env_text("KR_MANA");
    s.fire_wait = env_text("KR_FIREWAIT");
    s.reload = env_text("KR_RELOAD");
    s.mana_charge = env_text("KR_MANACHARGE");
    s.capacity = env_text("KR_CAPACITY");
    s.unlimited = env_is_set("KR_UNLIMITED");
    s.flask_start = env_text("KR_FLASKSTART");
    s.flask_debug = env_is_set("KR_FLASKDBG");
    s.full = env_text("KR_FULL");
    // Passes the function env_text itself, not a value: the parser looks up its own variables
    // through it, and their names do not appear here.
    s.test_hooks = parse_test_hook_switches(env_text);
    s.conv_test = env_text("KR_CONVTEST");
    s.elec_water = env_text("KR_ELECWATER");
    s.elec_material = env_text("KR_ELECMAT");
    s.throw_script = env_text("KR_THROWSCRIPT");
    s.interact_script = env_text("KR_INTERACTSCRIPT");
    s.player_shot = env_text("KR_PLAYERSHOT");
    s.projectile_log = env_is_set("KR_PROJLOG");
    s.shot_script = env_text("KR_SHOTSCRIPT");
    s.lua_file = env_text("KR_LUA");
    // An unset variable stays empty here. Defaults such as tick 10 are not filled in, so the step
    // that uses the value must supply them.
    s.lua_frames = env_text("KR_LUAFRAME");
    s.kill_player = env_text("KR_KILLPLAYER");
    s.perks = env_text("KR_PERKS");
    s.energy_log = env_is_set("KR_ENERGYLOG");
    s.pool = env_text("KR_POOL");
    s.water_scan = env_text("KR_WATERSCAN");
    s.stray_scan = env_is_set("KR_STRAYSCAN");
    s.find_material = env_text("KR_FINDMAT");
    s.material_count = env_text("KR_MATCOUNT");
    s.material_count_of = env_text("KR_MATCOUNT_MATS");
    s.region_rect = env_text("KR_REGION");
    s.region_rect_at = env_text("KR_REGIONF");
    s.wand_debug = env_is_set("KR_WANDDBG");
    s.joint_count = env_is_set("KR_JOINTCOUNT");
    s.body_track = env_text("KR_BODYTRACK");
    s.body_list = env_text("KR_BODYLIST");
    s.bodies = env_text("KR_BODIES");
    s.bodies_all = env_is_set("KR_BODIESALL");
    s.embed_check = env_text("KR_EMBEDCHECK");
    s.test_fx = env_text("KR_TESTFX");
    s.test_fx_on = env_text("KR_TESTFXON");
    s.money = env_text("KR_MONEY");
    // The three teleport switches are stored separately, and none replaces another when several
    // are set.
    s.teleport = env_text("KR_TELEPORT");
    s.teleport_path = env_text("KR_TELEPATH");
    s.teleport_second = env_text("KR_TELEPORT2");
    s.root_list = env_text("KR_RTLIST");
    s.emitter_list = env_text("KR_EMITLIST");
    s.entity_list = env_is_set("KR_ENTLIST");
    s.player_log = env_text("KR_PLAYERLOG");
    s.hang_at = env_text("KR_HANGAT");
    s.cheat_test = env_text("KR_CHEATTEST");
    s.cheat_pick = env_text("KR_CHEATPICK");
    s.test_deck = env_text("KR_TESTDECK");
    s.test_cast = env_text("KR_TESTCAST");
    s.open_panels = env_is_set("KR_OPENPANELS");
    s.maker_test = env_text("KR_MAKERTEST");
    return s;
}

// The local static is initialised once, even if several threads make the first call together.
// Callers get a mutable reference, so a field set by a test is seen by all later readers. That
// guarantee does not cover such writes, so set fields before other threads read them.
CoreSwitches& core_switches() {
    static CoreSwitches switches = read_core_switches();
    return switches;
}

}  // namespace kr
