#pragma once
// ProjectileWorld: an EntityWorld whose projectile tables are in use. Kinds
// are packed into the mapped FxTables and word pool by the world's projectile
// system, FProj records are uploaded into fxState slots, and frames run with
// or without a tick; the sprite layer is read back from the device.
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "entity_world.h"
#include "gpu/projectile_table.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr::test {

// A live record at (x, y) moving by (vx, vy) per tick, of age `age` ticks,
// that never runs out of lifetime.
inline FProj live_projectile(int type, int serial, float x, float y, float vx, float vy, float age = 0) {
    FProj p;
    p.a = {x, y, vx, vy};
    p.b.y = kProjectileUnlimitedLifetime;
    p.c.z = age;
    p.d.x = type;
    p.d.w = serial;
    return p;
}

class ProjectileWorld : public EntityWorld {
public:
    explicit ProjectileWorld(std::string_view materials_xml) : EntityWorld(materials_xml) {
        g.zero_now(g.fxState, 0, g.fxState.size);
        // The projectile passes are recorded only while entity slots are in use.
        inputs.entity_slots = 1;
        set_ctrl(kCtrlEntitySlots, 1);
        // Tick 0 clears fxState before the kernels run.
        tick = 1;
    }

    // The kind's type index in the world's projectile system, packed on first
    // use; the world keeps the kind.
    int add_type(const ProjectileKind& kind) { return projectiles.types().register_type(kinds.emplace_back(kind)); }

    // Records into the slots from `first` on, in one upload.
    void upload_slots(std::span<const FProj> slots, uint32_t first = 0) {
        upload_fx(g.fxState, fproj_state_offset(first, 0), slots.data(), slots.size_bytes());
    }

    std::vector<uint32_t> sprite_layer0() { return read_words(g.spriteLayer0, size_t(W) * H); }

    std::deque<ProjectileKind> kinds;  // registered kinds stay where they are
};

}  // namespace kr::test
