#pragma once
// The projectile type registry: packs a ProjectileKind into its ProjectileType
// record on first use, with its emitters, verlet chain, sprites and effect
// animations, into the mapped FxTables and word pool. Append-only and
// deduplicated: one type per kind, one effect-animation record per distinct
// animation, one emitter block per distinct emitter list, one pool copy per
// source pixel list. Owned by the projectile system; works over any memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "spells/fx_tables.h"
#include "spells/projectile_kind.h"

namespace kr {

// IEEE half-precision bits of a float: ten mantissa bits rounded up on the first
// dropped bit, signed zero below the half range, the largest finite half above it.
uint16_t half_bits(float value);

class ProjectileTypes {
public:
    // Throws std::invalid_argument for a word pool shorter than the projectile system's share.
    ProjectileTypes(FxTables& tables, std::span<uint32_t> word_pool, bool gpu_lua_enabled);
    ProjectileTypes(const ProjectileTypes&) = delete;
    ProjectileTypes& operator=(const ProjectileTypes&) = delete;

    // The kind's type index 0..511, packed on first use. When 512 types exist a new
    // kind gets 0 and is not recorded: type_of stays -1 so the caller can tell.
    int register_type(const ProjectileKind& kind);
    int type_of(const ProjectileKind& kind) const;
    int type_count() const { return static_cast<int>(kinds_by_type.size()); }
    // The effect-animation record 0..63, -1 when the animation shows nothing or the table is full.
    int intern_effect_anim(const EffectAnim& anim);
    // The word offset of the list in the pool, copied on its first use; -1 when the pool is full.
    int pool_words(const uint32_t* words, size_t count);
    // Switches the periodic GPU Lua programs off for every type so far and every later one.
    void disable_gpu_lua();
    // Types registered from now on run their periodic programs on the GPU.
    void enable_gpu_lua() { gpu_lua_enabled = true; }

    // The kind registered under the index; none when it is negative or not registered.
    const ProjectileKind* kind_of_type(int type) const;
    // The hit effects stored for the index; empty when it is out of range.
    const std::vector<HitEffectEntry>& hit_effects_of_type(int type) const;

    // Material index by name; without it material words are 0 or -1.
    std::function<int(const std::string&)> material_index = {};

private:
    void pack_emitter(const EmitterSpec& e, uint32_t out[16]) const;
    std::pair<int, int> intern_emitters(const ProjectileKind& kind);
    int write_verlet(const ProjectileKind& kind, int type);
    uint32_t scripts_word(const ProjectileKind& kind) const;

    FxTables& tables;
    std::span<uint32_t> pool;
    bool gpu_lua_enabled;
    uint32_t pool_used = 0;
    int anim_count = 0;
    int emitter_count = 0;
    int verlet_count = 0;
    std::map<const uint32_t*, int> pool_offsets;
    std::map<std::string, int> anims_by_key;
    std::map<std::vector<uint32_t>, std::pair<int, int>> emitter_blocks;
    std::map<const ProjectileKind*, int> type_by_kind;
    std::vector<const ProjectileKind*> kinds_by_type;
    std::vector<std::vector<HitEffectEntry>> hit_effects_by_type;
};

}  // namespace kr
