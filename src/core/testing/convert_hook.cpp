/*
 * Parses a one-shot material conversion and hands it to the entity world on the tick it names. The
 * pass reads the parsed switch from the core switches and does nothing while the world or the
 * material table is absent.
 */
#include "core/testing/convert_hook.h"

#include <cstdio>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"

namespace kr {

std::optional<ConvertSwitch> parse_convert_switch(const std::string& text) {
    int tick = 0;
    char from[64] = {}, to[64] = {};
    // Names are cut at 63 characters, and "5:water" fills only two fields, so it gives no switch.
    if (std::sscanf(text.c_str(), "%d:%63[^:]:%63s", &tick, from, to) != 3) return std::nullopt;
    return ConvertSwitch{tick, from, to};
}

void run_convert_switch(const ConvertSwitch& s, int tick, IEntityWorld& world, const MaterialTable& materials) {
    if (tick != s.tick) return;
    const MaterialDef* from = materials.find(s.from);
    const MaterialDef* to = materials.find(s.to);
    // When both names are unknown, only the first is reported.
    if (!from || !to) {
        std::fprintf(stderr, "KR_CONVERT: no material \"%s\"%c", (from ? s.to : s.from).c_str(), '\n');
        return;
    }
    world.convert_material_everywhere(from->index, to->index);
}

void convert_hook_pass(TickContext& tick) {
    const std::optional<ConvertSwitch>& convert = core_switches().convert;
    if (convert && tick.entities.world && tick.materials)
        run_convert_switch(*convert, tick.frame.clock.tick, *tick.entities.world, *tick.materials);
}

}  // namespace kr
