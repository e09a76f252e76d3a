/*
 * Runs one tick of electricity over the cells the caller's tests describe. Sources spawn walker
 * entities on conductive cells, walkers step or jump from cell to cell and stamp the cells they
 * touch with the frame, and receivers look for fresh stamps around them and send events to their
 * entity. The stamp map in ElectricityState is what links the passes, and its random generator is
 * one stream shared by all walkers, so the order of the draws is part of the result. Spawns and
 * script events can change the world in the middle of a pass, so entities and components are
 * looked up again after them.
 */
#include "behaviours/electricity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/behaviour_switches.h"
#include "behaviours/field_writes.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr const char* kSource = "ElectricitySourceComponent";
constexpr const char* kWalker = "ElectricityComponent";
constexpr const char* kReceiver = "ElectricityReceiverComponent";
constexpr double kPi = 3.14159265358979323846;

// Truncated to an int, saturating; NaN is 0.
int whole(double v) { return v == v ? int(std::clamp(v, -2147483648.0, 2147483647.0)) : 0; }

// What the tick reads of the cells, with the missing tests answering no.
struct Cells {
    // Held by reference, so a Cells must not outlive the ops it was built from.
    const ElectricityCellOps& ops;
    bool occupied(int x, int y) const { return ops.cell_occupied && ops.cell_occupied(x, y); }
    bool conducts(int x, int y) const { return occupied(x, y) && ops.cell_conducts && ops.cell_conducts(x, y); }
    bool burnable(int x, int y) const { return ops.cell_burnable && ops.cell_burnable(x, y); }
    void ignite(int x, int y, int chance) const {
        if (ops.ignite_cell) ops.ignite_cell(x, y, chance);
    }
};

// The map may grow freely up to the limit, and only above it are old entries swept out. An entry
// of frame 40 survives a sweep at frame 100, one of frame 39 does not. The kept age must stay
// above kRecentMarkFrames, or a sweep would change what recently_marked answers.
void prune(ElectricityState::MarkedCells& marked, int frame) {
    if (marked.size() <= kMarkedCellsPruneAbove) return;
    std::erase_if(marked, [frame](const auto& entry) { return int64_t(frame) - entry.second > kMarkedCellsKeepFrames; });
}

// Scans the disc around the source row by row and spawns a walker on the first conductive,
// unmarked cell of a row. The position is copied out first, so the record is not read again once a
// spawn has happened. A negative radius scans nothing.
void emit(ElectricityState& state, EntityRuntime& world, int frame, const Cells& cells, int entity, int source) {
    const EntityRecord* e = world.find_entity(entity);
    const int x0 = whole(e->x), y0 = whole(e->y);
    const int r = std::min(whole(component_number(world, source, "radius", 0)), kElectricityMaxReach);
    const int interval = whole(component_number(world, source, "emission_interval_frames", 0));
    // The counts cover the whole square, not the disc that emission uses, and the scan is paid for
    // only when the log is on.
    if (behaviour_switches().electricity_log && frame % 60 == 0) {
        int occupied = 0, conductive = 0;
        for (int y = y0 - r; y <= y0 + r; ++y)
            for (int x = x0 - r; x <= x0 + r; ++x)
                if (cells.occupied(x, y)) {
                    ++occupied;
                    if (cells.conducts(x, y)) ++conductive;
                }
        std::printf("frame %d: source at (%d, %d) radius %d interval %d: %d cells, %d conductive%c", frame, x0, y0, r,
                    interval, occupied, conductive, '\n');
    }
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // Keeps the disc: with r = 2 the offset (2, 0) stays, while (2, 1) at about 2.24 is
            // skipped.
            if (std::sqrt(float(dx * dx + dy * dy)) > float(r)) continue;
            const int x = x0 + dx, y = y0 + dy;
            if (!cells.conducts(x, y) || state.recently_marked(x, y, frame)) continue;
            world.spawn_from_xml(kElectricityWalkerFile, x, y, 0, true, nullptr);
            // The next emission is set only after a spawn, so a source that finds no cell tries
            // again on the next frame.
            if (world.find_component(source)) set_component_number(world, source, "mNextEmission", frame + interval);
            // Leaves this row only; the next dy can spawn another walker.
            break;
        }
}

void run_sources(ElectricityState& state, EntityRuntime& world, int frame, const Cells& cells) {
    for (const int id : world.entities_with_component(kSource))
        for (const int c : world.get_components(id, kSource, "", false)) {
            // An earlier emission may have removed the entity or the component, so both are
            // checked before each use.
            if (!world.is_alive(id) || !world.find_component(c)) break;
            if (frame >= component_number(world, c, "mNextEmission", 0)) emit(state, world, frame, cells, id, c);
        }
}

// A walker's working copy for one tick, written back by move_walker only if it survives all its
// steps. Only the direction of vx, vy matters to the steps, not its length.
struct Walker {
    double px, py, vx, vy;
    float heat;  // probability_to_heat
};

// One step on a conductive cell: a turn of at most 135 degrees off the heading. False: the walker is stuck.
bool step_along(ElectricityState& state, int frame, const Cells& cells, Walker& w, int cx, int cy, double ux,
                double uy) {
    double fx = 0, fy = 0;
    int dx = 0, dy = 0;
    bool accepted = false;
    // Up to 17 random turns are tried, and the first onto an occupied, not recently marked cell
    // wins. That cell need not conduct; if it does not, the next step goes through jump_back.
    for (int attempt = 0; attempt < 17 && !accepted; ++attempt) {
        // Maps 0..1 onto -135..135 degrees; a draw of 0.5 goes straight on.
        const double a = double(state.random_unit()) * 3.0 * kPi / 2.0 - 3.0 * kPi / 4.0;
        // The heading is rotated and given length 2, then cut toward zero to whole cells: heading
        // (1, 0) turned by 45 degrees gives (1.41, 1.41), a step of (1, 1). A zero heading gives
        // no step at all.
        fx = 2.0 * (ux * std::cos(a) - uy * std::sin(a));
        fy = 2.0 * (ux * std::sin(a) + uy * std::cos(a));
        dx = int(fx);
        dy = int(fy);
        accepted = (dx != 0 || dy != 0) && cells.occupied(cx + dx, cy + dy) &&
                   !state.recently_marked(cx + dx, cy + dy, frame);
    }
    // With no turn accepted, the last one drawn is still taken if its cell conducts, even over a
    // fresh mark. For a zero heading that is the walker's own cell, so it stays put and marks it
    // again.
    if (!accepted && !cells.conducts(cx + dx, cy + dy)) return false;
    state.mark(cx + dx, cy + dy, frame);
    // Steps add up, so the heading has inertia: (6, 0) plus a sideways (0, 2) becomes (6, 2).
    w.vx += fx;
    w.vy += fy;
    w.px += dx;
    w.py += dy;
    return true;
}

// Off a conductive cell: a jump to the best unmarked conductive cell within 4, heating what burns on the way.
bool jump_back(ElectricityState& state, int frame, const Cells& cells, Walker& w, int cx, int cy, double ux,
               double uy) {
    bool found = false;
    int bx = 0, by = 0;
    // The square grows only while nothing was found, so a nearer ring wins over a better score
    // farther out. Each larger square covers the inner cells again, giving them another chance to
    // ignite.
    for (int half = 1; half <= 4 && !found; ++half) {
        // The floor also rejects cells: one straight behind at distance 4 scores -1 - 2 = -3 and
        // is not taken.
        double best = -3.0;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (!cells.occupied(x, y)) continue;
                if (!cells.conducts(x, y)) {
                    // The draw comes before the burnable test, so every occupied cell that does
                    // not conduct uses up one random number; swapping the two would change all
                    // later draws.
                    if (w.heat > state.random_unit() && cells.burnable(x, y))
                        cells.ignite(x, y, std::clamp(int(w.heat * 100.0f), 0, 100));
                    continue;
                }
                if (state.recently_marked(x, y, frame)) continue;
                // Never zero: the walker's own cell does not conduct here and was skipped above.
                const double d = std::sqrt(double(dx * dx + dy * dy));
                // Favours cells ahead and near: straight ahead at distance 1 scores 0.5, at
                // distance 3 it scores -0.5.
                const double score = (dx * ux + dy * uy) / d - d / 2.0;
                if (score > best) {
                    best = score;
                    bx = dx;
                    by = dy;
                    found = true;
                }
            }
    }
    if (!found) return false;
    // Marks the conductive cells around the point of departure, not the landing cell unless it is
    // adjacent. Cells with a recent mark keep their older frame.
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (cells.conducts(x, y) && !state.recently_marked(x, y, frame)) state.mark(x, y, frame);
    // Unlike step_along, the jump replaces the old heading.
    w.vx = bx;
    w.vy = by;
    w.px += bx;
    w.py += by;
    return true;
}

// Takes up to "speed" steps, then writes back position, heading and energy. A walker with either
// hack flag set is left alone and loses no energy.
void move_walker(ElectricityState& state, EntityRuntime& world, int frame, const Cells& cells, int entity, int c) {
    if (component_number(world, c, "hack_is_material_crack", 0) != 0 ||
        component_number(world, c, "hack_is_set_fire", 0) != 0)
        return;
    EntityRecord* e = world.find_entity(entity);
    Walker w{e->x, e->y, component_number(world, c, "mAvgDir.x", 0), component_number(world, c, "mAvgDir.y", 0),
             float(component_number(world, c, "probability_to_heat", 0))};
    const int speed = std::min(whole(component_number(world, c, "speed", 32)), kElectricityMaxReach);
    for (int s = 0; s < speed; ++s) {
        // Floor, not truncation, so that -0.5 belongs to cell -1 rather than 0.
        const int cx = whole(std::floor(w.px)), cy = whole(std::floor(w.py));
        const double length = std::hypot(w.vx, w.vy);
        const double ux = length > 0 ? w.vx / length : 0, uy = length > 0 ? w.vy / length : 0;
        const bool moved = cells.conducts(cx, cy) ? step_along(state, frame, cells, w, cx, cy, ux, uy)
                                                  : jump_back(state, frame, cells, w, cx, cy, ux, uy);
        // A stuck walker dies at once, and its steps of this tick are not written back.
        if (!moved) {
            world.kill_entity(entity);
            return;
        }
    }
    // Through the world's transform, so that the walker's GPU slot follows it.
    world.set_transform(entity, w.px, w.py, e->rotation, e->scale_x, e->scale_y);
    set_component_number(world, c, "mAvgDir.x", w.vx);
    set_component_number(world, c, "mAvgDir.y", w.vy);
    // Energy falls by one per tick, whatever the number of steps; a walker that arrives with 1
    // dies in this tick.
    const int energy = whole(component_number(world, c, "energy", 1000)) - 1;
    set_component_number(world, c, "energy", energy);
    if (energy <= 0) world.kill_entity(entity);
}

void run_walkers(ElectricityState& state, EntityRuntime& world, int frame, const Cells& cells) {
    for (const int id : world.entities_with_component(kWalker)) {
        if (!world.is_alive(id)) continue;
        const std::vector<int> walkers = world.get_components(id, kWalker, "", false);
        if (!walkers.empty()) move_walker(state, world, frame, cells, id, walkers.front());
    }
}

// Tests a full square, and a mark counts only while its cell is still occupied.
bool square_recently_marked(const ElectricityState& state, const Cells& cells, int frame, int cx, int cy, int r) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (cells.occupied(x, y) && state.recently_marked(x, y, frame)) return true;
    return false;
}

// Updates the last electrified frame, sends the repeating "electrified" event while active, and
// sends "switched" when the active state differs from that of the frame before.
void sense(ElectricityState& state, EntityRuntime& world, int frame, const Cells& cells, int entity, int c) {
    const EntityRecord* e = world.find_entity(entity);
    const int cx = whole(component_number(world, c, "offset_x", 0)) + whole(e->x);
    const int cy = whole(component_number(world, c, "offset_y", 0)) + whole(e->y);
    const int r = std::min(whole(component_number(world, c, "radius", 1)), kElectricityMaxReach);
    const int old_last = whole(component_number(world, c, "mLastFrameElectrified", -1000));
    const int last = square_recently_marked(state, cells, frame, cx, cy, r) ? frame : old_last;
    const int64_t active_time = whole(component_number(world, c, "active_time_frames", 1));
    // With an active time of 3 and a last frame of 100, frames 100 to 102 are active. Marks
    // themselves count as recent for 9 frames, so a single mark at frame 50 keeps a receiver with
    // active time 1 on through frame 59.
    const bool active = int64_t(frame) - last < active_time;
    // A negative interval, also the default, turns the repeating event off.
    const int electrified_every = whole(component_number(world, c, "electrified_msg_interval_frames", -1));
    if (active && electrified_every >= 0 && frame >= component_number(world, c, "mNextElectrifiedMsgFrame", 0)) {
        set_component_number(world, c, "mNextElectrifiedMsgFrame", double(frame) + electrified_every);
        world.send_script_event(entity, "script_electricity_receiver_electrified", "electricity_receiver_electrified",
                                {});
        // The event may have removed the component; then nothing is left to store or switch.
        if (!world.find_component(c)) return;
    }
    set_component_number(world, c, "mLastFrameElectrified", last);
    // No flag is stored: the same test is repeated for the previous frame with the old value. This
    // relies on the pass running every frame, since a change that falls in a skipped frame goes
    // unnoticed.
    const bool was_active = int64_t(frame) - 1 - old_last < active_time;
    if (active == was_active) return;
    const int switch_on_every = whole(component_number(world, c, "switch_on_msg_interval_frames", 0));
    if (active && switch_on_every > 0) {
        // Only switching on is throttled, and a switch held back here is not sent later, because
        // the next frame already sees the receiver as active.
        if (frame < component_number(world, c, "mNextSwitchOnMsgFrame", 0)) return;
        set_component_number(world, c, "mNextSwitchOnMsgFrame", double(frame) + switch_on_every);
    }
    if (behaviour_switches().electricity_log)
        std::printf("frame %d: receiver of entity %d (%s) switched %s%c", frame, entity, world.get_name(entity).c_str(),
                    active ? "on" : "off", '\n');
    LVal on;
    on.type = 1;
    on.bool_value = active;
    world.send_script_event(entity, "script_electricity_receiver_switched", "electricity_receiver_switched", {on});
}

void run_receivers(ElectricityState& state, EntityRuntime& world, int frame, const Cells& cells) {
    for (const int id : world.entities_with_component(kReceiver))
        for (const int c : world.get_components(id, kReceiver, "", false)) {
            if (!world.is_alive(id)) break;
            if (world.find_component(c)) sense(state, world, frame, cells, id, c);
        }
}

}  // namespace

size_t ElectricityState::CellKeyHash::operator()(uint64_t key) const { return cell_key_hash(key); }

// The key's low half is y, so the bytes of y are mixed in before those of x.
size_t ElectricityState::cell_key_hash(uint64_t key) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int byte = 0; byte < 8; ++byte) {
        h ^= (key >> (8 * byte)) & 0xff;
        h *= 0x100000001b3ull;
    }
    return size_t(h);
}

// Steps a 32-bit generator that wraps, and uses 15 of its bits. Dividing by 32767 makes both 0 and
// 1 possible results.
float ElectricityState::random_unit() {
    rng_state = rng_state * 214013u + 2531011u;
    return float((rng_state >> 16) & 0x7fff) / 32767.0f;
}

// A mark of frame 50 is recent through frame 59 and no longer at 60; the 64-bit difference cannot
// overflow.
bool ElectricityState::recently_marked(int x, int y, int frame) const {
    const auto it = marked_cells.find(cell_key(x, y));
    return it != marked_cells.end() && int64_t(frame) - it->second <= kRecentMarkFrames;
}

// Walkers must run before receivers, so that marks made in this tick are sensed in it. Sources
// come first and see only marks of earlier ticks.
void ElectricityState::update(EntityRuntime& world, int frame, const ElectricityCellOps& ops) {
    const Cells cells{ops};
    prune(marked_cells, frame);
    run_sources(*this, world, frame, cells);
    if (behaviour_switches().electricity_log && frame % 60 == 0)
        std::printf("frame %d: %zu sources %zu receivers %zu electricity walkers, %zu marked cells%c", frame,
                    world.entities_with_component(kSource).size(), world.entities_with_component(kReceiver).size(),
                    world.entities_with_component(kWalker).size(), marked_cells.size(), '\n');
    run_walkers(*this, world, frame, cells);
    run_receivers(*this, world, frame, cells);
}

double component_number(EntityRuntime& world, int component, const std::string& field, double fallback) {
    return world.component_number_or(component, field, fallback);
}

// A component that is gone is ignored, so callers may write after a spawn or an event.
void set_component_number(EntityRuntime& world, int component, const std::string& field, double value) {
    if (ComponentRecord* c = world.find_component(component)) put_field_float(c->fields, field, value);
}

}  // namespace kr
