/*
 * Fills CoreCallbacks with closures over the window, the material table and the optional services.
 * Window tests copy the view and read it afresh at each call, while fires and splashes do not
 * touch cells themselves but append records to the frame's edit list. Service pointers are taken
 * once, when the callbacks are attached, so a service created later is not picked up. The material
 * table is dereferenced at once and kept by reference, so it must be loaded before and outlive the
 * callbacks.
 */
#include "core/glue/core_callback_hooks.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "behaviours/ai_probes.h"
#include "behaviours/slot_damage.h"
#include "core/loop/core_callbacks.h"
#include "core/loop/material_state.h"
#include "core/recording/last_read_backs.h"
#include "core/startup/material_lookup.h"
#include "core/startup/startup_gpu_lua.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "gpu/window_cells.h"
#include "spells/gun_runtime.h"
#include "spells/sprite_cache.h"

namespace kr {

namespace {

// The colour returned for a name that the material table does not hold.
constexpr uint32_t kNoMaterialRed = 0xFFA01010u;

void attach_material_queries(const MaterialTable& table, const SpriteCache* sprites, CoreCallbacks& cb) {
    cb.material_index = [&table](const std::string& name) { return material_index_or_none(table, name); };
    // The index lookup needs only the table; the colour, glow and alpha callbacks stay as they
    // were when there are no sprites.
    if (!sprites) return;
    cb.material_colour = sprites->material_colour;
    // The table is asked first, so the sprite cache's colour function is called only for names the
    // table knows.
    cb.material_colour_or_red = [&table, colour = sprites->material_colour](const std::string& name) {
        return table.find(name) ? colour(name) : kNoMaterialRed;
    };
    cb.material_glows = sprites->material_glows;
    cb.material_alpha = sprites->material_alpha;
}

// The window tests of statuses and electricity, at the read-back's own origin.
void attach_window_tests(const WindowView& window, const CoreCallbackSources& src, CoreCallbacks& cb) {
    const MaterialTable& table = *window.materials.table;
    cb.window_material_or_none = [window](int x, int y) { return window_material(window.now(), x, y); };
    // Material 0 and the negative "none" both count as unoccupied.
    cb.cell_occupied = [window](int x, int y) { return window_material(window.now(), x, y) > 0; };
    cb.cell_burnable = [window, &table](int x, int y) {
        const int m = window_material(window.now(), x, y);
        // The test for a positive m comes before the cast, since a negative index would turn into
        // a huge size_t.
        return m > 0 && size_t(m) < table.size() && table.materials[size_t(m)].prop_int("burnable", 0) != 0;
    };
    // The roll is computed from cell and frame, not drawn from a generator, so the same inputs
    // give the same answer. With x 10, y 5 and tick 3 the sum is 70 + 5 + 93 = 168, the remainder
    // 68: a chance of 70 lights the cell, a chance of 50 does not. The captures bind to the list
    // and the tick that src refers to, because src itself may be a temporary.
    cb.ignite_cell = [&table, &edits = src.edits, &tick = src.tick](int x, int y, int chance) {
        const int fire = material_index_or_none(table, "fire");
        if (fire < 0 || edits.size() >= kCallbackEditCap) return;
        // In 64 bits: world coordinates and the frame number times their factors do not fit an int.
        if ((int64_t(x) * 7 + y + int64_t(tick) * 31) % 100 >= chance) return;
        edits.push_back({float(x), float(y), 1.5f, 0, 1, float(fire), 1, 0});
    };
    cb.cell_blocks_cast = [window](int x, int y) { return cell_blocks_flask(window.now(), x, y); };
}

void attach_shot_hooks(const MaterialTable& table, const CoreCallbackSources& src, CoreCallbacks& cb) {
    // Without slots the two damage callbacks stay unset, but splashes still work, as they need
    // only the table and the edit list.
    if (GpuSlots* slots = src.slots) {
        cb.hit_entity_at = [slots](double x, double y, double radius, double damage) {
            return hit_entity_at(*slots, x, y, radius, damage);
        };
        cb.explosion_damage_in_radius = [slots](double x, double y, double radius, double damage, double knockback) {
            explosion_damage_in_radius(*slots, x, y, radius, damage, knockback);
        };
    }
    cb.splash_material = [&table, &edits = src.edits](double x, double y, double radius, const std::string& material,
                                                      double amount) {
        const int m = material_index_or_none(table, material);
        if (m < 0 || edits.size() >= kCallbackEditCap) return;
        // The record gets 0.6 of the asked radius, so a splash of radius 10 is written as 6.
        edits.push_back({float(x), float(y), float(radius * 0.6), 0, 1, float(m), float(amount), 0});
    };
}

}  // namespace

void attach_core_callbacks(const WindowView& window, const CoreCallbackSources& src, CoreCallbacks& cb) {
    const MaterialTable& table = *window.materials.table;
    attach_material_queries(table, src.sprites, cb);
    attach_window_tests(window, src, cb);
    if (std::vector<uint8_t>* danger = src.danger)
        cb.path_cell_flags = [window, danger, &table](int x, int y) {
            // The bytes are brought up to date before the probe view is built over them, so the
            // flags reflect the present table.
            rebuild_material_danger_bytes(*danger, table);
            const ReadBacks reads = last_read_backs(window.mapped, window.sim, 0);
            return path_cell_flags(ai_probe_view(reads, window.materials.gpu_records, *danger), x, y);
        };
    attach_shot_hooks(table, src, cb);
    cb.read_gpu_lua_source = [&wak = src.wak](const std::string& path) { return read_gpu_lua_source(wak, path); };
    if (GunRuntime* gun = src.gun)
        cb.re_equip_if_held = [gun](int wand) {
            // Only the wand in hand is equipped again; a wand of 0 is ignored even if
            // equipped_wand() also returns 0.
            if (wand != 0 && gun->equipped_wand() == wand) gun->equip(wand);
        };
}

}  // namespace kr
