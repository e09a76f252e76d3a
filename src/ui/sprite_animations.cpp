/*
 * Reads the RectAnimation elements of a sprite's XML into frame timings and sound events, and
 * makes a GPU slot show an animation by name. A play request finds the entity's sprite file, gets
 * the frames from the entity table's atlas, copies new atlas words to the GPU and then writes a
 * four-word block into the slot's sprite records. The state kept per slot holds looping requests
 * back while a one-shot runs and spares rewriting a loop already shown. Playing fires no events: a
 * caller that wants the sounds too calls fire_animation_events with the same name.
 */
#include "ui/sprite_animations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviours/entity_slot_uploads.h"
#include "data/archive_xml.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "entities/sprite_frames.h"
#include "gpu/gpu_context.h"

namespace kr {

namespace {

// A RectAnimation's frame time: seconds to ticks, at least 1.
std::int32_t frame_wait_ticks(const XmlElement& e) {
    // The default of 0.1 seconds gives 6 ticks; zero and negative times end as 1, so no frame
    // lasts zero ticks.
    const long ticks = std::lroundf(float(std::atof(e.attr("frame_wait", "0.1").c_str())) * 60.0f);
    return ticks < 2 ? 1 : std::int32_t(ticks);
}

bool kept_event(const std::string& name) {
    return !name.empty() && name.rfind("sprite_", 0) != 0 && name.find("NOEVENT") == std::string::npos;
}

SpriteAnimEvent event_of(const XmlElement& e) {
    SpriteAnimEvent ev;
    ev.frame = std::atoi(e.attr("frame", "0").c_str());
    ev.name = e.attr("name", "");
    ev.check_physics_material = e.attr("check_physics_material", "0") == "1";
    ev.probability = float(std::atof(e.attr("probability", "1").c_str()));
    ev.max_distance = float(std::atof(e.attr("max_distance", "0").c_str()));
    return ev;
}

using AnimBlock = std::array<std::uint32_t, 4>;

// Each half holds 16 bits: 6 ticks and 4 frames pack as 0x00060004, and a count or width above
// 65535 would spill into the upper half.
AnimBlock anim_block(const AtlasImage& e, std::uint32_t start) {
    return {std::uint32_t(e.offset), std::uint32_t(std::max(1, e.ticks)) << 16 | std::uint32_t(e.frames), start,
            std::uint32_t(e.height) << 16 | std::uint32_t(e.width)};
}

void write_block(GpuSlots& s, int record, const AnimBlock& block) {
    const std::uint64_t byte = (std::uint64_t(record) * kBodyImageWords + kSpriteAnimWord) * 4;
    gpu_write(s.upload, s.upload.g->entInst, byte, block.data(), sizeof(block));
}

// The atlas words added since the last copy into entTex; false when the atlas holds more than entTex.
bool upload_atlas_tail(GpuSlots& s, EntityUploads& u) {
    const std::vector<std::uint32_t>& atlas = s.table.atlas;
    // Refused before anything is copied, so the copied count still matches what entTex holds.
    if (atlas.size() > u.atlas_capacity_words) return false;
    if (atlas.size() > u.copied_atlas_words) {
        // Only words past the copied count are sent; a change to earlier atlas words would not
        // reach entTex through here.
        gpu_write(s.upload, s.upload.g->entTex, std::uint64_t(u.copied_atlas_words) * 4, &atlas[u.copied_atlas_words],
                  (atlas.size() - u.copied_atlas_words) * 4);
        u.copied_atlas_words = atlas.size();
    }
    return true;
}

}  // namespace

SpriteAnimationTable sprite_animations_of(const XmlElement& root) {
    SpriteAnimationTable out;
    for (const auto& child : root.children) {
        if (child->name != "RectAnimation") continue;
        SpriteAnimation a;
        a.frame_count = std::max(1, std::atoi(child->attr("frame_count", "1").c_str()));
        a.frame_wait = frame_wait_ticks(*child);
        for (const auto& e : child->children)
            if (e->name == "Event")
                if (SpriteAnimEvent ev = event_of(*e); kept_event(ev.name)) a.events.push_back(std::move(ev));
        // When two animations share a name, the later one in the file replaces the earlier.
        out[child->attr("name", "")] = std::move(a);
    }
    return out;
}

const SpriteAnimationTable& SpriteAnimations::table(const std::string& path) {
    const auto found = cache_.find(path);
    if (found != cache_.end()) return found->second;
    // The entry is made before the read, so a failed read is remembered as an empty table and not
    // tried again.
    SpriteAnimationTable& t = cache_[path];
    if (wak_)
        if (const std::unique_ptr<XmlElement> root = read_archive_xml(*wak_, path)) t = sprite_animations_of(*root);
    return t;
}

std::string entity_sprite_xml(EntityRuntime& world, int entity) {
    std::vector<int> sprites;
    world.get_components(sprites, entity, "SpriteComponent", "", false);
    for (int id : sprites) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        const auto file = c->fields.find("image_file");
        if (file == c->fields.end()) continue;
        const std::string& f = file->second;
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".xml") == 0) return f;
    }
    return {};
}

bool play_entity_animation(SpriteAnimations& a, GpuSlots& s, EntityUploads& u, int entity, int slot,
                           const std::string& name, int now, bool looping) {
    if (slot < 1 || slot >= int(kEntitySlots)) return false;
    EntityAnimState& state = a.slots[size_t(slot)];
    // A slot taken over by another entity starts afresh, or the former entity's one-shot would
    // hold back the new one's loops.
    if (state.entity != entity) state = {entity, "", 0};
    if (looping) {
        // Only looping requests wait for the end of a one-shot; a new one-shot cuts in at once.
        if (now < state.end_tick) return false;
        // Writing the same loop again would reset its start tick and restart it at every request.
        if (state.looping == name) return true;
    }
    GpuEntityTable& table = s.table;
    const int main = table.sprite_index_of(slot);
    if (main < 0) return false;
    if (name.empty()) {
        // An all-zero block stands for no animation, which leaves the static image.
        write_block(s, main, {});
        for (const auto& [record, image] : table.reimage_sprites(slot, "stand"))
            if (record != main) write_block(s, record, {});
        state.looping.clear();
        return true;
    }
    const std::string sprite = entity_sprite_xml(s.world, entity);
    if (sprite.empty()) return false;
    const AtlasImage* e = table.atlas_image(sprite, name, true, false);
    if (!e && name == "attack_dash") e = table.atlas_image(sprite, "jump", true, false);
    if (!looping && a.ai_log)
        std::printf("frame %d: entity %d plays %s of %s: %s\n", now, entity, name.c_str(), sprite.c_str(),
                    e ? "ok" : "no such animation");
    // The frames must be in entTex before a block points at them, so the copy comes before the
    // first write_block.
    if (!e || !upload_atlas_tail(s, u)) return false;
    // A loop stores the complement of its start tick: at tick 100 a one-shot writes 0x64 and a
    // loop 0xFFFFFF9B, so for ticks from 0 up the top bit tells them apart.
    const std::uint32_t start = looping ? ~std::uint32_t(now) : std::uint32_t(now);
    write_block(s, main, anim_block(*e, start));
    // A part whose frames would pass the end of entTex shows its static image.
    const auto fits = [&u](const AtlasImage& p) {
        // Four frames of 16 by 16 at offset 1000 need 1000 + 1024 = 2024 words of capacity.
        return std::size_t(p.offset) + std::size_t(p.width) * std::size_t(p.height) * std::size_t(p.frames) <=
               u.atlas_capacity_words;
    };
    for (const auto& [record, image] : table.reimage_sprites(slot, name))
        if (record != main)
            write_block(s, record, image && fits(*image) ? anim_block(*image, start) : AnimBlock{});
    // Sends the atlas words that the pass over the other parts added after the first copy.
    upload_atlas_tail(s, u);
    if (looping && a.anim_log) std::printf("frame %d: slot %d animation %s\n", now, slot, name.c_str());
    // A one-shot clears the loop's name, so the next looping request after its end writes its
    // block again.
    state.looping = looping ? name : std::string();
    // With 4 frames of 6 ticks started at tick 100 this is 124: a loop asked for at 123 is
    // refused, at 124 it is shown.
    if (!looping) state.end_tick = now + std::max(1, e->ticks) * e->frames;
    return true;
}

const SpriteAnimation* entity_animation(SpriteAnimations& a, EntityRuntime& world, int entity,
                                        const std::string& name) {
    const std::string sprite = entity_sprite_xml(world, entity);
    if (sprite.empty()) return nullptr;
    const SpriteAnimationTable& t = a.table(sprite);
    const auto found = t.find(name);
    return found == t.end() ? nullptr : &found->second;
}

void fire_animation_events(SpriteAnimations& a, EntityRuntime& world, int entity, int slot, const std::string& name) {
    const SpriteAnimation* found = entity_animation(a, world, entity, name);
    if (!found) return;
    const SpriteAnimation& anim = *found;
    for (const SpriteAnimEvent& ev : anim.events) {
        if (ev.frame == 0) {
            if (a.play_event) a.play_event(entity, slot, ev);
        } else {
            // Frame 3 of an animation with 6 ticks a frame, fired at tick 100, is queued for tick
            // 118.
            a.queue.push_back({entity, slot, world.frame_number() + ev.frame * anim.frame_wait, ev});
        }
    }
}

}  // namespace kr
