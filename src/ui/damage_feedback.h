#pragma once
// The game's damage feedback as HUD items: the hit-point readouts over the
// test dummies, the floating damage numbers with their pop, drift, rise and
// fade, the small health bars over hurt creatures, the boss bars, and the
// player's status and perk icons in the HUD and above the head.
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "behaviours/damage_numbers.h"

namespace kr {

class EntityRuntime;
class LuaHost;
class StatusEffects;
struct EntityState;
struct HudFrame;
struct Image;
struct UiImageCache;

// Where the world lies on the overlay: the view origin, pixels per cell and crop, and the overlay's size.
struct FeedbackView {
    double view_x = 0, view_y = 0;
    double scale = 1, crop_x = 0, crop_y = 0;
    int32_t width = 0, height = 0;
    double centre_x = 0, centre_y = 0;  // the camera centre in world cells
};

// One test dummy's meter.
struct DummyReadout {
    int entity = 0;
    double x = 0, y = 0;
    double total = 0;  // damage of the current series
    int32_t first = 0, last = 0;  // frames of its first and latest hit
};

// The GPU entity slots as last read back, with their entities.
struct FeedbackSlots {
    EntityRuntime* world = nullptr;
    std::span<const EntityState> records;  // one per slot in use
    const std::vector<int>& slot_entities;  // entity per slot
    std::function<bool(int entity)> parked = {};  // empty: none is parked
};

// The "hp ..." line over each dummy, or "respawning..." while it has no live slot.
void add_dummy_readouts(HudFrame& hud, std::span<const DummyReadout> dummies, const FeedbackSlots& slots,
                        const FeedbackView& view);

// Ages every number by a tick unless paused, drops those 1.25 s old and adds the rest as texts; log prints
// a line for each one shown.
void add_damage_numbers(HudFrame& hud, DamageNumbers& numbers, const FeedbackView& view, bool paused, int frame,
                        bool log);

// A number's look at its age: the size factor of its pop and its alpha.
struct DamageNumberLook {
    double size = 1;
    int alpha = 255;
};
DamageNumberLook damage_number_look(const DamageNumber& n);

// Small bars over hurt creatures with a HealthBarComponent; bars of the bosses in range.
void add_health_bars(HudFrame& hud, const FeedbackSlots& slots, const FeedbackView& view);

// The player's statuses and perk icons, each picture once a frame.
struct StatusIconSources {
    EntityRuntime& world;
    const StatusEffects* statuses = nullptr;  // null: no statuses
    LuaHost* lua = nullptr;                   // the translations; null: the keys as written
    UiImageCache& images;
    int player = 0;
    const EntityState* player_record = nullptr;  // null or polymorphed: nothing above the head
    bool polymorphed = false;
};
void add_status_icons(HudFrame& hud, const StatusIconSources& s, const FeedbackView& view);

}  // namespace kr
