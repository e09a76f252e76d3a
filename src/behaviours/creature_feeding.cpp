// Creatures that need food count the cells of their food material around the
// body and, while hunting offers nothing near, stop to eat: they bite cells out
// at the mouth through the frame's cell-edit list, spray crumbs, and then raise
// the head and wait before the next meal.
#include <cmath>
#include <cstdio>
#include <string>

#include "behaviours/bleeding.h"
#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_stages.h"
#include "behaviours/creature_state.h"
#include "behaviours/creature_turn.h"
#include "data/material_table.h"
#include "entities/gpu_slots.h"
#include "lua/random_unit.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

// Ticks between two counts of the cells around the body.
constexpr int kFoodScanEvery = 10;
constexpr int kLeastFood = 4;  // cells a count must reach to be kept
constexpr int kMealTicks = 60;
constexpr int kRaiseHeadTicks = 30;
constexpr int kMealGap = 120;     // ticks from a meal's end to the next
constexpr float kPreyNear = 40;   // a prey this near ends or forbids a meal
constexpr size_t kEditCap = 250;  // the feeding's share of the cell-edit list
constexpr float kBiteRate = 0.05f;
constexpr float kEatMode = 9;

// Holds material indices counted from 0, with -1 for none.
struct Food {
    int material = -1;  // -1: none
    int crumbs = -1;    // the crumbs' material, -1 none
    uint32_t crumb_colour = 0;
};

// The looked-up number is one higher than the index, so a result of 0 becomes -1, the same as a
// switched-off field. The food's own colour is dropped; the crumbs' colour is kept for the
// particles.
Food food_of(const CreatureAiContext& c, const FieldMap& ai) {
    Food f;
    uint32_t colour = 0;
    if (field_number_or(ai, "needs_food", 1) != 0)
        f.material = int(material_of_field(c.materials, ai, "food_material", "", colour)) - 1;
    if (field_number_or(ai, "food_eating_create_particles", 1) != 0)
        f.crumbs = int(material_of_field(c.materials, ai, "food_particle_effect_material", "", f.crumb_colour)) - 1;
    return f;
}

// A distance of exactly 40 px still counts as near. A negative slot means no prey, and must be
// caught before it is used as an index.
bool prey_near(const CreatureAiContext& c, const CreatureTurn& t) {
    if (t.s.prey_slot < 0) return false;
    const EntityState& p = c.slots.ents[size_t(t.s.prey_slot)];
    return std::hypot(p.a.x - t.e.a.x, p.a.y - t.e.a.y) <= kPreyNear;
}

void spray_crumbs(CreatureAiContext& c, const Food& f, float mouth_x, float mouth_y) {
    // Gives three to eight crumbs.
    const int count = int(c.rng() % 6) + 3;
    for (int i = 0; i < count; ++i) {
        // The draws are separate statements in a fixed order; reordering them changes what a given
        // random sequence produces. For draws from 0 to 1 a crumb starts within 2 px of the mouth
        // on each axis, drifts at most 0.4 sideways, moves upwards at up to 0.8 and lasts 20 to 40
        // ticks.
        const double u1 = random_unit(c.rng), u2 = random_unit(c.rng), u3 = random_unit(c.rng);
        const double u4 = random_unit(c.rng), u5 = random_unit(c.rng);
        push_particle_request(c.particles, ParticleLaunch{.x = mouth_x + 4 * (u5 - 0.5),
                                                          .y = mouth_y + 4 * (u4 - 0.5),
                                                          .vx = 0.8 * (u3 - 0.5),
                                                          .vy = -0.8 * u2,
                                                          .lifetime = float(20 + 20 * u1),
                                                          .gravity = 0.1f,
                                                          .colour = f.crumb_colour,
                                                          .kind = particle_kind::cosmetic,
                                                          .material = f.crumbs});
    }
}

}  // namespace

// Leaves its result in food_count, which start_meal_and_eat reads on later ticks. Creatures
// without a food material return before the timer is touched.
void count_food(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    const Food f = food_of(c, t.ai);
    if (f.material < 0 || c.tick < s.next_food_scan) return;
    s.next_food_scan = c.tick + kFoodScanEvery;
    const EntityState& e = t.e;
    // The body box widened by one cell on each side: at x = 100 with box sides -4 and 4 the
    // columns run from 95 to 105, both included.
    const int x0 = int(e.a.x + e.box.x) - 1, x1 = int(e.a.x + e.box.y) + 1;
    const int y0 = int(e.a.y + e.box.z) - 1, y1 = int(e.a.y + e.box.w) + 1;
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        // Cells are stored relative to the view's corner, and those outside the window are
        // skipped, so a body at its edge counts just the part inside.
        const int wy = y - c.view.cells_y;
        if (wy < 0 || wy >= kAiWindowHeight) continue;
        for (int x = x0; x <= x1; ++x) {
            const int wx = x - c.view.cells_x;
            // The low 16 bits of a cell hold its material.
            if (wx >= 0 && wx < kAiWindowWidth &&
                int(c.view.cells[size_t(wy) * kAiWindowWidth + size_t(wx)] & 0xffff) == f.material)
                ++count;
        }
    }
    // Too small a count leaves the earlier one standing; food_count goes back to zero in
    // finish_meal, not here.
    if (count < kLeastFood) return;
    s.food_count = count;
    t.ai["mNearbyFoodCount"] = std::to_string(count);
}

// Works in two phases chosen by the state: a hunter may begin a meal, and on later ticks the
// eating creature bites. The tick that begins a meal takes no bite.
void start_meal_and_eat(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (s.state != ai_state::hunting && s.state != ai_state::eating) return;
    const Food f = food_of(c, t.ai);
    // A reference into the table of the slot's idle animations, so assigning to it below changes
    // what the creature shows while it eats.
    std::string& idle = c.creatures.idle_animation[size_t(t.slot)];
    if (s.state == ai_state::hunting) {
        if (f.material < 0 || s.food_count <= 0 || c.tick < s.next_eat) return;
        // The chance is one in three per tick. It is drawn before the other two tests, so the
        // random sequence advances even when liquid or a near prey then forbids the meal.
        if (c.rng() % 3 != 0 || (t.e.st.w & ent_flag::in_liquid) || prey_near(c, t)) return;
        set_ai_state(s, ai_state::eating, kMealTicks, c.tick);
        // A creature without an "eat" animation lowers its head instead, and then sprays no
        // crumbs, since the spray below tests for "eat".
        idle = animation_timing(c, t.entity, "eat").found ? "eat" : "lower_head";
        if (c.log)
            std::printf("frame %d: ai %d eats %s (%d cells near)%c", c.tick, t.entity,
                        c.materials.materials[size_t(f.material)].name.c_str(), s.food_count, '\n');
        return;
    }
    // A bite also comes on one tick in three on average. With the edit list at its cap the bite is
    // skipped, not postponed, and the meal goes on.
    if (f.material >= 0 && c.rng() % 3 == 0 && c.cell_edits && c.cell_edits->size() < kEditCap) {
        // The offset is mirrored by the facing: 6 px at x = 100 puts the mouth at 106 facing right
        // and at 94 facing left.
        const float mouth_x = t.e.a.x + float(field_number_or(t.ai, "mouth_offset_x", 0)) * float(t.e.st.y);
        const float mouth_y = t.e.a.y + float(field_number_or(t.ai, "mouth_offset_y", 0));
        // For this mode mode_a carries the vertical radius and mode_b the crumbs' material plus
        // one, so 0 there means no crumbs.
        c.cell_edits->push_back(EditRecord{.x = mouth_x,
                                           .y = mouth_y,
                                           .radius = float(field_number_or(t.ai, "eating_area_radius_x", 3)),
                                           .mode_a = float(field_number_or(t.ai, "eating_area_radius_y", 8)),
                                           .mode = kEatMode,
                                           .material = float(f.material),
                                           .rate = kBiteRate,
                                           .mode_b = float(f.crumbs + 1)});
        if (f.crumbs >= 0 && idle == "eat") spray_crumbs(c, f, mouth_x, mouth_y);
    }
    // Moves the meal's end to this tick instead of letting its 60 ticks run out. The animation and
    // the counters are put back in finish_meal.
    if (prey_near(c, t)) s.state_end = c.tick;
}

void finish_meal(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    c.creatures.idle_animation[size_t(t.slot)].clear();
    // With the count at zero a new scan must find at least four cells before another meal can
    // start.
    s.food_count = 0;
    t.ai["mNearbyFoodCount"] = "0";
    // The gap includes the 30 ticks of raising the head, so about 90 ticks of it remain
    // afterwards.
    s.next_eat = c.tick + kMealGap;
    set_ai_state(s, ai_state::raising_head, kRaiseHeadTicks, c.tick);
    if (c.play) c.play(t.entity, t.slot, "raise_head", c.tick, false);
}

}  // namespace kr
