/*
 * Lays the wand maker out from top to bottom along one running position, y_, which the row helpers
 * draw at and then advance. Texts, boxes and icons go into the panel, while every button and spell
 * icon also leaves a rectangle with a closure. A click is matched only after the layout is
 * complete, so what it changes shows in the next build. Building appends without clearing, so each
 * build needs a fresh object, and the closures refer to the maker, which must outlive them.
 */
#include "ui/wand_maker_panel.h"

#include <algorithm>

#include "spells/gun_runtime.h"
#include "ui/ui_image.h"

namespace kr {

namespace {

constexpr uint32_t kTitle = 0xFFFFC040u, kLabel = 0xFFB8B8B8u, kValue = 0xFFFFFFFFu, kButton = 0xFFE6E6E6u;
constexpr uint32_t kHovered = 0xFFFFE080u, kCreate = 0xFF80FF80u, kStatus = 0xFFA0D0FFu, kHint = 0xFF909090u;
// Thirteen cells of 11 units, starting 4 units in, end at 147, just inside the 150 unit frame.
constexpr int32_t kGridColumns = 13;

// Paired by index with kMakerStats, whose size drives the loop in build(), so the order must match
// and no label may be missing.
constexpr const char* kStatLabels[] = {"Spells/cast", "Cast delay", "Recharge", "Mana max",
                                       "Mana charge", "Capacity",   "Spread",   "Speed"};

}  // namespace

WandMakerPanel::WandMakerPanel(WandMaker& maker, const MakerPanelInput& in, const MakerPanelServices& services)
    : maker_(maker), in_(in), services_(services), x0_(6 * in.s), y0_(22 * in.s), row_(11 * in.s), y_(0) {}

// The right and bottom edges are excluded, so rectangles that touch do not both hold the mouse: x
// 10 and w 5 cover 10 to 14.
bool WandMakerPanel::mouse_in_rect(int32_t x, int32_t y, int32_t w, int32_t h) const {
    return x <= in_.mouse_x && in_.mouse_x < x + w && y <= in_.mouse_y && in_.mouse_y < y + h;
}

void WandMakerPanel::text(int32_t x, int32_t y, std::string s, uint32_t colour) {
    panel.texts.push_back({x, y, std::move(s), colour, in_.t});
}

// The width is reckoned at six text pixels per byte of label plus padding: "yes" at s 3 and t 2
// gives 3 * 12 + 12 = 48. The same rectangle decides the hover colour and the click.
int32_t WandMakerPanel::button(int32_t x, int32_t y, const std::string& label, std::function<void()> action,
                               uint32_t colour) {
    const int32_t w = int32_t(label.size()) * 6 * in_.t + 4 * in_.s;
    const PanelRect r{x, y - in_.s, w, row_};
    text(x, y, label, mouse_in_rect(r.x, r.y, r.w, r.h) ? kHovered : colour);
    clickables.push_back({r, std::move(action)});
    return w;
}

void WandMakerPanel::stat_row(const std::string& label, const std::string& value, MakerStat stat) {
    const int32_t s = in_.s;
    text(x0_ + 4 * s, y_, label, kLabel);
    text(x0_ + 70 * s, y_, value, kValue);
    const bool shift = in_.shift;
    // The closures capture the maker itself and a copy of shift, not this panel, so they stay
    // valid after the function returns.
    WandMaker& m = maker_;
    button(
        x0_ + 118 * s, y_, "-", [&m, stat, shift] { m.step(stat, -1, shift); }, kButton);
    button(
        x0_ + 130 * s, y_, "+", [&m, stat, shift] { m.step(stat, +1, shift); }, kButton);
    next_row();
}

void WandMakerPanel::deck_row(const std::string& label, std::vector<std::string>& list, MakerList target) {
    const int32_t s = in_.s;
    text(x0_ + 4 * s, y_, label, kLabel);
    WandMaker& m = maker_;
    const bool adding = m.add_target == target;
    button(
        x0_ + 70 * s, y_, adding ? "[adding here]" : "add here", [&m, target] { m.add_target = target; },
        adding ? kTitle : kButton);
    next_row();
    const int32_t cell = 11 * s;
    for (size_t i = 0; i < list.size(); ++i) {
        PanelLine icon;
        // Icons fill row by row: index 15 lands in column 2 of the second row.
        icon.x = x0_ + 4 * s + cell * int32_t(i % kGridColumns);
        icon.y = y_ + cell * int32_t(i / kGridColumns);
        icon.w = icon.h = 10 * s;
        // A spell that is not found still gets a slot, with type -1 and no image, so it can be
        // clicked away.
        const ActionInfo* action = services_.gun ? services_.gun->find_action(list[i]) : nullptr;
        icon.action_type = action ? action->type : -1;
        if (action && services_.images) icon.image = ui_image(*services_.images, action->sprite);
        icon.hovered = mouse_in_rect(icon.x, icon.y, icon.w, icon.h);
        panel.lines.push_back(icon);
        // Removes by position, so only the clicked copy of a repeated spell goes. The index holds
        // because the list must not change between layout and click.
        clickables.push_back({{icon.x, icon.y, icon.w, icon.h},
                              [&list, i] { list.erase(list.begin() + std::ptrdiff_t(i)); }});
    }
    // Rounds up to whole rows, so 14 spells take (14 + 12) / 13 = 2; an empty list still keeps one
    // blank row.
    const int32_t lines = std::max<int32_t>(1, int32_t((list.size() + kGridColumns - 1) / kGridColumns));
    y_ += cell * lines + 3 * s;
}

void WandMakerPanel::build() {
    const int32_t s = in_.s;
    WandMaker& m = maker_;
    panel.boxes.push_back({x0_, y0_ - 4 * s, 150 * s, 0, 2, false});
    text(x0_ + 4 * s, y0_ + 2 * s, "WAND MAKER  [M] close  (shift: x10)", kTitle);
    y_ = y0_ + 14 * s;

    text(x0_ + 4 * s, y_, "Shuffle", kLabel);
    button(
        x0_ + 70 * s, y_, m.values.shuffle ? "yes" : "no", [&m] { m.values.shuffle = !m.values.shuffle; }, kButton);
    next_row();
    for (size_t i = 0; i < std::size(kMakerStats); ++i)
        stat_row(kStatLabels[i], m.value_text(kMakerStats[i]), kMakerStats[i]);

    y_ += 3 * s;
    deck_row("Always cast", m.values.always_cast, MakerList::always_cast);
    deck_row("Deck", m.values.deck, MakerList::deck);
    // The stat rows are already laid out here, so a capacity changed by this call is displayed
    // from the next build on.
    m.fit_capacity_to_deck();

    y_ += 2 * s;
    const MakerPanelServices sv = services_;
    int32_t x = x0_ + 4 * s;
    x += button(
             x, y_, "Load held",
             [&m, sv] {
                 if (sv.world) m.load_held(*sv.world, sv.inventory, sv.held_wand);
             },
             kButton) +
         6 * s;
    button(
        x, y_, "Apply to held",
        [&m, sv] {
            if (sv.world) m.apply_to_held(*sv.world, sv.inventory, sv.held_wand);
        },
        kButton);
    next_row();
    x = x0_ + 4 * s;
    x += button(
             x, y_, "Create wand",
             [&m, sv] {
                 if (sv.world) m.create_wand(*sv.world, sv.spawn_x, sv.spawn_y);
             },
             kCreate) +
         6 * s;
    button(
        x, y_, "Clear spells",
        [&m] {
            m.values.deck.clear();
            m.values.always_cast.clear();
        },
        kButton);
    next_row();
    if (!m.status.empty()) {
        text(x0_ + 4 * s, y_, m.status, kStatus);
        next_row();
    }
    text(x0_ + 4 * s, y_,
         in_.spell_panel_open ? "click a spell on the right to add it" : "[C] spell panel: click spells to add them",
         kHint);
    next_row();
    // The frame was pushed first, to stay at the front, with height 0; only now is the bottom of
    // the last row known.
    panel.boxes.front().h = y_ + 2 * s - (y0_ - 4 * s);

    if (!in_.clicked) return;
    for (const ClickableRect& c : clickables)
        if (mouse_in_rect(c.rect.x, c.rect.y, c.rect.w, c.rect.h)) {
            // At most one action runs per click, since an erase would leave the indices held by
            // later icon closures out of date.
            c.action();
            return;
        }
}

}  // namespace kr
