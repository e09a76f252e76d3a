// Electricity over the cell window, with the tick's window tests and the
// materials that conduct.
#include <cstdio>
#include <string>
#include <vector>

#include "behaviours/behaviour_switches.h"
#include "behaviours/electricity.h"
#include "core/loop/core_callbacks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/electricity_materials.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"

namespace kr {

// The vector has one entry per material and is indexed by material number, so an index at or past
// table.size() has no flag. The cell test built in electricity_cell_ops checks that bound itself.
std::vector<uint8_t> conductive_materials(const MaterialTable& table) {
    std::vector<uint8_t> flags(table.size(), 0);
    for (size_t m = 0; m < table.size(); ++m)
        flags[m] = table.materials[m].prop_int("electrical_conductivity", 0) != 0 ? 1 : 0;
    return flags;
}

ElectricityCellOps electricity_cell_ops(const CoreCallbacks& cb, const std::vector<uint8_t>& conductive) {
    ElectricityCellOps ops{cb.cell_occupied, {}, cb.cell_burnable, cb.ignite_cell};
    // The callback is copied into the lambda, but the flags are held by reference: the vector must
    // outlive the returned ops. electricity_pass therefore passes the one kept in the electricity
    // state, not a temporary. Without the callback cell_conducts stays empty.
    if (cb.window_material_or_none)
        ops.cell_conducts = [material = cb.window_material_or_none, &conductive](int x, int y) {
            const int m = material(x, y);
            // Material 0 and negative results do not conduct, whatever flag 0 says. With 3 flags,
            // material 3 is out of range and gives false.
            return m > 0 && size_t(m) < conductive.size() && conductive[size_t(m)] != 0;
        };
    return ops;
}

void electricity_pass(TickContext& tick) {
    EntityRuntime* world = tick.entities.world.get();
    if (!world) return;
    ElectricityState& state = tick.entities.electricity;
    const int frame = tick.frame.clock.tick;
    if (behaviour_switches().electricity_log && frame == 1 && tick.materials)
        if (const MaterialDef* water = tick.materials->find("water"))
            for (const auto& [name, value] : water->props)
                if (name.find("electr") != std::string::npos || name.find("conduct") != std::string::npos)
                    std::printf("water attr %s = %s%c", name.c_str(), value.c_str(), '\n');
    // The flags are built once and reused while the number of materials stays the same. This comes
    // before the update because the ops refer to this vector.
    if (tick.materials && tick.materials->size() != state.conductive_materials.size())
        state.conductive_materials = conductive_materials(*tick.materials);
    if (!tick.callbacks) return;
    state.update(*world, frame, electricity_cell_ops(*tick.callbacks, state.conductive_materials));
}

}  // namespace kr
