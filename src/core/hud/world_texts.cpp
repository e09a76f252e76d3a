/*
 * Turns things placed in the world into entries of the HudFrame. Positions pass through the view's
 * offset, scale and crop and land on whole pixels. Debug marks and text sprites go to plain_texts,
 * entity labels to float_texts and GUI items to gui_commands. The text sprite pass also writes to
 * the world: it stores a changed price in the sprite before reading the text to draw.
 */
#include "core/hud/world_texts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/loop/view_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/field_readers.h"
#include "entities/read_back_record.h"
#include "entities/world_cell_hooks.h"
#include "gpu/window_cell.h"
#include "lua/lval.h"
#include "lua/seed_state.h"
#include "ui/hud_frame.h"

namespace kr {

namespace {

constexpr uint32_t kLabelColour = 0xffffff60u;
constexpr double kViewMargin = 64, kViewW = 1024, kViewH = 576;
constexpr uint32_t kMaxSlots = 4096;

// A view scale of 2.6 gives text scale 3, and 0.4 gives 1, so text never shrinks to nothing.
int32_t text_scale_of(const ViewState& view) { return int32_t(std::max(1.0, std::round(view.scale))); }

// Floor, not truncation, keeps the rounding the same on both sides of 0: -0.5 becomes -1 and so
// stays off screen.
int32_t screen_x(const ViewState& v, double x) { return int32_t(std::floor(world_to_screen(v.view_x, v.scale, v.crop_x, x))); }
int32_t screen_y(const ViewState& v, double y) { return int32_t(std::floor(world_to_screen(v.view_y, v.scale, v.crop_y, y))); }

bool near_view(const ViewState& v, double x, double y) {
    return x >= v.view_x - kViewMargin && x <= v.view_x + kViewW + kViewMargin && y >= v.view_y - kViewMargin &&
           y <= v.view_y + kViewH + kViewMargin;
}

const std::string& field_text(const ComponentRecord& c, const char* name) {
    // The result is a reference, so a missing field needs an empty string that outlives the call.
    static const std::string none;
    const auto it = c.fields.find(name);
    return it == c.fields.end() ? none : it->second;
}

}  // namespace

void debug_mark_texts(std::vector<DebugMark>& marks, const ViewState& view, HudFrame& hud) {
    const int32_t scale = text_scale_of(view);
    for (const DebugMark& m : marks)
        hud.plain_texts.push_back({screen_x(view, m.x), screen_y(view, m.y), m.text, m.colour, scale});
    // Marks last one call; without this they would be drawn again and pile up.
    marks.clear();
}

void f3_labels(const ReadBacks& reads, const std::vector<int>& slot_entities, EntityRuntime* world,
               const ViewState& view, HudFrame& hud) {
    if (!hud.show_debug) return;
    // The smallest of the three bounds keeps the slot valid for both the read-back and the entity
    // list.
    const uint32_t slots = std::min({reads.entity_slots, kMaxSlots, uint32_t(slot_entities.size())});
    for (uint32_t slot = 1; slot < slots; ++slot) {
        const EntityState* r = read_back_record(reads, slot);
        const int id = slot_entities[slot];
        // The record comes from the read-back and the id from the CPU's list, so both must show
        // the slot in use.
        if (!r || r->st.x == 0 || (r->st.w & ent_flag::freed) || id == 0) continue;
        const int32_t x = screen_x(view, r->a.x);
        const int32_t y = screen_y(view, double(r->a.y) + r->box.w - 4);
        if (x < 0 || y < 0 || x > view.out_w || y > view.out_h) continue;
        std::string text = std::to_string(id);
        if (world) {
            const std::string name = world->get_name(id);
            if (!name.empty()) text += " " + name;
        }
        // The 8 is taken off after the conversion to the screen, so the gap is 8 pixels at any
        // view scale.
        hud.float_texts.push_back({x, y - 8, text, kLabelColour, 1, false});
    }
}

void gui_draw_commands(const CollectGuiDrawItems& collect, UiImageCache& images, HudFrame& hud) {
    if (!collect) return;
    std::vector<GuiDrawItem> items;
    collect(items);
    for (const GuiDrawItem& item : items) hud.gui_commands.push_back(gui_command(item, images));
}

void text_sprite_texts(EntityRuntime& world, const ViewState& view, HudFrame& hud) {
    const int32_t scale = text_scale_of(view);
    for (int id : world.entities_with_component("SpriteComponent")) {
        const EntityRecord* e = world.find_entity(id);
        if (!e || !e->alive || e->parked) continue;
        const std::vector<int> sprites = world.get_components(id, "SpriteComponent", "", true);
        const bool has_text_sprite = std::any_of(sprites.begin(), sprites.end(), [&](int c) {
            const ComponentRecord* r = world.find_component(c);
            return r && field_text(*r, "is_text_sprite") == "1";
        });
        if (!has_text_sprite) continue;
        const std::vector<int> costs = world.get_components(id, "ItemCostComponent", "", true);
        if (const ComponentRecord* cost = costs.empty() ? nullptr : world.find_component(costs.front())) {
            // The cost loses its fraction, so 12.9 shows as "12"; a missing field counts as 0.
            const std::string price = std::to_string(trunc_to_i64(field_number_or(cost->fields, "cost", 0)));
            for (int c : world.get_components(id, "SpriteComponent", "shop_cost", true)) {
                const ComponentRecord* r = world.find_component(c);
                // Written only when the text differs, and before the loop below, which looks the
                // component up again and so draws the new price in this frame.
                if (r && field_text(*r, "text") != price) world.set_component_value(c, "text", LVal::string(std::string(price)));
            }
        }
        for (int c : world.get_components(id, "SpriteComponent", "", false)) {
            const ComponentRecord* r = world.find_component(c);
            if (!r || field_text(*r, "is_text_sprite") != "1" || field_text(*r, "text").empty()) continue;
            // The offset is subtracted: an entity at x 200 with offset_x 12 has its text at 188.
            // The view test uses this point, not the entity's own.
            const double x = e->x - field_number_or(r->fields, "offset_x", 0);
            const double y = e->y - field_number_or(r->fields, "offset_y", 0);
            if (!near_view(view, x, y)) continue;
            hud.plain_texts.push_back({screen_x(view, x), screen_y(view, y), field_text(*r, "text"), 0xFFFFFFFFu, scale});
        }
    }
}

}  // namespace kr
