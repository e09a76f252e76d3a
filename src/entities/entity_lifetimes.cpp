// The ends that the per-tick update counts down: lifetimes with their blinking
// and fading, sprites that die with their animation, and game effects.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/runtime_routines.h"
#include "entities/update_fields.h"

namespace kr {

namespace {

constexpr int kLifeLogEvery = 200;
constexpr int kBlinkFrames = 180;  // an item blinks during the last frames of its life

// Frames between two hidden frames of a blinking item: faster as the end nears.
int blink_period(int remaining) {
    // The shortest span is tested first, so the first match decides: 14 gives 2, 15 gives 5, 120
    // gives 20.
    if (remaining < 15) return 2;
    if (remaining < 60) return 5;
    if (remaining < 120) return 8;
    return 20;
}

}  // namespace

// Ended entities are only appended to doomed, which keeps the records in place during the walk;
// the caller has to kill them.
void EntityRuntime::count_down_lifetimes(std::vector<int>& doomed) {
    std::vector<int> bodies;
    for_each_enabled_component("LifetimeComponent", [&](int entity, int id) {
        ComponentRecord* c = find_component(id);
        const EntityRecord* e = find_entity(entity);
        if (!c || !e) return;
        const double life = std::atof(c->fields["lifetime"].c_str());
        if (entity_switches().life_log && frame_counter % kLifeLogEvery == 0)
            std::printf("lifetime: entity %d %s life %.0f born %d frame %d%c", entity, e->filename.c_str(), life,
                        e->birth_frame, frame_counter, '\n');
        // _kr_born, when present, replaces the birth frame, so a lifetime can count from another
        // frame than the entity's birth.
        auto born_field = c->fields.find("_kr_born");
        const int born = born_field != c->fields.end() ? std::atoi(born_field->second.c_str()) : e->birth_frame;
        const int whole_life = truncate_to_int(life);
        // Born at frame 50 with a life of 100, the entity ends at frame 150. A life of 0 or less
        // never ends here, and a missing one reads as 0.
        if (life > 0 && frame_counter - born >= whole_life) {
            doomed.push_back(entity);
            return;
        }
        if (!callbacks.set_blink_hidden) return;

        const bool was_hidden = c->fields.count("_kr_blink_hidden") != 0;
        // At least 1 for a positive life, since ended entities have returned above.
        const int remaining = whole_life - frame_counter + born;
        bool blinking = life > 0 && remaining < kBlinkFrames && e->parent == 0;
        if (blinking) {
            get_components(bodies, entity, "PhysicsBodyComponent", "", false);
            if (bodies.empty()) get_components(bodies, entity, "PhysicsBody2Component", "", false);
            blinking = !bodies.empty();
        }
        // Over the last 59 frames, the hidden ones have 55, 50 and so on down to 15 left, then 14,
        // 12 and so on down to 2.
        const bool hidden = blinking && remaining % blink_period(remaining) == 0;
        if (hidden)
            write_update_field(*this, *c, "_kr_blink_hidden", "1");
        else
            erase_update_field(*this, *c, "_kr_blink_hidden");
        // The field keeps the last hidden state, so an item that does not fade causes a call only
        // when that state changes. A fading one sends its elapsed share each time, 50 of 200
        // frames giving 0.25, unless it is hidden, which sends 1.0.
        const bool fade = life > 0 && c->fields["fade_sprites"] == "1";
        if (fade || hidden != was_hidden)
            callbacks.set_blink_hidden(entity, hidden ? 1.0 : fade ? (frame_counter - born) / life : 0.0);
    });
}

void EntityRuntime::end_finished_sprites(std::vector<int>& doomed) {
    std::vector<int> ids;
    for (int entity : entities_with_field_value("SpriteComponent", "kill_entity_after_finished", "1")) {
        get_components(ids, entity, "SpriteComponent", "", false);
        for (int id : ids) {
            ComponentRecord& c = components.at(id);
            auto flag = c.fields.find("kill_entity_after_finished");
            // One flagged sprite is enough to select the entity, so each of its sprites is tested
            // again.
            if (flag == c.fields.end() || flag->second != "1") continue;
            const int n = animation_length_frames(wak, c.fields["image_file"], c.fields["rect_animation"]);
            // The age counts from the entity's birth; a length of 0 or less ends nothing.
            if (n > 0 && frame_counter - find_entity(entity)->birth_frame >= n) {
                doomed.push_back(entity);
                break;
            }
        }
    }
}

void EntityRuntime::count_down_game_effects() {
    std::vector<int> doomed;
    std::vector<std::pair<int, int>> ended;
    for_each_enabled_component("GameEffectComponent", [&](int entity, int id) {
        ComponentRecord& c = components.at(id);
        // A count of 0 or less is left alone and never ends here. 2 becomes 1; 1 becomes 0 and
        // ends the effect in the same tick.
        const int f = std::atoi(c.fields["frames"].c_str());
        if (f <= 0) return;
        write_update_field(*this, c, "frames", std::to_string(f - 1));
        if (f != 1) return;
        doomed.push_back(entity);
        ended.emplace_back(entity, id);
    });
    // All callbacks run before the first kill, so that the ids they receive still belong to
    // existing records.
    if (callbacks.end_polymorph)
        for (const auto& [entity, id] : ended) callbacks.end_polymorph(entity, id);
    for (int id : doomed) kill_entity(id);
}

}  // namespace kr
