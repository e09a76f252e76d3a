/*
 * Keeps the sprite particles in one SpriteParticleState and works on it in three passes: old
 * particles are aged and moved, emitters near the view add new ones, and the visible ones are
 * packed into GPU records. Flying comes before emitting, so a new particle is first written at age
 * 0. Pictures are resolved once per file and pivot and kept in the state. The random choices draw
 * from the state's own generator, so adding, dropping or reordering a draw changes the particles
 * that follow.
 */
#include "core/hud/sprite_particles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "behaviours/item_component_active.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "entities/sprite_frames.h"
#include "gpu/flare_record.h"
#include "spells/effect_random.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_types.h"
#include "spells/sprite_cache.h"

namespace kr {

namespace {

constexpr double kStep = 1.0 / 60;
// A longer gap is not caught up: after 30 missed frames the particles fly 10 steps and the other
// 20 are dropped.
constexpr int kMaxSteps = 10;
// Added to a heading so that a particle moving towards smaller y, up the screen, has rotation 0.
constexpr double kHalfPi = 1.5707963;
constexpr double kViewMargin = 64, kViewW = 1024, kViewH = 576;

// A random integer in [lo, hi] (hi >= lo): the generator's output modulo the
// width of the range. Bounds are clamped to 32 bits first, so the width is
// never 0 and the sum never overflows.
int64_t random_int(std::mt19937& rng, int64_t lo, int64_t hi) {
    lo = std::clamp<int64_t>(lo, INT32_MIN, UINT32_MAX);
    hi = std::clamp<int64_t>(std::max(hi, lo), INT32_MIN, UINT32_MAX);
    const uint64_t width = uint64_t(hi - lo) + 1;
    // For 5..10 the width is 6, so an output of 13 gives 5 + 1 = 6. A range of one value still
    // uses up a draw.
    return lo + int64_t(uint64_t(rng()) % width);
}

// A field's number as a 64-bit integer, saturating; the default when missing or empty.
int64_t field_int(const FieldMap& f, const char* name, int64_t def) {
    const double v = field_number_or(f, name, double(def));
    // NaN would pass through the clamp and has no defined integer conversion. The limits of 9.0e18
    // lie just inside the 64-bit range for the same reason.
    if (std::isnan(v)) return 0;
    return int64_t(std::clamp(v, -9.0e18, 9.0e18));
}

// The colour channel as a byte: round(c x 255) within 0..255.
uint32_t unit_to_byte(float c) {
    const float v = std::round(c * 255.0f);
    return std::isnan(v) ? 0u : uint32_t(std::clamp(v, 0.0f, 255.0f));
}

// A missing field counts as on, and so does any text other than exactly "0" or "false", such as
// "0.0".
bool field_is_off(const FieldMap& f, const char* name) {
    const auto it = f.find(name);
    return it != f.end() && (it->second == "0" || it->second == "false");
}

// Builds one particle at the entity's position, adding a random share to the base values of its
// fields. The ranges are drawn in statement order, so moving a line changes which draw each field
// gets.
SpriteParticle make_particle(const FieldMap& f, double x, double y, const SpriteParticleSprite& sprite,
                             std::mt19937& rng) {
    const auto between = [&](const char* lo, const char* hi) { return random_between_fields(f, lo, hi, 0, rng); };
    SpriteParticle p;
    p.sprite = sprite.id;
    const double ox = between("randomize_position.min_x", "randomize_position.max_x");
    const double oy = between("randomize_position.min_y", "randomize_position.max_y");
    p.x = x + ox;
    p.y = y + oy;
    p.vx = field_number_or(f, "velocity.x", 0) + between("randomize_velocity.min_x", "randomize_velocity.max_x");
    p.vy = field_number_or(f, "velocity.y", 0) + between("randomize_velocity.min_y", "randomize_velocity.max_y");
    const double lifetime = field_number_or(f, "lifetime", 0);
    // Without a positive lifetime the particle lives a 60th of a second per picture frame, so 30
    // frames give 0.5 s. A negative random share cannot push the result below one step.
    p.lifetime = std::max(kStep, (lifetime > 0 ? lifetime : std::max(1, sprite.frames) / 60.0) +
                                     between("randomize_lifetime.min", "randomize_lifetime.max"));
    p.scale_x = field_number_or(f, "scale.x", 1);
    p.scale_y = field_number_or(f, "scale.y", 1);
    p.scale_vx = field_number_or(f, "scale_velocity.x", 0);
    p.scale_vy = field_number_or(f, "scale_velocity.y", 0);
    const double offset = std::hypot(ox, oy);
    // Turns the velocity along the random offset and keeps its speed: offset (3, 4) at speed 10
    // gives (6, 8). An offset near zero has no direction, so the velocity stays. This must precede
    // the rotation, which reads the final velocity.
    if (field_number_or(f, "velocity_always_away_from_center", 0) != 0 && offset > 1e-6) {
        const double speed = std::hypot(p.vx, p.vy);
        p.vx = ox / offset * speed;
        p.vy = oy / offset * speed;
    }
    p.velocity_rotation = field_number_or(f, "use_velocity_as_rotation", 0) != 0;
    // The rotation fields are in degrees and become radians here. When the heading is used
    // instead, the random rotation is not drawn at all.
    p.rotation = p.velocity_rotation ? std::atan2(p.vy, p.vx) + kHalfPi
                                     : (field_number_or(f, "rotation", 0) +
                                        between("randomize_rotation.min", "randomize_rotation.max")) *
                                           3.14159265 / 180;
    p.angular_velocity = field_number_or(f, "angular_velocity", 0) +
                         between("randomize_angular_velocity.min", "randomize_angular_velocity.max");
    p.slowdown = field_number_or(f, "velocity_slowdown", 0);
    p.gravity_x = field_number_or(f, "gravity.x", 0);
    p.gravity_y = field_number_or(f, "gravity.y", 0);
    p.r = float(field_number_or(f, "color.r", 1));
    p.g = float(field_number_or(f, "color.g", 1));
    p.b = float(field_number_or(f, "color.b", 1));
    p.a = float(field_number_or(f, "color.a", 1));
    p.dr = float(field_number_or(f, "color_change.r", 0));
    p.dg = float(field_number_or(f, "color_change.g", 0));
    p.db = float(field_number_or(f, "color_change.b", 0));
    p.da = float(field_number_or(f, "color_change.a", 0));
    p.render_back = field_number_or(f, "render_back", 0) != 0;
    return p;
}

void emit_from(SpriteParticleState& s, const SpriteParticleEmission& e, const EntityRecord& entity, int component) {
    const ComponentRecord* c = e.world.find_component(component);
    if (!c) return;
    const FieldMap& f = c->fields;
    if (field_is_off(f, "is_emitting")) return;
    const double delay = field_number_or(f, "delay", 0);
    // The delay is in seconds from the entity's birth: 0.5 holds emission back for 30 frames.
    // Returning here also keeps the component out of the schedule until then.
    if (double(e.frame) - entity.birth_frame < std::round(delay * 60)) return;
    // A component seen for the first time is entered as due now, so it emits at once. The
    // reference stays bound to the map entry, which is rescheduled below.
    int& next = s.next_emission.try_emplace(component, e.frame).first->second;
    if (e.frame < next) return;
    const int64_t interval_min = field_int(f, "emission_interval_min_frames", 5);
    const int64_t interval = random_int(s.rng, interval_min, field_int(f, "emission_interval_max_frames", 10));
    // At least one frame passes between emissions, even if the fields ask for 0 or less. Frame 100
    // with interval 7 makes 107 the next. The time is set before the count is known, so an
    // emission of no particles also waits.
    next = int(std::clamp<int64_t>(int64_t(e.frame) + std::max<int64_t>(1, interval), INT32_MIN, INT32_MAX));
    const int64_t count_min = field_int(f, "count_min", 0);
    const int64_t count =
        std::min(random_int(s.rng, count_min, field_int(f, "count_max", 1)), kSpriteParticleEmissionMax);
    const auto file_it = f.find("sprite_file");
    const std::string file = file_it == f.end() ? std::string() : file_it->second;
    const bool centred = field_number_or(f, "sprite_centered", 0) != 0;
    for (int64_t i = 0; i < count; ++i) {
        // The name is expanded for each particle, so one emission can mix several pictures.
        const std::string picture = expand_sprite_file(file, s.rng);
        const std::string key = centred ? picture + "|c" : picture;
        auto it = s.sprites.find(key);
        // A picture that fails is stored too, with id -1, so it is not requested again for each
        // particle.
        if (it == s.sprites.end())
            it = s.sprites.emplace(key, e.make_sprite ? e.make_sprite(picture, centred) : SpriteParticleSprite{}).first;
        if (it->second.id < 0) continue;
        s.particles.push_back(make_particle(f, entity.x, entity.y, it->second, s.rng));
    }
}

}  // namespace

SpriteParticleSprite make_sprite_particle_sprite(SpriteCache& sprites, ProjectileTypes& types,
                                                 const std::string& file, bool centred) {
    const SpriteFrames* picture = sprites.sprite(file, "");
    // The default result has id -1, which emit_from skips without adding a particle.
    if (!picture || picture->width < 1 || picture->height < 1) return {};
    EffectAnim anim;
    anim.sprite = picture;
    anim.visible = true;
    anim.offset_x = centred ? float(picture->width) / 2 : 0.0f;
    anim.offset_y = centred ? float(picture->height) / 2 : 0.0f;
    return {types.intern_effect_anim(anim), std::max(1, picture->frames)};
}

// For example "spark_$[1-3].png" can become "spark_2.png". A pattern without its dash or closing
// bracket is returned unchanged and draws nothing. The search for the dash skips the first
// character of the range, so "$[-2-3]" splits into -2 and 3.
std::string expand_sprite_file(const std::string& file, std::mt19937& rng) {
    const size_t open = file.find("$[");
    if (open == std::string::npos) return file;
    // The dash after the first number; a sign of its own does not count.
    const size_t dash = file.find('-', open + 3);
    const size_t close = dash == std::string::npos ? dash : file.find(']', dash + 1);
    if (close == std::string::npos) return file;
    // The parse stops at the first character that is not part of the number, here the dash and
    // below the bracket. Leading zeros are lost: "$[01-03]" yields "1", not "01".
    const int64_t a = std::strtoll(file.c_str() + open + 2, nullptr, 10);
    const int64_t b = std::strtoll(file.c_str() + dash + 1, nullptr, 10);
    return file.substr(0, open) + std::to_string(random_int(rng, a, b)) + file.substr(close + 1);
}

int advance_sprite_particles(SpriteParticleState& s, int frame) {
    // The same frame again, or an earlier one, gives 0 steps; from 100 to 103 gives 3.
    const int steps = s.last_update ? std::clamp(frame - *s.last_update, 0, kMaxSteps) : 1;
    s.last_update = frame;
    std::vector<SpriteParticle>& list = s.particles;
    for (int step = 0; step < steps; ++step)
        for (size_t i = 0; i < list.size();) {
            SpriteParticle& p = list[i];
            p.age += kStep;
            if (p.age >= p.lifetime) {
                // The last particle fills the gap and i stays put, so the moved one still gets its
                // step. The list therefore keeps no order.
                p = list.back();
                list.pop_back();
                continue;
            }
            p.vx += p.gravity_x * kStep;
            p.vy += p.gravity_y * kStep;
            // A slowdown of 6 keeps 0.9 of the velocity per step. From 60 up the factor is 0, as a
            // negative one would reverse the flight.
            const double keep = std::max(1 - p.slowdown * kStep, 0.0);
            p.vx *= keep;
            p.vy *= keep;
            p.x += p.vx * kStep;
            p.y += p.vy * kStep;
            p.scale_x += p.scale_vx * kStep;
            p.scale_y += p.scale_vy * kStep;
            p.rotation += p.angular_velocity * kStep;
            // The heading replaces the turn just added. At rest there is no heading, and atan2(0,
            // 0) would snap the picture to a fixed angle.
            if (p.velocity_rotation && (p.vx != 0 || p.vy != 0)) p.rotation = std::atan2(p.vy, p.vx) + kHalfPi;
            p.r += float(p.dr * kStep);
            p.g += float(p.dg * kStep);
            p.b += float(p.db * kStep);
            p.a += float(p.da * kStep);
            ++i;
        }
    return steps;
}

void emit_sprite_particles(SpriteParticleState& s, const SpriteParticleEmission& e) {
    const double x0 = e.view_x - kViewMargin, x1 = e.view_x + kViewW + kViewMargin;
    const double y0 = e.view_y - kViewMargin, y1 = e.view_y + kViewH + kViewMargin;
    for (int id : e.world.entities_with_component("SpriteParticleEmitterComponent")) {
        const EntityRecord* entity = e.world.find_entity(id);
        if (!entity || !entity->alive || entity->parked) continue;
        if (entity->x < x0 || entity->x > x1 || entity->y < y0 || entity->y > y1) continue;
        for (int component : e.world.get_components(id, "SpriteParticleEmitterComponent", "", false)) {
            // Checked before each component and not within an emission, so the list can reach 2000
            // + 2001 = 4001 particles.
            if (s.particles.size() >= kSpriteParticleLimit) return;
            if (item_component_active(e.world, component, e.held_item)) emit_from(s, e, *entity, component);
        }
    }
}

uint32_t write_sprite_particle_records(SpriteParticleState& s,
                                       const std::function<void(uint64_t, const void*, uint64_t)>& write) {
    std::vector<SpriteParticleRecord> records;
    records.reserve(kSpriteParticleRecords);
    for (const SpriteParticle& p : s.particles) {
        if (records.size() == kSpriteParticleRecords) break;
        // Written as negated comparisons so that NaN is skipped as well.
        if (!(p.a > 0.01f) || !(p.scale_x > 0) || !(p.scale_y > 0)) continue;
        SpriteParticleRecord r;
        r.x = float(p.x);
        r.y = float(p.y);
        r.sprite = p.sprite;
        r.age_frames = int32_t(std::min(p.age * 60, 2.0e9));
        r.age_frames_after = r.age_frames + 3;
        r.rotation = float(p.rotation);
        r.scale_y = float(p.scale_y);
        // The sign of the x scale carries render_back, which is unambiguous because only positive
        // scales get this far.
        r.scale_x = float(p.render_back ? -p.scale_x : p.scale_x);
        // Packed as 0xAARRGGBB: opaque with r 1, g 0.5 and b 0 gives 0xFFFF8000.
        r.colour = std::max(1u, unit_to_byte(p.a)) << 24 | unit_to_byte(p.r) << 16 | unit_to_byte(p.g) << 8 |
                   unit_to_byte(p.b);
        records.push_back(r);
    }
    const uint32_t shown = uint32_t(records.size());
    // After 10 records last frame and 6 now, 10 are written and the last 4 are blank, which clears
    // the old ones. Only the 6 are remembered, so the next frame does not clear them again.
    const uint32_t count = std::max(shown, s.last_records);
    records.resize(count);
    if (count > 0 && write) write(kSpriteParticleTableOffset, records.data(), uint64_t(count) * sizeof(SpriteParticleRecord));
    s.last_records = shown;
    return count;
}

}  // namespace kr
