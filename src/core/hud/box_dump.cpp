/*
 * Ranks the read-back entity slots by collision box area and prints the top ones as text. One pass
 * collects a row for each slot that has a record, a stable sort orders the rows, and the listed
 * slots' records are then read again for the details.
 */
#include "core/hud/box_dump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"

namespace kr {

namespace {

constexpr size_t kListed = 12;

struct BoxRow {
    uint32_t slot = 0;
    double area = 0;
    double key = 0;  // the area, or below every area when it is not a number
};

}  // namespace

std::string entity_box_dump(const ReadBacks& reads, const std::vector<int>& slot_entities, EntityRuntime* world) {
    std::vector<BoxRow> rows;
    for (uint32_t slot = 0; slot < reads.entity_slots; ++slot) {
        const EntityState* r = read_back_record(reads, slot);
        if (!r) continue;
        // The box holds x range then y range: (0, 10, 5, 25) gives 10 * 20 = 200.
        const double area = (double(r->box.y) - r->box.x) * (double(r->box.w) - r->box.z);
        // NaN compares false with everything, which would break the ordering std::stable_sort
        // needs, so such a row sorts by minus infinity.
        rows.push_back({slot, area, std::isnan(area) ? -std::numeric_limits<double>::infinity() : area});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const BoxRow& a, const BoxRow& b) { return a.key > b.key; });
    std::string out;
    for (size_t i = 0; i < std::min(rows.size(), kListed); ++i) {
        const EntityState& r = *read_back_record(reads, rows[i].slot);
        // A slot past the end of the list gets id 0, which is printed without a file lookup.
        const int id = rows[i].slot < slot_entities.size() ? slot_entities[rows[i].slot] : 0;
        const std::string file = id != 0 && world ? world->get_filename(id) : std::string();
        // snprintf cuts off at this size; the file name is appended separately, so its length is
        // not limited.
        char line[512];
        std::snprintf(line, sizeof line,
                      "box slot %d id %d kind %d st3 %x area %.0f box (%.1f %.1f %.1f %.1f) pos (%.0f, %.0f) ",
                      int(rows[i].slot), id, r.st.x, unsigned(r.st.w), rows[i].area, double(r.box.x), double(r.box.y),
                      double(r.box.z), double(r.box.w), double(r.a.x), double(r.a.y));
        out += line;
        out += file.empty() ? std::string_view("-") : std::string_view(file);
        out += '\n';
    }
    return out;
}

}  // namespace kr
