/*
 * Reads materials from the window of cells and appends edit records to the frame's list, two
 * separate stores: an appended record does not change what later lookups return. Lookups by whole
 * cell and by point share one bounds check and one index calculation.
 */
#include "spells/effect_cells.h"

#include <cmath>

namespace kr {

bool effect_cell_in_window(const EffectContext& ctx, int x, int y) {
    // Widened to 64 bits so that the subtraction cannot overflow for far coordinates.
    const int64_t lx = int64_t(x) - ctx.window_x, ly = int64_t(y) - ctx.window_y;
    return ctx.cells && lx >= 0 && ly >= 0 && lx < kEffectWindowWidth && ly < kEffectWindowHeight;
}

int effect_cell_material(const EffectContext& ctx, int x, int y) {
    return int(window_cell_material(ctx.cells, ctx.window_x, ctx.window_y, x, y));
}

uint32_t window_cell_material(const uint32_t* cells, int window_x, int window_y, double x, double y) {
    if (!cells) return 0;
    // Floor, not truncation, puts -0.5 in cell -1. The bounds are tested before the conversion to
    // an unsigned index, which a negative value would break.
    const double cx = std::floor(x) - window_x, cy = std::floor(y) - window_y;
    if (cx < 0 || cy < 0 || cx >= kEffectWindowWidth || cy >= kEffectWindowHeight) return 0;
    return cells[size_t(cy) * kEffectWindowWidth + size_t(cx)] & 0xffffu;
}

bool append_effect_edit(const EffectContext& ctx, const EditRecord& record, size_t cap) {
    if (!ctx.cell_edits || ctx.cell_edits->size() >= cap) return false;
    ctx.cell_edits->push_back(record);
    return true;
}

size_t effect_edit_count(const EffectContext& ctx) { return ctx.cell_edits ? ctx.cell_edits->size() : 0; }

int field_whole_or(const FieldMap& fields, std::string_view name, int def) {
    return truncate_to_int(field_number_or(fields, name, def));
}

}  // namespace kr
