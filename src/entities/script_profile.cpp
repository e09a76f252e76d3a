/*
 * Adds up run times per script file and prints them when enough frames have passed. The check
 * happens on a call, so no report appears while no script runs. The totals have no lock, so calls
 * must not overlap.
 */
#include "entities/script_profile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

namespace kr {

namespace {

constexpr int kReportEvery = 300;
constexpr size_t kReportLines = 12;

struct ScriptTotals {
    double ms = 0;
    int runs = 0;
};

std::map<std::string, ScriptTotals> totals;
int last_report_frame = 0;

}  // namespace

void add_scheduled_script_time(const std::string& file, double ms, int frame) {
    ScriptTotals& t = totals[file];
    t.ms += ms;
    ++t.runs;
    // After a report at frame 300, a call at frame 599 returns here and one at 600 prints, its own
    // run included.
    if (frame - last_report_frame < kReportEvery) return;
    last_report_frame = frame;
    std::printf("frame %d: script time of the last 300 frames%c", frame, '\n');
    std::vector<std::tuple<double, std::string, int>> rows;
    for (const auto& [name, sum] : totals) rows.emplace_back(sum.ms, name, sum.runs);
    std::sort(rows.begin(), rows.end());
    for (size_t i = 0; i < rows.size() && i < kReportLines; ++i) {
        const auto& [time, name, runs] = rows[i];
        std::printf("  %8.2f ms  %6d runs  %s%c", time, runs, name.c_str(), '\n');
    }
    totals.clear();
}

}  // namespace kr
