/*
 * Runs the material area checkers in two passes. The first finds the checkers due this frame and
 * copies their box and settings into a list; the second counts cells through the caller's
 * function, fires the entity's Lua handlers and may kill the entity. Handlers can change the
 * world, so they run only after the walk over the components is over, and each step after them
 * looks its entity or component up again. In failure mode a checker tests one line of its box at a
 * time and keeps its place in a field of the component.
 */
#include "behaviours/area_checkers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entities/entity_runtime.h"
#include "lua/lua_switches.h"

namespace kr {

namespace {

constexpr const char* kChecker = "MaterialAreaCheckerComponent";
constexpr const char* kCursor = "_kr_area_cursor";

// A snapshot in world coordinates, so that the acting pass does not depend on component fields
// which an earlier checker's script may have changed.
struct AreaCheck {
    int entity = 0, component = 0;
    bool look_for_failure = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string material{}, material2{};
    int count_min = 0;
};

// The stored text of the field, created empty when missing.
std::string& field_text(EntityRuntime& world, int component, const char* field) {
    // The component must exist, as the lookup is not tested for null.
    return world.find_component(component)->fields[field];
}

// In failure mode the box shrinks to the cursor's line, and the cursor moves on.
void narrow_to_line(EntityRuntime& world, AreaCheck& check, double ax0, double ay0, double ax1, double ay1,
                    const EntityRecord& e) {
    // The cursor steps along the longer side, so each line spans the shorter one. A box 4 wide and
    // 10 high is tested row by row.
    const bool rows = ax1 - ax0 <= ay1 - ay0;
    const int lo = int(rows ? ay0 : ax0), hi = int(rows ? ay1 : ax1);
    auto& fields = world.find_component(check.component)->fields;
    auto cursor = fields.find(kCursor);
    // The stored cursor is clamped because the box may have changed since it was written. The
    // inner max keeps the bounds in order, as std::clamp requires, when the box is inverted.
    const int line = cursor == fields.end() ? lo : std::clamp(std::atoi(cursor->second.c_str()), lo, std::max(lo, hi));
    // Wraps after the last line: for -2 to 2 the cursor goes -2, -1, 0, 1, 2 and then -2 again.
    fields[kCursor] = std::to_string(line == hi ? lo : line + 1);
    if (rows) check.y0 = check.y1 = line + int(e.y);
    else check.x0 = check.x1 = line + int(e.x);
}

void act(EntityRuntime& world, const AreaCheck& check, const AreaCount& count) {
    // Carries the mode into the count and the number of examined cells out of it, so it must be
    // read only after the call.
    int examined = check.look_for_failure ? 1 : 0;
    const int matches = count(check.x0, check.y0, check.x1, check.y1, check.material, check.material2, examined);
    if (matches < 0) return;
    // Failure mode fires on a single cell that does not match. Otherwise a count_min below 1 asks
    // for the whole box, while 5 is met by 5 matches out of 20 cells.
    const bool fires = check.look_for_failure ? matches < examined
                                              : (check.count_min < 1 ? matches == examined : matches >= check.count_min);
    if (lua_switches().event_log && check.look_for_failure)
        std::printf("frame %d: area checker %d box (%.0f,%.0f)-(%.0f,%.0f): %d of %d cells match%s%c",
                    world.frame_number(), check.entity, check.x0, check.y0, check.x1, check.y1, matches, examined,
                    fires ? ": FAILED" : "", '\n');
    if (!fires || !world.is_alive(check.entity)) return;
    const std::string event = check.look_for_failure ? "material_area_checker_failed" : "material_area_checker_success";
    const std::string handler = "script_" + event;
    // The handlers are gathered before the first one runs, so components added or changed by a
    // script do not alter this event's list.
    std::vector<std::pair<int, std::string>> scripts;
    for (const int c : world.get_components(check.entity, "LuaComponent", "", false)) {
        const std::string file = world.component_text_or(c, handler, "");
        if (!file.empty()) scripts.emplace_back(c, file);
    }
    for (const auto& [c, file] : scripts) {
        // Looked up for each script, since the one before may have removed the entity or moved it;
        // the next handler gets the current position.
        const EntityRecord* e = world.find_entity(check.entity);
        if (!e) break;
        world.run_script(check.entity, c, file, event, {LVal::number(e->x), LVal::number(e->y)});
    }
    if (world.find_component(check.component) && field_text(world, check.component, "kill_after_message") == "1")
        world.kill_entity(check.entity);
}

}  // namespace

void run_material_area_checkers(EntityRuntime& world, const AreaCount& count, const BoxAllowed& allowed) {
    if (!count) return;
    std::vector<AreaCheck> pending;
    const int frame = world.frame_number();
    for (const int id : world.entities_with_component(kChecker)) {
        for (const int c : world.get_components(id, kChecker, "", false)) {
            // At least 1, which keeps the modulo below from dividing by zero; a value of 0 means
            // every frame.
            const int every = std::max(1, int(world.component_float_field(c, "update_every_x_frame")));
            // Adding the component id spreads the work over frames: with an interval of 10,
            // component 3 is due on frames 7, 17 and 27. The sum is 64-bit so that it cannot
            // overflow.
            if ((int64_t(frame) + c) % every != 0) continue;
            const EntityRecord& e = *world.find_entity(id);
            const double ax0 = world.component_float_field(c, "area_aabb.min_x");
            const double ay0 = world.component_float_field(c, "area_aabb.min_y");
            const double ax1 = world.component_float_field(c, "area_aabb.max_x");
            const double ay1 = world.component_float_field(c, "area_aabb.max_y");
            AreaCheck check{id, c, false, ax0 + e.x, ay0 + e.y, ax1 + e.x, ay1 + e.y};
            const std::string& failure = field_text(world, c, "look_for_failure");
            // An empty or missing field selects failure mode; success mode needs some other text,
            // such as "0".
            check.look_for_failure = failure.empty() || failure == "1";
            check.material = field_text(world, c, "material");
            check.material2 = field_text(world, c, "material2");
            check.count_min = int(world.component_float_field(c, "count_min"));
            // Comes before the narrowing, so a box that may not be examined leaves the cursor in
            // place and no line is skipped.
            if (allowed && !allowed(check.x0, check.y0, check.x1, check.y1)) continue;
            if (check.look_for_failure) narrow_to_line(world, check, ax0, ay0, ax1, ay1, e);
            pending.push_back(std::move(check));
        }
    }
    // Tested again here because a script of an earlier check may have killed this entity or
    // removed or disabled its checker.
    for (const AreaCheck& check : pending)
        if (world.is_alive(check.entity) && world.find_component(check.component) &&
            world.is_component_enabled(check.component))
            act(world, check, count);
}

}  // namespace kr
