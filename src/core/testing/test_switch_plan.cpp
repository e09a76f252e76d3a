/*
 * Turns the raw texts of the test switches into typed values in a single plan, which the tick's
 * switches then read without parsing anything. parse_test_switches goes through the switches one
 * by one, handing structured texts to a small parser for each format and copying plain flags and
 * strings unchanged. The parsers share one convention: a text that is absent or lacks its required
 * parts gives an empty optional, while optional parts fall back to a default. List formats are
 * split at commas first, and pieces that do not parse are dropped one at a time.
 */
#include "core/testing/test_switch_plan.h"

#include <cstdio>

#include "core/startup/core_switches.h"

namespace kr {

namespace {

// Reads the leading integer and ignores what follows, so "12abc" gives 12, while "abc" and an
// empty text give no value.
std::optional<int> number_of(const std::optional<std::string>& text) {
    int n = 0;
    if (!text || std::sscanf(text->c_str(), "%d", &n) != 1) return std::nullopt;
    return n;
}

std::optional<ConvTest> parse_conv_test(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    ConvTest c;
    char material[64] = {};
    // The width of 63 leaves room for the terminator in the 64-byte buffer, and %s stops at white
    // space, so the name cannot contain any. All five parts are required.
    if (std::sscanf(text->c_str(), "%f:%f:%f:%f:%63s", &c.x0, &c.y0, &c.x1, &c.y1, material) != 5) return std::nullopt;
    c.material = material;
    return c;
}

std::optional<MaterialDisc> parse_elec_water(const std::optional<std::string>& text,
                                             const std::optional<std::string>& material) {
    if (!text) return std::nullopt;
    MaterialDisc d;
    if (std::sscanf(text->c_str(), "%f:%f:%f:%d", &d.x, &d.y, &d.radius, &d.tick) != 4) return std::nullopt;
    // The material comes from a switch of its own, and water is used when that one is unset.
    d.material = material.value_or("water");
    return d;
}

std::optional<MaterialDisc> parse_pool(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    MaterialDisc d;
    d.radius = 14;
    char material[64] = {};
    // Just the name is required: "oil" keeps the radius of 14 set above and "oil:20" replaces it.
    // A text starting with a colon matches nothing and an empty one returns EOF, which is
    // negative; the test for less than 1 catches both.
    if (std::sscanf(text->c_str(), "%63[^:]:%f", material, &d.radius) < 1) return std::nullopt;
    d.material = material;
    return d;
}

std::optional<RegionRect> parse_region(const std::optional<std::string>& text, const std::optional<std::string>& tick) {
    if (!text) return std::nullopt;
    RegionRect r;
    if (std::sscanf(text->c_str(), "%d:%d:%d:%d", &r.x, &r.y, &r.w, &r.h) != 4) return std::nullopt;
    // A missing or unreadable tick falls back to 30 and does not discard the rectangle.
    r.tick = number_of(tick).value_or(30);
    return r;
}

// The comma-separated pieces of a text, empty ones included.
std::vector<std::string> comma_pieces(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // When no comma is left, the length becomes a huge number, which substr cuts to the end of
        // the text. "a,,b" gives "a", an empty piece and "b", and an empty text gives one empty
        // piece.
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::vector<int> parse_lua_ticks(const std::optional<std::string>& text) {
    // An unset switch means tick 10, but a text that is set without any readable number gives an
    // empty list, and then no tick is chosen.
    if (!text) return {10};
    std::vector<int> ticks;
    for (const std::string& piece : comma_pieces(*text))
        if (const std::optional<int> n = number_of(piece)) ticks.push_back(*n);
    return ticks;
}

}  // namespace

std::optional<TeleportAt> parse_teleport(const std::string& text) {
    TeleportAt t;
    int frame = 0;
    const int n = std::sscanf(text.c_str(), "%lf:%lf:%d", &t.x, &t.y, &frame);
    if (n < 2) return std::nullopt;
    // The frame is taken over only if the third part was read, so "10:20" keeps the default of 5.
    if (n == 3) t.frame = frame;
    return t;
}

std::vector<TeleportAt> parse_teleport_path(const std::string& text) {
    std::vector<TeleportAt> stops;
    for (const std::string& piece : comma_pieces(text)) {
        TeleportAt t;
        // The frame comes first here, while parse_teleport expects it last. Stops keep the order
        // of the text and are not sorted by frame.
        if (std::sscanf(piece.c_str(), "%d:%lf:%lf", &t.frame, &t.x, &t.y) == 3) stops.push_back(t);
    }
    return stops;
}

TestSwitchPlan parse_test_switches(const CoreSwitches& sw) {
    TestSwitchPlan p;
    p.conv_test = parse_conv_test(sw.conv_test);
    p.elec_water = parse_elec_water(sw.elec_water, sw.elec_material);
    p.throw_script = sw.throw_script;
    p.interact_script = sw.interact_script;
    p.player_shot = sw.player_shot;
    p.shot_script = sw.shot_script;
    p.projectile_log = sw.projectile_log;
    p.lua_file = sw.lua_file;
    p.lua_ticks = parse_lua_ticks(sw.lua_frames);
    p.kill_player = number_of(sw.kill_player);
    p.perks = sw.perks;
    p.energy_log = sw.energy_log;
    p.pool = parse_pool(sw.pool);
    p.water_scan = sw.water_scan;
    p.stray_scan = sw.stray_scan;
    p.find_material = sw.find_material;
    // Values below 1 are raised to 1 because cell_report_switches takes the tick modulo this
    // number. A text without a number leaves the count switched off.
    if (const std::optional<int> n = number_of(sw.material_count)) p.material_count_every = *n > 1 ? *n : 1;
    if (sw.material_count_of) p.material_count_of = *sw.material_count_of;
    p.region = parse_region(sw.region_rect, sw.region_rect_at);
    p.wand_debug = sw.wand_debug;
    p.joint_count = sw.joint_count;
    p.body_track = number_of(sw.body_track);
    p.body_list = number_of(sw.body_list);
    p.bodies = number_of(sw.bodies);
    p.bodies_all = sw.bodies_all;
    if (const std::optional<int> n = number_of(sw.embed_check)) p.embed_check = *n > 1 ? *n : 1;
    p.test_fx = sw.test_fx;
    // Any text other than "player" turns this off, including an empty one.
    p.test_fx_on_player = !sw.test_fx_on || *sw.test_fx_on == "player";
    p.money = sw.money;
    if (sw.teleport) p.teleport = parse_teleport(*sw.teleport);
    if (sw.teleport_second) p.teleport_second = parse_teleport(*sw.teleport_second);
    if (sw.teleport_path) p.teleport_path = parse_teleport_path(*sw.teleport_path);
    p.root_list = number_of(sw.root_list);
    p.emitter_list = number_of(sw.emitter_list);
    p.entity_list = sw.entity_list;
    p.player_log = number_of(sw.player_log);
    p.hang_at = number_of(sw.hang_at);
    return p;
}

}  // namespace kr
