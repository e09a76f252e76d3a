/*
 * Drains the control block's spawn requests and burnt-pixel reports, then walks the pending
 * removals one body record at a time. For a body that is due, an OldBody snapshot is taken, the
 * lost pixels are cleared in its copy of the image, the old record is removed and new bodies are
 * made from the islands, with carry_over handing them the old pose, motion and burn states.
 * Whatever comes from the old record has to be read before remove_owner. One spare burn block is
 * shared, so a body must be finished before the next one starts.
 */
#include "bodies/burning_bodies.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "behaviours/deaths.h"
#include "behaviours/entity_slot_uploads.h"
#include "bodies/part_slots.h"
#include "bodies/physics_state.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "lua/random_unit.h"
#include "physics/body_islands.h"
#include "physics/body_material.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_record.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int kSpareBlock = -1;
constexpr float kExplodeDamage = 100000;  // 100 hp in thousandths: enough to kill a prop on the GPU
constexpr uint8_t kOriginBurntPiece = 2;
constexpr double kCellsPerUnit = 10;
constexpr int kTransformLevel = 6;

bool opaque(uint32_t word) { return (word >> 24) >= 128; }

// The control block is an array of floats, but these words hold integers; the bits are
// reinterpreted, not converted.
int32_t ctrl_int(const GpuSlots& s, uint32_t word) { return std::bit_cast<int32_t>(s.ctrl[word]); }

// A count the GPU wrote, as far as the block holds records.
int ctrl_count(const GpuSlots& s, uint32_t word, uint32_t most) {
    // A count of 70 with room for 64 gives 64, and a negative one gives 0, so the loops stay
    // inside the block.
    return std::clamp(ctrl_int(s, word), 0, int(most));
}

// 1. The entities the reactions asked for.
void spawn_reaction_entities(BurningBodies& b) {
    GpuSlots& s = b.slots;
    const int n = ctrl_count(s, kReactionSpawnCountWord, kReactionSpawnsMax);
    for (int k = 0; k < n; ++k) {
        const uint32_t at = kReactionSpawnsWord + 4 * uint32_t(k);
        // The third word is the file index plus one, so 0 means no file: 3 selects
        // reaction_files[2], and 0 becomes -1 and is skipped.
        const int file = ctrl_int(s, at + 2) - 1;
        if (file < 0 || size_t(file) >= b.reaction_files.size()) continue;
        s.world.spawn_from_xml(b.reaction_files[size_t(file)], ctrl_int(s, at), ctrl_int(s, at + 1), 0, true, nullptr);
    }
    // The bits of 0.0f are all zero, so ctrl_int reads this back as the integer 0 and the handled
    // requests don't count again.
    s.ctrl[kReactionSpawnCountWord] = 0.0f;
}

// Every hundredth frame, and also 30, 40, 50 and 60; 20 and 70 fall just outside the denser
// window.
bool dump_frame(int frame) { return frame % 100 == 0 || (frame % 10 == 0 && frame >= 21 && frame <= 69); }

// 2. KR_BURNDUMP: the burn states of the first live records with a material.
void dump_burn_blocks(BurningBodies& b, int frame) {
    const RigidBodyTable& table = *b.physics.table;
    for (int r = 0; r < *table.count; ++r) {
        const int slot = table.record(r).owner;
        if (table.is_free(r) || !is_ent_slot(slot) || !(b.slots.ents[size_t(slot)].ex5.z > 0)) continue;
        std::printf("%s", burn_dump_line(frame, r, slot, b.blocks.read(r)).c_str());
        // Stops after the first match at record 2 or later, so a dump has at most three lines:
        // records 0 and 1 if they qualify, and one more.
        if (r >= 2) return;
    }
}

// 4. The burnt-pixel reports into the pending pixels.
void take_burnt_pixel_reports(BurningBodies& b, int frame) {
    GpuSlots& s = b.slots;
    PendingPixelRemovals& pending = b.physics.pixel_removals;
    const int n = ctrl_count(s, kBurntReportCountByte / 4, kBurntReportsMax);
    if (b.switches.automated && b.switches.burn_log && (n > 0 || frame % 100 == 0))
        std::printf("frame %d: %d burnt pixels reported%c", frame, n, '\n');
    for (int k = 0; k < n; ++k) {
        // The offsets are given in bytes and the array is indexed in words, hence the division by
        // 4. A report is four words apart from the next: record, pixel, then a flag that is
        // nonzero when the pixel must not wait for a larger batch.
        const uint32_t at = kBurntReportsByte / 4 + 4 * uint32_t(k);
        const int record = ctrl_int(s, at), pixel = ctrl_int(s, at + 1);
        if (record < 0 || record >= *b.physics.table->count) continue;
        if (ctrl_int(s, at + 2) != 0)
            pending.add_at_once(record, pixel);
        else
            pending.add(record, pixel, frame);
    }
    // Cleared after the loop has copied the reports into the pending sets, which keep them across
    // ticks.
    clear_burnt_pixel_reports(s.ctrl.data());
}

// What a rebuilt body keeps of the old one.
struct OldBody {
    // The record and the sprite are held as copies, because the table record is removed and
    // sprites may be added while the pieces are built from this.
    int record = 0, slot = 0, entity = 0;
    RigidBodyRecord rec;
    SpriteInstance sprite;
    int sprite_index = -1;
    std::vector<uint32_t> pixels;
    int count = 0;  // opaque pixels
    int material = -1;
    bool has_table_material = false;
    EntVec4 position{};  // a: x, y, angle
    EntIVec4 ex3{};
    EntVec4 ex5{}, ex7{};
    phys::ConversionBlock conversion;
};

// The cell under a pixel of the image, its centre turned by the slot's angle about the slot's position.
std::pair<int32_t, int32_t> pixel_cell(const OldBody& o, int pixel) {
    const int w = o.sprite.stand.width;
    // For an image 8 wide with offset 4, 4, pixel 10 is column 2, row 1, so u is -1.5 and v is
    // -2.5. At position 100, 50 and angle 0 that is cell 98, 47. Floor rather than truncation
    // keeps cells left of or above zero from shifting by one.
    const double u = pixel % w + 0.5 - o.sprite.offset_x, v = pixel / w + 0.5 - o.sprite.offset_y;
    const double c = std::cos(o.position.z), sn = std::sin(o.position.z);
    return {int32_t(std::floor(o.position.x + u * c - v * sn)), int32_t(std::floor(o.position.y + u * sn + v * c))};
}

// Reported pixels are not checked against the image earlier, so the range test here guards the
// lookups, and a pixel already transparent doesn't count as lost.
bool inside_opaque(const OldBody& o, int pixel) {
    return pixel >= 0 && size_t(pixel) < o.pixels.size() && opaque(o.pixels[size_t(pixel)]);
}

// The slot's entity goes, or the slot itself, onto the free part slots, when it has none.
void drop_owner(BurningBodies& b, int slot, int entity) {
    if (entity != 0) {
        b.slots.world.kill_entity(entity);
        return;
    }
    free_entity_gpu_slot(b.slots, slot);
    b.physics.corpses.free_part_slots.push_back(slot);
}

// 5.3. A glass body: every pixel left becomes a cell of the material it breaks to.
void shatter(BurningBodies& b, OldBody& o, const std::set<int>& pending) {
    // The caller has already checked that the material index is in range.
    const MaterialDef& m = b.materials.materials[size_t(o.material)];
    const auto to = m.props.find("solid_break_to_type");
    const MaterialDef* target = to == m.props.end() ? nullptr : b.materials.find(to->second);
    int written = 0;
    if (target && b.slots.world.hooks.set_cell)
        for (size_t p = 0; p < o.pixels.size(); ++p) {
            // Pending pixels are lost already and leave no cell. Without a target material no
            // cells are written, yet the body is still removed below.
            if (!opaque(o.pixels[p]) || pending.count(int(p))) continue;
            const auto [x, y] = pixel_cell(o, int(p));
            b.slots.world.hooks.set_cell(x, y, target->index);
            ++written;
        }
    if (b.switches.collision_debug)
        std::printf("glass body %d (slot %d) shatters into %d cells of %s%c", o.record, o.slot, written,
                    target ? target->name.c_str() : "-", '\n');
    b.physics.pixel_removals.forget(o.record);
    b.physics.table->remove_owner(o.slot);
    drop_owner(b, o.slot, o.entity);
}

// 5.5. The entity's ExplodeOnDamageComponent kills it for the pixels it lost; true when it did.
bool explodes_for_lost_pixels(BurningBodies& b, const OldBody& o, int lost) {
    GpuSlots& s = b.slots;
    const int solid = b.physics.body_solid_pixels[size_t(o.slot)];
    if (o.entity == 0 || solid <= 0) return false;
    const std::vector<int> found = s.world.get_components(o.entity, "ExplodeOnDamageComponent", "", true);
    if (found.empty()) return false;
    const double p = s.world.component_number_or(found.front(), "physics_body_modified_death_probability", 0);
    const double q = s.world.component_number_or(found.front(), "physics_body_destruction_required", 0);
    // The loss is measured against the slot's stored solid count, not the current image: with 200
    // stored, 180 left and 40 lost now, the share is 1 - 140 / 200 = 0.3, which passes a required
    // 0.25. The random draw stands last, so a body below the threshold takes no number from the
    // generator. Without a probability the default 0 rules the explosion out.
    if (!(p > 0) || !(1.0 - double(o.count - lost) / solid >= q) || !(p >= random_unit(b.rng))) return false;
    mark_prop_explodes(b.deaths, o.slot, o.entity);
    s.ents[size_t(o.slot)].x.x += kExplodeDamage;
    upload_host_ent(s, o.slot, ent_offset::x, 4);
    return true;
}

// Writes the same bytes at a byte offset into both host copies of the entity before queueing the
// upload, so the copies don't drift apart. The table's copy can be shorter, hence its own size
// check.
void upload_lanes(GpuSlots& s, int slot, size_t offset, const void* from, size_t bytes) {
    std::memcpy(reinterpret_cast<uint8_t*>(&s.ents[size_t(slot)]) + offset, from, bytes);
    if (size_t(slot) < s.table.ents.size())
        std::memcpy(reinterpret_cast<uint8_t*>(&s.table.ents[size_t(slot)]) + offset, from, bytes);
    upload_host_ent(s, slot, offset, bytes);
}

// 5.10. The bodies of a piece's slot take the old body's pose, motion, properties and burn states.
void carry_over(BurningBodies& b, const OldBody& o, int slot, int pixels, bool other_island) {
    GpuSlots& s = b.slots;
    PhysicsState& p = b.physics;
    RigidBodyTable& table = *p.table;
    // 12 bytes are the x, y and z lanes; w stays as it is in the slot. The next call writes the
    // angle lane alone, since x and y are already in place.
    upload_lanes(s, slot, ent_offset::ex5, &o.ex5, 12);
    upload_lanes(s, slot, ent_offset::a + ent_offset::lz, &o.position.z, 4);
    const double c = std::cos(o.position.z), sn = std::sin(o.position.z);
    const bool cpu_world = table.phys != nullptr;
    for (int r = 0; r < *table.count; ++r) {
        RigidBodyRecord& rec = table.record(r);
        if (table.is_free(r) || rec.owner != slot) continue;
        // The new record's offset from the slot position is taken as unturned and is rotated here
        // by the old angle; a body 2 to the right at a quarter turn ends up 2 further along y.
        // Running this twice on the same record would turn it twice.
        const double dx = rec.x - o.position.x, dy = rec.y - o.position.y;
        rec.x = float(o.position.x + dx * c - dy * sn);
        rec.y = float(o.position.y + dx * sn + dy * c);
        rec.angle = o.position.z;
        // The previous pose is set equal to the new one, so the placement doesn't look like a
        // movement within a frame.
        rec.prev_x = rec.x;
        rec.prev_y = rec.y;
        rec.prev_angle = rec.angle;
        table.copy_properties(r, o.rec);
        if (o.has_table_material && p.make_rigid_context && p.make_rigid_context->services.apply_body_material)
            p.make_rigid_context->services.apply_body_material(r, &b.materials.materials[size_t(o.material)], pixels);
        if (p.system) p.system->set_conversion(r, o.conversion);
        // A piece moves as its point of the spinning old body did: with a spin of 0.1 and a piece
        // 10 to the right, vy gains 1.0. This uses the turned position, so it has to follow the
        // rotation above.
        const double vx = o.rec.vx - o.rec.omega * (rec.y - o.rec.y), vy = o.rec.vy + o.rec.omega * (rec.x - o.rec.x);
        table.set_velocity(r, vx, vy, o.rec.omega);
        table.set_bullet(r, (o.rec.flags & rigid_flag::bullet) != 0);
        // The physics world uses units of 10 cells and seconds, the record cells and frames: 0.5
        // cells per frame becomes 0.5 x 60 / 10 = 3 units per second, hence the factor 6. The spin
        // has no length in it and takes the full 60.
        if (cpu_world)
            p.system->set_body_transform(r,
                                         {rec.x / kCellsPerUnit, rec.y / kCellsPerUnit, double(rec.angle), vx * 6,
                                          vy * 6, double(o.rec.omega) * 60},
                                         kTransformLevel);
        rec.kernel_word = o.rec.kernel_word;
        // Stored plus one so that slot 0 remains distinct from an origin of 0.
        if (other_island) rec.origin_plus_one = float(o.slot + 1);
        // The old block was parked in the spare one before the old record was removed; each new
        // body of the slot gets the whole of it.
        if (b.blocks.copy) b.blocks.copy(kSpareBlock, r);
    }
}

// An island's picture: the old image with only the island's pixels.
std::vector<uint32_t> island_image(const OldBody& o, const std::vector<int>& island) {
    // Keeps the full size of the old image, so pixel indexes, sprite size and sprite offset remain
    // valid for every piece.
    std::vector<uint32_t> image(o.pixels.size(), 0);
    for (const int p : island) image[size_t(p)] = o.pixels[size_t(p)];
    return image;
}

// The kept island in the entity's own slot; false when the atlas had no room.
bool keep_island(BurningBodies& b, const OldBody& o, const std::vector<int>& island) {
    GpuSlots& s = b.slots;
    GpuEntityTable& t = s.table;
    // The whole old image is appended even for a small island: a 64 x 64 image needs 4,096 free
    // words for two pixels.
    if (b.uploads.atlas_capacity_words < t.atlas.size() + o.pixels.size()) return false;
    const int offset = t.add_pixels("burnt#" + std::to_string(b.physics.chunk_images++), island_image(o, island));
    SpriteInstance& sprite = t.sprites[size_t(o.sprite_index)];
    // A walk picture that shared the standing one follows it to the new image. The comparison must
    // come before stand.offset changes.
    if (sprite.walk.offset == sprite.stand.offset) sprite.walk.offset = offset;
    sprite.stand.offset = offset;
    upload_body_image(s, b.uploads, o.slot);
    // make_rigid and the rotation in carry_over work from the slot's position, so both host copies
    // get the old one back first.
    for (EntityState* e : {&t.ents[size_t(o.slot)], &s.ents[size_t(o.slot)]}) {
        e->a.x = o.position.x;
        e->a.y = o.position.y;
    }
    // Saved around make_rigid so the slot keeps its earlier solid count; otherwise
    // explodes_for_lost_pixels would measure later losses against the already reduced body.
    const int solid = b.physics.body_solid_pixels[size_t(o.slot)];
    if (b.physics.make_rigid) b.physics.make_rigid(o.slot);
    b.physics.body_solid_pixels[size_t(o.slot)] = solid;
    upload_lanes(s, o.slot, ent_offset::ex7, &o.ex7, 16);
    upload_lanes(s, o.slot, ent_offset::ex3, &o.ex3, 16);
    carry_over(b, o, o.slot, int(island.size()), false);
    return true;
}

// Another island in a slot of its own: a burnt piece without an entity. False when it found no room.
bool free_island(BurningBodies& b, const OldBody& o, const std::vector<int>& island, bool entity_keeps) {
    GpuSlots& s = b.slots;
    GpuEntityTable& t = s.table;
    if (b.uploads.atlas_capacity_words < t.atlas.size() + o.pixels.size()) return false;
    // The atlas is checked first, so a piece without room there doesn't use up a free slot. Table
    // room matters just when no old slot could be reused.
    const int reused = pop_free_part_slot(b.physics.corpses.free_part_slots);
    if (reused < 0 && !body_slot_room(t)) return false;
    const int offset = t.add_pixels("burnt#" + std::to_string(b.physics.chunk_images++), island_image(o, island));
    int sprite = -1;
    const int slot = t.put_entity(offset, o.sprite.stand.width, o.sprite.stand.height, o.sprite.offset_x,
                                  o.sprite.offset_y, o.position.x, o.position.y, reused, sprite);
    if (!is_ent_slot(slot)) return false;
    // A reused slot may carry an entity and kill marks from its earlier use; both are cleared
    // before the new body exists.
    s.slot_entities[size_t(slot)] = 0;
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
    b.physics.slot_origin[size_t(slot)] = kOriginBurntPiece;
    t.ents[size_t(slot)].ex5 = {o.ex5.x, o.ex5.y, o.ex5.z, 0};
    upload_new_body_slot(s, b.uploads, slot, sprite);
    if (b.physics.make_rigid) b.physics.make_rigid(slot);
    carry_over(b, o, slot, int(island.size()), entity_keeps);
    return true;
}

// 5. One body with pending pixels; false when it waits for more.
bool cut_pending_pixels(BurningBodies& b, int record, const std::set<int>& pending,
                        std::vector<std::pair<int, bool>>& modified) {
    GpuSlots& s = b.slots;
    PhysicsState& p = b.physics;
    RigidBodyTable& table = *p.table;
    GpuEntityTable& t = s.table;
    OldBody o;
    o.record = record;
    o.rec = table.record(record);
    o.slot = o.rec.owner;
    // A record without a usable owner or picture returns true, which makes the caller forget its
    // pixels; false would keep them pending for good.
    if (table.is_free(record) || !is_ent_slot(o.slot) || size_t(o.slot) >= t.ents.size()) return true;
    o.sprite_index = t.sprite_index_of(o.slot);
    const EntityState& e = s.ents[size_t(o.slot)];
    if (o.sprite_index < 0 || (e.st.w & ent_flag::freed) != 0) return true;
    o.sprite = t.sprites[size_t(o.sprite_index)];
    const size_t first = size_t(std::max(o.sprite.stand.offset, 0));
    const size_t n = size_t(std::max(o.sprite.stand.width, 0)) * size_t(std::max(o.sprite.stand.height, 0));
    if (n == 0 || first + n > t.atlas.size()) return true;
    o.pixels.assign(t.atlas.begin() + long(first), t.atlas.begin() + long(first + n));
    o.count = int(std::count_if(o.pixels.begin(), o.pixels.end(), opaque));
    o.entity = s.slot_entities[size_t(o.slot)];
    o.has_table_material = p.body_tables.material_of(record) >= 0;
    o.material = body_material_of(p.body_tables, record, e.ex5.z);
    const bool material = o.material >= 0 && size_t(o.material) < b.materials.size();
    // carry_over indexes the material table when this flag is set, so an index out of range must
    // clear it.
    if (!material) o.has_table_material = false;
    o.position = e.a;
    o.ex3 = e.ex3;
    o.ex5 = e.ex5;
    o.ex7 = e.ex7;

    // Tested before the wait below, so a single lost pixel is enough to break such a body at once.
    if (material && b.materials.materials[size_t(o.material)].prop_int("solid_on_break_explode", 0) != 0) {
        shatter(b, o, pending);
        return true;
    }
    const auto first_report = p.pixel_removals.report_frame.find(record);
    const int reported = first_report == p.pixel_removals.report_frame.end() ? PendingPixelRemovals::kAtOnce
                                                                             : first_report->second;
    // A batch is cut once it reaches an eighth of the opaque pixels, but no fewer than 3: 200
    // opaque pixels need 25, and 16 need 3. A smaller batch first reported at frame 100 is cut at
    // frame 190.
    if (int(pending.size()) < std::max(3, o.count / 8) && s.frame - reported < kBurnWaitFrames) return false;
    p.pixel_removals.report_frame.erase(record);

    int lost = 0;
    // Counted before anything is cleared, because the explosion test needs the image's count from
    // before the loss. If it explodes, the body is left in one piece.
    for (const int px : pending) lost += inside_opaque(o, px) ? 1 : 0;
    if (explodes_for_lost_pixels(b, o, lost)) {
        p.pixel_removals.forget(record);
        return true;
    }
    int removed = 0;
    for (const int px : pending)
        if (inside_opaque(o, px)) {
            // The copy is edited and the atlas words stay as they are, so another sprite pointing
            // at the same picture would not lose pixels.
            o.pixels[size_t(px)] = 0;
            ++removed;
        }
    // The flag says that nothing opaque is left. The scripts are put off until the caller has
    // handled every pending record.
    if (removed > 0 && o.entity != 0) modified.emplace_back(o.entity, removed >= o.count);
    p.pixel_removals.pending.erase(record);

    const BodyIslands islands = find_body_islands(o.pixels, o.sprite.stand.width, o.sprite.stand.height);
    // The burn states and the conversion are looked up by record, so both are saved before
    // remove_owner lets go of it.
    if (b.blocks.copy) b.blocks.copy(record, kSpareBlock);
    if (p.system) o.conversion = p.system->get_conversion(record);
    table.remove_owner(o.slot);
    // The entity keeps a body if its largest island has at least two pixels and its slot isn't
    // among the shape slots. Otherwise the owner goes before the pieces are made, and a slot given
    // back there may be reused by one of them.
    const bool keeps = o.entity != 0 && islands.largest >= 0 &&
                       islands.islands[size_t(islands.largest)].size() >= 2 && !t.shape_slots.count(o.slot);
    if (!keeps) drop_owner(b, o.slot, o.entity);
    bool kept = false;
    for (size_t i = 0; i < islands.islands.size(); ++i) {
        const std::vector<int>& island = islands.islands[i];
        // A lone pixel gets no body and vanishes.
        if (island.size() < 2) continue;
        if (keeps && int(i) == islands.largest)
            kept = keep_island(b, o, island);
        else
            free_island(b, o, island, keeps);
    }
    // The old body is gone by now, so an entity whose island found no atlas room would live on
    // without one.
    if (keeps && !kept) s.world.kill_entity(o.entity);
    if (b.switches.automated || b.switches.collision_debug)
        std::printf("burning body (slot %d) loses %d pixels, %zu islands%s%c", o.slot, removed, islands.islands.size(),
                    kept ? ", the entity keeps the largest" : "", '\n');
    return true;
}

}  // namespace

std::string burn_dump_line(int frame, int record, int slot, const std::vector<uint32_t>& words) {
    int burning = 0, burnt = 0, fade = -1;
    uint32_t age = 0;
    for (const uint32_t w : words) {
        if ((w & kBodyPixelBurning) != 0) {
            // The fade shown belongs to the first burning pixel, and -1 means that none burns. The
            // maximum age is taken over all words, burning or not.
            if (burning++ == 0) fade = int((w >> kBodyPixelFadeShift) & 0xff);
        }
        if ((w & kBodyPixelBurnt) != 0) ++burnt;
        age = std::max(age, w & kBodyPixelAgeMask);
    }
    char line[160];
    std::snprintf(line, sizeof line, "frame %d body %d slot %d: %d burning (fade %d), %d burnt, max age %u\n", frame,
                  record, slot, burning, fade, burnt, age);
    return line;
}

void update_burning_bodies(BurningBodies& b) {
    GpuSlots& s = b.slots;
    PhysicsState& p = b.physics;
    // Runs before the table check, so reactions spawn their entities even when there is no body
    // table.
    spawn_reaction_entities(b);
    if (!p.table || !p.table->count) return;
    const int frame = s.frame;
    if (b.switches.automated && b.switches.burn_dump && b.blocks.read && dump_frame(frame)) dump_burn_blocks(b, frame);
    take_burnt_pixel_reports(b, frame);
    std::vector<std::pair<int, bool>> modified;
    for (auto it = p.pixel_removals.pending.begin(); it != p.pixel_removals.pending.end();) {
        const int record = it->first;
        // A copy, because cut_pending_pixels erases the record's entry while it still uses the
        // set. The iterator moves on before the call for the same reason.
        const std::set<int> pending = it->second;
        ++it;
        if (!cut_pending_pixels(b, record, pending, modified)) continue;
        p.pixel_removals.forget(record);
        // Looked up afresh, since the call may have changed other entries: with 2, 5 and 9
        // pending, finishing 5 resumes at 9. A body that waits skips this and keeps its pixels for
        // the next tick.
        it = p.pixel_removals.pending.upper_bound(record);
    }
    for (const auto& [entity, destroyed] : modified)
        if (s.world.is_alive(entity)) s.world.run_physics_body_modified_scripts(entity, destroyed);
}

}  // namespace kr
