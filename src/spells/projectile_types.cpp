/*
 * Packs each projectile kind into a 72-word type record, with its animations, emitters and verlet
 * chain in tables of their own and its pixels in the word pool. register_type drives the work: it
 * interns the shared parts first, puts their indices into the type's words, stores the record and
 * then notes the kind for lookups. The counters only grow, so an index or offset once handed out
 * keeps its meaning. Kinds and pixel lists are recognised by address, so they must stay in place
 * while the registry is used. Material names are resolved during packing, so material_index has to
 * be set before the first registration.
 */
#include "spells/projectile_types.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>

#include "entities/stain_word.h"
#include "spells/spells_switches.h"

namespace kr {
namespace {

uint32_t fbits(float v) { return std::bit_cast<uint32_t>(v); }
// Negative values keep their two's complement bits, so -1 is stored as 0xFFFFFFFF.
uint32_t ibits(int32_t v) { return static_cast<uint32_t>(v); }

// A value clamped into an unsigned bit field.
uint32_t field(long long v, long long max) { return static_cast<uint32_t>(std::clamp(v, 0LL, max)); }
// Halves round away from zero before the clamp: 2.5 becomes 3, a negative value 0, and 300 with a
// maximum of 255 becomes 255.
uint32_t rounded(float v, long long max) { return field(std::llround(v), max); }

// Float words from out on, in order.
void put_floats(uint32_t* out, std::initializer_list<float> values) {
    for (const float v : values) *out++ = fbits(v);
}

// Word w lands in row w / 4 at place w % 4, so word 45 of a type is t[11].w[1], the one
// disable_gpu_lua patches later.
void store(FxRow* rows, const uint32_t* words, size_t count) {
    for (size_t w = 0; w < count; ++w) rows[w / 4].w[w % 4] = words[w];
}

// Bits 10-12 of t1.w: the condition of the last critical-hit boost.
uint32_t critical_boost_code(const std::vector<HitEffectEntry>& effects) {
    uint32_t code = 0;
    for (const HitEffectEntry& e : effects) {
        if (e.effect_hit != "CRITICAL_HIT_BOOST") continue;
        const std::string& c = e.condition_effect;
        // A condition outside the four named ones, an empty one included, gives 5, which leaves 0
        // to mean that there is no such boost.
        code = c == "ON_FIRE" ? 1 : c == "BLOODY" ? 2 : c == "OILED" ? 3 : c == "WET" ? 4 : 5;
    }
    return code;
}

// Bits 24-30 of t1.w: status and value of the last damage boost on a known status.
uint32_t damage_boost_bits(const std::vector<HitEffectEntry>& effects) {
    uint32_t bits = 0;
    for (const HitEffectEntry& e : effects) {
        if (e.effect_hit != "DAMAGE_BOOST") continue;
        for (uint32_t s = 0; s < kStainNames.size(); ++s) {
            if (e.condition_status != kStainNames[s]) continue;
            const uint32_t value = static_cast<uint32_t>(std::min(static_cast<int32_t>(e.value), 15)) & 15;
            // The status is stored one-based so that zero bits mean no boost: status index 2 with
            // value 5 gives 3 << 24 | 5 << 27, or 0x2B000000. Four value bits end at bit 30, clear
            // of the flag in bit 31.
            bits = (s + 1) << 24 | value << 27;
        }
    }
    return bits;
}

// A word of one-bit flags, each given with its bit.
uint32_t flag_bits(std::initializer_list<std::pair<bool, int>> flags) {
    uint32_t w = 0;
    for (const auto& [on, bit] : flags) w |= uint32_t(on) << bit;
    return w;
}

uint32_t flags_word(const ProjectileKind& k) {
    const int32_t frames = k.collide_with_shooter_frames;
    // 255 is reserved for a negative frame count, so real counts stop at 254: -1 gives 255 and 300
    // gives 254.
    const uint32_t shooter_frames = frames < 0 ? 255u : static_cast<uint32_t>(std::min(frames, 254));
    // The flags leave bits 10-12, 16-23 and 24-30 free for the three fields that are OR-ed in at
    // the end; a new flag must stay out of them.
    return flag_bits({{k.on_collision_die, 0},
                      {k.explodes, 1},
                      {k.hole_enabled, 2},
                      {k.sprite_width != k.sprite_height && k.sprite_width > 0, 3},
                      {k.additive, 4},
                      {k.has_physics_body, 5},
                      {k.die_on_liquid_collision, 6},
                      {k.friendly_fire, 7},
                      {k.dont_hit_player, 8},
                      {!k.hit_effects.empty(), 9},
                      {k.no_sprite_component, 13},
                      {k.explosion_dont_damage_shooter, 14},
                      {k.not_scaled_by_gamefx, 15},
                      {k.no_projectile_component, 31}}) |
           critical_boost_code(k.hit_effects) << 10 | shooter_frames << 16 | damage_boost_bits(k.hit_effects);
}

uint32_t motion_word(const ProjectileKind& k) {
    // Bits from 12 upwards must stay zero here, because register_type adds the verlet record's
    // number there.
    return flag_bits({{k.penetrate_world, 0},
                      {k.bounce_always, 1},
                      {k.bounce_at_any_angle, 2},
                      {k.on_collision_remove_projectile, 3},
                      {k.die_on_low_velocity, 4},
                      {k.apply_terminal_velocity, 6},
                      {k.damage_scaled_by_speed, 7},
                      {k.projectile_type == 1, 8},
                      {k.projectile_type == 3, 9},
                      {!k.spawn_entity.empty(), 10},
                      {!k.bounce_fx_file.empty(), 11}});
}

}  // namespace

uint16_t half_bits(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    // Moves the exponent from the float bias of 127 to the half bias of 15: 1.0 has 127, gets 15
    // and ends as 0x3C00.
    const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
    const uint32_t mantissa = bits & 0x7fffffu;
    // Magnitudes below 2^-14 would need a subnormal half; they become zero with the sign kept.
    if (exponent <= 0) return static_cast<uint16_t>(sign);
    // Infinity and NaN come through here too, since their exponent field of 255 gives 143; they
    // turn into 65504 with their sign.
    if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7bffu);
    uint32_t half = sign | uint32_t(exponent) << 10 | mantissa >> 13;
    // The highest of the 13 dropped bits decides, so a tie moves away from zero: 1 + 2^-11 becomes
    // 0x3C01.
    if (mantissa & 0x1000u) ++half;
    return static_cast<uint16_t>(half);
}

ProjectileTypes::ProjectileTypes(FxTables& tables, std::span<uint32_t> word_pool, bool gpu_lua_enabled)
    : tables(tables), pool(word_pool), gpu_lua_enabled(gpu_lua_enabled) {
    // pool_words tests its copies against kFxPoolEngineBase and not against the span's size, so
    // this check is what keeps them inside the pool.
    if (pool.size() < kFxPoolEngineBase)
        throw std::invalid_argument("projectile types: word pool of " + std::to_string(pool.size()) +
                                    " words is smaller than " + std::to_string(kFxPoolEngineBase));
}

int ProjectileTypes::type_of(const ProjectileKind& kind) const {
    // The address is the key: an equal kind stored elsewhere counts as a new one.
    const auto it = type_by_kind.find(&kind);
    return it == type_by_kind.end() ? -1 : it->second;
}

const ProjectileKind* ProjectileTypes::kind_of_type(int type) const {
    if (type < 0 || type >= type_count()) return nullptr;
    return kinds_by_type[type];
}

// The reference points into a vector that register_type grows, so it should not be held across a
// registration.
const std::vector<HitEffectEntry>& ProjectileTypes::hit_effects_of_type(int type) const {
    // Static, so that the reference returned for a bad index stays valid after the call.
    static const std::vector<HitEffectEntry> none;
    if (type < 0 || type >= type_count()) return none;
    return hit_effects_by_type[type];
}

int ProjectileTypes::pool_words(const uint32_t* words, size_t count) {
    // A known address returns its earlier offset without a look at count or contents, so a source
    // list must not change or be freed and its address reused.
    if (const auto it = pool_offsets.find(words); it != pool_offsets.end()) return it->second;
    // Tested before anything is copied, so a list that does not fit leaves the pool as it was and
    // a shorter one may still go in later.
    if (pool_used + count > kFxPoolEngineBase) return -1;
    std::copy_n(words, count, pool.data() + pool_used);
    const int offset = static_cast<int>(pool_used);
    pool_offsets[words] = offset;
    pool_used += static_cast<uint32_t>(count);
    return offset;
}

int ProjectileTypes::intern_effect_anim(const EffectAnim& a) {
    if (!a.visible) return -1;
    char key[320];
    // The sprite enters the key by address, not by its pixels, so the same picture loaded twice
    // makes two records.
    std::snprintf(key, sizeof key, "%p|%g|%u|%u|%d%d%d%d|%d,%d,%d,%d|%g,%g|%d|%u,%g,%d,%u",
                  static_cast<const void*>(a.sprite), a.radius, a.sprite_colour, a.cell_colour, int(a.sparks_enabled),
                  int(a.material_sparks_enabled), int(a.light_enabled), int(a.additive), a.sparks_count_min,
                  a.sparks_count_max, a.material_sparks_count_min, a.material_sparks_count_max, a.offset_x, a.offset_y,
                  a.frame_wait, a.light_colour, a.light_radius, a.light_fade_frames, a.spark_colour);
    // The lookup precedes the capacity test so that known animations still resolve once the table
    // is full.
    if (const auto it = anims_by_key.find(key); it != anims_by_key.end()) return it->second;
    if (anim_count >= static_cast<int>(kEffectAnimRecords)) return -1;

    const SpriteFrames* s = a.sprite;
    const bool has_pixels = s && s->width >= 1 && s->height >= 1 && !s->pixels.empty();
    const int offset = has_pixels ? pool_words(s->pixels.data(), s->pixels.size()) : -1;
    // When the pool has no room for the picture, offset, width and height are stored as 0, while
    // the frame count and the default wait still come from the sprite.
    const bool usable = has_pixels && offset >= 0;
    // A negative offset defers to the sprite's own, or to 0 without a sprite; an explicit 0 counts
    // as set.
    const float offset_x = a.offset_x >= 0 ? a.offset_x : s ? s->offset_x : 0.0f;
    const float offset_y = a.offset_y >= 0 ? a.offset_y : s ? s->offset_y : 0.0f;
    // Each upper spark count is raised to at least the lower one so that the range cannot invert:
    // a minimum of 300 and a maximum of 10 are stored as 255 and 255.
    const uint32_t w[16] = {
        usable ? ibits(offset) : 0u,
        usable ? ibits(s->width) : 0u,
        usable ? ibits(s->height) : 0u,
        has_pixels ? ibits(s->frames) : 1u,
        ibits(a.frame_wait > 0 ? a.frame_wait
              : has_pixels     ? s->ticks
                               : 6),
        a.light_colour & 0xFFFFFFu,
        a.cell_colour & 0xFFFFFFu,
        uint32_t(a.sparks_enabled) | uint32_t(a.material_sparks_enabled) << 1 | uint32_t(a.light_enabled) << 2 |
            uint32_t(a.additive) << 3 | rounded(a.light_radius, 4095) << 4 | field(a.light_fade_frames, 4095) << 16,
        a.spark_colour << 8 | field(a.sparks_count_min, 255),
        ibits(std::max(std::min(a.sparks_count_min, 255), a.sparks_count_max)),
        ibits(a.material_sparks_count_min),
        ibits(std::max(a.material_sparks_count_min, a.material_sparks_count_max)),
        fbits(a.radius),
        fbits(a.camera_shake),
        fbits(offset_x),
        fbits(offset_y),
    };
    const int i = anim_count++;
    store(tables.anims[i].r, w, 16);
    anims_by_key.emplace(key, i);
    return i;
}

void ProjectileTypes::pack_emitter(const EmitterSpec& e, uint32_t out[16]) const {
    out[0] = (e.colour & 0xFFFFFFu) | (e.glows ? 0u : static_cast<uint32_t>(e.alpha) << 24);
    // Three flags are stored inverted, for no grid collision, no forced creation and no glow. The
    // radii are in quarter units, 12 bits each: 10 is stored as 40, and the ceiling is 1023.75.
    out[1] = uint32_t(e.is_trail) | uint32_t(e.fade_based_on_lifetime) << 1 | uint32_t(e.real_particles) << 2 |
             uint32_t(!e.collide_with_grid) << 3 | uint32_t(!e.cosmetic_force_create) << 4 | uint32_t(!e.glows) << 5 |
             uint32_t(e.emit_only_if_there_is_space) << 6 | uint32_t(e.draw_as_long) << 7 |
             rounded(4 * e.area_circle_radius_max, 4095) << 8 | rounded(4 * e.area_circle_radius_min, 4095) << 20;
    put_floats(out + 2,
               {e.lifetime_min, e.lifetime_max, e.x_vel_min, e.x_vel_max, e.y_vel_min, e.y_vel_max, e.gravity_y});
    // Clamped to signed 16 bits because it fills the upper half of the word; -1 is stored there as
    // 0xFFFF.
    const long long away = std::clamp<long long>(std::llround(e.velocity_always_away_from_center), -32768, 32767);
    // The low byte holds the sum of both interval ends, not their mean: 3 and 5 give 8, and sums
    // above 255 are cut to 255.
    out[9] = static_cast<uint32_t>(away) << 16 | rounded(e.attractor_force, 255) << 8 |
             field(static_cast<long long>(e.interval_min) + e.interval_max, 255);
    out[10] = field(e.delay_frames, 32767) << 16 | field(e.count_min, 65535);
    out[11] = ibits(std::max(e.count_min, e.count_max));
    out[12] = fbits(e.airflow_force);
    out[13] = e.real_particles && material_index ? ibits(material_index(e.material)) : 0u;
    // Half the width of the offset range: -3 to 5 gives 4.
    out[14] = fbits((e.x_pos_offset_max - e.x_pos_offset_min) * 0.5f);
    out[15] = fbits((e.y_pos_offset_max - e.y_pos_offset_min) * 0.5f);
}

std::pair<int, int> ProjectileTypes::intern_emitters(const ProjectileKind& kind) {
    const bool log = spells_switches().emit_log;
    std::vector<uint32_t> words(kind.emitters.size() * 16);
    for (size_t j = 0; j < kind.emitters.size(); ++j) {
        const EmitterSpec& e = kind.emitters[j];
        pack_emitter(e, words.data() + 16 * j);
        if (log)
            std::fprintf(stderr,
                         "emitter %d of a type: colour %08x glow %d count %d-%d life %.0f-%.0f r %.0f-%.0f away %.0f "
                         "attractor %.0f long %d%c",
                         emitter_count, e.colour, int(e.glows), e.count_min, e.count_max, e.lifetime_min,
                         e.lifetime_max, e.area_circle_radius_min, e.area_circle_radius_max,
                         e.velocity_always_away_from_center, e.attractor_force, int(e.draw_as_long), '\n');
    }
    // A count of 0 makes the first index meaningless, so kinds without emitters take no table
    // space.
    if (words.empty()) return {0, 0};
    // Blocks are compared by packed words, so two lists share one even if they differ in a value
    // that packing drops or clamps.
    if (const auto it = emitter_blocks.find(words); it != emitter_blocks.end()) return it->second;
    const int first = emitter_count;
    // At the end of the table the block is cut short: with 2 records left, a list of 5 gets 2, and
    // with none left it gets a count of 0.
    const int count = std::min(static_cast<int>(kEmitterRecords) - first, static_cast<int>(kind.emitters.size()));
    for (int j = 0; j < count; ++j) store(tables.emitters[first + j].r, words.data() + 16 * j, 16);
    emitter_count += count;
    const std::pair<int, int> block{first, count};
    // The words are moved into the map last, since the loop above still reads them.
    emitter_blocks.emplace(std::move(words), block);
    return block;
}

int ProjectileTypes::write_verlet(const ProjectileKind& k, int type) {
    // Both causes return -1, on which register_type leaves the chain bits of the motion word
    // clear.
    if (!k.verlet_chain || verlet_count >= static_cast<int>(kVerletRecords)) return -1;
    const int v = verlet_count++;
    uint32_t w[80] = {};
    w[0] = ibits(k.verlet_num_points);
    put_floats(w + 1, {k.verlet_resting_distance, k.verlet_stiffness, k.verlet_velocity_dampening});
    w[4] = uint32_t(k.verlet_collide_with_cells);
    w[5] = fbits(k.verlet_liquid_damping);
    w[6] = ibits(k.verlet_fade_duration_frames);
    // 16 header words and 16 sprites of 4 words fill the 80-word record exactly, so further
    // sprites are dropped.
    const size_t sprites = std::min<size_t>(k.verlet_sprites.size(), 16);
    w[7] = static_cast<uint32_t>(sprites);
    put_floats(w + 8, {k.verlet_damage_radius, k.verlet_damage_min_step, k.verlet_damage_max, k.verlet_damage_coeff,
                       k.verlet_impulse_coeff, k.verlet_physics_force_radius, k.verlet_physics_impulse_coeff, 0.0f});
    for (size_t j = 0; j < sprites; ++j) {
        const VerletSprite& s = k.verlet_sprites[j];
        // -1 marks a sprite without a picture, whether it has no width or the pool was full.
        w[16 + 4 * j] = ibits(s.width >= 1 ? pool_words(s.pixels.data(), s.pixels.size()) : -1);
        w[17 + 4 * j] = static_cast<uint32_t>(s.height) << 16 | static_cast<uint32_t>(s.width);
        w[18 + 4 * j] = fbits(s.offset_x);
        w[19 + 4 * j] = fbits(s.offset_y);
    }
    store(tables.verlets[v].r, w, 80);
    if (spells_switches().type_log)
        std::fprintf(stderr, "type %d %s: VERLET %d, %d points, %zu sprites%c", type, k.file.c_str(), v,
                     k.verlet_num_points, k.verlet_sprites.size(), '\n');
    return v;
}

uint32_t ProjectileTypes::scripts_word(const ProjectileKind& k) const {
    // A kind that needs a CPU twin does not run its periodic program on the GPU, even with GPU Lua
    // on.
    const bool periodic = gpu_lua_enabled && k.gpu_lua_mode > 0 && !k.needs_cpu_twin;
    // Bit 0 also takes over kinds with a program while GPU Lua is off. Mode 3 with GPU Lua on and
    // no twin needed sets bit 20 and 3 << 21, together 0x00700000; with it off it sets bit 0
    // instead.
    const uint32_t w = flag_bits({{k.needs_cpu_twin || (k.gpu_lua_mode > 0 && !gpu_lua_enabled), 0},
                                  {!k.collide_with_world, 1},
                                  {k.penetrate_entities, 2},
                                  {!k.collide_with_entities, 3},
                                  {periodic, 20},
                                  {k.tagged_projectile, 29},
                                  {k.single_velocity, 30}}) |
                       (static_cast<uint32_t>(k.ragdoll_fx) & 15) << 4 |
                       rounded(256 * k.physics_multiplier_ragdoll_force, 4095) << 8;
    // The mode fills bits 21-28, right below the flag in bit 29, hence the limit of 255.
    return periodic ? w | field(k.gpu_lua_mode, 255) << 21 : w;
}

int ProjectileTypes::register_type(const ProjectileKind& k) {
    if (const int known = type_of(k); known >= 0) return known;
    if (type_count() >= static_cast<int>(kProjectileTypes)) return 0;
    const int t = type_count();

    const auto [first_emitter, emitters] = intern_emitters(k);
    if (spells_switches().emit_log)
        std::fprintf(stderr, "type %d %s: emitters %d..+%d%c", t, k.file.c_str(), first_emitter, emitters, '\n');

    const SpellsSwitches& sw = spells_switches();
    // 0 means no stains, so an enabled radius is stored plus one: 10 becomes 11, and a radius of 0
    // still counts as enabled with 1.
    const uint32_t stains =
        !k.stains_enabled || sw.no_stains ? 0u : 1u + field(std::llround(std::max(k.stains_radius, 0.0f)), 4000);
    const bool has_pixels = !k.sprite_pixels.empty();
    // 0 stands for a kind without a usable picture and -1 for a full pool; the width word below
    // depends on telling them apart.
    const int sprite_offset =
        has_pixels && k.sprite_width >= 1 ? pool_words(k.sprite_pixels.data(), k.sprite_pixels.size()) : 0;
    const KindLight& flash = k.shoot_flash;
    const int death_material = material_index ? material_index(k.on_death_emit_particle_type) : 0;

    uint32_t w[72] = {};
    w[0] = fbits(k.speed_min);
    w[1] = fbits(k.speed_max);
    w[2] = fbits(k.damage);
    w[3] = fbits(static_cast<float>(k.lifetime));
    w[4] = fbits(k.gravity_y);
    w[5] = fbits(k.air_friction / 60);
    w[6] = fbits(k.direction_random_rad);
    w[7] = flags_word(k);
    w[8] = fbits(k.explosion_radius);
    w[9] = fbits(k.explosion_damage);
    // Two values share one float: stain code 11 with durability 14 gives 11 * 4096 + 14 = 45070.
    // The code is at most 4001, so with a whole durability from 0 to 4095 the sum stays below
    // 2^24, where floats hold whole numbers exactly.
    w[10] = fbits(static_cast<float>(stains * 4096) + k.max_durability_to_destroy);
    w[11] = ibits(k.create_cell_material.empty() || !material_index ? -1 : material_index(k.create_cell_material));
    w[12] = fbits(k.create_cell_probability / 100);
    w[13] = ibits(intern_effect_anim(k.explosion_anim));
    w[14] = ibits(first_emitter);
    w[15] = ibits(emitters);
    w[16] = fbits(k.light.enabled ? k.light.r / 255.0f : 0.0f);
    w[17] = fbits(k.light.enabled ? k.light.g / 255.0f : 0.0f);
    w[18] = fbits(k.light.enabled ? k.light.b / 255.0f : 0.0f);
    w[19] = fbits(k.light.enabled ? k.light.radius : 0.0f);
    w[20] = ibits(std::max(sprite_offset, 0));
    // A picture the full pool could not take has no width: the kernels draw the colour instead.
    w[21] = ibits(has_pixels && sprite_offset >= 0 ? k.sprite_width : 0);
    w[22] = ibits(k.sprite_height);
    w[23] = ibits(k.sprite_frame_count);
    w[24] = ibits(k.sprite_frame_wait);
    w[25] = k.colour & 0xFFFFFFu;
    w[26] = flash.enabled
                ? ((((ibits(flash.g) & 0xFFFF) << 8) | ibits(flash.b)) & 0xFFFFFFu) | (ibits(flash.r) & 0xFF) << 16
                : 0u;
    w[27] = fbits(flash.enabled ? flash.radius : 0.0f);
    w[28] = ibits(intern_effect_anim(k.muzzle_flash_anim));
    w[29] = ibits(k.bounces_left);
    w[30] = fbits(k.ray_energy);
    w[31] = uint32_t(half_bits(k.physics_explosion_power_min)) | uint32_t(half_bits(k.physics_explosion_power_max))
                                                                     << 16;
    w[32] = fbits(k.liquid_drag);
    w[33] = uint32_t(k.displace_liquid);
    w[34] = fbits(k.explosion_knockback_force);
    w[35] = fbits(k.damage_mortals ? 1.0f : 0.0f);
    w[36] = fbits(k.knockback_force);
    w[37] = fbits(k.mass);
    w[38] = fbits(k.ragdoll_force_multiplier);
    w[39] = field(static_cast<long long>(256 * k.die_below_speed), 4095) << 20 | uint32_t(!k.load_this_entity.empty())
                                                                                     << 12;
    w[40] = fbits(k.detect_distance);
    w[41] = fbits(k.homing_velocity_multiplier);
    w[42] = fbits(k.homing_targeting_coeff);
    w[43] = fbits(k.max_turn_rate);
    // A kind that does not home gets 0 for the whole word, its target tags included.
    w[44] = k.homing ? 1u | uint32_t(k.just_rotate_towards_target) << 1 | uint32_t(k.target_who_shot) << 2 |
                           k.target_tags << 4
                     : 0u;
    w[45] = scripts_word(k);
    w[46] = rounded(k.physics_explode_speed, 65535) << 16 | field(k.damage_every_x_frames, 65535);
    w[47] = ibits(k.homing_target_code);
    // The damages start at word 48 and word 60 is taken, so the list has room for 12 entries.
    for (size_t d = 0; d < k.damage_by_type.size(); ++d) w[48 + d] = fbits(k.damage_by_type[d]);
    w[60] = fbits(k.penetrate_world_velocity_coeff);
    w[61] = fbits(k.ground_penetration_coeff * k.mass);
    w[62] = ibits(k.ground_penetration_max_durability_to_destroy);
    w[63] = fbits(k.bounce_energy);
    w[64] = motion_word(k);
    // Must follow the motion word, as it adds to it. The number is stored plus one above the flag
    // in bit 12: record 0 gives 0x1000 | 0x2000 = 0x3000.
    if (const int v = write_verlet(k, t); v >= 0) w[64] |= 1u << 12 | static_cast<uint32_t>(v + 1) << 13;
    w[65] = fbits(k.die_on_low_velocity_limit);
    w[66] = fbits(k.terminal_velocity);
    w[67] = fbits(k.physics_impulse_coeff);
    w[68] = fbits(k.gravity_x);
    w[69] = fbits(k.damage_scale_max_speed);
    w[70] = ibits(k.lifetime_randomness);
    // Material index 0 and the unknown -1 both leave the word 0. Index 7 with a count of 20 gives
    // 20 << 16 | 8, or 0x00140008.
    w[71] = death_material > 0
                ? field(k.on_death_emit_particle_count, 32767) << 16 | static_cast<uint32_t>(death_material + 1)
                : 0u;
    store(tables.types[t].t, w, 72);

    if (sw.type_log)
        std::fprintf(stderr, "type %d %s: t1.w %08x t16.x %08x bounces %d ocd %d fire %.3f slice %.3f%c", t,
                     k.file.c_str(), w[7], w[64], k.bounces_left, int(k.on_collision_die), k.damage_by_type[2],
                     k.damage_by_type[4], '\n');

    // These three must grow together, because t is the position in both vectors. The kind is kept
    // as a pointer and has to outlive the registry's use of it, whereas its hit effects are
    // copied.
    kinds_by_type.push_back(&k);
    hit_effects_by_type.push_back(k.hit_effects);
    type_by_kind[&k] = t;
    return t;
}

void ProjectileTypes::disable_gpu_lua() {
    // Cleared first so that types registered later are packed for the CPU path by scripts_word.
    gpu_lua_enabled = false;
    for (int t = 0; t < type_count(); ++t) {
        uint32_t& word = tables.types[t].t[11].w[1];
        // The mask clears bits 20-28, the periodic flag and its mode, and bit 0 is set: 0x00700000
        // becomes 0x00000001. The mode is lost from the record, so enable_gpu_lua cannot bring
        // these types back.
        if (word & (1u << 20)) word = (word & 0xE00FFFFFu) | 1u;
    }
}

}  // namespace kr
