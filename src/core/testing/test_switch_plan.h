#pragma once
// The test switches of the frame loop, parsed once from their texts before the
// first frame. A value that does not match its format leaves its switch unset.
#include <optional>
#include <string>
#include <vector>

namespace kr {

struct CoreSwitches;

struct ConvTest {  // KR_CONVTEST
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string material;
};

struct MaterialDisc {  // KR_ELECWATER, KR_POOL
    float x = 0, y = 0, radius = 0;
    int tick = 0;  // KR_ELECWATER only
    std::string material;
};

struct RegionRect {  // KR_REGION
    int x = 0, y = 0, w = 0, h = 0;
    int tick = 30;
};

struct TeleportAt {  // KR_TELEPORT, KR_TELEPORT2, one stop of KR_TELEPATH
    double x = 0, y = 0;
    int frame = 5;
};

struct TestSwitchPlan {
    // The tick's switches.
    std::optional<ConvTest> conv_test;
    std::optional<MaterialDisc> elec_water;
    std::optional<std::string> throw_script, interact_script, player_shot, shot_script;
    bool projectile_log = false;
    std::optional<std::string> lua_file;
    std::vector<int> lua_ticks;  // any of them runs KR_LUA
    std::optional<int> kill_player;
    std::optional<std::string> perks;
    bool energy_log = false;
    std::optional<MaterialDisc> pool;  // radius 14 unless given
    std::optional<std::string> water_scan;
    bool stray_scan = false;
    std::optional<std::string> find_material;
    std::optional<int> material_count_every;  // max(1, N)
    std::string material_count_of = "water,mud";
    std::optional<RegionRect> region;
    bool wand_debug = false;
    bool joint_count = false;
    std::optional<int> body_track, body_list;
    std::optional<std::string> test_fx;
    bool test_fx_on_player = true;  // KR_TESTFXON unset or "player"; else the creatures
    // The late step's switches.
    std::optional<std::string> money;
    std::optional<TeleportAt> teleport, teleport_second;
    std::vector<TeleportAt> teleport_path;
    std::optional<int> root_list, emitter_list;
    bool entity_list = false;
    std::optional<int> player_log;  // first of the 40 frames; every frame's player line with it
    std::optional<int> bodies;      // KR_BODIES: frames 2, 6 and 10, and every N-th when N > 1
    bool bodies_all = false;
    std::optional<int> embed_check;  // every max(1, N)-th frame
    std::optional<int> hang_at;     // a hung main thread, for the tests of a stop that goes unanswered
};

TestSwitchPlan parse_test_switches(const CoreSwitches& sw);

// "x:y:frame" with the frame 5 when its part is missing or not a number.
std::optional<TeleportAt> parse_teleport(const std::string& text);
// Comma-separated "frame:x:y" stops; pieces that do not match are left out.
std::vector<TeleportAt> parse_teleport_path(const std::string& text);

}  // namespace kr
