#pragma once
// The engine core's own callbacks that it hands to other subsystems and to
// later steps of the frame: material queries by name, window-cell tests, the
// hooks of a shot's world, the GPU-Lua source reader and the re-equip of the
// held wand. Filled once at start-up with the host callbacks; a member left
// empty is a service the engine has not got yet, and its users take their
// documented default.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gpu/cell_probe.h"

namespace kr {

struct CoreCallbacks {
    // Materials by exact name.
    std::function<int(const std::string& name)> material_index = {};               // -1: no material
    std::function<uint32_t(const std::string& name)> material_colour = {};         // 0xAARRGGBB; 0: no material
    std::function<uint32_t(const std::string& name)> material_colour_or_red = {};  // 0xFFA01010: no material
    std::function<bool(const std::string& name)> material_glows = {};
    std::function<float(const std::string& name)> material_alpha = {};  // 1.0: no material

    // The window's cells.
    std::function<int(int x, int y)> window_material_or_none = {};  // -1 outside the read-back
    std::function<bool(int x, int y)> cell_occupied = {};
    std::function<bool(int x, int y)> cell_conducts = {};
    std::function<bool(int x, int y)> cell_burnable = {};
    std::function<void(int x, int y, int chance)> ignite_cell = {};
    std::function<bool(int x, int y)> cell_blocks_cast = {};
    // The cells of either material in a world box; in and out: the mode (glue/area_count_hooks.cpp).
    std::function<int(double x0, double y0, double x1, double y1, const std::string& material,
                      const std::string& material2, int& mode)>
        count_area_materials = {};
    std::function<uint8_t(int x, int y)> path_cell_flags = {};  // the navigation grid's pixel probe
    // A box that touches a pixel scene only partly loaded (the teleport effects' test). Empty: never.
    std::function<bool(double x0, double y0, double x1, double y1)> box_touches_partial_pixel_scene = {};
    // Answers the probes in one GPU submission, stored cells over answers from outside the live window.
    std::function<bool(std::vector<CellProbe>& probes)> probe_cells = {};

    // A shot's world.
    std::function<bool(double x, double y, double radius, double damage)> hit_entity_at = {};
    std::function<void(double x, double y, double radius, double damage, double knockback)>
        explosion_damage_in_radius{};
    std::function<void(double x, double y, double radius, const std::string& material, double amount)>
        splash_material{};

    // Throws "Lua GPU: missing <path>" for a file the archive lacks.
    std::function<std::string(const std::string& path)> read_gpu_lua_source = {};
    std::function<void(int wand)> re_equip_if_held = {};
};

}  // namespace kr
