// Pressure plates: pressed by a mortal entity standing inside the plate's box,
// or by enough non-empty cells in it; a change of state is sent to the plate's
// scripts.
#include <cstdio>

#include "entities/entity_runtime.h"
#include "entities/runtime_routines.h"
#include "entities/update_fields.h"
#include "lua/lua_switches.h"

namespace kr {

namespace {

constexpr int kDefaultCheckEvery = 30;

int field_whole_or(const FieldMap& fields, const std::string& name, double def) {
    return truncate_to_int(field_number_or(fields, name, def));
}

}  // namespace

// A due plate is tested for mortal entities first and then, unless that already confirms the
// pressed state, for cells. The state is written and the scripts are told only when the result
// differs from mState.
void EntityRuntime::check_pressure_plates() {
    for_each_enabled_component("PressurePlateComponent", [&](int plate, int id) {
        ComponentRecord* c = find_component(id);
        const EntityRecord* e = find_entity(plate);
        if (!c || !e || !e->alive) return;
        // A plate without the field counts as due at once, since the default is frame 0.
        if (frame_counter < field_whole_or(c->fields, "mNextCheckFrame", 0)) return;
        const int every = field_whole_or(c->fields, "check_every_x_frames", kDefaultCheckEvery);
        // The next check is set before the outcome is known, so the early returns below cannot
        // make the plate run again on the next frame. At frame 100 with an interval of 30 it is
        // due at 130.
        write_update_field(*this, *c, "mNextCheckFrame", std::to_string(frame_counter + every));

        // The box is stored relative to the plate and moved to its position here; the entity's
        // scale and rotation play no part.
        const double min_x = field_number_or(c->fields, "aabb_min.x", 0) + e->x;
        const double max_x = field_number_or(c->fields, "aabb_max.x", 0) + e->x;
        const double min_y = field_number_or(c->fields, "aabb_min.y", 0) + e->y;
        const double max_y = field_number_or(c->fields, "aabb_max.y", 0) + e->y;
        bool occupied = false;
        for (const auto& [other, o] : entities) {
            if (!o.alive || other == plate || !o.tags.count("mortal")) continue;
            if (min_x <= o.x && o.x <= max_x && min_y <= o.y && o.y <= max_y) {
                occupied = true;
                break;
            }
        }
        const int state = field_whole_or(c->fields, "mState", 0);
        if (lua_switches().event_log)
            std::printf("frame %d: plate %d at (%.0f, %.0f) rect (%.0f..%.0f, %.0f..%.0f) mortal %d state %d%c",
                        frame_counter, plate, e->x, e->y, min_x, max_x, min_y, max_y, int(occupied), state, '\n');
        // The cells could only confirm a plate that is already pressed, so the count is spared.
        if (occupied && state == 1) return;
        if (callbacks.count_cells_in_box) {
            const double pct = field_number_or(c->fields, "material_percent", 0);
            const int cells = callbacks.count_cells_in_box(truncate_to_int(min_x), truncate_to_int(min_y - 1),
                                                           truncate_to_int(max_x), truncate_to_int(max_y) - 1);
            // The percentage is used as a fraction of the box's area: 0.5 with a box of 10 by 4
            // gives 20, so 21 cells press the plate and 20 do not. At the default of 0 a single
            // cell is enough.
            if (truncate_to_int(pct * (max_y - min_y) * (max_x - min_x)) < cells) occupied = true;
            c = find_component(id);  // the host may have called back into the runtime
            if (!c) return;
        }
        if (int(occupied) == state) return;
        // The new state is stored before the event goes out, so a script that reads mState finds
        // the value it is being told about.
        write_update_field(*this, *c, "mState", occupied ? "1" : "0");
        send_script_event(plate, "script_pressure_plate_change", "pressure_plate_change", one_number(occupied));
    });
}

}  // namespace kr
