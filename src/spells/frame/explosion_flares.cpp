/*
 * Turns queued entities into glow records for the flare ring on the GPU. For each one the writer
 * looks up its additive sprite component, fetches the frames through the sprite cache, averages
 * the first frame into a colour and uploads one record at the ring place the running counter
 * names. The counter and the colours already worked out live in state the caller keeps between
 * calls, so a sprite's pixels are averaged once.
 */
#include "spells/frame/explosion_flares.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "entities/entity_runtime.h"
#include "entities/sprite_frames.h"
#include "spells/sprite_cache.h"

namespace kr {

namespace {

const std::string& text_of(const ComponentRecord& c, const char* name) {
    static const std::string empty;
    const auto it = c.fields.find(name);
    return it == c.fields.end() ? empty : it->second;
}

// The first SpriteComponent whose additive is "1", disabled ones included.
const ComponentRecord* additive_sprite(EntityRuntime& world, int entity) {
    std::vector<int> ids;
    world.get_components(ids, entity, "SpriteComponent", "", true);
    for (int id : ids)
        if (const ComponentRecord* c = world.find_component(id); c && text_of(*c, "additive") == "1") return c;
    return nullptr;
}

uint32_t channel_byte(float c) { return uint32_t(std::clamp(std::lround(c * 255.0f), 0L, 255L)); }

}  // namespace

FlareColour flare_colour(const SpriteFrames& sprite) {
    // The pixels hold the frames one after another; width times height stops after the first, and
    // a negative size counts as zero pixels.
    const size_t count = std::min(sprite.pixels.size(), size_t(std::max(sprite.width, 0)) * std::max(sprite.height, 0));
    double weight = 0, r = 0, g = 0, b = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = sprite.pixels[i];
        const double a = double(p >> 24) / 255.0;
        weight += a;
        r += a * double((p >> 16) & 0xff);
        g += a * double((p >> 8) & 0xff);
        b += a * double(p & 0xff);
    }
    // Fully transparent pixels leave nothing to divide by, so the default white is returned.
    // Otherwise an opaque red pixel and a green one of alpha 51 (0.2) give r = 1 / 1.2 = 0.83 and
    // g = 0.2 / 1.2 = 0.17.
    if (weight == 0) return {};
    return {float(r / weight / 255.0), float(g / weight / 255.0), float(b / weight / 255.0)};
}

void write_explosion_flares(ExplosionFlareState& st, const ExplosionFlareWorld& w, std::vector<int>& queue) {
    for (int entity : queue) {
        if (!w.sprites) break;
        const EntityRecord* e = w.world.find_entity(entity);
        if (!e || !e->alive || e->gpu_slot >= 0) continue;
        const ComponentRecord* c = additive_sprite(w.world, entity);
        if (!c) continue;
        const SpriteFrames* sprite = w.sprites->sprite(text_of(*c, "image_file"), text_of(*c, "rect_animation"));
        if (!sprite || sprite->pixels.empty()) continue;
        auto known = st.colours.find(sprite);
        if (known == st.colours.end()) known = st.colours.emplace(sprite, flare_colour(*sprite)).first;
        const FlareColour colour = known->second;
        const EntityDef* def = e->filename.empty() ? nullptr : w.world.defs.get(e->filename);
        const double scale = def ? std::max(def->scale_x, def->scale_y) : 1.0;
        const std::string& alpha_text = text_of(*c, "alpha");
        const double alpha = alpha_text.empty() ? 1.0 : std::atof(alpha_text.c_str());
        FlareRecord r;
        r.x = float(e->x);
        r.y = float(e->y);
        // The longer side sets the radius: 32 x 20 pixels at scale 2 give 0.5 * 32 * 2 = 32.
        r.radius = float(0.5 * std::max(sprite->width, sprite->height) * scale);
        r.intensity = float(alpha * 3);
        r.sprite = kFlareSprite;
        r.lifetime = std::max(sprite->frames * sprite->ticks, 2);
        r.colour = channel_byte(colour.r) << 16 | channel_byte(colour.g) << 8 | channel_byte(colour.b);
        if (w.write_fx_state) w.write_fx_state(flare_ring_offset(st.counter % kFlareRingRecords), &r, sizeof r);
        ++st.counter;
    }
    // Skipped entities are dropped as well, even when there is no sprite cache, so none is tried
    // again unless it is queued anew.
    queue.clear();
}

}  // namespace kr
