/*
 * Turns what surrounds the player into one smoothed energy value and uses it to drive a music
 * event and an ambience event. Each update first gathers danger from the creature records,
 * affector entities and tags, then blends it into a target energy. Only after that does it decide
 * whether to start, keep or fade the track. The playing state lives in MusicState: phase 0 is no
 * track, 1 is playing and 2 is fading out. The order matters, because the gathering functions set
 * music_wanted, the track choice reads it, and the end of the update clears it.
 */
#include "audio/sounds/music_update.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "audio/audio_client.h"
#include "audio/music_state.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "gpu/ctrl_record.h"
#include "world/biome_map.h"

namespace kr {

namespace {

constexpr int kWindowWidth = 1024, kWindowHeight = 576;
constexpr const char* kMusicPrefix = "event:/music/";
constexpr const char* kAmbienceEvent = "event:/ambience";
constexpr unsigned kSkyRaySeed = 29547;
constexpr int kSkyRays = 8;
constexpr float kDangerReach2 = 65638.445f;  // about 256.2 cells, squared
constexpr float kAwareReach2 = 36921.62f;    // about 192.15 cells, squared
constexpr float kNearHostile = 48;
constexpr float kLowestCountedHp = 0.18f;
// Ticks are counted at 60 a second, so this holds the near count for four seconds after the last
// near hostile.
constexpr int kNearHostilesHold = 240;
constexpr float kAffectorReachX = 1237.5f, kAffectorReachY = 1145;
constexpr float kAffectorNearX = 245.5f, kAffectorNearY = 153;
constexpr int kMusicUpdatesBeforeQuiet = 9000;
constexpr float kDefaultQuietSeconds = 45;
constexpr float kFadeStep = 0.0036666666f;  // a fade from 1 lasts 273 updates
// Steps per update: the sky light needs 120 updates to climb from 0 to 1 and 300 to fall back.
constexpr float kSkyRise = 0.008333334f, kSkyFall = 0.0033333334f;

bool is_creature_kind(int kind) { return kind == 1 || kind == 2; }

// The field's number; the default when it is absent or empty.
double field_number(EntityRuntime& world, int component, const std::string& field, double fallback) {
    const std::string text = world.component_text_or(component, field, {});
    return text.empty() ? fallback : std::atof(text.c_str());
}

// x and y must already be inside the window, as nothing here checks them. The material is the low
// 16 bits of the cell word; 0 and indices past the table are not solid.
bool solid_at(const MusicContext& c, const uint32_t* cells, int x, int y) {
    const uint32_t material = cells[size_t(y) * kWindowWidth + size_t(x)] & 0xffffu;
    return material != 0 && c.materials && material < c.materials->size() &&
           c.materials->materials[material].cell_type == kCellSolid;
}

// Whether the ascending list holds the value: a search without branches on the
// values, as thousands of creatures a tick take it.
bool sorted_holds(const std::vector<int>& list, int value) {
    if (list.empty()) return false;
    const int* first = list.data();
    // Each pass keeps the half that can still hold the value, with first staying on the last
    // element known to be no greater. For {3, 7, 9} and 7, n = 3 moves first to 7, n = 2 leaves it
    // there as 9 is greater, and the final comparison succeeds.
    for (size_t n = list.size(); n > 1;) {
        const size_t half = n / 2;
        first = first[half] <= value ? first + half : first;
        n -= half;
    }
    return *first == value;
}

struct Danger {
    float hit_points = 0;  // S: the hit points of dangerous creatures near
    int near = 0;          // N: hostiles within 48 cells
};

// Besides returning the sums, this stamps the current tick into the music state for aware
// hostiles, attacks and hits. target_energy later reads the ages of those stamps, so it has to run
// after this.
Danger creatures(const MusicContext& c, const ReadBacks& reads, std::int32_t tick, float px, float py) {
    MusicState& m = c.music;
    Danger d;
    const EntityState* player = read_back_record(reads, 0);
    const std::int32_t player_herd = player ? player->ex8.y : 0;
    const uint32_t used = std::min(reads.entity_slots, kEntitySlots);
    // In id order, looked up once rather than one entity record a creature.
    const std::vector<int> genomes = c.world->component_holders("GenomeDataComponent");
    for (uint32_t slot = 1; slot < used; ++slot) {
        const EntityState& r = *read_back_record(reads, slot);
        if (!is_creature_kind(r.st.x) || (r.st.w & ent_flag::freed)) continue;
        const float dx = r.a.x - px, dy = r.a.y - py, d2 = dx * dx + dy * dy;
        if (!(d2 < kDangerReach2)) continue;
        // The record holds thousandths of a hit point: 180 gives 0.18 and is skipped, 181 is
        // counted.
        const float hp = float(r.x.w) / 1000.0f;
        if (!(hp > kLowestCountedHp)) continue;
        const int entity = slot < c.slot_entities.size() ? c.slot_entities[slot] : 0;
        // The slot must map to a live entity id that has a genome component. The binary search
        // relies on the holder list being ascending.
        if (entity == 0 || !sorted_holds(genomes, entity)) continue;
        // Hit points add up for every creature that passes the filters, whatever its herd. The
        // hostility tests below need a herd other than the player's and a position inside the
        // creature's own box limits.
        d.hit_points += hp;
        if (r.ex8.y != player_herd && std::fabs(dx) < r.ai.x && std::fabs(dy) < r.ai.y) {
            if (d2 < kAwareReach2) {
                m.hostile_aware_frame = tick;
                // The stamp is the 24 bits above the lowest four, compared with the tick cut to
                // the same width. Zero means no attack was recorded.
                const std::int32_t stamp = (r.rg2.w >> 4) & 0xffffff;
                if (stamp != 0 && (tick & 0xffffff) - stamp < 30) m.attacked_frame = tick;
            }
            if (std::fabs(dx) < kNearHostile && std::fabs(dy) < kNearHostile) ++d.near;
        }
        // The upper 20 bits hold a tick and the low 12 must equal 1. For 0x64001 the tick is 100,
        // so the hit counts at ticks 100 and 101 and no longer at 102. Herd plays no part here.
        const uint32_t hit = uint32_t(r.ex8.w);
        if (hit != 0 && (hit & 0xfffu) == 1 && (tick & 0xfffff) - std::int32_t(hit >> 12) < 2) m.player_hit_frame = tick;
    }
    return d;
}

struct Pull {
    float energy = 0;  // E
    float rise = 1;    // G: how much faster the energy rises
};

// Affectors combine by maximum, so overlapping ones do not add up and their order does not matter.
// One entity may carry several components, each judged by its own fields.
void affectors(const MusicContext& c, float px, float py, Pull& p) {
    EntityRuntime& world = *c.world;
    for (int entity : world.entities_with_component("MusicEnergyAffectorComponent")) {
        const WorldPoint at = c.position(entity);
        const float dx = float(at.x) - px, dy = float(at.y) - py;
        if (std::fabs(dx) > kAffectorReachX || std::fabs(dy) > kAffectorReachY) continue;
        for (int id : world.get_components(entity, "MusicEnergyAffectorComponent", {}, false)) {
            const float target = float(field_number(world, id, "energy_target", 0.5));
            const float range = float(field_number(world, id, "fade_range", 0));
            // With a fade range the energy falls linearly with distance: target 0.5, range 200 and
            // distance 50 give 0.5 x 150 / 200 = 0.375. Past the range it turns negative and the
            // maximum below discards it. Without a range the full target applies, but only inside
            // the smaller near box.
            float energy = target;
            if (range > 0)
                energy = target * (range - std::sqrt(dx * dx + dy * dy)) / range;
            else if (std::fabs(dx) > kAffectorNearX || std::fabs(dy) > kAffectorNearY)
                continue;
            p.energy = std::max(p.energy, energy);
            if (field_number(world, id, "trigger_danger_music", 1) != 0) c.music.music_wanted = true;
            p.rise = std::max(p.rise, float(field_number(world, id, "energy_lerp_up_speed_multiplier", 0)));
        }
    }
}

// Assigns the energy instead of taking the maximum, so a tag overrides the affectors and the 000
// tags can silence them. It therefore has to run after affectors. The first matching row wins,
// which makes the table's order a priority.
void energy_tags(const MusicContext& c, float px, float py, Pull& p) {
    static const struct {
        const char* near;
        const char* far;
        float energy;
    } kTags[] = {{"music_energy_100_near", "music_energy_100", 1.0f},
                 {"music_energy_050_near", "music_energy_050", 0.5f},
                 {"music_energy_000_near", "music_energy_000", 0.0f}};
    for (const auto& t : kTags) {
        if (tagged_entity_near(c, t.near, 4, px, py) || tagged_entity_near(c, t.far, 512, px, py)) {
            p.energy = t.energy;
            c.music.music_wanted = true;
            p.rise = std::max(p.rise, 2.0f);
            return;
        }
    }
}

// The target energy of steps 9 to 12, before the biome's coefficient.
float target_energy(MusicState& m, std::int32_t tick, const Danger& d, Pull& p) {
    // Ages in ticks of the latest event of each kind; the conditions below compare them with
    // windows of 10 to 180 ticks.
    const std::int32_t attacked = tick - m.attacked_frame, aware = tick - m.hostile_aware_frame,
                       damaged = tick - m.damaged_frame, hit = tick - m.player_hit_frame,
                       exploded = tick - m.explosion_frame;
    // The held hostile count matters only while a hostile was aware of the player, or the player
    // was hurt, within the last 120 ticks. Creatures that are merely near do not raise the energy.
    const bool threatened = aware < 120 || damaged < 120;
    const int hostiles = threatened ? m.near_hostiles : 0;
    float target = p.energy;
    // Sources compete by maximum, for the level and for the rise speed separately, so a weak
    // source can still speed up the climb towards a stronger one's level.
    const auto raise = [&](float level, float rise) {
        target = std::max(target, level);
        p.rise = std::max(p.rise, rise);
    };
    if (attacked < 120) raise(0.5f, 2);
    // Below 50 summed hit points nothing happens; 60 gives a level of 0.6, and 100 or more gives
    // 1.
    if (d.hit_points >= 50) raise(std::min(d.hit_points / 100, 1.0f), 2);
    if (hostiles > 0) raise(std::min(float(hostiles) * 0.5f, 1.0f), 2);
    // The strength is used up by the first threatened update: 20 gives a level of 0.5 once. The
    // fast rise of 8 still applies for the rest of the 180 ticks, as the age alone decides that.
    if (exploded < 180 && threatened) {
        raise(std::min(m.explosion_strength / 40, 1.0f), 8);
        m.explosion_strength = 0;
    }
    // The amount is cleared even when it is too small to count, so small losses on separate
    // updates do not add up to a large one.
    if (damaged < 120) {
        if (m.damage_amount > 0.4f) raise(std::clamp(m.damage_amount * 3, 0.5f, 1.0f), 2);
        m.damage_amount = 0;
    }
    if (hit < 60 || aware < 10 || attacked < 10 || damaged < 120 || hostiles > 0) m.music_wanted = true;
    return target;
}

// Rates are per second and divided by 60 for one update. Rising to 1 with a rise of 2 moves 0.2 a
// second, five seconds from 0, while falling to 0 moves 0.04 a second, 25 seconds from 1. A step
// that would overshoot lands exactly on the target.
void smooth_energy(MusicState& m, float target, float rise) {
    float rate = target > 0.5f ? 0.12f : 0.04f;
    if (target > m.energy) rate = (target > 0.5f ? 0.1f : 0.075f) * rise;
    const float step = rate / 60;
    if (target > m.energy)
        m.energy = m.energy + step > target ? target : m.energy + step;
    else
        m.energy = m.energy - step < target ? target : m.energy - step;
}

// The track to start now, empty for none.
std::string next_track(const MusicContext& c, const BiomeInfo& b, bool same_biome, std::int32_t tick,
                       std::int32_t quiet_ticks) {
    MusicState& m = c.music;
    // Catches the limit being reached by a track that ended without play_on's timeout, for
    // instance in a biome that forbids forced quietness. That flag only spares the playing track,
    // not the pause after it.
    if (!m.quiet && m.played_frames >= kMusicUpdatesBeforeQuiet) {
        m.quiet = true;
        m.played_frames = 0;
        m.quiet_until = tick + quiet_ticks;
    }
    // A negative quiet_until means no end is pending, so it is reset once the quiet period is
    // over.
    if (m.quiet_until >= 0 && m.quiet_until <= tick) {
        m.quiet_until = -1;
        m.quiet = false;
    }
    // The enter track comes before the quiet and danger tests, so it plays even in a quiet period.
    if (!same_biome && !b.audio_music_enter.empty()) return b.audio_music_enter;
    if (m.quiet || b.audio_music_2.empty() || !(m.music_wanted || b.audio_music_trigger_without_danger)) return {};
    const auto group = c.tracks.find(b.audio_music_2);
    if (group == c.tracks.end() || group->second.empty()) return {};
    const std::vector<std::string>& list = group->second;
    std::int32_t k = std::int32_t(c.rng() % list.size());
    // Avoids playing the same index twice in a row: with three tracks, last 2 and drawn 2, the
    // choice becomes (2 + 1) % 3 = 0. A single track has to repeat.
    if (list.size() > 1 && k == m.last_track) k = std::int32_t((size_t(k) + 1) % list.size());
    m.last_track = k;
    return list[size_t(k)];
}

void start_track(const MusicContext& c, const BiomeInfo& b, const std::string& track, float px, float py) {
    MusicState& m = c.music;
    m.music_instance = c.client.start_event(track, px, py, 1.0f);
    // A zero instance means the event did not start. The phase stays 0, so the next update is free
    // to choose again.
    if (m.music_instance == 0) return;
    // Sets one of "start1" to "start4" at random.
    c.client.set_event_parameter(m.music_instance, "start" + std::to_string((c.rng() & 3u) + 1), 1.0f);
    m.phase = 1;
    m.fade_volume = 1;
    // The biome's group is stored even when its enter track is playing, so that track is not faded
    // as a group change.
    m.group = b.audio_music_2;
    if (c.script_log) std::printf("music: %s (energy %.2f)%c", track.c_str(), double(m.energy), '\n');
}

void play_on(const MusicContext& c, const BiomeInfo& b, std::int32_t tick, std::int32_t quiet_ticks, float px,
             float py) {
    MusicState& m = c.music;
    c.client.set_event_position(m.music_instance, px, py);
    c.client.set_event_parameter(m.music_instance, "energy", m.energy);
    if (!m.quiet) ++m.played_frames;
    // A biome without a music group does not count as a change, so the current track carries on
    // through it.
    const bool changed = !b.audio_music_2.empty() && b.audio_music_2 != m.group;
    const bool timeout = m.played_frames >= kMusicUpdatesBeforeQuiet && !b.audio_music_no_forced_quietness;
    if (m.phase == 1) {
        if (!changed && !timeout) return;
        m.phase = 2;
        // Only the timeout begins a quiet period; a changed group just fades, leaving the new
        // group free to start afterwards. The period counts from the start of the fade, so 2,700
        // ticks include its 273 updates.
        if (timeout) {
            m.quiet = true;
            m.played_frames = 0;
            m.quiet_until = tick + quiet_ticks;
        }
    }
    if (m.phase != 2) return;
    m.fade_volume -= kFadeStep;
    c.client.set_event_volume(m.music_instance, std::max(m.fade_volume, 0.0f));
    if (m.fade_volume <= 0) {
        c.client.stop_event(m.music_instance, true);
        m.music_instance = 0;
        m.phase = 0;
    }
}

// Must run before the sky light is sent, as it makes sure there is an instance to receive it.
void ambience(const MusicContext& c, const BiomeInfo* b, float px, float py) {
    MusicState& m = c.music;
    if (m.ambience_instance == 0 || !c.client.is_event_playing(m.ambience_instance)) {
        m.ambience_instance = c.client.start_event(kAmbienceEvent, px, py, 1.0f);
        // A new instance knows no parameter yet: it must be told the biome's again.
        m.ambience_parameter.clear();
    }
    std::string wanted;
    // A negative y is above the surface line and takes the surface ambience if the biome names
    // one. Without a biome the wanted name stays empty, which switches the old parameter off.
    if (b) wanted = py < 0 && !b->audio_ambience_surface.empty() ? b->audio_ambience_surface : b->audio_ambience;
    if (wanted != m.ambience_parameter) {
        if (!m.ambience_parameter.empty()) c.client.set_event_parameter(m.ambience_instance, m.ambience_parameter, 0);
        if (!wanted.empty()) c.client.set_event_parameter(m.ambience_instance, wanted, 1);
        m.ambience_parameter = wanted;
    }
    c.client.set_event_position(m.ambience_instance, px, py);
    c.client.set_event_parameter(m.ambience_instance, "altitude_normalized", std::clamp(py / 1000.0f, -1.0f, 1.0f));
}

// Open sky at the player, or at one of 8 random cells 16 to 200 cells away with a clear line to it.
float sky_light(const MusicContext& c, const ReadBacks& reads, float px, float py) {
    float sky = sky_open_above(c, reads, std::int32_t(px), std::int32_t(py));
    // Seeded once and then kept, so the rays go on through one sequence that is separate from the
    // music's generator.
    if (!c.sky.rays) c.sky.rays.emplace(kSkyRaySeed);
    std::mt19937& rays = *c.sky.rays;
    const uint32_t* cells = reads.cells_if_read();
    for (int ray = 0; ray < kSkyRays; ++ray) {
        // Dropping 8 of the 32 bits leaves 24, scaled to a fraction below 1. The distance is then
        // at least 16 and less than 200.
        const double angle = double(rays() >> 8) * 0x1p-24 * 2 * std::numbers::pi;
        const double distance = double(rays() >> 8) * 0x1p-24 * 184 + 16;
        const double cx = std::cos(angle), cy = std::sin(angle);
        const float h = sky_open_above(c, reads, std::int32_t(std::floor(px + cx * distance)),
                                       std::int32_t(std::floor(py + cy * distance)));
        // Both values are 0 or 1, so the line is walked only while no open sky has been found. The
        // random draws come before this test, so every update consumes the same number of them.
        if (!(sky < h)) continue;
        const int steps = int(distance);
        bool blocked = false;
        // Samples one cell apart from the player outwards. Samples outside the window do not
        // block, and without read-back cells the loop is skipped and the line counts as clear.
        for (int i = 1; i <= steps && cells; ++i) {
            const int x = int(std::floor(px + i * cx)) - reads.cells_x, y = int(std::floor(py + i * cy)) - reads.cells_y;
            if (x < 0 || x >= kWindowWidth || y < 0 || y >= kWindowHeight) continue;
            if (solid_at(c, cells, x, y)) {
                blocked = true;
                break;
            }
        }
        if (!blocked) sky = h;
    }
    float& kept = c.sky.smoothed;
    // A negative kept value marks the first update, which takes the reading whole; later ones move
    // by at most one step.
    kept = kept < 0 ? sky : std::clamp(sky, kept - kSkyFall, kept + kSkyRise);
    return kept;
}

}  // namespace

void fill_music_tracks(const std::vector<std::string>& paths, MusicTrackTable& tracks) {
    for (const std::string& path : paths) {
        if (!path.starts_with(kMusicPrefix)) continue;
        const std::string rest = path.substr(std::char_traits<char>::length(kMusicPrefix));
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) continue;
        const std::string number = rest.substr(slash + 1);
        // all_of is true for an empty string, hence the separate test. "event:/music/a/01" joins
        // group "a", while "event:/music/a/enter" and "event:/music/a/b/01" are skipped.
        if (number.empty() || !std::all_of(number.begin(), number.end(), [](char ch) { return std::isdigit(ch); }))
            continue;
        tracks[rest.substr(0, slash)].push_back(path);
    }
}

bool tagged_entity_near(const MusicContext& c, const std::string& tag, float margin, float player_x, float player_y) {
    for (int entity : c.world->entities_with_tag(tag)) {
        const WorldPoint at = c.position(entity);
        if (std::fabs(float(at.x) - player_x) <= 427 * 0.5f + margin && std::fabs(float(at.y) - player_y) <= margin + 121)
            return true;
    }
    return false;
}

float sky_open_above(const MusicContext& c, const ReadBacks& reads, std::int32_t x, std::int32_t y) {
    const int column = x - reads.cells_x, row = y - reads.cells_y;
    if (column < 0 || column >= kWindowWidth) return 0;
    if (row < 0) return 1;
    const uint32_t* cells = reads.cells_if_read();
    if (!cells) return 1;
    // The scan includes the starting cell itself. A position below the window starts from its
    // bottom row.
    for (int r = std::min(row, kWindowHeight - 1); r >= 0; --r)
        if (solid_at(c, cells, column, r)) return 0;
    return 1;
}

void update_music(const MusicContext& c) {
    if (!c.client.is_ready() || !c.world || !c.player_present || !c.ctrl) return;
    MusicState& m = c.music;
    const std::int32_t tick = c.world->frame_number();
    const float px = c.ctrl[kCtrlPlayerX], py = c.ctrl[kCtrlPlayerY], hp = c.ctrl[kCtrlPlayerHp];
    // The table is filled once, because fill_music_tracks appends and a second call would
    // duplicate every track.
    if (!c.tracks_filled) {
        fill_music_tracks(c.client.event_paths(), c.tracks);
        c.tracks_filled = true;
    }
    static const BiomeInfo kNoBiome;
    const BiomeInfo* found = c.biome_at ? c.biome_at(px, py) : nullptr;
    const BiomeInfo& b = found ? *found : kNoBiome;

    // A negative last value means there is nothing to compare with yet. The small tolerance keeps
    // rounding differences from counting as damage.
    if (m.last_hit_points >= 0 && hp < m.last_hit_points - 0.0001f) {
        m.damaged_frame = tick;
        m.damage_amount = std::max(m.damage_amount, m.last_hit_points - hp);
    }
    m.last_hit_points = hp;

    // Fetched once so that the creature scan and the sky light work on the same records and cells.
    const ReadBacks reads = c.reads();
    const Danger danger = creatures(c, reads, tick, px, py);
    if (danger.near > 0) {
        m.near_hostiles_frame = tick;
        // Keeps the highest count seen until 240 ticks have passed without a near hostile, so the
        // energy does not drop when one steps out of reach.
        m.near_hostiles = std::max(m.near_hostiles, danger.near);
    } else if (tick - m.near_hostiles_frame > kNearHostilesHold) {
        m.near_hostiles = 0;
    }
    Pull pull;
    affectors(c, px, py, pull);
    energy_tags(c, px, py, pull);
    float target = target_energy(m, tick, danger, pull);
    // Without an active track the energy sinks towards 0. The target is still computed first,
    // since that call also sets music_wanted and uses up the damage and explosion amounts.
    if (m.quiet || m.phase == 0) target = 0;
    smooth_energy(m, std::clamp(target * b.audio_music_energy_coeff, 0.0f, 1.0f), pull.rise);

    // The difference lasts a single update, so an enter track is missed if another track is still
    // playing when the biome changes.
    const bool same_biome = b.name == m.last_biome;
    m.last_biome = b.name;
    const float quiet_seconds = b.audio_music_forced_quietness_duration_seconds > 0
                                    ? b.audio_music_forced_quietness_duration_seconds
                                    : kDefaultQuietSeconds;
    const std::int32_t quiet_ticks = std::int32_t(quiet_seconds * 60);
    // A track that ended by itself frees the phase here, so a new one can start in the same
    // update.
    if (m.phase == 1 && !c.client.is_event_playing(m.music_instance)) {
        m.music_instance = 0;
        m.phase = 0;
    }
    if (m.phase == 0 && tick >= m.no_music_until) {
        const std::string track = next_track(c, b, same_biome, tick, quiet_ticks);
        if (!track.empty()) start_track(c, b, track, px, py);
    } else {
        play_on(c, b, tick, quiet_ticks, px, py);
    }
    // The wish must be gathered anew each update; left set, it would let a calm one start a track.
    m.music_wanted = false;

    ambience(c, found, px, py);
    c.client.set_event_parameter(m.ambience_instance, "sky_light", sky_light(c, reads, px, py));
}

}  // namespace kr
