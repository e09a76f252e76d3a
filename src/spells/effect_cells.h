#pragma once
// What the cell-changing effect steps share: the read-back window's material
// at a world cell, the appending of cell-edit records under a step's cap, and
// whole numbers read from component fields.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entities/field_readers.h"
#include "entities/runtime_routines.h"
#include "gpu/edits_record.h"
#include "spells/effect_context.h"

namespace kr {

inline constexpr int kEffectWindowWidth = 1024, kEffectWindowHeight = 576;
// An effect step appends a record only while the list holds fewer than this.
inline constexpr size_t kEffectEditCap = 250;

// The material index of the world cell in the read-back window; 0 outside it or before the first read-back.
int effect_cell_material(const EffectContext& ctx, int x, int y);

// The material index (low 16 bits) of the window cell holding the point (x, y); 0 outside the window or
// without a read-back.
uint32_t window_cell_material(const uint32_t* cells, int window_x, int window_y, double x, double y);

// Whether the world cell lies in the read-back window (false before the first read-back).
bool effect_cell_in_window(const EffectContext& ctx, int x, int y);

// Appends the record while the frame's list holds fewer than cap records; whether it was appended.
bool append_effect_edit(const EffectContext& ctx, const EditRecord& record, size_t cap);

// The number of records the frame's list holds (0 without a list).
size_t effect_edit_count(const EffectContext& ctx);

// field_number_or truncated toward zero and held to the int range (a text that is not a number reads as 0).
int field_whole_or(const FieldMap& fields, std::string_view name, int def);

}  // namespace kr
