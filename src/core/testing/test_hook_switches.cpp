/*
 * Builds the settings of the test hooks from text that a caller's lookup supplies by name. Each
 * formatted switch has its own parser, which returns nothing when the main text is unset or fills
 * too few fields; plain on/off switches only test whether a text exists. sscanf leaves the fields
 * it does not reach untouched, so optional trailing values keep the defaults of their struct. The
 * parsers share no state, and the result owns copies of the texts it keeps.
 */
#include "core/testing/test_hook_switches.h"

#include <cstdio>
#include <cstdlib>

namespace kr {

namespace {

// The fallback is for an unset switch only: a text that is not a number gives 0, as atof does.
double number_or(const SwitchText& text, const char* name, double fallback) {
    const std::optional<std::string> v = text(name);
    return v ? std::atof(v->c_str()) : fallback;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty list gives one empty piece, so
// the result always has at least one element.
std::vector<std::string> split_commas(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::optional<TestSpawnSwitch> test_spawn(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_TESTSPAWN");
    if (!v) return std::nullopt;
    TestSpawnSwitch s;
    s.files = split_commas(*v);
    s.up = number_or(text, "KR_TESTSPAWN_UP", 0);
    s.dx = number_or(text, "KR_TESTSPAWN_DX", 0);
    return s;
}

std::optional<TestShotSwitch> test_shot(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_TESTSHOT");
    TestShotSwitch s;
    if (!v || std::sscanf(v->c_str(), "%d", &s.frame) != 1) return std::nullopt;
    if (const std::optional<std::string> file = text("KR_TESTSHOTFILE")) s.file = *file;
    // The struct's own values serve as fallbacks, so an unset offset keeps 900 or 0.
    s.dx = number_or(text, "KR_TESTSHOTDX", s.dx);
    s.dy = number_or(text, "KR_TESTSHOTDY", s.dy);
    // Read into locals first, so that a text with only one coordinate leaves the position unset.
    double x = 0, y = 0;
    if (const std::optional<std::string> at = text("KR_TESTSHOTAT");
        at && std::sscanf(at->c_str(), "%lf:%lf", &x, &y) == 2)
        s.at = std::make_pair(x, y);
    return s;
}

std::optional<MatBoxSwitch> mat_box(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_MATBOX");
    MatBoxSwitch s;
    // The four bounds are required and the period is optional: "0:0:50:20" keeps 30, while
    // "0:0:50:20:5" sets 5.
    if (!v || std::sscanf(v->c_str(), "%d:%d:%d:%d:%d", &s.box.x0, &s.box.y0, &s.box.x1, &s.box.y1, &s.every) < 4)
        return std::nullopt;
    s.map = text("KR_MATBOX_MAP").has_value();
    return s;
}

std::optional<ListFileSwitch> list_file(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_LISTFILE");
    if (!v) return std::nullopt;
    ListFileSwitch s;
    s.text = *v;
    if (const std::optional<std::string> every = text("KR_LISTFILE_EVERY")) s.every = std::atoi(every->c_str());
    return s;
}

std::optional<TestHitSwitch> test_hit(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_TESTHIT");
    TestHitSwitch s;
    char file[128] = {};
    // Only the frame is required: "40" keeps damage 1 and an empty file, "40:2.5" changes the
    // damage alone. The file name is cut at 127 characters.
    if (!v || std::sscanf(v->c_str(), "%d:%lf:%127s", &s.frame, &s.damage, file) < 1) return std::nullopt;
    s.file = file;
    return s;
}

std::optional<BlastSpawnSwitch> blast_spawn(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_BLASTSPAWN");
    BlastSpawnSwitch s;
    // Everything up to the radius is required; "10:0:-5:30" keeps durability 100 and energy 20000.
    if (!v || std::sscanf(v->c_str(), "%d:%lf:%lf:%lf:%lf:%lf", &s.frame, &s.dx, &s.dy, &s.radius, &s.durability,
                          &s.energy) < 4)
        return std::nullopt;
    return s;
}

std::optional<SolidCountSwitch> solid_count(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_SOLIDCOUNT");
    if (!v) return std::nullopt;
    SolidCountSwitch s;
    s.period = std::atoi(v->c_str());
    // A separate box takes the numbers, so a malformed text cannot overwrite part of the very wide
    // default bounds.
    CellBox box;
    if (const std::optional<std::string> b = text("KR_SOLIDBOX");
        b && std::sscanf(b->c_str(), "%d:%d:%d:%d", &box.x0, &box.y0, &box.x1, &box.y1) == 4)
        s.box = box;
    return s;
}

std::optional<CellHistSwitch> cell_hist(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_CELLHIST");
    CellHistSwitch s;
    // No field is optional here; three numbers leave the switch unset.
    if (!v || std::sscanf(v->c_str(), "%d:%d:%d:%d", &s.x, &s.y, &s.width, &s.height) != 4) return std::nullopt;
    return s;
}

std::optional<FireTestSwitch> fire_test(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_FIRETEST");
    FireTestSwitch s;
    if (!v || std::sscanf(v->c_str(), "%d:%f:%f", &s.frame, &s.dx, &s.dy) < 1) return std::nullopt;
    return s;
}

std::optional<BounceFxSwitch> bounce_fx(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_BOUNCEFXAT");
    BounceFxSwitch s;
    // -1 marks the second frame as not given, which the struct's default of 0 could not be told
    // apart from a 0 in the text.
    s.second = -1;
    if (!v || std::sscanf(v->c_str(), "%d:%f:%f:%d", &s.frame, &s.dx, &s.dy, &s.second) < 3) return std::nullopt;
    // "20:5:0" puts the second shot at frame 30; a negative frame in the text is replaced the same
    // way.
    if (s.second < 0) s.second = s.frame + 10;
    return s;
}

std::optional<BombAtSwitch> bomb_at(const SwitchText& text) {
    const std::optional<std::string> v = text("KR_BOMBAT");
    BombAtSwitch s;
    // The frame and both offsets are required; a velocity part left out stays 0.
    if (!v || std::sscanf(v->c_str(), "%d:%f:%f:%f:%f", &s.frame, &s.dx, &s.dy, &s.vx, &s.vy) < 3) return std::nullopt;
    return s;
}

}  // namespace

TestHookSwitches parse_test_hook_switches(const SwitchText& text) {
    TestHookSwitches s;
    s.test_spawn = test_spawn(text);
    s.test_shot = test_shot(text);
    s.mat_box = mat_box(text);
    s.list_file = list_file(text);
    s.test_hit = test_hit(text);
    s.blast_spawn = blast_spawn(text);
    s.solid_count = solid_count(text);
    s.fire_count = text("KR_FIRECOUNT").has_value();
    s.cell_hist = cell_hist(text);
    s.fire_test = fire_test(text);
    s.bounce_fx = bounce_fx(text);
    s.bomb_at = bomb_at(text);
    return s;
}

}  // namespace kr
