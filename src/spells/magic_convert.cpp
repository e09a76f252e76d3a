// The MagicConvertMaterialComponent step: each pass converts the next rings
// (a ring record per conversion pair), with an optional frozen stain; at the
// outer ring it starts again, ends its projectile, or stays idle.
#include <algorithm>
#include <cstdio>
#include <string>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "spells/effect_cells.h"
#include "spells/effect_components.h"
#include "spells/magic_convert.h"
#include "spells/material_list.h"

namespace kr {

namespace {

// An empty name means no material and is not looked up.
const MaterialDef* named(const MaterialTable& materials, const std::string& name) {
    return name.empty() ? nullptr : materials.find(name);
}

// A field that is absent, or whose number is 0, is not set.
bool is_set(const FieldMap& f, const char* name) { return field_number_or(f, name, 0) != 0; }

// The single source material of the converter, or null when it converts any or by tag.
const MaterialDef* single_source(const FieldMap& f, const MaterialTable& materials) {
    if (is_set(f, "from_any_material")) return nullptr;
    const auto it = f.find("from_material");
    return it == f.end() ? nullptr : named(materials, it->second);
}

std::string text_of(const FieldMap& f, const char* name) {
    const auto it = f.find(name);
    return it == f.end() ? std::string() : it->second;
}

// The rings i .. end of the pass; false when their records do not all fit, so the ring is held.
bool convert_rings(EffectContext& ctx, const FieldMap& f, double x, double y, int first, int end) {
    const std::vector<ConversionPair> pairs = conversion_pairs(f, *ctx.materials);
    // The records go in together or not at all, so a ring is not half converted: with 3 pairs and
    // room for 2, nothing is appended. A converter without pairs succeeds, and its rings still
    // advance.
    if (!pairs.empty() && (!ctx.cell_edits || ctx.cell_edits->size() + pairs.size() > kEffectEditCap)) return false;
    const float circle = is_set(f, "is_circle") ? 1.0f : 0.0f;
    for (const ConversionPair& p : pairs)
        ctx.cell_edits->push_back({float(x), float(y), float(first), float(end), 6, float(p.from), float(p.to),
                                   circle});
    return true;
}

void run_converter(EffectContext& ctx, ProjectileTwin& twin, FieldMap& f, int entity, double x, double y) {
    const int outer = field_whole_or(f, "radius", 0);
    const int first_ring = field_whole_or(f, "min_radius", 0);
    const int steps = field_whole_or(f, "steps_per_frame", 1);
    // mRadiusIndex is the progress kept between passes; while it is absent, the rings start at
    // min_radius.
    const int next = field_whole_or(f, "mRadiusIndex", first_ring);
    // The stain is sent ahead of the ring branches, so it is repeated on passes that are held,
    // rewind or idle.
    if (is_set(f, "stain_frozen") && outer > 0)
        append_effect_edit(ctx, {float(x), float(y), float(outer), 0, 12, 0, 0, 0}, kEffectEditCap);
    if (next < outer) {
        // The end may reach one past radius: with radius 10, next 8 and 5 steps it is min(13, 11)
        // = 11, and the following pass takes a finishing branch. The sum is made in 64 bits so
        // that a large steps_per_frame cannot overflow it.
        const int end = int(std::min<int64_t>(int64_t(next) + steps, int64_t(outer) + 1));
        // Returning before mRadiusIndex is written makes the next pass try the same rings again.
        if (!convert_rings(ctx, f, x, y, next, end)) return;
        if (ctx.log) {
            const MaterialDef* from = single_source(f, *ctx.materials);
            std::printf("frame %d: convert twin %d at (%.0f, %.0f) rings %d..%d to %s (from %s) edits %zu%c", ctx.frame,
                        entity, x, y, next, end, text_of(f, "to_material").c_str(), from ? from->name.c_str() : "any",
                        effect_edit_count(ctx), '\n');
        }
        f["mRadiusIndex"] = std::to_string(end);
    } else if (is_set(f, "loop")) {
        // This pass just rewinds; conversion resumes on the next one.
        f["mRadiusIndex"] = std::to_string(first_ring);
    } else if (is_set(f, "kill_when_finished")) {
        end_twin_gpu_projectile(ctx, twin);
        ctx.world->kill_entity(entity);
    }
}

}  // namespace

std::vector<ConversionPair> conversion_pairs(const FieldMap& f, const MaterialTable& materials) {
    std::vector<ConversionPair> pairs;
    if (const MaterialDef* to = named(materials, text_of(f, "to_material"))) {
        // from_any_material takes precedence over from_material, while the tag below adds its
        // pairs to either. A material that is both named and tagged yields two pairs.
        if (is_set(f, "from_any_material"))
            pairs.push_back({-1, to->index});
        else if (const MaterialDef* from = single_source(f, materials))
            pairs.push_back({from->index, to->index});
        const std::string tag = tag_without_brackets(text_of(f, "from_material_tag"));
        if (!tag.empty())
            for (const MaterialDef& m : materials.materials)
                if (m.has_tag(tag)) pairs.push_back({m.index, to->index});
    }
    const std::vector<std::string> from = split_material_list(text_of(f, "from_material_array"));
    const std::vector<std::string> to = split_material_list(text_of(f, "to_material_array"));
    // Pairs go by position up to the shorter list, so 3 sources and 2 targets give 2 pairs. A name
    // missing from the table drops its own pair without shifting the others.
    for (size_t k = 0; k < std::min(from.size(), to.size()); ++k) {
        const MaterialDef* a = materials.find(from[k]);
        const MaterialDef* b = materials.find(to[k]);
        if (a && b) pairs.push_back({a->index, b->index});
    }
    return pairs;
}

void update_magic_conversion(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity) {
    if (!ctx.world || !ctx.materials) return;
    const int id = entity.id;
    const double x = entity.x, y = entity.y;  // the record may go with a kill
    // An earlier converter in this loop may have killed the entity, so each id is looked up afresh
    // and a component that is gone is skipped.
    for (const int c : ctx.world->get_components(id, "MagicConvertMaterialComponent", "", false))
        if (ComponentRecord* component = ctx.world->find_component(c))
            run_converter(ctx, twin, component->fields, id, x, y);
}

}  // namespace kr
