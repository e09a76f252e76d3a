// The debug mode's spell panel: every spell of the game in pages of columns,
// filtered by typed text; a click spawns the spell's card, or hands the spell
// to the wand maker while it is open.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "behaviours/player_state.h"
#include "core/hud/debug_tools.h"
#include "lua/lua_host.h"
#include "platform/window_input.h"
#include "spells/gun_runtime.h"
#include "ui/hud_frame.h"
#include "ui/ui_image.h"

namespace kr {

namespace {

constexpr uint32_t kText = 0xffe6e6e6u, kHovered = 0xffffe080u, kLabel = 0xffd8d8d8u;
// A label of 24 stays whole; one of 25 is cut to 23 plus a full stop, so it is 24 long again.
constexpr size_t kLabelLimit = 24, kLabelCut = 23;

// std::tolower takes only unsigned char values or EOF, and a plain char may be negative for
// non-ASCII bytes, hence the cast.
std::string lower(std::string s) {
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The upper edge is outside, so two adjoining rows are never hovered together.
bool within(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v < hi; }

}  // namespace

// The filter must already be in lower case, as run_spell_panel keeps it, because only the searched
// text is lowered here. It matches against the id and the label together, so an id finds a spell
// whose label is translated. A missing or empty translation leaves the id as the label.
std::vector<SpellEntry> spell_entries(GunRuntime& gun, LuaHost* translations, UiImageCache* images,
                                      const std::string& filter) {
    std::vector<SpellEntry> out;
    for (const ActionInfo* a : gun.action_list()) {
        std::string label = translations ? translations->translate(a->name) : std::string();
        if (label.empty()) label = a->id;
        if (!filter.empty() && lower(a->id + " " + label).find(filter) == std::string::npos) continue;
        out.push_back({a->id, std::move(label), images ? ui_image(*images, a->sprite) : nullptr, a->type});
    }
    return out;
}

// Lays out one page into the panel and returns the id of the spell clicked, if any. It also writes
// the page count, the corrected page and the hovered cell back to the state.
std::optional<std::string> build_spell_panel(SpellPanelState& st, std::span<const SpellEntry> matches,
                                             const SpellPanelView& v, InfoPanel& panel) {
    const int32_t s = v.s, t = v.t, column = 112 * s, row = 12 * s, top = 30 * s;
    const int32_t columns = v.maker_open ? 3 : 4;
    // Beside the wand maker the columns keep to the right, starting no further left than 162
    // units; otherwise they are centred. At s = 2 in a width of 1280 that is 588 with the maker
    // and (1280 - 896) / 2 = 192 without.
    const int32_t left = v.maker_open ? std::max(v.width - columns * column - 10 * s, 162 * s)
                                      : std::max((v.width - columns * column) / 2, 4);
    // A height of 720 at s = 2 leaves (720 - 60 - 52) / 24 = 25 rows, so 100 spells on four
    // columns; the max keeps later divisions from having a zero divisor.
    const int32_t rows = std::max(1, (v.height - top - 26 * s) / row);
    const int64_t per_page = int64_t(rows) * columns;
    // Rounds up: 250 matches at 100 a page give 349 / 100 = 3 pages, and no matches still give
    // one.
    st.pages = int(std::max<int64_t>(1, (int64_t(matches.size()) + per_page - 1) / per_page));
    // A wheel step or a shorter match list may have put the page out of range, so it is corrected
    // before it is used as an offset.
    st.page = std::clamp(st.page, 0, st.pages - 1);

    panel.boxes.push_back({left - 6 * s, 8 * s, 12 * s + columns * column, 46 * s + rows * row, 2, false});
    panel.texts.push_back({left, 14 * s,
                           "Spawn a spell (" + std::to_string(matches.size()) + ")   filter: " +
                               (st.filter.empty() ? std::string("[type]") : st.filter) + "   [Esc] close",
                           kText, t});

    std::optional<std::string> clicked;
    st.hovered = -1;
    const int64_t first = int64_t(st.page) * per_page;
    for (int64_t i = 0; i < per_page && first + i < int64_t(matches.size()); ++i) {
        const SpellEntry& e = matches[size_t(first + i)];
        // Fills column by column: with 25 rows, i = 27 lands in column 1, row 2.
        const int32_t x = left + int32_t(i / rows) * column, y = top + int32_t(i % rows) * row;
        const bool hovered = within(v.mouse_x, x, x + 110 * s) && within(v.mouse_y, y, y + row);
        if (hovered) st.hovered = int(i);
        PanelLine icon;
        icon.x = x;
        icon.y = y + s;
        icon.w = icon.h = 10 * s;
        icon.image = e.icon;
        icon.action_type = e.type;
        icon.hovered = hovered;
        panel.lines.push_back(icon);
        const std::string label = e.label.size() > kLabelLimit ? e.label.substr(0, kLabelCut) + "." : e.label;
        panel.texts.push_back({x + 12 * s, y + 2 * s, label, hovered ? kHovered : kLabel, t});
        if (hovered && v.clicked) clicked = e.id;
    }

    const int32_t footer = top + rows * row + 6 * s, centre = left + columns * column / 2;
    const std::string page = std::to_string(st.page + 1) + " / " + std::to_string(st.pages);
    // Centres the text by reckoning 6 * t per character: "1 / 3" has five, so it starts 15 * t
    // left of the centre.
    panel.texts.push_back({centre - 3 * t * int32_t(page.size()), footer, page, kText, t});
    const bool on_row = within(v.mouse_y, footer - 2 * s, footer + 10 * s);
    const bool back = on_row && within(v.mouse_x, centre - 40 * s, centre - 20 * s);
    const bool forward = on_row && within(v.mouse_x, centre + 20 * s, centre + 40 * s);
    panel.texts.push_back({centre - 36 * s, footer, "<-", back ? kHovered : kText, t});
    panel.texts.push_back({centre + 24 * s, footer, "->", forward ? kHovered : kText, t});
    // The spells of the current page are already laid out, so an arrow takes effect at the next
    // call.
    if (v.clicked && back) st.page = std::max(0, st.page - 1);
    if (v.clicked && forward) st.page = std::min(st.pages - 1, st.page + 1);
    return clicked;
}

void spawn_spell_card(LuaHost& lua, const std::string& id, double x, double y) {
    std::string error;
    if (!lua.call_function("CreateItemActionEntity", {LVal::string(std::string(id)), LVal::number(x), LVal::number(y)},
                           &error))
        std::printf("spell spawn: %s%c", error.c_str(), '\n');
}

void run_spell_panel(DebugToolsState& st, DebugToolsFrame& f, HudFrame& hud) {
    SpellPanelState& sp = st.spells;
    WindowInput& in = f.input;
    const bool ready = st.debug_mode && f.player.gun && f.player.gun->ready();
    // The request is consumed even when the panel isn't ready, so it can't open the panel later by
    // itself.
    if (std::exchange(st.spell_panel_request, false) && ready) {
        sp.open = !sp.open;
        // The click and the text that came before opening are dropped, so they neither pick a
        // spell nor start the filter.
        sp.clicks_seen = in.left_presses;
        in.text_field_characters.clear();
    }
    if (!ready) sp.open = false;
    // Taken only while the panel is open; otherwise the request is left for other users.
    if (sp.open && in.panel_close_request) {
        in.panel_close_request = false;
        sp.open = false;
    }
    // Typed text and backspaces are drained even while the panel is closed, so they don't pile up
    // for its next opening. The clear is needed because a moved-from string has no specified
    // content.
    const std::string typed = std::move(in.text_field_characters);
    in.text_field_characters.clear();
    const int backspaces = std::exchange(in.text_field_backspaces, 0);
    if (!sp.open) return;

    if (!typed.empty()) {
        sp.filter += lower(typed);
        sp.page = 0;
    }
    for (int i = 0; i < backspaces; ++i) {
        if (!sp.filter.empty()) sp.filter.pop_back();
        sp.page = 0;
    }
    if (in.wheel_steps != 0) {
        // Moves one page per frame however many steps came in; build_spell_panel brings the result
        // into range.
        sp.page += in.wheel_steps < 0 ? -1 : 1;
        in.wheel_steps = 0;
    }
    const SpellPanelView view{
        f.width, f.height, f.s, f.t, in.mouse_x, in.mouse_y, in.left_presses != sp.clicks_seen, st.maker_open};
    sp.clicks_seen = in.left_presses;
    const std::vector<SpellEntry> matches = spell_entries(*f.player.gun, f.lua, f.images, sp.filter);
    InfoPanel panel;
    const std::optional<std::string> clicked = build_spell_panel(sp, matches, view, panel);
    hud.panels.push_back(std::move(panel));
    if (!clicked) return;
    // While the maker is open the spell joins the list its add_target selects and no card is
    // spawned.
    if (st.maker_open)
        st.maker.list(st.maker.add_target).push_back(*clicked);
    else if (f.lua)
        spawn_spell_card(*f.lua, *clicked, f.spawn_x, f.spawn_y);
}

}  // namespace kr
