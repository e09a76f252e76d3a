// The tick's test switches, in their fixed order, and those that edit or
// report the window cells.
#include "core/testing/test_switches.h"

#include <cstdio>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/startup/run_options.h"
#include "core/testing/cell_reports.h"
#include "core/testing/test_switch_plan.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"

namespace kr {

namespace {

// The material's index; -1 without a material table or without the material.
int material_index(const TickContext& t, const std::string& name) {
    // Both failures return the same -1, and each caller then queues no edit, so a mistyped
    // material name has no visible effect.
    if (!t.materials) return -1;
    const auto it = t.materials->by_name.find(name);
    return it == t.materials->by_name.end() ? -1 : it->second;
}

// A disc of the material: (x, y, radius, 0, mode 1, material, rate 1, 0).
void add_material_disc(TickContext& t, float x, float y, float radius, int material) {
    t.frame.cell_edits.push_back({x, y, radius, 0, 1, float(material), 1, 0});
}

void conv_test_switch(TickContext& t, const TestSwitchPlan& p) {
    // The tick is fixed at 30 and is not part of the switch's text.
    if (!p.conv_test || t.frame.clock.tick != 30) return;
    const ConvTest& c = *p.conv_test;
    const int m = material_index(t, c.material);
    if (m < 0) return;
    // This record carries two points in its first four values, unlike the disc, and is told apart
    // by the 6 in fifth place where the disc has 1. The material is in the seventh value here but
    // in the sixth for a disc.
    t.frame.cell_edits.push_back({c.x0, c.y0, c.x1, c.y1, 6, -1, float(m), 1});
    std::printf("convtest queued, edits %zu%c", t.frame.cell_edits.size(), '\n');
}

void elec_water_switch(TickContext& t, const TestSwitchPlan& p) {
    // The test for a set switch has to come first, as the comparison after it reads the optional's
    // value.
    if (!p.elec_water || t.frame.clock.tick != p.elec_water->tick) return;
    const MaterialDisc& d = *p.elec_water;
    if (const int m = material_index(t, d.material); m >= 0) add_material_disc(t, d.x, d.y, d.radius, m);
}

void pool_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.pool || t.frame.clock.tick != 5) return;
    const int m = material_index(t, p.pool->material);
    // The disc is centred 4 cells above the run's spawn point, with the radius from the plan, 14
    // unless the text gave another.
    if (m >= 0) add_material_disc(t, float(t.options.spawn_x), float(t.options.spawn_y - 4), p.pool->radius, m);
}

struct ReportSource {
    std::vector<std::string> names;
    CellReportView view;
};

// Names are added in table order, so a name's position is its place in the material list. Without
// a material table the list stays empty and the reports run without names.
ReportSource report_source(const TickContext& t) {
    ReportSource s;
    if (t.materials)
        for (const MaterialDef& m : t.materials->materials) s.names.push_back(m.name);
    s.view.cells = cell_test_view(t.reads, t.view.view_x, t.view.view_y, {});
    s.view.names = s.names;
    return s;
}

void print_text(const std::string& text) { std::fputs(text.c_str(), stdout); }

// KR_WATERSCAN, KR_STRAYSCAN, KR_FINDMAT, KR_MATCOUNT and KR_REGION, in this order.
void cell_report_switches(TickContext& t, const TestSwitchPlan& p) {
    // The due reports are worked out first because building the source copies every material name;
    // on ticks with nothing due the function returns before that work.
    const int tick = t.frame.clock.tick;
    const bool scan = (p.water_scan || p.stray_scan) && tick == 30;
    const bool find = p.find_material && tick == 20;
    // The interval is at least 1 by the way the plan is parsed, so the modulo is valid. With 50
    // the count is printed at ticks 0, 50, 100 and so on.
    const bool count = p.material_count_every && tick % *p.material_count_every == 0;
    const bool region = p.region && tick == p.region->tick;
    if (!scan && !find && !count && !region) return;
    const ReportSource s = report_source(t);
    // The scan flag above covers two switches, so each is tested again here, and setting one does
    // not print the other's report.
    if (p.water_scan && tick == 30) print_text(material_scan_lines(s.view, *p.water_scan));
    if (p.stray_scan && tick == 30) print_text(stray_cell_lines(s.view));
    if (find) print_text(find_material_line(s.view, *p.find_material));
    if (count) print_text(material_count_line(s.view, tick, p.material_count_of));
    if (region) print_text(region_text(s.view, p.region->x, p.region->y, p.region->w, p.region->h));
}

}  // namespace

// The plan and the entity world are checked once for the whole pass, so without a world even the
// switches that only touch cells stay idle. Each switch decides by itself whether its tick has
// come. The call order fixes the order of the queued edits and the printed lines, so moving a call
// changes the output when two switches fire in the same tick.
void test_switches_pass(TickContext& t) {
    if (!t.test_switches || !t.entities.world) return;
    const TestSwitchPlan& p = *t.test_switches;
    conv_test_switch(t, p);
    elec_water_switch(t, p);
    throw_script_switch(t, p);
    interact_script_switch(t, p);
    player_shot_switch(t, p);
    projectile_log_switch(t, p);
    body_switches(t, p);
    shot_script_switch(t, p);
    lua_file_switch(t, p);
    kill_player_switch(t, p);
    perks_switch(t, p);
    energy_log_switch(t, p);
    pool_switch(t, p);
    cell_report_switches(t, p);
    wand_debug_switch(t, p);
    stub_list_switch(t);
    test_fx_switch(t, p);
}

}  // namespace kr
