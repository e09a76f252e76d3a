/*
 * Finds the pixel that marks a named hotspot in the frames of a sprite animation and turns it into
 * a world position for an entity. The search runs once per file, animation and hotspot, and its
 * track is cached, failed or not. A position starts from the entity's base point plus the
 * component's own offset; the sprite's hotspot replaces that only when a track has a pixel for the
 * current frame. A sprite lookup that fails therefore still returns true with the plain offset
 * position. Base point, facing and speed come from the GPU record read back for the entity, or the
 * base point alone from its transform.
 */
#include "ui/sprite_hotspots.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "data/archive_xml.h"
#include "data/image.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"

namespace kr {

namespace {

// Frames past this count are not searched, so a longer animation's track wraps after 64 frames.
constexpr int kMaxHotspotFrames = 64;
constexpr int kFarthestColour = 193;  // a colour distance this large or more is no hotspot

int int_attr(const XmlElement& e, const char* name, const char* def) { return std::atoi(e.attr(name, def).c_str()); }

// The hotspot's pixel in one frame's rectangle of the picture (bytes R, G, B, A), scanned row by row.
std::pair<std::int32_t, std::int32_t> find_in_frame(const Image& image, int left, int top, int width, int height,
                                                    std::uint32_t colour) {
    if (height < 1) return {-1, -1};
    // The colour is 0xRRGGBB while a pixel has red in its lowest byte: 0xFF0000 matches the opaque
    // pixel 0xFF0000FF.
    const int r = int(colour >> 16 & 0xFF), g = int(colour >> 8 & 0xFF), b = int(colour & 0xFF);
    int best = kFarthestColour;
    std::pair<std::int32_t, std::int32_t> found{-1, -1};
    // Clipped to the picture, so a frame lying wholly outside it scans nothing and yields (-1,
    // -1).
    const int y0 = std::max(top, 0), y1 = std::min(top + height, image.height);
    const int x0 = std::max(left, 0), x1 = std::min(left + width, image.width);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            // Fully transparent pixels do not count, whatever colour they carry.
            if ((p >> 24) == 0) continue;
            const int d = std::abs(int(p & 0xFF) - r) + std::abs(int(p >> 8 & 0xFF) - g) +
                          std::abs(int(p >> 16 & 0xFF) - b);
            // Measured from the frame's unclipped corner; an exact match ends the scan.
            if (d == 0) return {x - left, y - top};
            // The strict comparison keeps the first of equally near pixels. For 0xFF0000, a pixel
            // of 250, 10, 5 has distance 5 + 10 + 5 = 20.
            if (d < best) best = d, found = {x - left, y - top};
        }
    return found;
}

// Fills the track and sets ok last, so each early return leaves it marked as failed and without
// positions.
void search_track(const Wak& wak, const std::string& file, const std::string& animation, const std::string& hotspot,
                  HotspotTrack& t) {
    const std::unique_ptr<XmlElement> root = read_archive_xml(wak, file);
    if (!root || root->name != "Sprite") return;
    const std::string pictures = root->attr("hotspots_filename", "");
    t.offset_x = float(std::atof(root->attr("offset_x", "0").c_str()));
    t.offset_y = float(std::atof(root->attr("offset_y", "0").c_str()));
    const std::string wanted = animation.empty() ? root->attr("default_animation", "") : animation;
    bool have_colour = false;
    std::uint32_t colour = 0;
    const XmlElement *first = nullptr, *matching = nullptr;
    for (const auto& c : root->children) {
        if (c->name == "Hotspot" && c->attr("name", "") == hotspot) {
            // The mask drops a leading alpha byte: "FFFF0000" becomes 0xFF0000.
            colour = std::uint32_t(std::strtoul(c->attr("color", "0").c_str(), nullptr, 16)) & 0xFFFFFFu;
            have_colour = true;
        } else if (c->name == "RectAnimation") {
            if (!first) first = c.get();
            if (c->attr("name", "") == wanted) matching = c.get();
        }
    }
    // An animation name the file lacks falls back to its first RectAnimation.
    const XmlElement* anim = matching ? matching : first;
    if (!have_colour || !anim || pictures.empty()) return;
    std::vector<std::uint8_t> png;
    Image image;
    if (!wak.read(pictures, png) || !decode_png(png.data(), png.size(), image)) return;
    const int pos_x = int_attr(*anim, "pos_x", "0"), pos_y = int_attr(*anim, "pos_y", "0");
    const int width = int_attr(*anim, "frame_width", "0"), height = int_attr(*anim, "frame_height", "0");
    const int frames = std::max(1, int_attr(*anim, "frame_count", "1"));
    // Without the attribute all frames lie in one row; the lower bound of 1 guards the division
    // below.
    const int per_row = std::max(1, std::atoi(anim->attr("frames_per_row", std::to_string(frames)).c_str()));
    const long wait = std::lroundf(float(std::atof(anim->attr("frame_wait", "0.1").c_str())) * 60.0f);
    t.frame_count = std::min(frames, kMaxHotspotFrames);
    t.frame_wait = wait < 2 ? 1 : std::int32_t(wait);
    // With 4 frames a row, each 16 by 20, frame 5 is in column 1 of row 1, so its corner is 16
    // right of and 20 below the animation's.
    for (int k = 0; k < t.frame_count; ++k)
        t.positions.push_back(find_in_frame(image, pos_x + width * (k % per_row), pos_y + height * (k / per_row),
                                            width, height, colour));
    t.ok = true;
}

double number_field(const ComponentRecord& c, const char* name) {
    const auto f = c.fields.find(name);
    return f == c.fields.end() || f->second.empty() ? 0.0 : std::atof(f->second.c_str());
}

const std::string* text_field(const ComponentRecord& c, const char* name) {
    const auto f = c.fields.find(name);
    return f == c.fields.end() ? nullptr : &f->second;
}

bool ends_in_xml(const std::string& f) { return f.size() >= 4 && f.compare(f.size() - 4, 4, ".xml") == 0; }

}  // namespace

const HotspotTrack& SpriteHotspots::track(const std::string& file, const std::string& animation,
                                          const std::string& hotspot) {
    std::string key;
    key.reserve(file.size() + animation.size() + hotspot.size() + 2);
    key.append(file).append("|").append(animation).append("|").append(hotspot);
    const auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    // Map entries do not move when others are added, so the reference handed out outlives later
    // searches.
    HotspotTrack& t = cache_[std::move(key)];
    if (wak_) search_track(*wak_, file, animation, hotspot, t);
    return t;
}

bool entity_hotspot_position(SpriteHotspots& h, EntityRuntime& world, const HotspotFrame& f, int entity,
                             const std::string& tag, double& x, double& y) {
    const EntityRecord* e = world.find_entity(entity);
    if (!e) return false;
    const EntityState* record = e->gpu_slot >= 0 ? read_back_record(f.reads, std::uint32_t(e->gpu_slot)) : nullptr;
    // Without a record the slot is -1, and the frame choice below then adds no shift.
    const int slot = record ? e->gpu_slot : -1;
    double base_x = 0, base_y = 0, speed = 0, facing = 1;
    if (record) {
        base_x = record->a.x, base_y = record->a.y, speed = record->a.z;
        facing = record->st.y < 0 ? -1 : 1;
    } else {
        double rotation, sx, sy;
        world.get_transform(entity, base_x, base_y, rotation, sx, sy);
    }
    // One list serves both queries; the second overwrites it, so the hotspot component is looked
    // up before that.
    std::vector<int>& list = h.scratch;
    world.get_components(list, entity, "HotspotComponent", tag, false);
    const ComponentRecord* spot = list.empty() ? nullptr : world.find_component(list.front());
    if (!spot) return false;
    const double hx = number_field(*spot, "offset.x"), hy = number_field(*spot, "offset.y");
    // Facing mirrors only x: an offset of 4 at base 100 gives 104, or 96 when facing is -1.
    x = facing * hx + base_x;
    y = hy + base_y;
    const std::string* name = text_field(*spot, "sprite_hotspot_name");
    if (!name || name->empty()) return true;
    const std::string hotspot = *name;
    // An entity without a record counts as standing, as its speed is not known here.
    const char* animation = record && std::abs(speed) > 0.08 && record->st.x != 0 ? "walk" : "stand";
    world.get_components(list, entity, "SpriteComponent", "", false);
    for (int id : list) {
        const ComponentRecord* c = world.find_component(id);
        const std::string* file = c ? text_field(*c, "image_file") : nullptr;
        if (!file || !ends_in_xml(*file)) continue;
        const HotspotTrack* t = &h.track(*file, animation, hotspot);
        if (!t->ok) {
            const std::string* rect = text_field(*c, "rect_animation");
            t = &h.track(*file, rect ? *rect : std::string(), hotspot);
        }
        if (!t->ok || t->positions.empty()) continue;
        // The slot shifts the phase so that entities do not step together: tick 125 at 6 ticks a
        // frame is 20, plus slot 3 is 23, which in 4 frames is frame 3.
        const int frame = (f.tick / t->frame_wait + std::max(slot, 0)) % std::max(1, t->frame_count);
        const auto [px, py] = t->positions[size_t(frame) % t->positions.size()];
        // No pixel was found in this frame, so the next sprite is tried.
        if (px < 0) continue;
        const double own_x = number_field(*c, "offset_x"), own_y = number_field(*c, "offset_y");
        // A component offset of 0 counts as unset and takes the file's value, separately for each
        // axis.
        const double ox = own_x != 0 ? own_x : t->offset_x, oy = own_y != 0 ? own_y : t->offset_y;
        // With px 10, ox 8, hx 1 and base 100, x is 103, or 97 when mirrored.
        x = (px - ox + hx) * facing + base_x;
        y = py - oy + base_y + hy;
        return true;
    }
    return true;
}

}  // namespace kr
