// INVISIBILITY over time: a cast of the player's wand, a rise of a creature's
// attack counter (x.z) or any loss of hit points shows the wearer for a while
// (mCooldown ticks), and so does a stain of another status while it lasts.
// The game effects of the records read mIsActive on the next tick.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "behaviours/effects_over_time_rows.h"
#include "behaviours/status_effects.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"

namespace kr {

namespace {

constexpr int kPlayerShownTicks = 300, kCreatureShownTicks = 60;
constexpr float kHurtHp = 0.0001f;  // a smaller loss is not a hurt
constexpr const char* kLastKnownPositionFile = "data/entities/misc/invisibility_last_known_player_position.xml";

// The cooldown after this tick's attacks; keeps the fields that notice them up to date.
int attack_cooldown(EffectsOverTimeContext& c, const EffectOverTimeRow& row, int cooldown) {
    FieldMap& f = row.component.fields;
    if (row.player) {
        const std::string casts = std::to_string(c.player_cast_count);
        std::string& shots = f["_kr_shots"];
        if (shots != casts) {
            if (!shots.empty()) cooldown = kPlayerShownTicks;
            shots = casts;
        }
    } else if (row.slot >= 0) {
        const int counter = row_record(c, row).x.z;
        std::string& seen = f["_kr_rcd"];
        if (!seen.empty() && std::atoi(seen.c_str()) < counter) cooldown = kCreatureShownTicks;
        seen = std::to_string(counter);
    }
    return cooldown;
}

// " stain <id>" for each status other than invisibility stained enough to count; empty when none.
std::string stains_shown(EffectsOverTimeContext& c, int entity) {
    std::string out;
    if (!c.statuses) return out;
    const auto state = c.statuses->states.find(entity);
    if (state == c.statuses->states.end()) return out;
    for (const auto& [id, amount] : state->second.stains)
        if (id != "INVISIBILITY" && amount >= kActiveStainAmount) out += " stain " + id;
    return out;
}

}  // namespace

void tick_invisibility(EffectsOverTimeContext& c, const EffectOverTimeRow& row) {
    FieldMap& f = row.component.fields;
    std::string& cooldown_text = f["mCooldown"];
    int cooldown = std::atoi(cooldown_text.c_str());  // 0 when empty
    if (cooldown > 0) --cooldown;
    const float hp = row.slot >= 0 ? row_record(c, row).hp.x : 0.0f;
    const auto stored = c.invisibility_hp.find(row.effect.component);
    if (stored != c.invisibility_hp.end() && hp < stored->second - kHurtHp)
        cooldown = row.player ? kPlayerShownTicks : kCreatureShownTicks;
    cooldown = attack_cooldown(c, row, cooldown);
    c.invisibility_hp[row.effect.component] = hp;

    const std::string stains = stains_shown(c, row.effect.entity);
    const bool active = cooldown < 1 && stains.empty();
    std::string& active_text = f["mIsActive"];
    if (active != (active_text == "1")) {
        if (row.player && row.slot >= 0) {
            const EntityState& me = row_record(c, row);
            if (active) c.slots.world.spawn_from_xml(kLastKnownPositionFile, me.a.x, me.a.y, 0, true, nullptr);
            if (c.play_event)
                c.play_event(active ? "game_effect/invisibility/activate" : "game_effect/invisibility/deactivate",
                             me.a.x, me.a.y, 1.0f);
        }
        if (c.script_log)
            std::printf("frame %d: invisibility of %d %s (cooldown %d%s)%c", c.slots.frame, row.effect.entity,
                        active ? "on" : "off", cooldown, stains.c_str(), '\n');
    }
    active_text = active ? "1" : "0";
    cooldown_text = std::to_string(cooldown);
}

}  // namespace kr
