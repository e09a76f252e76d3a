// Spawning entity files into the GPU entity table: the main record, its lights,
// its sprites, its physics image shapes and the placeholder of an entity that
// has nothing to draw; and the stand-alone pixel blocks of put_entity.
#include "entities/gpu_entity_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "entities/entity_switches.h"

namespace kr {

namespace {

constexpr float kShapeZ = 50.0f;
constexpr int kPlaceholderSide = 5;

// What the table held when a spawn began; a refused spawn goes back to it.
struct TableMark {
    // Sizes are enough of a mark only while a spawn appends at the ends and leaves earlier
    // elements in their places.
    size_t ents = 0, sprites = 0, lights = 0, atlas = 0, projectiles = 0;
};

TableMark mark_of(const GpuEntityTable& t) {
    return TableMark{t.ents.size(), t.sprites.size(), t.lights.size(), t.atlas.size(), t.creature_projectiles.size()};
}

// Erases every key from first upwards, which needs a container ordered by key.
template <class Keyed>
void erase_from(Keyed& keyed, int first) {
    keyed.erase(keyed.lower_bound(first), keyed.end());
}

// Drops everything appended since the mark: records and their side tables,
// sprite instances, lights, atlas pixels with the cached images that lie in
// them, and creature projectiles described meanwhile.
void roll_back(GpuEntityTable& t, const TableMark& m) {
    t.ents.erase(t.ents.begin() + long(m.ents), t.ents.end());
    t.sprites.erase(t.sprites.begin() + long(m.sprites), t.sprites.end());
    t.lights.erase(t.lights.begin() + long(m.lights), t.lights.end());
    // The side tables are keyed by slot, and the record count at the mark is the first slot the
    // spawn could have taken. With 40 records at the mark, keys 40 and up go.
    const int first_slot = int(m.ents);
    erase_from(t.shape_joints, first_slot);
    erase_from(t.shape_slots, first_slot);
    erase_from(t.limbs, first_slot);
    erase_from(t.verlet_anchors, first_slot);
    erase_from(t.worm_segments, first_slot);
    // With 1000 atlas words at the mark, an image at offset 1000 or above is forgotten and one at
    // 960 stays. Entries that are not ok are kept whatever their offset.
    std::erase_if(t.atlas_images, [&m](const auto& kv) { return kv.second.ok && size_t(kv.second.offset) >= m.atlas; });
    // Keyed by atlas offset. A mark left behind would make the next image loaded at the same
    // offset count as tinted already. Older images tinted by the refused spawn keep both their
    // tint and their mark.
    erase_from(t.tinted_images, int(m.atlas));
    t.atlas.resize(m.atlas);
    t.creature_projectiles.erase(t.creature_projectiles.begin() + long(m.projectiles), t.creature_projectiles.end());
    // An index past the shortened list would point at nothing; negative entries hold no index and
    // stay.
    std::erase_if(t.creature_projectile_index,
                  [&m](const auto& kv) { return kv.second >= 0 && size_t(kv.second) >= m.projectiles; });
}

// A missing attribute compares as empty text, so a component without _enabled does not match "0"
// and counts as enabled.
bool text_is(const ComponentDef& c, const char* key, const char* value) {
    return component_def_value(c, key, "") == value;
}

// The default is text because it takes the same path through atof as a written value.
double attr_number(const ComponentDef& c, const char* key, const char* default_text) {
    return std::atof(component_def_value(c, key, default_text).c_str());
}

// The components of a type among a spawn entry's overrides.
std::vector<const ComponentDef*> overrides_of_type(const SpawnEntry& entry, const char* type) {
    std::vector<const ComponentDef*> out;
    for (const ComponentDef& c : entry.overrides)
        if (c.type == type) out.push_back(&c);
    return out;
}

// The definition's components of a type followed by the overrides' ones.
std::vector<const ComponentDef*> with_overrides(const EntityDef& def, const SpawnEntry& entry, const char* type) {
    std::vector<const ComponentDef*> out = def.components_of_type(type);
    for (const ComponentDef* c : overrides_of_type(entry, type)) out.push_back(c);
    return out;
}

// The collision box that an image covers around the position.
void set_box_from_image(EntityState& e, const SpriteInstance& s) {
    // An image 10 wide and 8 high with offsets 4 and 3 gives x from -4 to 6 and y from -3 to 5,
    // before the widening.
    e.box = {float(-s.offset_x), float(s.stand.width - s.offset_x), float(-s.offset_y),
             float(s.stand.height - s.offset_y)};
    widen_box_axes(e.box);
}

// The sprite components of a spawn: SpriteReplace overrides in place of the
// definition's sprites, then the overrides' own sprites.
std::vector<SpriteInstance> component_sprites(GpuEntityTable& t, const EntityDef& def, const SpawnEntry& entry,
                                              int slot, bool walks) {
    // A replacement drops only the definition's sprites; SpriteComponent overrides are added in
    // either case.
    std::vector<const ComponentDef*> list = overrides_of_type(entry, "SpriteReplace");
    if (list.empty()) list = def.components_of_type("SpriteComponent");
    for (const ComponentDef* c : overrides_of_type(entry, "SpriteComponent")) list.push_back(c);

    std::vector<SpriteInstance> out;
    for (const ComponentDef* c : list) {
        const std::string file = component_def_value(*c, "image_file", "");
        if (text_is(*c, "_enabled", "0") || text_is(*c, "visible", "0") ||
            component_def_value(*c, "_tags", "").find("aiming_reticle") != std::string::npos || file.empty() ||
            file.find('$') != std::string::npos)
            continue;
        const bool additive = text_is(*c, "additive", "1");
        // The animation named stand is tried first, then the component's rect_animation; a
        // component that yields neither image draws nothing.
        const AtlasImage* stand = t.atlas_image(file, "stand", true, additive);
        if (!stand) stand = t.atlas_image(file, component_def_value(*c, "rect_animation", ""), false, additive);
        if (!stand) continue;
        const AtlasImage* walk = walks ? t.atlas_image(file, "walk", true, additive) : nullptr;
        double ox = attr_number(*c, "offset_x", "0"), oy = attr_number(*c, "offset_y", "0");
        // Zero means not given, separately for each axis: offsets 3 and 0 take 3 from the
        // component and y from the image. A written 0 therefore cannot override the image's own
        // offset.
        if (ox == 0) ox = stand->offset_x;
        if (oy == 0) oy = stand->offset_y;
        SpriteInstance s = sprite_instance_at(slot, entry.x, entry.y, sprite_image_of(*stand), int(std::lround(ox)),
                                              int(std::lround(oy)), float(attr_number(*c, "z_index", "1")));
        // The walk image is drawn with the offsets worked out for the standing one, so it is taken
        // only when both have the same size.
        if (walk && walk->width == stand->width && walk->height == stand->height) s.walk = sprite_image_of(*walk);
        s.path = file;
        s.additive = additive;
        out.push_back(std::move(s));
    }
    return out;
}

// Both slot numbers are provisional here: spawn_from_xml writes the real one into the sprite and
// the joint when it appends the part's record.
struct JointedShape {
    SpriteInstance sprite;
    BodyShapeJoint joint;
};

struct ShapeParts {
    std::vector<SpriteInstance> sprites;  // drawn as sprites of the main slot
    std::vector<JointedShape> jointed;    // one slot of their own each
};

// Looks for the joint that holds body_id as its second body. Plain joints win over revolute ones,
// and those nailed to a wall are passed over. The flag is written only on a find, so the caller
// has to preset it. body_id must not be empty, or a joint without a body2_id would match.
const ComponentDef* find_joint(const EntityDef& def, const std::vector<const ComponentDef*>& joints2,
                               const std::string& body_id, bool& revolute) {
    for (const ComponentDef* j : def.components_of_type("PhysicsJointComponent")) {
        if (component_def_value(*j, "body2_id", "") == body_id && !text_is(*j, "nail_to_wall", "1")) {
            revolute = false;
            return j;
        }
    }
    for (const ComponentDef* j : joints2) {
        // A joint without a type counts as revolute here, while the surface search in joint_record
        // needs its type written out.
        if (component_def_value(*j, "type", "REVOLUTE_JOINT") == "REVOLUTE_JOINT" &&
            component_def_value(*j, "body2_id", "") == body_id) {
            revolute = true;
            return j;
        }
    }
    return nullptr;
}

BodyShapeJoint joint_record(const EntityDef& def, const std::vector<const ComponentDef*>& joints2,
                            const ComponentDef& shape, const ComponentDef& joint, bool revolute, double ox, double oy) {
    BodyShapeJoint r;
    const std::string body_id = component_def_value(shape, "body_id", "");
    r.material = component_def_value(shape, "material", "");
    // The first body component with this uid supplies the damping; without one the record keeps
    // its default.
    for (const ComponentDef* body : def.components_of_type("PhysicsBodyComponent")) {
        if (component_def_value(*body, "uid", "") == body_id) {
            r.angular_damping = attr_number(*body, "angular_damping", "0");
            break;
        }
    }
    // A plain joint keeps its position as written and is complete here; the fields below belong to
    // revolute joints.
    if (!revolute) {
        r.joint_x = attr_number(joint, "pos_x", "0");
        r.joint_y = attr_number(joint, "pos_y", "0");
        return r;
    }
    r.revolute = 1;
    r.body_id = body_id;
    r.body1_id = component_def_value(joint, "body1_id", "");
    // Revolute anchors are made relative to the body offset: an offset_x of 10 with a body offset
    // of 4 gives 6. The surface anchor below is shifted the same way.
    r.joint_x = attr_number(joint, "offset_x", "0") - ox;
    r.joint_y = attr_number(joint, "offset_y", "0") - oy;
    r.break_force = attr_number(joint, "break_force", "1.3");
    r.joint_id = int32_t(attr_number(joint, "joint_id", "0"));
    // Only the first surface attachment that has this body as its body1_id is used. Its ray
    // defaults to 0, -10.
    for (const ComponentDef* j : joints2) {
        if (component_def_value(*j, "type", "") == "REVOLUTE_JOINT_ATTACH_TO_NEARBY_SURFACE" &&
            component_def_value(*j, "body1_id", "") == body_id) {
            r.has_surface_joint = 1;
            r.surface_x = attr_number(*j, "offset_x", "0") - ox;
            r.surface_y = attr_number(*j, "offset_y", "0") - oy;
            r.surface_break_force = attr_number(*j, "break_force", "1.3");
            r.surface_ray_x = attr_number(*j, "ray_x", "0");
            r.surface_ray_y = attr_number(*j, "ray_y", "-10");
            break;
        }
    }
    return r;
}

// Physics image shapes: whole images in the atlas, tinted by their material
// once per image; a shape jointed to another body gets a slot of its own.
ShapeParts physics_shapes(GpuEntityTable& t, const EntityDef& def, const SpawnEntry& entry, int slot) {
    // Shapes are gathered in a first pass because the main body must be known before any joint is
    // sought. The image pointers are held across further atlas_image calls, so the cache must not
    // move its elements.
    struct Loaded {
        const ComponentDef* shape;
        std::string file;
        const AtlasImage* image;
    };
    std::vector<Loaded> loaded;
    std::string main_body;
    for (const ComponentDef* shape : with_overrides(def, entry, "PhysicsImageShapeComponent")) {
        const std::string file = component_def_value(*shape, "image_file", "");
        if (file.empty() || file.find('$') != std::string::npos) continue;
        const AtlasImage* image = t.atlas_image(file, "", false, false);
        if (!image) continue;
        loaded.push_back({shape, file, image});
        // The first loaded shape that names a body decides the main one; a shape whose image could
        // not be loaded has no say.
        if (main_body.empty()) main_body = component_def_value(*shape, "body_id", "");
    }

    ShapeParts parts;
    if (loaded.empty()) return parts;
    const std::vector<const ComponentDef*> joints2 = with_overrides(def, entry, "PhysicsJoint2Component");
    double ox = 0, oy = 0;
    def.physics_body_offsets(ox, oy);
    const EntitySwitches& sw = entity_switches();
    for (const Loaded& l : loaded) {
        const ComponentDef& shape = *l.shape;
        const AtlasImage& image = *l.image;
        const std::string body_id = component_def_value(shape, "body_id", "");
        bool revolute = false;
        // Only a shape on a named body other than the main one can be jointed. The shape that set
        // main_body never is, so jointed parts always come with at least one sprite on the main
        // slot.
        const ComponentDef* joint =
            !body_id.empty() && body_id != main_body ? find_joint(def, joints2, body_id, revolute) : nullptr;

        const std::string material = component_def_value(shape, "material", "");
        // The insert stands last, so an image is marked only when it is about to be tinted. Images
        // are shared through the cache, so the first material to reach one decides its colour for
        // every later spawn.
        if (t.material_colour && !material.empty() && t.tinted_images.insert(image.offset).second) {
            const uint32_t colour = t.material_colour(material);
            // The pixel pointer is taken afresh for each shape, since it holds only until the
            // atlas next grows. All frames are tinted: 8 x 8 pixels in 2 frames make 128 words.
            const bool changed = tint_pixels(t.atlas.data() + image.offset,
                                             size_t(image.width) * size_t(image.height) * size_t(image.frames), colour);
            if (sw.debug_tint)
                std::fprintf(stderr, "tint %s material %s -> %d colour %08x%c", l.file.c_str(), material.c_str(),
                             int(changed), colour, '\n');
        }

        // Any text but "0" centres the shape, and a missing attribute does not.
        const bool centered = component_def_value(shape, "centered", "0") != "0";
        // A centred image 16 wide with offset_x 3 and a body offset of 1 gives 8 - 3 + 1 = 6;
        // uncentred it gives -2. Halves round away from zero.
        const int sx =
            int(std::lround((centered ? image.width / 2.0 : 0.0) - attr_number(shape, "offset_x", "0") + ox));
        const int sy =
            int(std::lround((centered ? image.height / 2.0 : 0.0) - attr_number(shape, "offset_y", "0") + oy));
        if (sw.shape_log)
            std::fprintf(stderr, "image shape %s %dx%d centered %d%c", l.file.c_str(), image.width, image.height,
                         int(centered), '\n');

        // A shape without a joint is drawn on the main slot at the fixed depth, and its own z is
        // not read.
        if (!joint) {
            parts.sprites.push_back(sprite_instance_at(slot, entry.x, entry.y, sprite_image_of(image), sx, sy,
                                                       kShapeZ));
            continue;
        }
        // The shape's z is added to the fixed depth, so z 2 gives 52.
        const float z = float(attr_number(shape, "z", "0")) + kShapeZ;
        parts.jointed.push_back({sprite_instance_at(slot, entry.x, entry.y, sprite_image_of(image), sx, sy, z),
                                 joint_record(def, joints2, shape, *joint, revolute, ox, oy)});
    }
    return parts;
}

// The colour of the placeholder of an entity file that has nothing to draw; 0: none.
uint32_t placeholder_colour(const std::string& file) {
    // The first match wins, so a chest below /items/ gets the chest colour. A colour added here
    // must not be 0, which callers read as no placeholder.
    if (file.find("/animals/") != std::string::npos) return 0xFFE04040u;
    if (file.find("/chest") != std::string::npos) return 0xFFE0A030u;
    if (file.find("/items/") != std::string::npos || file.find("/pickup") != std::string::npos) return 0xFFE0E040u;
    return 0;
}

}  // namespace

GpuEntityTable::GpuEntityTable(const Wak* wak) : wak(wak), defs(wak) {}

// Reaching a limit exactly still fits: with 100 slots and 99 records one more passes. An atlas
// capacity of 0 means no limit on pixels.
bool GpuEntityTable::fits(size_t more_records, size_t more_sprites, size_t more_atlas_words) const {
    return ents.size() + more_records <= capacity.slots && sprites.size() + more_sprites <= capacity.sprite_instances &&
           (capacity.atlas_words == 0 || atlas.size() + more_atlas_words <= capacity.atlas_words);
}

// Returns the slot of the new record, or -1 when nothing was spawned. Lights, sprites and shapes
// are first gathered in local lists, while only the atlas and its caches grow; the ordinary path
// then checks capacity once for everything and appends. Worms, verlet chains and limb bosses leave
// midway to their own placement. The entry is taken by value because its position may be shifted.
int GpuEntityTable::spawn_from_xml(SpawnEntry entry, bool is_player, bool skip_if_empty) {
    const TableMark mark = mark_of(*this);
    // For lack of room only: it undoes the spawn and counts the refusal. The plain -1 returns for
    // empty spawns leave that counter alone.
    const auto refuse = [&] {
        roll_back(*this, mark);
        ++capacity_refusals;
        return -1;
    };

    const EntityDef* def = defs.get(entry.file);
    double dx = 0, dy = 0;
    // The shift comes before anything reads the position, so the record, the sprites and the log
    // line agree.
    if (def && def->body_spawn_offset(entry.x, entry.y, dx, dy)) {
        entry.x += dx;
        entry.y += dy;
    }
    // Counted before the outcome is known, so refused and skipped spawns are included.
    if (!is_player) {
        ++spawn_requests;
        ++spawn_counts[entry.file];
    }
    const EntitySwitches& sw = entity_switches();
    if (sw.spawn_log) std::fprintf(stderr, "spawn %s at (%.0f, %.0f)%c", entry.file.c_str(), entry.x, entry.y, '\n');

    // A file without a definition still gets a record with default values at its position, unless
    // the caller asked to skip empty ones.
    if (!def) {
        ++missing_definitions;
        if (skip_if_empty) return -1;
        if (!fits(1, 0, 0)) return refuse();
        EntityState e;
        e.a.x = float(entry.x);
        e.a.y = float(entry.y);
        ents.push_back(e);
        return int(ents.size()) - 1;
    }

    EntityState main = fill_creature_state(*def, entry, is_player);
    // This is the index the main record will get, and lights and sprites already carry it. Nothing
    // may be appended to ents before the main record is.
    const int slot = int(ents.size());
    const EntityKind kind = EntityKind(main.st.x);

    std::vector<EntityLight> new_lights;
    for (const ComponentDef* light : def->components_of_type("LightComponent")) {
        const float radius = float(attr_number(*light, "radius", "0"));
        // Written as a negation so that a radius that is not a number is dropped along with zero
        // and negative ones.
        if (text_is(*light, "_enabled", "0") || !(radius > 0)) continue;
        // Colour channels go from 0..255 to 0..1, and a missing channel counts as full.
        new_lights.push_back({slot, radius, float(attr_number(*light, "r", "255") / 255.0),
                              float(attr_number(*light, "g", "255") / 255.0),
                              float(attr_number(*light, "b", "255") / 255.0)});
    }

    // Only walkers, flyers and the player look for a walk image.
    std::vector<SpriteInstance> own =
        component_sprites(*this, *def, entry, slot, kind != EntityKind::part && kind != EntityKind::body);
    ShapeParts shapes = physics_shapes(*this, *def, entry, slot);
    // Shape images go in front of the component sprites.
    own.insert(own.begin(), shapes.sprites.begin(), shapes.sprites.end());

    const auto has = [def](const char* type) { return def->first_component(type) != nullptr; };
    // The three special forms exclude each other in this order. A worm needs a sprite; without one
    // the entity is tested for the other forms and may end as an ordinary record.
    const bool worm = (has("WormComponent") || has("BossDragonComponent")) && !own.empty();
    const bool verlet = !worm && has("VerletPhysicsComponent");
    const bool limb_boss = !worm && !verlet &&
                           (has("LimbBossComponent") || (has("PhysicsAIComponent") && has("PhysicsBodyComponent") &&
                                                         !has("PhysicsImageShapeComponent")));
    if (worm || verlet || limb_boss) {
        // Added before the placement, so the roll back below has to take them out again when it is
        // refused.
        lights.insert(lights.end(), new_lights.begin(), new_lights.end());
        const int placed = worm     ? place_worm(*def, main, std::move(own))
                           : verlet ? place_verlet_chain(*def, entry, main, std::move(own))
                                    : place_limb_boss(*def, entry, main, std::move(own));
        // A refused placement counted itself; what the spawn added before it goes too.
        if (placed < 0) roll_back(*this, mark);
        return placed;
    }

    sort_sprites_back_to_front(own);
    // This is not a refusal, so nothing is rolled back and images loaded on the way stay cached
    // for the next spawn.
    if (own.empty() && skip_if_empty && kind == EntityKind::part) return -1;

    // A spell card gets its pictures from its action when it is set up in the world.
    const uint32_t placeholder = own.empty() && !has("ItemActionComponent") ? placeholder_colour(entry.file) : 0;
    const size_t placeholder_pixels = placeholder ? size_t(kPlaceholderSide * kPlaceholderSide) : 0;
    // Checked for the whole entity at once, so it is never left half placed. Two sprites and one
    // jointed shape need 2 records and 3 sprite instances. Loaded images are already part of the
    // atlas size, so only the 25 placeholder pixels are still to be added.
    if (!fits(1 + shapes.jointed.size(), own.size() + shapes.jointed.size() + (placeholder ? 1 : 0),
              placeholder_pixels))
        return refuse();

    // Uses the image that is first after the sort, and only for a body whose definition has no
    // hitbox component.
    if (kind == EntityKind::body && !has("HitboxComponent") && !own.empty()) set_box_from_image(main, own.front());
    ents.push_back(main);
    sprites.insert(sprites.end(), own.begin(), own.end());
    for (JointedShape& j : shapes.jointed) {
        // A part starts as a full copy of the main record, kind and hit points included, and
        // differs only in its box.
        EntityState part = main;
        set_box_from_image(part, j.sprite);
        const int part_slot = int(ents.size());
        ents.push_back(part);
        j.sprite.slot = part_slot;
        j.joint.slot = part_slot;
        sprites.push_back(j.sprite);
        // Joints are filed under the main slot, while shape_slots holds the slots of the parts
        // themselves.
        shape_joints[slot].push_back(j.joint);
        shape_slots.insert(part_slot);
    }
    lights.insert(lights.end(), new_lights.begin(), new_lights.end());

    if (!own.empty()) {
        ++spawned_with_sprites;
        return slot;
    }
    if (sw.placeholder_log)
        std::fprintf(stderr, "placeholder %s at (%.0f, %.0f)%c", entry.file.c_str(), entry.x, entry.y, '\n');
    if (placeholder) {
        SpriteImage image;
        // The offset is read before the pixels are appended, so it points at the first of them.
        image.offset = int(atlas.size());
        image.width = image.height = kPlaceholderSide;
        atlas.insert(atlas.end(), placeholder_pixels, placeholder);
        // Offsets of 2 centre the 5 x 5 block, leaving two pixels on each side of the middle one.
        sprites.push_back(sprite_instance_at(slot, entry.x, entry.y, image, 2, 2, 0));
        ++placeholders;
    }
    // An entity with nothing to draw still has its record, so its slot is valid.
    return slot;
}

// Shows a block of pixels already in the atlas as a body record of its own. A slot that exists and
// has a sprite is overwritten in place; any other value of slot, such as -1, appends a new record.
// sprite_index receives the sprite's index, or -1 when there is no room.
int GpuEntityTable::put_entity(int atlas_offset, int width, int height, int offset_x, int offset_y, double x, double y,
                               int slot, int& sprite_index) {
    EntityState e;
    e.a.x = float(x);
    e.a.y = float(y);
    e.st.x = int32_t(EntityKind::body);
    // Above kIndestructibleHp, so the record counts as indestructible.
    e.hp.x = 1e9f;
    e.box = {-1, 1, -1, 1};
    // Clears the swim and friction values that the default record would bring, such as the
    // buoyancy of 1.2.
    e.ex5 = {0, 0, 0, 0};
    e.ex6 = {0, 0, 0, 0};
    SpriteImage image;
    image.offset = atlas_offset;
    image.width = width;
    image.height = height;

    const int reused = slot >= 0 && size_t(slot) < ents.size() ? sprite_index_of(slot) : -1;
    if (reused >= 0) {
        // The slot may have been a part or the owner of parts. Its old joints go from both sides,
        // since a joint left under another owner would tie that body to the new block.
        shape_slots.erase(slot);
        shape_joints.erase(slot);
        for (auto& [owner, joints] : shape_joints)
            std::erase_if(joints, [slot](const BodyShapeJoint& j) { return j.slot == slot; });
        // Nothing grows on this path, so it needs no capacity check and works on a full table.
        ents[size_t(slot)] = e;
        sprites[size_t(reused)] = sprite_instance_at(slot, x, y, image, offset_x, offset_y, 0);
        sprite_index = reused;
        return slot;
    }
    if (!fits(1, 1, 0)) {
        ++capacity_refusals;
        sprite_index = -1;
        return -1;
    }
    const int new_slot = int(ents.size());
    ents.push_back(e);
    sprites.push_back(sprite_instance_at(new_slot, x, y, image, offset_x, offset_y, 0));
    // Taken after the append, so it is the index of the sprite just added.
    sprite_index = int(sprites.size()) - 1;
    return new_slot;
}

}  // namespace kr
