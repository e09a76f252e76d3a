// Entities drawn and moved as several records: worms and dragons (a head with
// a chain of segments), verlet chains (a head with its points) and limb bosses
// (a body with inverse-kinematics limbs and hanging verlet children).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "entities/entity_switches.h"
#include "entities/gpu_entity_table.h"

namespace kr {

namespace {

// place_worm keeps the first 20 segments and drops the rest without an error, so 25 sprites still
// give 21 records: the head and 20 segments.
constexpr size_t kMaxWormSegments = 20;
constexpr int kMinVerletPoints = 2;
constexpr int kMaxVerletPoints = 40;

// Surface types of a verlet head (ex4.x).
constexpr float kSurfaceOneJoint = 1;
constexpr float kSurfaceTwoJoints = 2;
// Written by pin_to_world and by place_limb_boss, in both cases over whatever surface type
// attach_to_surface had chosen.
constexpr float kSurfacePinned = 3;

// A record that only follows its owner: kind 0, not self-moving, at the owner's position.
EntityState part_record(const EntityState& owner) {
    // Callers add their own lanes to this record; position, kind and flag are the fields taken
    // care of here.
    EntityState part;
    part.a.x = owner.a.x;
    part.a.y = owner.a.y;
    part.st.x = static_cast<int32_t>(EntityKind::part);
    part.st.w = ent_flag::not_self_moving;
    return part;
}

// 1 when the component's switch (on by default) is exactly "1", else 0.
float switch_lane(const ComponentDef* c, const char* key) {
    // A missing component counts as switched on, while any text other than "1", even "true",
    // counts as off.
    return !c || component_def_value(*c, key, "1") == "1" ? 1.0f : 0.0f;
}

// The limits are tested on the float, before the cast, so a huge value cannot overflow the int.
// 5.7 gives 5, 100 gives 40, and 1, a negative number or NaN gives 2.
int verlet_point_count(const ComponentDef* verlet) {
    const float n = component_def_float(verlet, "num_points", 2);
    if (n >= kMaxVerletPoints) return kMaxVerletPoints;
    return n > kMinVerletPoints ? static_cast<int>(n) : kMinVerletPoints;
}

// Without the component the head's lanes stay as they were. With it, an unknown type stores 0 in
// ex4.x, yet the radius, offset, joint distance and ray count are still filled in.
void attach_to_surface(const ComponentDef* surface, EntityState& head) {
    if (!surface) return;
    const std::string type = component_def_value(*surface, "type", "");
    head.ex4.x = type == "VERLET_ROPE_TWO_JOINTS"  ? kSurfaceTwoJoints
                 : type == "VERLET_ROPE_ONE_JOINT" ? kSurfaceOneJoint
                                                   : 0;
    head.ex4.y = component_def_float(surface, "lookup_radius", 64);
    head.ex4.z = component_def_float(surface, "offset_from_surface", 2);
    head.ex4.w = component_def_float(surface, "verlet_min_joint_distance", 32);
    head.ex6.x = component_def_float(surface, "ray_count", 4);
}

// Pins of the spawn entry's VerletWorldJointComponent overrides; returns the pin mask.
int pin_to_world(const SpawnEntry& entry, EntityState& head) {
    // Bit 1 of the value marks ex2.xy as pinned and bit 2 marks ex2.zw. Overrides with indexes 0
    // and 12 therefore give 1 | 2 = 3. When two overrides fall on the same pin, the later one
    // wins.
    int mask = 0;
    for (const ComponentDef& c : entry.overrides) {
        if (c.type != "VerletWorldJointComponent") continue;
        // Each axis falls back to the spawn position by itself, so an override may give just one
        // of them.
        const float x = component_def_float(&c, "world_position.x", static_cast<float>(entry.x));
        const float y = component_def_float(&c, "world_position.y", static_cast<float>(entry.y));
        if (component_def_float(&c, "verlet_point_index", 0) > 0) {
            head.ex2.z = x;
            head.ex2.w = y;
            mask |= 2;
        } else {
            head.ex2.x = x;
            head.ex2.y = y;
            mask |= 1;
        }
    }
    // This has to come after attach_to_surface, or the surface type would replace the pinned one.
    // With no pins the head keeps its surface type.
    if (mask) {
        head.ex4.x = kSurfacePinned;
        head.ex7.z = static_cast<float>(mask);
    }
    return mask;
}

// A child's offset from its owner: its _Transform position, with the axes an
// InheritTransformComponent gives in their place.
void child_offset(const ChildDef& child, const EntityDef& child_def, float& x, float& y) {
    x = static_cast<float>(child.x);
    y = static_cast<float>(child.y);
    const ComponentDef* inherit = child_def.first_component("InheritTransformComponent");
    if (!inherit) return;
    const std::string ix = component_def_value(*inherit, "Transform.position.x", "");
    const std::string iy = component_def_value(*inherit, "Transform.position.y", "");
    // The axes are replaced one by one: an empty text keeps the child's own value, and a text that
    // atof cannot read becomes 0.
    if (!ix.empty()) x = static_cast<float>(std::atof(ix.c_str()));
    if (!iy.empty()) y = static_cast<float>(std::atof(iy.c_str()));
}

}  // namespace

// Appends the head and then its segments as one unbroken run and returns the head's slot, or -1
// when they do not fit. With 100 records present and three segments, the head is 100 and
// worm_segments[100] becomes {101, 3}.
int GpuEntityTable::place_worm(const EntityDef& def, const EntityState& main, std::vector<SpriteInstance> segments) {
    const size_t n = std::min(segments.size(), kMaxWormSegments);
    // Room for the whole worm is checked before the first append, so a refusal leaves the tables
    // unchanged.
    if (!fits(1 + n, n, 0)) {
        ++capacity_refusals;
        return -1;
    }
    const ComponentDef* worm = def.first_component("WormComponent");
    if (!worm) worm = def.first_component("BossDragonComponent");
    const float radius = component_def_float(worm, "hitbox_radius", 1);

    const int head = static_cast<int>(ents.size());
    ents.push_back(main);
    for (size_t i = 0; i < n; ++i) {
        EntityState segment = part_record(main);
        segment.ex19.z = radius;
        // Every segment stores the slot of the first segment, not its own and not the head's.
        segment.ex19.w = static_cast<float>(head + 1);
        ents.push_back(segment);
        // The sprite is tied to the record just pushed; segment i sits at head + 1 + i.
        segments[i].slot = head + 1 + static_cast<int>(i);
        sprites.push_back(std::move(segments[i]));
    }
    worm_segments[head] = {head + 1, static_cast<int>(n)};
    ++spawned_with_sprites;
    return head;
}

// Takes main by value because it is rewritten into the chain's head. The points follow directly
// after it, and the result is the head's slot, or -1 if the chain does not fit.
int GpuEntityTable::place_verlet_chain(const EntityDef& def, const SpawnEntry& entry, EntityState main,
                                       std::vector<SpriteInstance> points) {
    const ComponentDef* verlet = def.first_component("VerletPhysicsComponent");
    const int count = verlet_point_count(verlet);
    // The chain's length comes from the component, not from the sprites. Ten points with six
    // sprites make 11 records and 6 sprites, the last four points having none; surplus sprites are
    // dropped.
    const size_t drawn = std::min(points.size(), static_cast<size_t>(count));
    if (!fits(1 + static_cast<size_t>(count), drawn, 0)) {
        ++capacity_refusals;
        return -1;
    }
    const int head = static_cast<int>(ents.size());
    const float rest = component_def_float(verlet, "resting_distance", 2);

    main.st.x = static_cast<int32_t>(EntityKind::part);
    main.hp.y = 0;
    // The marker in ex.w is how place_limb_boss recognises that a spawned child really is a verlet
    // head.
    main.ex = {static_cast<float>(count), static_cast<float>(head + 1), rest, kVerletHeadMarker};
    main.mv = {component_def_float(verlet, "velocity_dampening", 0.99f), component_def_float(verlet, "stiffness", 1),
               switch_lane(verlet, "simulate_gravity"), switch_lane(verlet, "simulate_wind")};
    main.ex5 = {component_def_float(verlet, "wind_change_speed", 1), component_def_float(verlet, "mass_min", 0.8f),
                component_def_float(verlet, "mass_max", 1), component_def_float(verlet, "liquid_damping", 0.7f)};
    main.ex17 = {component_def_float(verlet, "animation_target_offset.x", 0),
                 component_def_float(verlet, "animation_target_offset.y", 0),
                 component_def_float(verlet, "animation_amount", 2), component_def_float(verlet, "animation_speed", 5)};
    main.ex18.x = component_def_float(verlet, "animation_energy", 0.6f);

    attach_to_surface(def.first_component("MoveToSurfaceOnCreateComponent"), main);
    const int pins = pin_to_world(entry, main);

    const bool first_pin = pins & 1;
    // Sky light is sampled at the first pin when there is one, otherwise at the spawn position,
    // which also covers a chain with just the second pin.
    main.ex6.y = !sky_light_at ? 0 : first_pin ? sky_light_at(main.ex2.x, main.ex2.y) : sky_light_at(entry.x, entry.y);
    main.ex6.z = 0;
    main.ex6.w = 0;

    if (entity_switches().verlet_log)
        std::printf("verlet %s at (%.0f, %.0f) pins %d (%.0f,%.0f) (%.0f,%.0f) surface type %.0f wind %.4f%c",
                    entry.file.c_str(), entry.x, entry.y, pins, main.ex2.x, main.ex2.y, main.ex2.z, main.ex2.w,
                    main.ex4.x, main.ex6.y, '\n');

    ents.push_back(main);
    for (int i = 0; i < count; ++i) {
        EntityState point = part_record(main);
        // Points start exactly one resting distance apart along y, the first on the head itself.
        // With a distance of 2 the fourth point lies at +6.
        point.a.y += static_cast<float>(i) * rest;
        point.a.z = point.a.x;  // the previous position: at rest
        point.a.w = point.a.y;
        point.hp.x = 0;
        ents.push_back(point);
    }
    for (size_t i = 0; i < drawn; ++i) {
        points[i].slot = head + 1 + static_cast<int>(i);
        sprites.push_back(std::move(points[i]));
    }
    ++spawned_with_sprites;
    return head;
}

// Builds one run of records, the boss and then one per limb sprite, and afterwards spawns the
// verlet children and remembers their offsets. Returns the boss's slot, or -1 if boss and limbs do
// not fit.
int GpuEntityTable::place_limb_boss(const EntityDef& def, const SpawnEntry& entry, const EntityState& main,
                                    std::vector<SpriteInstance> own) {
    sort_sprites_back_to_front(own);

    // The limbs are gathered before anything is appended, so that a refused boss
    // leaves nothing behind; their records follow the boss record, one per sprite.
    const int head = static_cast<int>(ents.size());
    std::vector<LimbDef> found;
    std::vector<SpriteInstance> limb_sprites;
    for (const ChildDef& child : def.children) {
        const EntityDef* child_def = defs.get(child.key);
        if (!child_def || !child_def->first_component("IKLimbComponent")) continue;
        LimbDef limb;
        limb.key = child.key;
        // The slot is worked out ahead of the append. With the boss at 50 and a first limb of
        // three sprites, the limbs start at 51 and 54. It holds because the records are later
        // pushed in this same order.
        limb.first = head + 1 + static_cast<int>(limb_sprites.size());
        limb.attacker = child_def->first_component("IKLimbAttackerComponent") != nullptr;
        for (const ComponentDef* c : child_def->components_of_type("SpriteComponent")) {
            const std::string file = component_def_value(*c, "image_file", "");
            // Sprites without a file or an atlas image are passed over before count goes up, so a
            // limb's slots have no gaps.
            if (file.empty()) continue;
            const AtlasImage* image = atlas_image(file, "", false, false);
            if (!image) continue;
            limb_sprites.push_back(
                sprite_instance_at(limb.first + limb.count, entry.x, entry.y, sprite_image_of(*image),
                                   static_cast<int>(std::floor(component_def_float(c, "offset_x", 0))),
                                   static_cast<int>(std::floor(component_def_float(c, "offset_y", 0))),
                                   component_def_float(c, "z_index", 1)));
            limb.widths.push_back(image->width);
            ++limb.count;
        }
        // A limb without sprites owns no record, and its first slot would be the same as the next
        // limb's.
        if (limb.count > 0) found.push_back(std::move(limb));
    }
    // The verlet children are not part of this sum.
    if (!fits(1 + limb_sprites.size(), limb_sprites.size() + own.size(), 0)) {
        ++capacity_refusals;
        return -1;
    }

    ents.push_back(main);
    for (size_t i = 0; i < limb_sprites.size(); ++i) {
        EntityState segment = part_record(main);
        segment.ex7.y = 1;
        ents.push_back(segment);
    }
    // Limb sprites go in ahead of the boss's own, which were sorted at the start.
    sprites.insert(sprites.end(), std::make_move_iterator(limb_sprites.begin()),
                   std::make_move_iterator(limb_sprites.end()));
    sprites.insert(sprites.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    limbs[head] = std::move(found);

    // The verlet children hang from the boss; spawning them may grow ents, so
    // slots are looked up again after each spawn.
    std::vector<VerletAnchor> anchors;
    for (const ChildDef& child : def.children) {
        const EntityDef* child_def = defs.get(child.key);
        if (!child_def || !child_def->first_component("VerletPhysicsComponent")) continue;
        VerletAnchor anchor;
        child_offset(child, *child_def, anchor.x, anchor.y);
        // The child gets an empty override list, so pin_to_world finds no world pins for it.
        const int slot = spawn_from_xml({child.key, entry.x + anchor.x, entry.y + anchor.y, {}}, false, false);
        // A child that was refused or is not a verlet head gets no anchor; the boss stays in place
        // regardless.
        if (slot < 0 || slot >= static_cast<int>(ents.size()) || ents[slot].ex.w != kVerletHeadMarker) continue;
        ents[slot].ex4.x = kSurfacePinned;
        anchor.slot = slot;
        anchors.push_back(anchor);
    }
    // Bosses without anchors get no entry in the map.
    if (!anchors.empty()) verlet_anchors[head] = std::move(anchors);

    if (entity_switches().worm_log) {
        std::fprintf(stderr, "limb boss %s: %d children, %d limbs%c", entry.file.c_str(),
                     static_cast<int>(def.children.size()), static_cast<int>(limbs[head].size()), '\n');
        for (const LimbDef& limb : limbs[head])
            std::fprintf(stderr, "  limb %s: %d sprites%c", limb.key.c_str(), limb.count, '\n');
    }
    ++spawned_with_sprites;
    return head;
}

}  // namespace kr
