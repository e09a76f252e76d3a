/*
 * Compares the live slots' entity records with what earlier ticks left behind and turns the
 * differences into script calls, hit point changes and floating numbers. run_damage_events makes
 * five passes in a fixed order: counted damage, blocks, numbers, creature hit points, then the
 * player's. The passes that look for a drop each keep their own watch in DamageEventState, because
 * a pass overwrites the stored value as it reads and would hide the drop from the next. The
 * creature and player passes both end in run_received, which uses up the slot's message.
 */
#include "behaviours/damage_events.h"

#include <bit>
#include <cstdio>
#include <string_view>

#include "behaviours/slot_damage.h"
#include "entities/entity_runtime.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr double kDamageEpsilon = 1e-7;
constexpr float kHpEpsilon = 1e-6f;
constexpr int kRecentTicks = 6;        // the age of an attacker, a message or a projectile hit passed to scripts
constexpr int kBlockTicks = 4;         // a blockable hit newer than this is tested for a block
constexpr int kBlockRepeatTicks = 30;  // a block is reported at most once in this many ticks
constexpr int kCritTicks = 3;
constexpr double kMergeAge = 0.625;
constexpr double kMergeDistance = 35;

int entity_of_slot(const GpuSlots& s, int slot) { return slot == 0 ? s.world.player : s.slot_entities[size_t(slot)]; }

// The tick as the hit stamps hold it.
uint32_t stamp_tick(int tick) { return uint32_t(tick) & kAttackerTickMask; }

int first_damage_model(EntityRuntime& world, int entity) {
    const std::vector<int> models = world.get_components(entity, "DamageModelComponent", "", true);
    return models.empty() ? 0 : models.front();
}

// 1. Changes of the host's damage counter: through the damage scripts into the hit points.
void take_counted_damage(DamageEventContext& c, int slot) {
    GpuSlots& s = c.slots;
    const EntityState& e = s.ents[size_t(slot)];
    DamageEventState::CounterWatch& w = c.state.counters[size_t(slot)];
    const int entity = entity_of_slot(s, slot);
    const uint32_t counter = std::bit_cast<uint32_t>(e.ex14.w);
    // A slot that changed hands only records the new owner's counter, so damage counted earlier is
    // not charged to it. The watch starts at entity -1, so the first tick takes this path even for
    // an empty slot.
    if (entity != w.entity) {
        w = {entity, counter};
        return;
    }
    if (counter == w.counter) return;
    // The counter is in thousandths of a hit point, and the signed cast keeps the difference right
    // across a wrap: from 4294967196 to 400 it is 500, which gives 0.5. A counter that went down
    // gives negative damage, which is passed on as well.
    const double damage = double(int32_t(counter - w.counter)) * 0.001;  // differences modulo 2^32
    // Stored before the early return, so damage of an empty slot or below the epsilon is dropped,
    // not carried over.
    w.counter = counter;
    if (entity == 0 || std::abs(damage) < kDamageEpsilon) return;
    int extra = 0;
    const double left = s.world.run_damage_about_to_be_received(entity, damage, e.a.x, e.a.y,
                                                                recent_attacker_id(s, slot, kRecentTicks), extra);
    if (c.logs.scripts)
        std::printf("frame %d: script_damage_about_to_be_received of %d: %.4f -> %.4f%c", s.frame, entity, damage,
                    left, '\n');
    subtract_slot_hp(s, slot, left);
}

double random_offset(std::mt19937& rng) { return random_unit(rng) * 10 - 5; }

bool protection_blocks(EntityRuntime& world, int entity) {
    for (const int effect : world.game_effects_of(entity, "")) {
        const std::string name = world.component_text_or(effect, "effect", "");
        if (name.starts_with("PROTECTION_") && world.component_text_or(effect, "report_block_msg", "1") != "0")
            return true;
    }
    return false;
}

// 2. A recent blockable hit on a creature that a protection effect took.
void report_block(DamageEventContext& c, int slot) {
    GpuSlots& s = c.slots;
    const EntityState& e = s.ents[size_t(slot)];
    const int kind = e.st.x;
    // ex11.w holds the tick of the hit, and 0 or less means none. The kind test relies on the
    // order of the EntityKind values from walker to player.
    if (kind < int32_t(EntityKind::walker) || kind > int32_t(EntityKind::player) || !(e.ex11.w > 0)) return;
    if (!(float(s.frame) - e.ex11.w < float(kBlockTicks))) return;
    const int entity = entity_of_slot(s, slot);
    if (entity == 0) return;
    // A block reported at tick 200 silences the entity up to tick 230; tick 231 is the first that
    // can report again.
    if (const auto it = c.state.last_block.find(entity);
        it != c.state.last_block.end() && s.frame - it->second <= kBlockRepeatTicks)
        return;
    if (!protection_blocks(s.world, entity)) return;
    // Noted before the size check, so a full number list still starts the pause.
    c.state.last_block[entity] = s.frame;
    if (c.logs.damage) std::printf("frame %d: BLOCK on entity %d (slot %d)%c", s.frame, entity, slot, '\n');
    if (c.numbers.size() >= kDamageNumbersMax) return;
    DamageNumber n;
    n.entity = entity;
    n.block = true;
    n.x = n.start_x = e.a.x + random_offset(c.rng);
    n.y = n.start_y = e.a.y + random_offset(c.rng);
    c.numbers.push_back(n);
}

bool shows_numbers(DamageEventContext& c, int entity) {
    // The answer is cached under the entity id at its first hp drop, so later changes of the
    // component's fields have no effect. An entity without a damage model stays at false.
    auto [it, fresh] = c.state.shows_numbers.try_emplace(entity, false);
    if (fresh) {
        EntityRuntime& w = c.slots.world;
        if (const int model = first_damage_model(w, entity))
            it->second = w.component_text_or(model, "ui_report_damage", "1") != "0" ||
                         w.component_text_or(model, "ui_force_report_damage", "0") == "1";
    }
    return it->second;
}

bool critical(const DamageEventContext& c, int slot) {
    if (size_t(slot) >= c.critical_hit_ticks.size()) return false;
    // Ages 0 to 3 count; a stamp from a later tick gives a negative age and is refused.
    const int age = c.slots.frame - c.critical_hit_ticks[size_t(slot)];
    return age >= 0 && age <= kCritTicks;
}

// 3. A hp drop as a floating number, merged into a young one of the entity nearby.
void add_damage_number(DamageEventContext& c, int slot) {
    GpuSlots& s = c.slots;
    const EntityState& e = s.ents[size_t(slot)];
    const int entity = entity_of_slot(s, slot);
    if (entity == 0) return;
    DamageEventState::HpWatch& w = c.state.numbers[size_t(slot)];
    const float cur = e.hp.x;
    // A new owner's hit points are only stored, so the step from the old owner's value is not
    // shown as damage.
    if (entity != w.entity) {
        w = {entity, cur};
        return;
    }
    const float prev = w.hp;
    w.hp = cur;
    if (!(cur < prev - kHpEpsilon) || prev > kIndestructibleHp) return;
    const bool reports = shows_numbers(c, entity);
    if (c.logs.damage)
        std::printf("frame %d: entity %d (slot %d, kind %d) hp %.3f -> %.3f, reports %d%c", s.frame, entity, slot,
                    e.st.x, prev, cur, int(reports), '\n');
    if (!reports) return;
    const double lost = double(prev) - double(cur);
    // Shows 25 points per hit point, rounded to the nearest whole: 0.5 lost gives floor(13.0) =
    // 13, and less than 0.02 lost gives 0.
    int64_t amount = int64_t(std::floor(25 * lost + 0.5));
    if (amount == 0) {
        // A loss too small to round up shows as 1 with a chance that grows with its size: 0.01
        // lost passes for draws below 0.25.
        if (!(lost > random_unit(c.rng) * 0.04)) return;
        amount = 1;
    }
    const double x = e.a.x + random_offset(c.rng);
    const double y = e.a.y + random_offset(c.rng);
    const bool crit = critical(c, slot);
    for (DamageNumber& n : c.numbers) {
        if (n.entity != entity || n.block || n.age > kMergeAge) continue;
        const DamageNumberPoint at = damage_number_position(n);
        if (std::hypot(at.x - x, at.y - y) > kMergeDistance) continue;
        n.amount += amount;
        n.start_scale = damage_number_scale(n.amount);
        // Pop, rise and drift begin again from the present age, and the start point becomes the
        // place already reached, so the number does not jump. The age is not reset: a number hit
        // at 0.5 gets its fade start at 0.85, and past 0.625 it takes no more hits.
        n.pop_delay = n.rise_start = n.drift_start = n.age;
        n.fade_start = n.age + 0.35;
        n.start_x = at.x;
        n.start_y = at.y;
        n.x = x;
        n.y = y;
        n.crit = crit;
        return;
    }
    if (c.numbers.size() >= kDamageNumbersMax) return;
    DamageNumber n;
    n.entity = entity;
    n.x = n.start_x = x;
    n.y = n.start_y = y;
    n.amount = amount;
    n.start_scale = damage_number_scale(amount);
    n.crit = crit;
    c.numbers.push_back(n);
}

// The message of the slot's last script damage when it is recent; the record is used up.
std::string take_message(DamageEventContext& c, int slot) {
    const int frame = c.notes.frames[size_t(slot)];
    std::string message = c.slots.frame - frame <= kRecentTicks ? c.notes.messages[size_t(slot)] : std::string();
    // With the tick counted from 0 up, -1000 is far past the age limit, so the same message is not
    // handed out twice.
    c.notes.frames[size_t(slot)] = -1000;
    return message;
}

// The projectile entity of a recent projectile hit, spawned at the slot without its added scripts; 0 for none.
int spawn_hit_proxy(DamageEventContext& c, int slot) {
    const EntityState& e = c.slots.ents[size_t(slot)];
    // ex19.y holds the type index plus one, so 1 means type 0 and 0 means no projectile.
    if (!c.projectile_file || !(e.ex19.y > 0)) return 0;
    if (!(std::abs(double(stamp_tick(c.slots.frame)) - double(e.ex19.z)) <= kRecentTicks)) return 0;
    const std::string file = c.projectile_file(int(e.ex19.y) - 1);
    if (file.find(".xml") == std::string::npos) return 0;
    return c.slots.world.spawn_from_xml(file, e.a.x, e.a.y, 0, false, nullptr);
}

void kill_proxy(DamageEventContext& c, int proxy) {
    if (proxy == 0) return;
    if (c.kill_quietly)
        c.kill_quietly(proxy);
    else
        c.slots.world.kill_entity(proxy);
}

// script_damage_received of the slot's entity, with its recent attacker, message and projectile.
void run_received(DamageEventContext& c, int slot, int entity, float prev, float cur, bool fatal,
                  const char* player_line) {
    GpuSlots& s = c.slots;
    const int attacker = recent_attacker_id(s, slot, kRecentTicks);
    const std::string message = take_message(c, slot);
    // player_line is the format string itself, so it must take the tick, old hp, new hp, attacker,
    // message and newline character in exactly this order.
    if (player_line)
        std::printf(player_line, s.frame, prev, cur, attacker, message.c_str(), '\n');
    else if (c.logs.scripts && !message.empty())
        std::printf("frame %d: script_damage_received of %d with message \"%s\"%c", s.frame, entity, message.c_str(),
                    '\n');
    // The proxy has to exist while the scripts run, since they get its id, and is killed right
    // after. For 0 kill_proxy does nothing.
    const int proxy = spawn_hit_proxy(c, slot);
    s.world.run_damage_received_scripts(entity, double(prev) - double(cur), message, attacker, fatal, prev, cur,
                                        proxy);
    kill_proxy(c, proxy);
}

// 4. A creature's hp change into its "hp" text; a drop runs its damage scripts.
void report_creature_hp(DamageEventContext& c, int slot) {
    GpuSlots& s = c.slots;
    const EntityState& e = s.ents[size_t(slot)];
    if (e.st.x != int32_t(EntityKind::walker) && e.st.x != int32_t(EntityKind::flyer)) return;
    const int entity = s.slot_entities[size_t(slot)];
    if (entity == 0) return;
    DamageEventState::HpWatch& w = c.state.hp[size_t(slot)];
    // kUnseen makes the new owner's first value its own baseline, and the slot's message is
    // dropped because it may belong to the previous owner.
    if (entity != w.entity) {
        w = {entity, DamageEventState::kUnseen};
        c.notes.frames[size_t(slot)] = -1000;
    }
    const float cur = e.hp.x;
    const float prev = std::isnan(w.hp) ? cur : w.hp;
    w.hp = cur;
    if (std::abs(cur - prev) > kHpEpsilon)
        if (const int model = first_damage_model(s.world, entity)) {
            char text[64];
            std::snprintf(text, sizeof text, "%f", double(cur));
            s.world.set_component_value(model, "hp", LVal::string(text));
        }
    if (!(cur < prev - kHpEpsilon)) return;
    if (c.logs.scripts)
        std::printf("frame %d: damage %s %.2f -> %.2f (types %d) by entity %d%c", s.frame,
                    s.world.get_filename(entity).c_str(), prev, cur, e.ex3.w & 0xf, recent_attacker_id(s, slot),
                    '\n');
    if (!s.world.has_damage_received_script(entity)) return;
    // The hit counts as fatal when the record is flagged freed, even with hit points left, or when
    // they are at 0 or below.
    run_received(c, slot, entity, prev, cur, (e.st.w & ent_flag::freed) != 0 || cur <= 0, nullptr);
}

// 5. The player's hp drop as the control block reports it runs its damage scripts.
void report_player_hp(DamageEventContext& c) {
    GpuSlots& s = c.slots;
    DamageEventState::HpWatch& w = c.state.player;
    const int player = s.world.player;
    if (player != w.entity) {
        w = {player, DamageEventState::kUnseen};
        c.notes.frames[0] = -1000;
    }
    const float cur = s.ctrl[kCtrlPlayerHp];
    const float last = w.hp;
    w.hp = cur;
    // NaN marks the first reading of this player, which has nothing to compare with.
    if (player == 0 || std::isnan(last) || !(cur < last - kHpEpsilon) || !s.world.has_damage_received_script(player))
        return;
    run_received(c, 0, player, last, cur, cur <= 0,
                 c.logs.scripts ? "frame %d: damage player %.2f -> %.2f by entity %d, script_damage_received with "
                                  "message \"%s\"%c"
                                : nullptr);
}

}  // namespace

void run_damage_events(DamageEventContext& c) {
    // Capped at kEntitySlots, the length of the watch vectors, which are indexed without a check.
    const int live = int(std::min<uint32_t>(c.slots.live_slots, kEntitySlots));
    for (int slot = 0; slot < live; ++slot) take_counted_damage(c, slot);
    for (int slot = 0; slot < live; ++slot) report_block(c, slot);
    for (int slot = 0; slot < live; ++slot) add_damage_number(c, slot);
    // Starts at 1 because slot 0 is the player, whose hit points report_player_hp reads from the
    // control block instead.
    for (int slot = 1; slot < live; ++slot) report_creature_hp(c, slot);
    report_player_hp(c);
}

}  // namespace kr
