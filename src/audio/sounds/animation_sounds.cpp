/*
 * Plays the sounds attached to sprite animation events. An event first passes a chance test and a
 * distance test; a plain one then goes to the entity's general audio path, while one that checks
 * the ground is played through each enabled AudioComponent with a root, its name extended by a
 * suffix for the material underfoot. That material comes from probing the cells read back around
 * the feet.
 */
#include "audio/sounds/animation_sounds.h"

#include <cmath>

#include "audio/audio_client.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "gpu/ctrl_record.h"

namespace kr {

namespace {

constexpr int kWindowWidth = 1024, kWindowHeight = 576;
constexpr int kProbeCells = 8;
constexpr double kTwoTo24 = 16777216.0;

// The entry at (row, column) of the relations table; empty when there is none.
const std::string& relation(const AudioMaterialRelations& relations, const std::string& row, const std::string& column) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    const auto r = relations.find(row);
    if (r == relations.end()) return none;
    const auto entry = r->second.find(column);
    return entry == r->second.end() ? none : entry->second;
}

// A liquid the simulation moves, as opposed to a static one that stands like ground.
bool flowing_liquid(const MaterialDef& m) {
    // Either of the two static marks is enough to make a liquid count as ground.
    return m.cell_type == kCellLiquid && m.prop_int("liquid_static", 0) == 0 && !read_liquid_gas_props(m).is_static;
}

// How deep the feet lie below the position: the first enabled hitbox's aabb_max_y, else the record's box.
float feet_depth(EntityRuntime& world, int entity, const EntityState& record) {
    for (int id : world.get_components(entity, "HitboxComponent", {}, false)) {
        const std::string text = world.component_text_or(id, "aabb_max_y", {});
        if (!text.empty()) return float(std::atof(text.c_str()));
    }
    return record.box.w;
}

}  // namespace

void play_animation_event_sound(const AnimationSoundContext& c, int entity, int slot, const SpriteAnimEvent& event) {
    if (event.probability < 1) {
        // For a 32-bit draw the shift leaves 24 bits, so r runs from 0 up to just below 1.
        const double r = double(c.rng() >> 8) / kTwoTo24;
        if (r > event.probability) return;
    }
    // Without a slot, control data or a read-back record the distance is unknown, and the event
    // plays at any range.
    if (event.max_distance > 0 && slot >= 0 && slot < int(kEntitySlots) && c.ctrl) {
        if (const EntityState* record = read_back_record(c.reads(), uint32_t(slot))) {
            const float dx = record->a.x - c.ctrl[kCtrlPlayerX], dy = record->a.y - c.ctrl[kCtrlPlayerY];
            if (dx * dx + dy * dy > event.max_distance * event.max_distance) return;
        }
    }
    if (!event.check_physics_material) {
        play_entity_audio_event(c.sounds, entity, event.name);
        return;
    }
    if (!c.sounds.world || !c.sounds.client.is_ready()) return;
    EntityRuntime& world = *c.sounds.world;
    const std::string ground = ground_audio_material(c, entity, slot);
    const WorldPoint at = c.sounds.position(entity);
    for (int id : world.get_components(entity, "AudioComponent", {}, false)) {
        const std::string root = world.component_text_or(id, "event_root", {});
        if (root.empty()) continue;
        if (world.component_text_or(id, "play_only_if_visible", {}) == "1" && !in_sound_window(c.sounds, at.x, at.y))
            continue;
        std::string name = event.name;
        // With no ground found, or no relation between ground and component material, the plain
        // event name is played.
        if (!ground.empty()) {
            const std::string& suffix =
                relation(c.relations, ground, world.component_text_or(id, "audio_physics_material", {}));
            if (!suffix.empty()) name += "_" + suffix;
        }
        // The client puts event:/ in front when the root does not already start with it.
        c.sounds.client.play_event(root + "/" + name, float(at.x), float(at.y), 1.0f);
    }
}

std::string ground_audio_material(const AnimationSoundContext& c, int entity, int slot) {
    if (slot < 0 || !c.materials || !c.sounds.world) return {};
    const ReadBacks reads = c.reads();
    const uint32_t* cells = reads.cells_if_read();
    const EntityState* record = read_back_record(reads, uint32_t(slot));
    if (!cells || !record) return {};
    const int depth = int(feet_depth(*c.sounds.world, entity, *record));
    const int x = int(std::lroundf(record->a.x)) - reads.cells_x;
    // Starts two cells above the feet, in window coordinates: y 100, depth 6 and cells_y 50 give
    // top 54, so rows 54 to 61 are probed with the feet at 56.
    const int top = int(std::lroundf(record->a.y)) + depth - 2 - reads.cells_y;
    int liquid_cells = 0;
    const MaterialDef* ground = nullptr;
    for (int y = top; y < top + kProbeCells && !ground; ++y) {
        if (x < 0 || x >= kWindowWidth || y < 0 || y >= kWindowHeight) continue;
        // The low 16 bits are used as the material's index; 0 and indices past the table are
        // skipped.
        const uint32_t material = cells[size_t(y) * kWindowWidth + size_t(x)] & 0xffffu;
        if (material == 0 || material >= c.materials->size()) continue;
        const MaterialDef& m = c.materials->materials[material];
        if (m.cell_type == kCellGas || m.cell_type == kCellFire) continue;
        if (flowing_liquid(m)) {
            // Liquid does not end the probe, but the first ground cell does, so only liquid above
            // the ground is counted.
            ++liquid_cells;
            continue;
        }
        ground = &m;
    }
    std::string value;
    if (ground) {
        value = ground->prop_text("audio_physics_material_event", {});
        if (value.empty()) value = ground->prop_text("audio_physics_material_solid", {});
    }
    // A single liquid cell overrides the ground's own material, so a step in a shallow puddle
    // sounds wet.
    if (liquid_cells > 0) return "liquid";
    return value;
}

}  // namespace kr
