/*
 * Turns the ParticleEmitterComponents of an entity into particle launch requests for the current
 * frame. update_particle_emitter finds the origin once, then run_emitter decides per component
 * whether it is on, has a known material and is due, and how many particles come; emit_one works
 * out one launch and pushes it to the list. Progress between frames lives in the component's own
 * fields _kr_next and _kr_img_t. Draws come from one generator passed in by the caller, so adding,
 * dropping or reordering a draw changes the results that follow. Decoded animation images are kept
 * by path in EmitterImageCache.
 */
#include "spells/particle_emitters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/image.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "lua/random_unit.h"
#include "spells/effect_random.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr double kDegreesToRadians = 0.017453292;
constexpr int kEmitterParticlesMax = 256;
constexpr int kImageParticlesMax = 1024;

struct Origin {
    double x = 0, y = 0;
    double mirror = 1;      // -1 when the position entity faces left
    double ix = 0, iy = 0;  // the offset inherited from InheritTransformComponents
};

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string text_of(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

bool find_origin(const EmitterTargets& t, int position_entity, int emitter_entity, Origin& o) {
    const EntityRecord* p = t.world->find_entity(position_entity);
    if (!p) return false;
    bool facing_left = false;
    // A position from slot_position goes before the entity record's own, and it alone can report
    // facing left; a hotspot found below replaces x and y again but leaves mirror as it is.
    if (t.slot_position && t.slot_position(position_entity, o.x, o.y, facing_left)) {
        o.mirror = facing_left ? -1 : 1;
    } else {
        o.x = p->x;
        o.y = p->y;
    }
    for (int id : t.world->get_components(emitter_entity, "InheritTransformComponent", "", true)) {
        const ComponentRecord* c = t.world->find_component(id);
        if (!c) continue;
        for (const auto& [name, text] : c->fields) {
            if (ends_with(name, "position.x")) o.ix = std::atof(text.c_str());
            if (ends_with(name, "position.y")) o.iy = std::atof(text.c_str());
        }
        const auto hotspot = c->fields.find("parent_hotspot_tag");
        if (hotspot != c->fields.end() && !hotspot->second.empty() && t.hotspot_position) {
            double hx = o.x, hy = o.y;
            if (t.hotspot_position(position_entity, hotspot->second, hx, hy)) o.x = hx, o.y = hy;
        }
    }
    return true;
}

// Timing of one frame: true when the emitter emits now; `_kr_next` is moved on either way.
bool emission_due(const EmitterTargets& t, FieldMap& f) {
    const int now = t.frame;
    // A negative _kr_next means not scheduled yet. At frame 100 a delay of 10 stores 110 and emits
    // nothing; without a delay the first emission falls on this frame.
    int next = int(field_number_or(f, "_kr_next", -1));
    if (next < 0) {
        const int delay = int(field_number_or(f, "delay_frames", 0));
        next = now + delay;
        f["_kr_next"] = std::to_string(next);
        if (delay > 0) return false;
    }
    if (now < next) return false;
    const int lo = int(field_number_or(f, "emission_interval_min_frames", 5));
    const int hi = int(field_number_or(f, "emission_interval_max_frames", lo));
    // Both bounds are possible: 5 and 8 give 5 plus 0 to 3. Equal or reversed bounds use lo
    // without a draw.
    const int interval = hi > lo ? lo + int((*t.rng)() % uint32_t(hi - lo + 1)) : lo;
    // At least one frame on, counted from now, so missed emissions are not made up.
    f["_kr_next"] = std::to_string(now + std::max(interval, 1));
    return true;
}

// The image animation's entries of this frame, and `_kr_img_t` moved on; none while it has ended.
std::vector<EmitterPixel> image_window(const EmitterImage& image, FieldMap& f) {
    const auto stored = f.find("_kr_img_t");
    // A first run starts at phase x length, so phase 0.5 of an image of length 40 starts at 20.
    const double t = stored != f.end() ? std::atof(stored->second.c_str())
                                       : field_number_or(f, "image_animation_phase", 0) * image.length;
    if (t < 0) return {};
    const double end = t + field_number_or(f, "image_animation_speed", 1);
    double next = end;
    // With length 40 and speed 1, a time of 39.5 runs on to 40.5; the next frame ends at 41.5,
    // past the length, and stores 0 to loop or -1 to stop. That last window is still returned.
    if (image.length < int(end)) next = field_number_or(f, "image_animation_loop", 1) != 0 ? 0 : -1;
    f["_kr_img_t"] = text_of(next);
    std::vector<EmitterPixel> window;
    // Whole parts are compared with both ends included: 3.2 to 4.2 covers steps 3 and 4.
    for (const EmitterPixel& p : image.pixels)
        if (int(p.v) >= int(t) && int(p.v) <= int(end)) window.push_back(p);
    return window;
}

// A value between a field and its partner: r x (max - min) + min, max defaulting to min and min to 0.
double between(const FieldMap& f, const char* min_name, const char* max_name, double r, double min_default = 0) {
    const double lo = field_number_or(f, min_name, min_default);
    return r * (field_number_or(f, max_name, lo) - lo) + lo;
}

void emit_one(const EmitterTargets& t, const Origin& o, const FieldMap& f, double angle, const MaterialDef& m,
              bool real, bool emitted, double ex, double ey) {
    std::mt19937& rng = *t.rng;
    // Initialisers in one declaration run left to right, which fixes the order of the draws; as
    // arguments of one call their order would be open.
    const double r1 = random_unit(rng), r2 = random_unit(rng);
    const double ox =
        (field_number_or(f, "offset.x", 0) + o.ix + between(f, "x_pos_offset_min", "x_pos_offset_max", r1) + ex) *
        o.mirror;
    const double oy =
        field_number_or(f, "offset.y", 0) + o.iy + between(f, "y_pos_offset_min", "y_pos_offset_max", r2) + ey;
    const double ca = std::cos(angle), sa = std::sin(angle);
    // The mirrored offset is rotated around the origin: (10, 0) at a quarter turn becomes (0, 10).
    double x = o.x + ox * ca - oy * sa;
    double y = o.y + ox * sa + oy * ca;
    const double circle_max = field_number_or(f, "area_circle_radius.max", 0);
    if (circle_max > 0) {
        const double circle_min = field_number_or(f, "area_circle_radius.min", 0);
        const double sector = field_number_or(f, "area_circle_sector_degrees", 360) * kDegreesToRadians;
        const double r3 = random_unit(rng), r4 = random_unit(rng);
        // With a minimum of 0 the square root spreads points evenly over the disc, as area grows
        // with the square of the radius: for a maximum of 20, a draw of 0.25 gives radius 10.
        const double r = std::sqrt(r3) * (circle_max - circle_min) + circle_min;
        // The sector is centred on the emitter's angle: 90 degrees reach 45 to each side.
        const double b = r4 * sector + (angle - sector / 2);
        x += r * std::cos(b);
        y += r * std::sin(b);
    }
    const double r5 = random_unit(rng), r6 = random_unit(rng), r7 = random_unit(rng);
    const double sx = between(f, "x_vel_min", "x_vel_max", r5) * o.mirror;
    const double sy = between(f, "y_vel_min", "y_vel_max", r6);
    // The draw is stretched from 0..1 to -1..1, so with 20 degrees a draw of 0.75 turns the
    // velocity by 10 degrees beyond the angle.
    const double d = (2 * r7 - 1) * field_number_or(f, "direction_random_deg", 0) * kDegreesToRadians + angle;
    double vx = (sx * std::cos(d) - sy * std::sin(d)) / 60;
    double vy = (sx * std::sin(d) + sy * std::cos(d)) / 60;
    const double away = field_number_or(f, "velocity_always_away_from_center", 0);
    const double dx = x - o.x, dy = y - o.y, len = std::hypot(dx, dy);
    // A particle exactly at the origin has no direction away from it, and a len of 0 would divide
    // by zero.
    if (away != 0 && len > 0) {
        vx += dx / len * away / 60;
        vy += dy / len * away / 60;
    }
    // Drawn for real cells too, though they use neither this nor the velocity, so
    // create_real_particles does not alter the order of draws.
    const double r8 = random_unit(rng);
    const double lifetime = between(f, "lifetime_min", "lifetime_max", r8, 1) * 60;
    const uint32_t colour = m.graphics_color != 0 ? m.graphics_color : m.wang_color;

    ParticleLaunch s;
    s.x = x;
    s.y = y;
    s.colour = colour;
    s.material = m.index;
    if (real) {
        s.lifetime = 1;
        s.kind = particle_kind::emitted_cell;
        s.forced = field_number_or(f, "emit_only_if_there_is_space", 0) == 0;
    } else {
        s.vx = vx;
        s.vy = vy;
        s.lifetime = float(lifetime);
        s.gravity = float(field_number_or(f, "gravity.y", 100) / 3600);
        s.kind = emitted ? particle_kind::emitted : particle_kind::cosmetic;
        s.collides = field_number_or(f, "collide_with_grid", 1) != 0;
        s.forced = field_number_or(f, "cosmetic_force_create", 1) != 0;
        s.alpha = colour >> 24;
        s.glows = m.prop_float("gfx_glow", 0) > 0;
        s.fades = field_number_or(f, "fade_based_on_lifetime", 0) != 0;
        s.airflow_force = float(field_number_or(f, "airflow_force", 0));
        s.airflow_scale = float(field_number_or(f, "airflow_scale", 1));
    }
    push_particle_request(t.list, s);
}

void run_emitter(const EmitterTargets& t, const Origin& o, ComponentRecord& c, double angle, bool image_only) {
    FieldMap& f = c.fields;
    // A missing field counts as emitting; just the texts 0 and false stop it.
    const std::string& emitting = f["is_emitting"];
    if (emitting == "0" || emitting == "false") return;
    const auto image_field = f.find("image_animation_file");
    const std::string image_file = image_field != f.end() ? image_field->second : "";
    if (image_only && image_file.empty()) return;
    const bool real = field_number_or(f, "create_real_particles", 0) != 0;
    const bool emitted = real || field_number_or(f, "emit_real_particles", 0) != 0;
    const bool cosmetic = field_number_or(f, "emit_cosmetic_particles", 0) != 0;
    if (!emitted && !cosmetic) return;
    const auto material_field = f.find("emitted_material_name");
    const MaterialDef* m =
        t.materials && material_field != f.end() ? t.materials->find(material_field->second) : nullptr;
    // The material is checked first, so an emitter whose material is unknown does not move its
    // schedule.
    if (!m || !emission_due(t, f)) return;

    int count = int(std::lround(random_between_fields(f, "count_min", "count_max", 0, *t.rng)));
    std::vector<EmitterPixel> window;
    if (!image_file.empty()) {
        window = image_window(t.images->get(t.wak, image_file), f);
        count = int(window.size());
    }
    const int limit = std::min(count, image_file.empty() ? kEmitterParticlesMax : kImageParticlesMax);
    const double chance = field_number_or(f, "emission_chance", 100);
    const double image_probability = field_number_or(f, "image_animation_emission_probability", 1);
    for (int i = 0; i < limit; ++i) {
        // The draw is 1 to 100: a chance of 100 lets it pass without exception, a chance of 0
        // blocks it.
        if (double((*t.rng)() % 100 + 1) > chance) continue;
        double ex = 0, ey = 0;
        if (!image_file.empty()) {
            const EmitterPixel& p = window[size_t(i)];
            // The fraction of v times 1024 is the pixel's red again: red 128 with probability 1
            // gives 128 / 255, about 0.5.
            if (!(random_unit(*t.rng) < image_probability * (p.v - std::floor(p.v)) * 1024 / 255)) continue;
            ex = p.x;
            ey = p.y;
        }
        emit_one(t, o, f, angle, *m, real, emitted, ex, ey);
    }
}

}  // namespace

EmitterImage emitter_image_of(int width, int height, const std::vector<uint32_t>& pixels) {
    EmitterImage image;
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return image;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const uint32_t p = pixels[size_t(row) * size_t(width) + size_t(col)];
            const uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF;
            if ((p >> 24) == 0 || red == 0) continue;
            // Coordinates count from the image's middle. Green is the whole part of v, the time
            // step, and red / 1024 stays below 0.25 and cannot spill into it: green 12 and red 128
            // give 12.125.
            image.pixels.push_back({float(col) - float(width) / 2, float(row) - float(height) / 2,
                                    float(green) + float(red) / 1024});
        }
    std::stable_sort(image.pixels.begin(), image.pixels.end(),
                     [](const EmitterPixel& a, const EmitterPixel& b) { return a.v < b.v; });
    for (const EmitterPixel& p : image.pixels) image.length = std::max(image.length, int(p.v));
    return image;
}

const EmitterImage& EmitterImageCache::get(const Wak* wak, const std::string& path) {
    const auto found = images_.find(path);
    if (found != images_.end()) return found->second;
    EmitterImage image;
    if (wak) {
        const Image picture = load_image_argb(*wak, path);
        image = emitter_image_of(picture.width, picture.height, picture.pixels);
    }
    // Stored under the path even when the image stayed empty, so the same path is not decoded
    // again.
    return images_.emplace(path, std::move(image)).first->second;
}

ComponentRecord* find_particle_emitter(EntityRuntime& world, int entity, const std::string& tag) {
    const std::vector<int> ids = world.get_components(entity, "ParticleEmitterComponent", tag, true);
    return ids.empty() ? nullptr : world.find_component(ids.front());
}

// The two entities may differ: position and facing come from the first, rotation, inherited offset
// and components from the second.
void update_particle_emitter(const EmitterTargets& t, int position_entity, int emitter_entity, bool image_only) {
    if (!t.world || !t.rng || !t.images) return;
    Origin o;
    if (!find_origin(t, position_entity, emitter_entity, o)) return;
    const EntityRecord* e = t.world->find_entity(emitter_entity);
    const double angle = e ? e->rotation : 0;
    for (int id : t.world->get_components(emitter_entity, "ParticleEmitterComponent", "", false)) {
        if (t.component_active && !t.component_active(id)) continue;
        ComponentRecord* c = t.world->find_component(id);
        if (c) run_emitter(t, o, *c, angle, image_only);
    }
}

}  // namespace kr
