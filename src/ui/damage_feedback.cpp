/*
 * Turns world state into HUD items for one frame: texts over the dummies, damage numbers, boss and
 * creature bars, and status icons. World points go through to_screen, texts and creature bars too
 * far off the overlay are dropped, and the rest is appended to the HudFrame's lists, which nothing
 * here clears. Readouts and damage numbers share float_texts, so the order of those two calls is
 * also their drawing order. Readouts and bars reach slot records through live_record, which turns
 * away freed and parked slots.
 */
#include "ui/damage_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviours/status_effects.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/window_cell.h"
#include "ui/hud_frame.h"
#include "ui/info_panels.h"
#include "ui/ui_image.h"

namespace kr {

namespace {

// 0xAARRGGBB: alpha 230 over red 240, green 220, blue 160.
constexpr uint32_t kReadoutColour = 0xe6f0dca0u;
constexpr double kTickSeconds = 1.0 / 60.0;
constexpr double kPopSeconds = 0.625;
// World cells; stands in when a component's range field parses to zero or less.
constexpr double kBossRange = 600;

// Overlay pixels, left unrounded so that the callers can cull first and choose floor or lround
// themselves.
struct ScreenPoint {
    double x = 0, y = 0;
};

ScreenPoint to_screen(const FeedbackView& v, double x, double y) {
    return {world_to_screen(v.view_x, v.scale, v.crop_x, x), world_to_screen(v.view_y, v.scale, v.crop_y, y)};
}

// clamp((age - a) / (b - a), 0, 1)
double ease_ratio(double age, double a, double b) { return std::clamp((age - a) / (b - a), 0.0, 1.0); }

// 0 outside 1 .. count - 1 or for a freed or parked slot's entity.
const EntityState* live_record(const FeedbackSlots& s, int slot) {
    // The records and the entity list come from different sources and may differ in length, so the
    // slot must lie inside both.
    if (slot <= 0 || size_t(slot) >= s.records.size() || size_t(slot) >= s.slot_entities.size()) return nullptr;
    const int entity = s.slot_entities[size_t(slot)];
    if (entity == 0 || (s.parked && s.parked(entity))) return nullptr;
    return &s.records[size_t(slot)];
}

// Points into the component's own map, so the result must not outlive the component or a change to
// that field.
const std::string* field_of(const ComponentRecord& c, const char* name) {
    const auto f = c.fields.find(name);
    return f == c.fields.end() ? nullptr : &f->second;
}

// A missing field equals no value at all, so !field_is(c, "gui", "0") is true when "gui" is
// absent. Callers use this to choose the default.
bool field_is(const ComponentRecord& c, const char* name, const char* value) {
    const std::string* f = field_of(c, name);
    return f && *f == value;
}

// An empty value counts as missing and gives the fallback too.
std::string field_or(const ComponentRecord& c, const char* name, const std::string& fallback) {
    const std::string* f = field_of(c, name);
    return f && !f->empty() ? *f : fallback;
}

}  // namespace

void add_dummy_readouts(HudFrame& hud, std::span<const DummyReadout> dummies, const FeedbackSlots& slots,
                        const FeedbackView& view) {
    if (!slots.world) return;
    // Text is two thirds of the world's scale, rounded to a whole step and at least 1: a view
    // scale of 4 gives 3, a scale of 1 gives 1.
    const int32_t scale = int32_t(std::max(1.0, std::round(view.scale * 2 / 3)));
    for (const DummyReadout& d : dummies) {
        std::string text = "respawning...";
        const EntityRecord* e = slots.world->find_entity(d.entity);
        const EntityState* r = e && slots.world->is_alive(d.entity) ? live_record(slots, e->gpu_slot) : nullptr;
        if (r) {
            char buf[128];
            // A record's hp unit is 25 displayed points, so 4 reads as "hp 100".
            const double hp = double(r->hp.x) * 25;
            if (d.total > 0) {
                // Both end frames count. A total of 300 with first 100 and last 159 spans 60
                // frames, one second, so the dps is 300; a single hit counts as one frame.
                const double dps = d.total / (std::max(double(d.last - d.first + 1), 1.0) / 60);
                std::snprintf(buf, sizeof buf, "hp %.0f  total %.0f  dps %.0f", hp, d.total, dps);
            } else {
                std::snprintf(buf, sizeof buf, "hp %.0f", hp);
            }
            text = buf;
        }
        // Uses the dummy's own position, not the record's, so the line still has a place while
        // there is no live slot.
        const ScreenPoint p = to_screen(view, d.x, d.y - 40);
        // The margins exceed the overlay because the text is centred on x: one whose middle is
        // just outside can still reach in.
        if (p.x < -199 || p.x >= view.width + 200 || p.y < -39 || p.y >= view.height + 40) continue;
        hud.float_texts.push_back(
            {int32_t(std::floor(p.x)), int32_t(std::floor(p.y)), text, kReadoutColour, scale, false, false});
    }
}

// Two independent curves. The pop starts at start_scale, overshoots and settles at 1 after
// kPopSeconds; at p = 0.15 the sine is 1 and e about 1.35, so a start_scale of 0.5 gives a size
// near 1.18. The fade halves alpha for each tenth of its span: q = 0.1 gives 128, q = 0.5 gives 8.
DamageNumberLook damage_number_look(const DamageNumber& n) {
    const double p = ease_ratio(n.age, n.pop_delay, n.pop_delay + kPopSeconds);
    const double q = ease_ratio(n.age, n.fade_start, kDamageNumberLife);
    double e = 1;
    if (p <= 0) e = 0;
    else if (p < 1) e = std::pow(2.0, -10 * p) * std::sin((p - 0.075) * 6.2831853 / 0.3) + 1;
    DamageNumberLook look;
    look.size = n.block ? 1 : n.start_scale + (1 - n.start_scale) * e;
    look.alpha = int(std::lround(255 * std::clamp(q >= 1 ? 0.0 : std::pow(2.0, -10 * q), 0.0, 1.0)));
    return look;
}

// Ageing and removal come before drawing, so a number that reaches its life on this call is no
// longer shown. While paused the ages stand still but the numbers are still added.
void add_damage_numbers(HudFrame& hud, DamageNumbers& numbers, const FeedbackView& view, bool paused, int frame,
                        bool log) {
    std::erase_if(numbers, [paused](DamageNumber& n) {
        if (!paused) n.age += kTickSeconds;
        return n.age >= kDamageNumberLife;
    });
    for (const DamageNumber& n : numbers) {
        const DamageNumberLook look = damage_number_look(n);
        const DamageNumberPoint at = damage_number_position(n);
        const ScreenPoint p = to_screen(view, at.x, at.y);
        if (p.x < -59 || p.x >= view.width + 60 || p.y < -19 || p.y >= view.height + 20) continue;
        const std::string text = n.block ? "BLOCK" : std::to_string(n.amount) + (n.crit ? " - CRIT" : "");
        // Red by default; a block adds full green and becomes yellow. Alpha is within 0 to 255, so
        // the shift fills just the top byte: a block at alpha 128 is 0x80FFFF00.
        const uint32_t colour = uint32_t(look.alpha) << 24 | 0xFF0000u | (n.block ? 0xFF00u : 0u);
        // The pop is multiplied in before rounding, so the text grows in whole steps: at a view
        // scale of 3, size 1 gives 2 and size 1.3 gives 3.
        const int32_t scale = int32_t(std::max(1.0, std::round(view.scale * 2 / 3 * look.size)));
        const int32_t x = int32_t(std::lround(p.x)), y = int32_t(std::lround(p.y));
        hud.float_texts.push_back({x, y, text, colour, scale, true, !n.block});
        if (log)
            std::printf("frame %d: number %s at (%d, %d) scale %d alpha %d age %.2f\n", frame, text.c_str(), x, y,
                        scale, look.alpha, n.age);
    }
}

void add_health_bars(HudFrame& hud, const FeedbackSlots& s, const FeedbackView& view) {
    if (!s.world) return;
    EntityRuntime& world = *s.world;
    std::vector<int> list;
    for (size_t slot = 1; slot < s.records.size(); ++slot) {
        const EntityState* r = live_record(s, int(slot));
        if (!r) continue;
        // The maximum is stored in thousandths of an hp unit: 4000 means 4. Without a positive
        // maximum there is no bar of either kind.
        const double m = double(r->x.w) * 0.001;
        if (m <= 0) continue;
        const int entity = s.slot_entities[slot];
        world.get_components(list, entity, "BossHealthBarComponent", "", false);
        const ComponentRecord* boss = nullptr;
        bool in_world = true;
        for (int id : list)
            if (const ComponentRecord* c = world.find_component(id)) {
                // Stays true for an entity without a boss component. One component whose in_world
                // is not "1", or is absent, switches the small bar off below.
                in_world = in_world && field_is(*c, "in_world", "1");
                // Shown unless gui is "0", and the final boss flag overrides even that.
                const bool shown = !field_is(*c, "gui", "0") || field_is(*c, "gui_special_final_boss", "1");
                const double range = std::atof(field_or(*c, "gui_max_distance_visible", "600").c_str());
                const double dx = r->a.x - view.centre_x, dy = r->a.y - view.centre_y;
                // The first component in range wins, so an entity with several gets one boss bar.
                if (!boss && shown && std::sqrt(dx * dx + dy * dy) <= (range > 0 ? range : kBossRange)) boss = c;
            }
        if (boss) hud.boss_bars.push_back({r->hp.x, float(m)});
        const int kind = r->st.x;
        // The 0.001 tolerance keeps a creature at full health from counting as hurt through
        // rounding: with a maximum of 4, hp must be below 3.999.
        if ((kind != int(EntityKind::walker) && kind != int(EntityKind::flyer)) || !(r->hp.x < m - 0.001) ||
            !in_world || world.get_components(entity, "HealthBarComponent", "", true).empty())
            continue;
        const ScreenPoint p = to_screen(view, r->a.x, double(r->a.y) + r->box.z - 6);
        if (p.x < -40 || p.x > view.width + 40 || p.y < -10 || p.y > view.height + 10) continue;
        hud.creature_bars.push_back({int32_t(std::lround(p.x)), int32_t(std::lround(p.y)), r->hp.x, float(m)});
    }
}

void add_status_icons(HudFrame& hud, const StatusIconSources& s, const FeedbackView& view) {
    std::set<std::string> seen;
    std::vector<const Image*> above;
    // Statuses and components share the seen set, and the first to name a path wins. The path is
    // claimed even if its picture fails to load or both flags are false. A null picture still
    // enters the HUD list but not the row above the head.
    const auto add = [&](const std::string& path, const std::string& name, const std::string& description,
                         bool in_hud, bool above_head) {
        if (path.empty() || !seen.insert(path).second) return;
        const Image* picture = ui_image(s.images, path);
        if (in_hud) hud.status_icons.push_back({picture, name, description});
        if (above_head && picture) above.push_back(picture);
    };
    if (s.statuses)
        for (const std::string& id : s.statuses->active_statuses(s.player))
            if (const StatusEffectDef* def = s.statuses->find_def(id, 0); def && def->id == id)
                add(def->ui_icon, translate_or(s.lua, def->ui_name, id), translate_or(s.lua, def->ui_description, ""),
                    true, true);
    // The player comes first, so its own icon supplies the name and description when a child
    // repeats the path.
    std::vector<int> holders{s.player};
    for (int child : s.world.get_children(s.player)) holders.push_back(child);
    std::vector<int> list;
    for (int holder : holders) {
        s.world.get_components(list, holder, "UIIconComponent", "", false);
        for (int id : list) {
            const ComponentRecord* c = s.world.find_component(id);
            if (!c || field_is(*c, "is_perk", "1")) continue;
            const std::string name = field_or(*c, "name", "");
            add(field_or(*c, "icon_sprite_file", ""), translate_or(s.lua, name, name),
                translate_or(s.lua, field_or(*c, "description", ""), ""), !field_is(*c, "display_in_hud", "0"),
                field_is(*c, "display_above_head", "1"));
        }
    }
    // The HUD icons are already in place here; this return skips just the row above the head.
    if (above.empty() || !s.player_record || s.polymorphed) return;
    const int32_t scale = int32_t(std::max(1.0, std::round(view.scale)));
    // Starting at -2 cancels the gap after the last picture: two pictures 8 wide give -2 + 10 + 10
    // = 18, and the row begins 9 cells left of the player.
    double total = -2;
    for (const Image* p : above) total += p->width + 2;
    double x = s.player_record->a.x - total * 0.5;
    const double y0 = double(s.player_record->a.y) + s.player_record->box.z - 8;
    for (const Image* p : above) {
        // Subtracting the height lines up the bottoms of pictures of different sizes at y0.
        const ScreenPoint at = to_screen(view, x, y0 - p->height);
        hud.head_icons.push_back({p, int32_t(std::lround(at.x)), int32_t(std::lround(at.y)), scale});
        x += p->width + 2;
    }
}

}  // namespace kr
