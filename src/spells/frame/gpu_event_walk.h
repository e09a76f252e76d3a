#pragma once
// The walk's view of the engine state for the handlers of each event family:
// lookups of kinds, slots and entities, the projectile-row caches, spawns and
// single-lane uploads, and one handler per event code.
#include <cstdint>
#include <string>

#include "spells/frame/gpu_events.h"

namespace kr {

struct EntityState;

struct EventWalk {
    GpuEventState& state;
    const GpuEventServices& s;
    // Live critical-hit particles as last counted, and the world's next entity id then; a spawn
    // other than the walk's own particles counts them again.
    int critical_particles = -1;
    int critical_counted_before_id = 0;

    // The registered kind of a type index; none without a projectile system or for an unknown index.
    const ProjectileKind* kind_of_type(int type) const;
    // The entity of a GPU entity slot in use: the player's for slot 0; 0 for none.
    int entity_of_slot(int slot) const;
    // The host copy of a GPU entity slot in use; none without one.
    EntityState* record(int slot) const;
    // The host copy of a GPU projectile slot; none outside the table or without a copy.
    FProj* projectile(int slot) const;
    // Whether the host copy of the slot still holds the serial.
    bool holds_serial(int slot, uint32_t serial) const;
    // ORs bits into the slot's flag lane of the host copy and uploads that lane.
    void set_projectile_flags(int slot, int32_t bits) const;
    void write_projectile_lane(int slot, uint32_t lane, int32_t value) const;
    // Uploads a byte range of the host copy of an entity slot.
    void upload_record(int slot, size_t offset, size_t len) const;

    // The use's projectile row of a file, asked of the projectile system once per file; -1 when none.
    int row_of(EventRowUse use, const std::string& file) const;
    // A spawn request of the row at (x, y) with a velocity per tick and the four owner values.
    void queue_row(float x, float y, float vx, float vy, int row, int mode, int shooter, int herd, bool flag) const;
    // A spawn of the file with scripts run (or not); 0 when none was made.
    int load(const std::string& file, float x, float y, bool run_scripts = true) const;
    // Every component of the entity of this type, disabled ones too, gets the field.
    void set_field_of_components(int entity, const std::string& type, const std::string& field,
                                 const std::string& text) const;
};

// The data lane as the integer it carries; -1 when it is not a finite number in int range.
int event_int(float lane);

// Pairs: the second record is the next one.
void on_twin_needed(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent& second);
void on_twin_ended(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent& second);
void on_creature_attack(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent& second);
// A blast; true when it took the next record as its second part.
bool on_blast(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent* second);

void on_body_steer(EventWalk& w, const ProjectileEvent& e);
void on_body_impulse(EventWalk& w, const ProjectileEvent& e);
void on_critical_hit(EventWalk& w, const ProjectileEvent& e);
void on_bounce(EventWalk& w, const ProjectileEvent& e);
void on_electricity(EventWalk& w, const ProjectileEvent& e);
void on_collision_spawn(EventWalk& w, const ProjectileEvent& e);
void on_explosion_spawns(EventWalk& w, const ProjectileEvent& e);
void on_hit(EventWalk& w, const ProjectileEvent& e);

// Gives every shooter's twins of this frame, ordered by heading, the previous one as arc target.
void link_arcs(EventWalk& w);

}  // namespace kr
