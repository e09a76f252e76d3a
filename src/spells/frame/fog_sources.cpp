/*
 * Gathers the places where fog of war is cleared and uploads them as two counted tables of floats.
 * Each call walks the entities that carry a hole sprite or a radius component, filters them and
 * copies their position and size into plain records. Hole pictures travel separately: the first
 * visible hole that names a picture uploads its alpha, and later holes refer to it by index
 * through the map in the caller's state. A small printer for collected script errors sits beside
 * this and shares none of that state.
 */
#include "spells/frame/fog_sources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/material_gpu.h"
#include "entities/entity_runtime.h"
#include "entities/sprite_frames.h"
#include "spells/sprite_cache.h"

namespace kr {

namespace {

constexpr int kWindowWidth = 1024, kWindowHeight = 576;
constexpr size_t kImageFrameWords = size_t(kFogHoleImageSide) * kFogHoleImageSide;
// 5 head words and 3 frames of 33 * 33 = 1089 words make 5 + 3267 = 3272. The kernel's stride
// between images has to match, which is why the total is asserted below.
constexpr size_t kImageWords = 5 + kFogHoleImageFrames * kImageFrameWords;
constexpr size_t kScriptErrorChars = 300;

static_assert(kImageWords == 3272);

const std::string& text_of(const ComponentRecord& c, const char* name) {
    static const std::string empty;
    const auto it = c.fields.find(name);
    return it == c.fields.end() ? empty : it->second;
}

// The fallback stands in for empty text alone; text that is no number reads as 0 through atof.
float number_or(const std::string& text, float fallback) {
    return text.empty() ? fallback : float(std::atof(text.c_str()));
}

// The first enabled component of the type, optionally with a field of that text.
const ComponentRecord* first_enabled(EntityRuntime& world, int entity, const char* type, const char* field = nullptr,
                                     const char* value = nullptr) {
    std::vector<int> ids;
    world.get_components(ids, entity, type, "", false);
    for (int id : ids)
        if (const ComponentRecord* c = world.find_component(id); c && (!field || text_of(*c, field) == value)) return c;
    return nullptr;
}

// A hole is a circle with one scale, so the larger axis of the definition is taken; an entity
// without a definition counts as 1.
double definition_scale(EntityRuntime& world, const EntityRecord& e) {
    const EntityDef* def = e.filename.empty() ? nullptr : world.defs.get(e.filename);
    return def ? std::max(def->scale_x, def->scale_y) : 1.0;
}

// A circle of the radius around (x, y) that does not reach into the simulated window.
bool outside_view(const FogSourceWorld& w, double x, double y, double r) {
    // Tests the circle's bounding box, and touching the edge counts as in view. With view_x 0 and
    // x -20, a radius of 17 ends at -3 and is outside, while a radius of 20 ends at 0 and is kept.
    return x + r < w.view_x || x - r > w.view_x + kWindowWidth || y + r < w.view_y || y - r > w.view_y + kWindowHeight;
}

// Width, height, the two offsets, frames | wait << 8, then up to three 33 x 33 frames of alpha bytes in rows of 33.
std::vector<uint32_t> hole_image_words(const SpriteFrames& s) {
    std::vector<uint32_t> words(kImageWords, 0);
    const float head[4] = {float(s.width), float(s.height), s.offset_x, s.offset_y};
    // The four floats are stored as their raw bits, not converted to integers, so a reader has to
    // take words 0 to 3 as floats.
    std::copy_n(reinterpret_cast<const uint32_t*>(head), 4, words.begin());
    const int frames = std::min(s.frames, kFogHoleImageFrames);
    // The frame count fills the low byte and the wait sits above it: 3 frames of 4 ticks give 3 |
    // 4 << 8 = 1027. A wait below 1 is raised to 1.
    words[4] = uint32_t(frames) | uint32_t(std::max(s.ticks, 1)) << 8;
    const size_t frame_pixels = size_t(s.width) * s.height;
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                // The source rows are packed at the sprite's own width, the target rows at 33. In
                // a sprite 20 wide, the first pixel of row 1 comes from index 20 and goes to word
                // 5 + 33 = 38. Words without a source pixel stay 0.
                const size_t src = size_t(f) * frame_pixels + size_t(y) * s.width + size_t(x);
                if (src < s.pixels.size())
                    words[5 + size_t(f) * kImageFrameWords + size_t(y) * kFogHoleImageSide + size_t(x)] =
                        s.pixels[src] >> 24;
            }
    return words;
}

}  // namespace

int fog_hole_image(FogSourceState& st, const FogSourceWorld& w, const std::string& file) {
    const auto known = st.hole_images.find(file);
    if (known != st.hole_images.end()) return known->second;
    int index = -1;
    const SpriteFrames* s = w.sprites ? w.sprites->sprite(file, "") : nullptr;
    // The size limits keep the copy inside its 33 x 33 frame, and the check on the count comes
    // last so that a refused picture uses up no index.
    if (s && s->width >= 1 && s->width <= kFogHoleImageSide && s->height >= 1 && s->height <= kFogHoleImageSide &&
        !s->pixels.empty() && st.images_made < kFogHoleImagesMax) {
        index = st.images_made++;
        const std::vector<uint32_t> words = hole_image_words(*s);
        if (w.write_mat_tables)
            w.write_mat_tables(MatTablesLayout{w.material_count}.fog_hole_images() + size_t(index) * kImageWords,
                               words.data(), words.size() * 4);
    }
    // Refusals are recorded too, so a name that got -1 is not looked up again during the run.
    st.hole_images.emplace(file, index);
    return index;
}

std::vector<FogHole> collect_fog_holes(FogSourceState& st, const FogSourceWorld& w) {
    std::vector<FogHole> holes;
    for (int entity : w.world.entities_with_field_value("SpriteComponent", "fog_of_war_hole", std::string("1"))) {
        if (holes.size() >= kFogHolesMax) break;
        const EntityRecord* e = w.world.find_entity(entity);
        const ComponentRecord* c =
            e ? first_enabled(w.world, entity, "SpriteComponent", "fog_of_war_hole", "1") : nullptr;
        if (!c) continue;
        double scale = definition_scale(w.world, *e);
        // The special scale replaces the definition's scale instead of multiplying it.
        if (text_of(*c, "has_special_scale") == "1" && !text_of(*c, "special_scale_x").empty())
            scale = std::atof(text_of(*c, "special_scale_x").c_str());
        // Culling comes before the image lookup, so a hole out of view takes none of the eight
        // image places. It does not count towards the 64 either.
        if (outside_view(w, e->x, e->y, kFogHoleRadius * scale)) continue;
        holes.push_back({float(e->x), float(e->y), float(scale), number_or(text_of(*c, "alpha"), 1),
                         float(fog_hole_image(st, w, text_of(*c, "image_file"))),
                         float(std::max(w.frame - e->birth_frame, 0))});
    }
    return holes;
}

std::vector<FogRadius> collect_fog_radii(const FogSourceWorld& w) {
    std::vector<FogRadius> radii;
    for (int entity : w.world.entities_with_component("FogOfWarRadiusComponent")) {
        if (radii.size() >= kFogRadiiMax) break;
        const EntityRecord* e = w.world.find_entity(entity);
        if (!e || !e->alive || entity == w.world.player) continue;
        const ComponentRecord* c = first_enabled(w.world, entity, "FogOfWarRadiusComponent");
        if (!c) continue;
        radii.push_back({float(e->x), float(e->y), number_or(text_of(*c, "radius"), float(kFogDefaultRadius))});
    }
    return radii;
}

void write_fog_sources(FogSourceState& st, const FogSourceWorld& w) {
    // Leaving before anything is collected keeps image indices from being handed out while there
    // is no way to upload their pictures.
    if (!w.write_mat_tables) return;
    const MatTablesLayout layout{w.material_count};
    // Copies the records as a run of floats, so a record type may hold nothing but floats. Two
    // holes of 6 floats give 1 + 12 = 13 words, or 52 bytes. An empty list still writes its count
    // of 0, which retires the records of the frame before.
    auto write_table = [&w](size_t word, const auto& records) {
        std::vector<float> words{float(records.size())};
        const auto* first = reinterpret_cast<const float*>(records.data());
        words.insert(words.end(), first, first + records.size() * sizeof(records[0]) / sizeof(float));
        w.write_mat_tables(word, words.data(), words.size() * sizeof(float));
    };
    write_table(layout.fog_holes(), collect_fog_holes(st, w));
    write_table(layout.fog_radii(), collect_fog_radii(w));
}

void print_script_errors(EntityRuntime& world, int frame, bool log) {
    if (!log) return;
    for (const std::string& error : world.script_errors)
        std::printf("frame %d: script error: %s%c", frame, error.substr(0, kScriptErrorChars).c_str(), '\n');
    // Emptied after printing, so that the next call does not print the same errors again.
    world.clear_script_errors();
}

}  // namespace kr
