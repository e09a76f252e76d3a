#include "core/stages/arena_props.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr const char* kDamageModel = "DamageModelComponent";
constexpr const char* kDisabledAtStart = "disabled_at_start";

// The record of the entity's GPU slot when the slot is one of those in use.
const EntityState* slot_record(const EntityRecord& e, std::span<const EntityState> records) {
    if (e.gpu_slot < 0 || size_t(e.gpu_slot) >= records.size()) return nullptr;
    return &records[size_t(e.gpu_slot)];
}

int spawn_with_scripts(EntityRuntime& world, const char* file, double x, double y) {
    return world.spawn_from_xml(file, x, y, 0, true, nullptr);
}

// The arena of the spawn point (sx, sy) reaches from sx - 360 to sx + 360 and
// from sy - 280 down to its floor at sy + 20.
void place_props(ArenaProps& props, EntityRuntime& world, int sx, int sy) {
    const int left = sx - 360, right = sx + 360, top = sy - 280, floor = sy + 20;
    const double ground = floor - 0.5;
    for (const int dx : {160, 230, 300}) {
        ArenaDummy d;
        d.x = sx + dx;
        d.y = ground;
        spawn_dummy_target(world, d);
        props.dummies.push_back(d);
    }
    const int lantern_step = (right - left - 120) / 5;
    for (int i = 0; i < 6; ++i) spawn_with_scripts(world, kArenaLanternFile, left + lantern_step * i + 60, top + 12);
    spawn_with_scripts(world, kArenaSpellRefreshFile, sx - 60, ground - 6);
    spawn_with_scripts(world, kArenaFullHealFile, sx - 90, ground - 6);
    props.placed = true;
}

// KR_HPLOG: every 30th frame the GPU hit points of the damageable entities
// whose file contains the text and which hold a slot in use.
void log_hit_points(EntityRuntime& world, const ArenaFrame& f, const std::string& text) {
    if (f.frame % 30 != 0) return;
    for (const int id : world.entities_with_component(kDamageModel)) {
        const EntityRecord* e = world.find_entity(id);
        if (!e || e->filename.find(text) == std::string::npos) continue;
        if (const EntityState* r = slot_record(*e, f.records))
            std::printf("frame %d: %s hp %.3f%c", f.frame, e->filename.c_str(), double(r->hp.x), '\n');
    }
}

// KR_ENABLETAG: at its frame the "disabled_at_start" components of every
// damageable entity wake; from then on every 60th frame the damage models of
// the entities that carry such a component are printed.
void enable_tagged_components(EntityRuntime& world, const ArenaFrame& f, int at) {
    if (f.frame < at) return;
    const std::vector<int> ids = world.entities_with_component(kDamageModel);
    if (f.frame == at)
        for (const int id : ids)
            for (const int c : world.get_components(id, "", kDisabledAtStart, true))
                world.set_component_enabled(c, true);
    if (f.frame % 60 != 0) return;
    for (const int id : ids) {
        if (world.get_components(id, "", kDisabledAtStart, true).empty()) continue;
        const std::string file = world.get_filename(id);
        for (const int c : world.get_components(id, kDamageModel, "", true))
            std::printf("frame %d: %s hp %s / %s%c", f.frame, file.c_str(),
                        world.component_text_or(c, "hp", "").c_str(), world.component_text_or(c, "max_hp", "").c_str(),
                        '\n');
    }
}

// The dummy's record while it is in the game: its entity alive on a slot in
// use other than the player's, not freed.
const EntityState* live_dummy_record(EntityRuntime& world, const DummyTarget& d, std::span<const EntityState> records) {
    const EntityRecord* e = world.find_entity(d.entity);
    if (!e || !world.is_alive(d.entity) || e->gpu_slot < 1) return nullptr;
    const EntityState* r = slot_record(*e, records);
    return r && !(r->st.w & ent_flag::freed) ? r : nullptr;
}

void step_dummy(ArenaDummy& d, EntityRuntime& world, const ArenaFrame& f, bool flash_log) {
    // A parked dummy's slot is freed, yet it is not dead: it wakes again, and a respawn would make two.
    if (const EntityRecord* e = world.find_entity(d.entity); e && e->parked) return;
    const EntityState* r = live_dummy_record(world, d, f.records);
    if (!r) {
        if (d.dead_since < 0) d.dead_since = f.frame;
        if (f.frame - d.dead_since > kDummyRespawnFrames) {
            // One that lives on without a slot goes, so that respawns never pile up entities.
            if (world.is_alive(d.entity)) world.kill_entity(d.entity);
            spawn_dummy_target(world, d);
        }
        return;
    }
    // Seen alive again (a slot that reached the read-back a frame after its
    // spawn): a later death waits its full time.
    d.dead_since = -1;
    const float hp = r->hp.x;
    if (flash_log && r->ex19.w != 0)
        std::printf("frame %d: dummy %d hit flash %.0f hp %.2f%c", f.frame, d.entity, double(r->ex19.w), double(hp),
                    '\n');
    if (d.last_hp >= 0 && double(hp) < double(d.last_hp) - 0.000001) {
        if (f.frame - d.last_hit > kDamageSeriesGap) {
            d.damage = 0;
            d.series_start = f.frame;
        }
        d.damage += double(d.last_hp - hp) * kDamagePerHp;
        d.last_hit = f.frame;
    }
    d.last_hp = hp;
}

// KR_ENABLETAG's frame; text that is not a whole number is reported and ignored.
std::optional<int> enable_tag_frame(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    int frame = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, frame);
    if (error != std::errc() || stop != end) {
        std::fprintf(stderr, "KR_ENABLETAG: \"%s\" is not a frame number\n", text->c_str());
        return std::nullopt;
    }
    return frame;
}

}  // namespace

ArenaSwitches arena_switches(const CoreSwitches& sw) {
    return {.hp_log = sw.hp_log, .enable_tag = enable_tag_frame(sw.enable_tag), .flash_log = sw.flash_log};
}

void run_arena_props(ArenaProps& props, const ArenaFrame& f) {
    if (!f.world || f.held || !f.castprobe) return;
    EntityRuntime& world = *f.world;
    if (!props.placed && f.frame > 1) place_props(props, world, f.spawn_x, f.spawn_y);
    if (props.switches.hp_log) log_hit_points(world, f, *props.switches.hp_log);
    if (props.switches.enable_tag) enable_tagged_components(world, f, *props.switches.enable_tag);
    for (ArenaDummy& d : props.dummies) step_dummy(d, world, f, props.switches.flash_log);
}

}  // namespace kr
