#include "core/startup/core_switches.h"

#include <cstdlib>

namespace kr {

namespace {

std::optional<std::string> text_of(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

bool is_set(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace

CoreSwitches read_core_switches() {
    CoreSwitches s;
    s.unbuffered = is_set("KR_UNBUF");
    s.window_size = text_of("KR_WIN");
    s.gpu_lua = is_set("KR_GPU_LUA");
    s.profile = is_set("KR_PROFILE");
    s.perf_auto = text_of("KR_PERF_AUTO");
    s.perf_at = text_of("KR_PERF_AT");
    s.cpu_busy = text_of("KR_CPU_BUSY");
    s.start_delay = text_of("KR_STARTDELAY");
    s.render_alpha = text_of("KR_RENDER_ALPHA");
    s.gpu_rigid = is_set("KR_GPU_RIGID");
    s.twin_log = is_set("KR_TWINLOG");
    s.electricity_log = is_set("KR_ELECLOG");
    s.collision_debug = is_set("KR_COLLDBG");
    s.no_displace = is_set("KR_NODISPLACE");
    s.all_tiles_awake = is_set("KR_ALLTILES");
    s.no_fog = is_set("KR_NOFOG");
    s.no_glow = is_set("KR_NOGLOW");
    s.no_light = is_set("KR_NOLIGHT");
    s.sky_debug = is_set("KR_SKYDBG");
    s.time_of_day = text_of("KR_TOD");
    s.time_of_day_speed = text_of("KR_TODSPEED");
    s.fog = text_of("KR_FOG");
    s.sky_open = is_set("KR_SKYOPEN");
    s.sky_grid = is_set("KR_SKYGRID");
    s.shot_sequence = text_of("KR_SHOTSEQ");
    s.clip_log = is_set("KR_CLIP_LOG");
    s.column = text_of("KR_COLUMN");
    s.cells = text_of("KR_CELLS");
    s.material_histogram = text_of("KR_MATHIST");
    s.camera_trace = is_set("KR_CAMTRACE");
    s.free_camera = text_of("KR_FREECAM");
    s.far_hold = text_of("KR_FARHOLD");
    s.far_log = is_set("KR_FARLOG");
    s.wang_dump = text_of("KR_WANGDUMP");
    s.fog_types = is_set("KR_FOGTYPES");
    s.no_store = is_set("KR_NO_STORE");
    s.region = is_set("KR_REGION");
    const std::optional<std::string> hop = text_of("KR_HOP");
    s.hop = hop ? std::atoi(hop->c_str()) : 0;
    s.hop_back = is_set("KR_HOPBACK");
    s.async_test = is_set("KR_ASYNCTEST");
    s.frame_stat = is_set("KR_FRAMESTAT");
    s.tile_log = is_set("KR_TILELOG");
    s.portals = is_set("KR_PORTALS");
    s.ent_log = is_set("KR_ENT_LOG");
    s.all_unlocked = is_set("KR_ALLUNLOCKED");
    s.kill_log = is_set("KR_KILLLOG");
    s.edit_log = is_set("KR_EDITLOG");
    s.no_scripts = is_set("KR_NOSCRIPTS");
    s.inventory_open_at = text_of("KR_INVOPEN");
    s.click_at = text_of("KR_CLICKAT");
    s.mouse = text_of("KR_MOUSE");
    s.inventory_drag = text_of("KR_INVDRAG");
    s.auto_walk = text_of("KR_AUTOWALK");
    s.bury = text_of("KR_BURY");
    s.stuck_log = is_set("KR_STUCKLOG");
    s.click_log = is_set("KR_CLICKLOG");
    s.down_from = text_of("KR_DOWN");
    s.down_until = text_of("KR_DOWNEND");
    s.shot_log = is_set("KR_SHOTLOG");
    s.workshop = is_set("KR_WORKSHOP");
    s.hp_log = text_of("KR_HPLOG");
    s.enable_tag = text_of("KR_ENABLETAG");
    s.flash_log = is_set("KR_FLASHLOG");
    s.spell = text_of("KR_SPELL");
    s.deck = text_of("KR_DECK");
    s.mana = text_of("KR_MANA");
    s.fire_wait = text_of("KR_FIREWAIT");
    s.reload = text_of("KR_RELOAD");
    s.mana_charge = text_of("KR_MANACHARGE");
    s.capacity = text_of("KR_CAPACITY");
    s.unlimited = is_set("KR_UNLIMITED");
    s.flask_start = text_of("KR_FLASKSTART");
    s.flask_debug = is_set("KR_FLASKDBG");
    s.full = text_of("KR_FULL");
    s.test_hooks = parse_test_hook_switches(text_of);
    s.host_physics = parse_host_physics_switches(text_of);
    s.conv_test = text_of("KR_CONVTEST");
    s.elec_water = text_of("KR_ELECWATER");
    s.elec_material = text_of("KR_ELECMAT");
    s.throw_script = text_of("KR_THROWSCRIPT");
    s.interact_script = text_of("KR_INTERACTSCRIPT");
    s.player_shot = text_of("KR_PLAYERSHOT");
    s.projectile_log = is_set("KR_PROJLOG");
    s.shot_script = text_of("KR_SHOTSCRIPT");
    s.lua_file = text_of("KR_LUA");
    s.lua_frames = text_of("KR_LUAFRAME");
    s.kill_player = text_of("KR_KILLPLAYER");
    s.perks = text_of("KR_PERKS");
    s.energy_log = is_set("KR_ENERGYLOG");
    s.pool = text_of("KR_POOL");
    s.water_scan = text_of("KR_WATERSCAN");
    s.stray_scan = is_set("KR_STRAYSCAN");
    s.find_material = text_of("KR_FINDMAT");
    s.material_count = text_of("KR_MATCOUNT");
    s.material_count_of = text_of("KR_MATCOUNT_MATS");
    s.region_rect = text_of("KR_REGION");
    s.region_rect_at = text_of("KR_REGIONF");
    s.wand_debug = is_set("KR_WANDDBG");
    s.test_fx = text_of("KR_TESTFX");
    s.test_fx_on = text_of("KR_TESTFXON");
    s.money = text_of("KR_MONEY");
    s.teleport = text_of("KR_TELEPORT");
    s.teleport_path = text_of("KR_TELEPATH");
    s.teleport_second = text_of("KR_TELEPORT2");
    s.root_list = text_of("KR_RTLIST");
    s.emitter_list = text_of("KR_EMITLIST");
    s.entity_list = is_set("KR_ENTLIST");
    s.player_log = text_of("KR_PLAYERLOG");
    return s;
}

CoreSwitches& core_switches() {
    static CoreSwitches switches = read_core_switches();
    return switches;
}

}  // namespace kr
