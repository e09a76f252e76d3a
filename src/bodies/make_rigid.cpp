/*
 * Builds a rigid body for an entity slot from its standing sprite image and sets it up from the
 * entity's definition and live components. Control runs through make_rigid: checks on the slot,
 * the shape, its upload, the body record, the settings, the part bodies, and last the flag that
 * the body shows the slot. The order matters, because early steps clear state that later ones
 * fill. MakeRigidState keeps the shapes by atlas offset and how far the device copy reaches, both
 * tied to the table's shape epoch. Changes to entity records are uploaded at once, only for the
 * range touched.
 */
#include "bodies/make_rigid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bodies/make_rigid_parts.h"
#include "data/material_table.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "entities/material_inventory.h"
#include "physics/body_material.h"
#include "physics/phys_records.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr {

namespace {

constexpr int kLargestBodyImage = 128;
constexpr float kNeverBurns = 1e9f;
constexpr float kHeldHp = 1e8f;  // hit points from which a prop holds no leaking liquid
constexpr uint32_t kLiquidColourFlag = 0x4000000;
const char* const kSurfaceNail = "REVOLUTE_JOINT_ATTACH_TO_NEARBY_SURFACE";
const char* const kBodyComponents[] = {"PhysicsBodyComponent", "PhysicsBody2Component"};

double attr_number(const ComponentDef& c, const char* field, const char* default_text) {
    // The default is a text, so it is parsed just like a value. A value that is not a number reads
    // as 0, not as the default.
    return std::atof(component_def_value(c, field, default_text).c_str());
}

void show_by_body(GpuSlots& s, int slot) {
    s.ents[size_t(slot)].st.w |= ent_flag::body_prop;
    // st is four 32-bit words, so byte 12 is w, the only word that changed.
    upload_host_ent(s, slot, ent_offset::st + 12, 4);
}

// Step 6: an image too large for a body is still shown as one when its
// definition makes it static.
void mark_static_oversize(GpuSlots& s, const EntityDef& def, int slot) {
    // One static component of either type is enough. The parts joined to the slot are then shown
    // the same way, so the whole object appears alike.
    bool is_static = false;
    for (const char* type : kBodyComponents)
        for (const ComponentDef* c : def.components_of_type(type))
            if (component_def_value(*c, "is_static", "") == "1") is_static = true;
    if (!is_static) return;
    show_by_body(s, slot);
    if (const auto it = s.table.shape_joints.find(slot); it != s.table.shape_joints.end())
        for (const BodyShapeJoint& part : it->second)
            if (is_ent_slot(part.slot)) show_by_body(s, part.slot);
}

void refresh_shape_cache(MakeRigidState& st, const RigidBodyTable& table) {
    // Cached indices hold only for the epoch they were made in; after a change they could name
    // other shapes.
    if (st.cache_epoch == table.shape_epoch) return;
    st.shape_cache.clear();
    st.cache_epoch = table.shape_epoch;
}

// Step 10: the headers and the shape words the device copy lacks.
void upload_shape_words(MakeRigidContext& ctx) {
    MakeRigidState& st = ctx.state;
    const RigidBodyTable& table = ctx.table;
    // In the same epoch words are only added, so the device needs just the new tail. After a
    // change of epoch earlier words may have moved and all of them are sent again.
    const bool moved = st.uploaded_epoch != table.shape_epoch;
    if (!moved && st.uploaded_words >= table.shape_words) return;
    if (ctx.services.upload_shapes) {
        // The header block goes along each time, as a new shape changes it as well.
        ctx.services.upload_shapes(0, table.words, kRigidShapeHeaderBlockBytes);
        const uint64_t from =
            moved ? kRigidShapeWordsFirst : std::max<uint64_t>(kRigidShapeWordsFirst, st.uploaded_words);
        // Offsets are counted in words and sent in bytes. If 1000 words were uploaded and the
        // table now has 1200, 800 bytes go to byte 4000, provided the shape words begin at or
        // before word 1000.
        if (table.shape_words > from)
            ctx.services.upload_shapes(from * 4, table.words + from, (table.shape_words - from) * 4);
    }
    st.uploaded_words = table.shape_words;
    st.uploaded_epoch = table.shape_epoch;
}

// Step 9: the shape of the image at `offset`, made once per atlas offset; -1 on failure.
int shape_of_image(MakeRigidContext& ctx, int slot, int offset, int w, int h) {
    MakeRigidState& st = ctx.state;
    const std::vector<uint32_t>& atlas = ctx.slots.table.atlas;
    refresh_shape_cache(st, ctx.table);
    // The key is the offset alone, so all images at one offset must have the same width and
    // height. A hit skips the range test below.
    if (const auto it = st.shape_cache.find(offset); it != st.shape_cache.end()) return it->second;
    // Computed in 64 bits so that the sum cannot wrap: a 16 x 16 image at offset 100 needs an
    // atlas of at least 356 words.
    if (offset < 0 || uint64_t(offset) + uint64_t(w) * uint64_t(h) > atlas.size()) return -1;
    const std::shared_ptr<RigidShape> shape = make_rigid_shape(atlas.data() + offset, w, h);
    if (!shape) return -1;  // a fully transparent image has no body
    const int index = ctx.table.add_shape(*shape);
    // Must come before the new index is stored; otherwise the next refresh would throw the fresh
    // entry out with the old ones.
    refresh_shape_cache(st, ctx.table);  // adding may have compacted the buffer
    if (index < 0) {
        std::printf("rigid shape allocation failed: slot %d, %dx%d, %zu mask words used\n", slot, w, h,
                    size_t(ctx.table.shape_words));
        // Failures are not cached, so a later call for the same image tries again.
        return -1;
    }
    st.shape_cache[offset] = index;
    return index;
}

int count_solid_pixels(const std::vector<uint32_t>& atlas, int offset, int w, int h) {
    const auto first = atlas.begin() + offset;
    // A pixel is solid when the top bit of its alpha is set, that is from alpha 128 up.
    return int(std::count_if(first, first + ptrdiff_t(w) * h, [](uint32_t p) { return (p & 0x80000000u) != 0; }));
}

// Step 14: the material of the first image shape component.
void apply_shape_material(MakeRigidContext& ctx, const EntityDef& def, int slot, int body) {
    const ComponentDef* image = def.first_component("PhysicsImageShapeComponent");
    // Without the component the slot keeps the cleared fire state from make_rigid.
    if (!image) return;
    const MaterialDef* m = ctx.materials.find(component_def_value(*image, "material", ""));
    RigidBodyTable& table = ctx.table;
    if (m) {
        if (m->prop_int("solid_go_through_sand", 0) != 0) table.set_sink(body);
        apply_material_coefficients(table, body, *m);
    }
    // Called even when the material is unknown, so the service must accept a null material.
    if (ctx.services.apply_body_material)
        ctx.services.apply_body_material(body, m, ctx.body_solid_pixels[size_t(slot)]);
    if (m) set_fire_state(ctx, slot, *m, true);
}

// Step 15: the body components' flags, the second component overriding the first.
void apply_body_components(MakeRigidContext& ctx, const EntityDef& def, int body) {
    for (const char* type : kBodyComponents) {
        const ComponentDef* c = def.first_component(type);
        if (!c) continue;
        // Every value is passed for each component, defaults included: if the first sets
        // linear_damping 2 and the second omits it, the second call passes 0.
        ctx.table.set_body_flags(body, attr_number(*c, "linear_damping", "0"), attr_number(*c, "angular_damping", "0"),
                                 component_def_flag(*c, "allow_sleep", true),
                                 component_def_flag(*c, "fixed_rotation", false),
                                 component_def_flag(*c, "is_bullet", false),
                                 component_def_flag(*c, "is_static", false));
        // Either component can set this, and so can the material before; nothing here takes it
        // back.
        if (component_def_flag(*c, "go_through_sand", false)) ctx.table.set_sink(body);
    }
}

// Step 16: the speed from which the body hurts its owner, and how much per unit of impact speed.
void apply_collision_damage(MakeRigidContext& ctx, const EntityDef& def, int body) {
    const ComponentDef* c = def.first_component("PhysicsBodyCollisionDamageComponent");
    if (!c) return;
    // The threshold is stored divided by 60, so the default 60 becomes 1 and 150 becomes 2.5. The
    // multiplier is stored as written.
    ctx.table.record(body).speed_threshold = float(attr_number(*c, "speed_threshold", "60") / 60);
    ctx.body_tables.damage_multipliers[body] = attr_number(*c, "damage_multiplier", "0.016666668");
}

// Steps 17 and 18: a nail to the wall, and a nail to the surface nearby from the definition's joints and
// then the ones the scripts added.
void apply_nails(MakeRigidContext& ctx, const EntityDef& def, const EntityRecord& record, int body) {
    if (!ctx.switches.no_nail)
        for (const ComponentDef* j : def.components_of_type("PhysicsJointComponent")) {
            // Only the first joint nailed to the wall is used; the break below ends the search.
            if (component_def_value(*j, "nail_to_wall", "0") != "1") continue;
            ctx.table.nail(body, attr_number(*j, "pos_x", "0"), attr_number(*j, "pos_y", "0"), -1.0,
                           component_def_value(*j, "breakable", "0") == "1" ? 1.0 : 0.0);
            break;
        }
    std::vector<const ComponentDef*> joints = def.components_of_type("PhysicsJoint2Component");
    // Added after the definition's own joints, so a scripted joint is used only when none of those
    // matches.
    for (const ComponentDef& extra : record.extra_components)
        if (extra.type == "PhysicsJoint2Component") joints.push_back(&extra);
    const ComponentDef* image = def.first_component("PhysicsImageShapeComponent");
    // Both ids default to "0", so a definition that names no bodies still matches its joint to the
    // main body.
    const std::string main_id = image ? component_def_value(*image, "body_id", "0") : "0";
    double root_x = 0, root_y = 0;
    def.physics_body_offsets(root_x, root_y);
    for (const ComponentDef* j : joints) {
        if (component_def_value(*j, "type", "") != kSurfaceNail || component_def_value(*j, "body1_id", "0") != main_id)
            continue;
        // The switch, when set, replaces the break force of the definition.
        const double force = ctx.switches.nail_break_force ? *ctx.switches.nail_break_force
                                                           : attr_number(*j, "break_force", "1.3");
        // The joint's offsets are taken relative to the root body: offset_x 5 with a root offset
        // of 2 gives 3.
        ctx.table.surface_nail(body, attr_number(*j, "offset_x", "0") - root_x, attr_number(*j, "offset_y", "0") - root_y,
                               attr_number(*j, "ray_x", "0"), attr_number(*j, "ray_y", "-10"), force);
        break;
    }
}

int first_live_component(EntityRuntime& world, int entity, const char* type) {
    const std::vector<int> found = world.get_components(entity, type, "", true);
    return found.empty() ? 0 : found.front();
}

// Steps 19 and 20: the mark of a body without hitbox, and the liquid a container holds.
void apply_entity_components(MakeRigidContext& ctx, int entity, int slot) {
    GpuSlots& s = ctx.slots;
    EntityRuntime& world = s.world;
    EntityState& e = s.ents[size_t(slot)];
    if (!first_live_component(world, entity, "HitboxComponent")) {
        // Set before the liquid part below, which uploads all of ex7 and so sends this mark again
        // with it.
        e.ex7.w = 1.0f;
        upload_host_ent(s, slot, ent_offset::ex7 + ent_offset::lw, 4);
    }
    const int inventory = first_live_component(world, entity, "MaterialInventoryComponent");
    // Written as negated comparisons so that a NaN also ends here.
    if (!inventory || !(e.hp.x < kHeldHp) || !(world.component_number_or(inventory, "leak_on_damage_percent", 0) > 0))
        return;
    const MaterialCounts counts = read_material_counts(world, inventory);
    const double total = material_counts_total(counts);
    // Only a container with exactly one material is handled; a mixture leaves the pointer null and
    // the slot unchanged.
    const MaterialDef* m = counts.size() == 1 ? ctx.materials.find(counts.front().material) : nullptr;
    if (!m || !(total > 0)) return;
    // Both pairs start at the slot's present position.
    e.ex10 = {e.a.x, e.a.y, e.a.x, e.a.y};
    upload_host_ent(s, slot, ent_offset::ex10, 16);
    e.ex7.y = float(total);
    e.ex7.z = float(m->index + 1);
    e.ex3.x = m->index + 1;
    // Without a graphics colour the wang colour is used. The alpha byte gives way to the flag:
    // 0xff3060a0 becomes 0x043060a0.
    e.ex3.y = int32_t(((m->graphics_color ? m->graphics_color : m->wang_color) & 0xffffff) | kLiquidColourFlag);
    upload_host_ent(s, slot, ent_offset::ex7, 16);
    upload_host_ent(s, slot, ent_offset::ex3, 16);
}

}  // namespace

void apply_material_coefficients(RigidBodyTable& table, int body, const MaterialDef& m) {
    // The flag is only ever added here, so a later call with a platform material does not remove
    // it.
    if (!is_platform_material(m)) table.record(body).flags |= rigid_flag::not_platform;
    table.set_friction_restitution(body, m.prop_float("solid_friction", 0.3f), m.prop_float("solid_restitution", 0.2f));
    table.set_density(body, m.prop_float("density", 1.0f));
}

void set_fire_state(MakeRigidContext& ctx, int slot, const MaterialDef& m, bool whole_body) {
    const bool burnable = m.prop_int("burnable", 0) != 0;
    // For a mere part of a body, a material that cannot burn must not overwrite the fire state
    // already there.
    if (!whole_body && !burnable) return;
    const float fire_hp = m.prop_float("fire_hp", 0.0f);
    const float autoignition = m.prop_float("autoignition_temperature", 100.0f);
    EntityState& e = ctx.slots.ents[size_t(slot)];
    // A negative fire_hp means a burnable material never burns out. One is added to the rest, so
    // fire_hp 0 gives 1 and 20 gives 21.
    e.ex5.x = burnable ? (fire_hp < 0 ? kNeverBurns : fire_hp + 1) : kNeverBurns;
    e.ex5.y = autoignition;
    e.ex5.z = float(m.index + 1);
    // Twelve bytes cover x, y and z; w keeps its value on the device.
    upload_host_ent(ctx.slots, slot, ent_offset::ex5, 12);
    if (whole_body && ctx.switches.entity_list)
        std::printf("burnable body slot %d material %s fire_hp %.0f autoignition %.0f%c", slot, m.name.c_str(),
                    burnable ? double(fire_hp) : -1.0, double(autoignition), '\n');
}

bool is_platform_material(const MaterialDef& material) { return material.prop_int("platform_type", -1) == 1; }

bool component_def_flag(const ComponentDef& def, const char* field, bool default_value) {
    // Only the exact text "1" is true; "true" or "2" reads as false.
    return component_def_value(def, field, default_value ? "1" : "0") == "1";
}

void make_rigid(MakeRigidContext& ctx, int slot) {
    GpuSlots& s = ctx.slots;
    GpuEntityTable& entities = s.table;
    if (!is_ent_slot(slot)) return;
    EntityState& e = s.ents[size_t(slot)];
    // A slot without an entity gives 0 and goes on without record or definition, as the bodies of
    // loose cells do.
    const int entity = size_t(slot) < s.slot_entities.size() ? s.slot_entities[size_t(slot)] : 0;
    if (ctx.switches.embed_check)
        std::printf("frame %d: makeRigid slot %d id %d at (%.1f, %.1f)%c", s.frame, slot, entity, double(e.a.x),
                    double(e.a.y), '\n');
    // A slot listed as part of another body gets one of its own only while the part bodies are
    // being built.
    if (!ctx.state.building_part_bodies && entities.shape_slots.count(slot)) {
        if (ctx.slot_origin[size_t(slot)] != 0)
            std::printf("rigid skipped reused body-part slot %d (origin %d)\n", slot,
                        int(ctx.slot_origin[size_t(slot)]));
        return;
    }
    EntityRecord* record = entity != 0 ? s.world.find_entity(entity) : nullptr;
    const bool in_range = uint32_t(slot) < s.live_slots;
    if (!in_range || e.st.x != int32_t(EntityKind::body)) {
        if (in_range && ctx.switches.rigid_debug && record && record->filename.find("lantern") != std::string::npos)
            std::printf("rigid: slot %d kind %d not a body (%s)%c", slot, e.st.x, record->filename.c_str(), '\n');
        return;
    }
    const int sprite = entities.sprite_index_of(slot);
    if (sprite < 0) return;
    const SpriteInstance& image = entities.sprites[size_t(sprite)];
    const int w = image.stand.width;
    const int h = image.stand.height;
    const int offset = image.stand.offset;
    const EntityDef* def = record ? entities.defs.get(record->filename) : nullptr;
    // Must come before the size test below, which returns for the same images.
    if ((w > kLargestBodyImage || h > kLargestBodyImage) && def) mark_static_oversize(s, *def, slot);
    if (w < 1 || h < 1 || w > kLargestBodyImage || h > kLargestBodyImage) return;
    // A definition without a body component means no body, while a slot with no definition at all
    // passes.
    if (def && !def->first_component(kBodyComponents[0]) && !def->first_component(kBodyComponents[1])) return;

    const int shape = shape_of_image(ctx, slot, offset, w, h);
    if (shape < 0) return;
    // The shape goes to the device before a body that refers to it is added.
    upload_shape_words(ctx);
    const int body = ctx.table.add_body(shape, slot, image.offset_x, image.offset_y, e.a.x, e.a.y);
    if (body < 0) {
        std::printf("rigid body allocation failed: slot %d shape %d\n", slot, shape);
        return;
    }

    // A fresh body index: whatever an earlier body of it left behind goes.
    if (ctx.services.clear_body_pixels) ctx.services.clear_body_pixels(body);
    if (ctx.services.forget_body) ctx.services.forget_body(body);
    // Cleared before the material and the components are applied, since either may set it again.
    ctx.table.record(body).flags &= ~rigid_flag::sink;
    // Counted before apply_shape_material, which passes the count on.
    ctx.body_solid_pixels[size_t(slot)] = count_solid_pixels(entities.atlas, offset, w, h);
    // Wiped before the definition is applied, so that set_fire_state writes into a clean record
    // and no earlier body's fire remains.
    e.ex5 = EntVec4{};
    upload_host_ent(s, slot, ent_offset::ex5, 16);

    if (ctx.state.random_launch && ctx.services.random_unit) {
        const double r1 = ctx.services.random_unit();
        const double r2 = ctx.services.random_unit();
        const double r3 = ctx.services.random_unit();
        // With units from 0 to 1 the body starts at -0.45 to 0.45 sideways, -0.95 to -0.45
        // vertically, and with a spin of -0.075 to 0.075.
        ctx.table.set_velocity(body, (r3 - 0.5) * 0.9, -0.45 - 0.5 * r2, (r1 - 0.5) * 0.15);
    }

    if (record && ctx.switches.body_log)
        std::printf("rigid slot %d body %d: %s at (%.1f, %.1f)%c", slot, body, record->filename.c_str(), double(e.a.x),
                    double(e.a.y), '\n');
    if (def) {
        apply_shape_material(ctx, *def, slot, body);
        apply_body_components(ctx, *def, body);
        apply_collision_damage(ctx, *def, body);
        // A definition is looked up only through a record, so the record cannot be null here.
        apply_nails(ctx, *def, *record, body);
    }
    if (entity != 0) apply_entity_components(ctx, entity, slot);
    make_part_bodies(ctx, def, slot, body);
    // Set last, so a slot whose shape or body failed above is not switched to being shown by a
    // body it lacks.
    show_by_body(s, slot);
}

std::function<void(int slot)> make_rigid_function(MakeRigidContext& ctx) {
    // The function holds the context by reference, so the context must outlive every copy of it.
    return [&ctx](int slot) { make_rigid(ctx, slot); };
}

}  // namespace kr
