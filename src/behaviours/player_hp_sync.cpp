/*
 * Compares the hit points held as text in the player's first damage model with the host's values,
 * and pushes a differing value to slot 0 and to the GPU. The max goes first, because hp is then
 * limited by it.
 */
#include "behaviours/player_hp_sync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr float kHpChange = 1e-4f;

}  // namespace

void sync_player_hp_from_scripts(GpuSlots& s, PlayerLife& life, DamageEventState& damage, bool log) {
    EntityRuntime& world = s.world;
    if (world.player == 0 || s.live_slots == 0) return;
    const std::vector<int> models = world.get_components(world.player, "DamageModelComponent", "", true);
    if (models.empty()) return;
    const float max = float(std::atof(world.component_text_or(models.front(), "max_hp", "").c_str()));
    const float hp = float(std::atof(world.component_text_or(models.front(), "hp", "").c_str()));
    EntityState& player = s.ents[0];
    // A missing or zero max_hp reads as 0 and keeps the old max.
    if (max > 0 && std::abs(max - life.player_max_hp) > kHpChange) {
        life.player_max_hp = max;
        if (log)
            std::printf("frame %d: the player's max hp is now %.2f (hp %.2f)%c", s.frame, max, hp, '\n');
        // The record holds the max in thousandths, rounded: 4.5 becomes 4500.
        player.aux.x = int32_t(std::lround(double(max) * 1000));
        upload_host_ent(s, 0, ent_offset::aux + ent_offset::lx, 4);
    }
    if (std::abs(hp - s.ctrl[kCtrlPlayerHp]) > kHpChange) {
        // With hp 6 and max 4, the value 4 goes to the record, the control block and the damage
        // watch alike.
        const float v = std::min(hp, life.player_max_hp);
        player.hp.x = v;
        upload_host_ent(s, 0, ent_offset::hp + ent_offset::lx, 4);
        s.ctrl[kCtrlPlayerHp] = v;
        note_player_hp(damage, v);
    }
}

}  // namespace kr
