/*
 * Writes a snapshot of one frame's physics and entity state into a folder as text, CSV and binary
 * files. The entry point first brings the pose history up to date, then has the physics system's
 * files written, and only if that succeeds adds the engine's own documents. The writers return
 * whether their stream was still good at the end, and these results are combined into the single
 * saved flag. The sources are borrowed pointers and spans, so they must stay valid until the call
 * returns.
 */
#include "physics/frame_dump.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "physics/phys_system.h"
#include "physics/physics_dump.h"

namespace kr {

namespace {

constexpr int32_t kPlaneW = 1024, kPlaneH = 576;
// 1024 * 576 = 589824 words, which is also the offset from the first plane to the second.
constexpr size_t kPlaneWords = size_t(kPlaneW) * kPlaneH;

// A file stream does not create directories, so the folder must exist by now. A failed open is not
// reported here; it shows in the writer's final good() test.
std::ofstream open_in(const std::string& folder, const char* name, std::ios::openmode mode = std::ios::out) {
    return std::ofstream(std::filesystem::path(folder) / name, mode);
}

bool write_allocation(const std::string& folder, const DumpBodyTable& b) {
    std::ofstream out = open_in(folder, "allocation.txt");
    out << "shape_epoch=" << b.shape_epoch << "\nshape_words=" << b.shape_words
        << "\nshape_words_capacity=" << kRigidShapeWords << "\nbody_slots=" << b.records.size() << '\n';
    // Buffered output can still fail when it reaches the disk, so the stream is flushed before its
    // state is read; the destructor would hide such an error.
    out.flush();
    return out.good();
}

// The last record in use that names the slot, -1 none.
int body_of_slot(const DumpBodyTable& b, int slot) {
    int found = -1;
    for (size_t i = 0; i < b.records.size(); ++i)
        if ((b.records[i].flags & rigid_flag::free_record) == 0 && b.records[i].owner == slot) found = int(i);
    return found;
}

bool write_sprites(const std::string& folder, const PhysicsDumpSources& s) {
    std::ofstream out = open_in(folder, "sprites.csv");
    out << "slot,entity,origin,kind,flags,x,y,angle,width,height,texture,gpu_body,cpu_body\n";
    const DumpEntitySlots& e = s.slots;
    std::vector<phys::BodySnapshot> bodies;
    if (s.system) bodies = s.system->list_bodies();
    if (e.table)
        for (const SpriteInstance& sprite : e.table->sprites) {
            const int slot = sprite.slot;
            // The slot must lie within both the count in use and the host copy, which can differ
            // in length.
            if (slot < 0 || uint32_t(slot) >= e.slot_count || size_t(slot) >= e.ents.size()) continue;
            const EntityState& r = e.ents[size_t(slot)];
            if (r.st.x == 0 || (r.st.w & 8) != 0) continue;
            const int entity = e.slot_entities && size_t(slot) < e.slot_entities->size() ? (*e.slot_entities)[slot] : 0;
            const int origin = e.slot_origin && size_t(slot) < e.slot_origin->size() ? (*e.slot_origin)[slot] : 0;
            const int body = body_of_slot(s.bodies, slot);
            // Stays -1 when the slot has no body record or the physics system lists no body for
            // that record.
            int cpu = -1;
            for (const phys::BodySnapshot& b : bodies)
                if (body >= 0 && b.body == body) cpu = b.cpu;
            out << slot << ',' << entity << ',' << origin << ',' << r.st.x << ',' << r.st.w << ',' << r.a.x << ','
                << r.a.y << ',' << r.a.z << ',' << sprite.stand.width << ',' << sprite.stand.height << ','
                << sprite.stand.offset << ',' << body << ',' << cpu << '\n';
        }
    out.flush();
    return out.good();
}

bool write_entities(const std::string& folder, const PhysicsDumpSources& s) {
    std::ofstream out = open_in(folder, "entities.csv");
    // The default of six significant digits would print 12345.678 as 12345.7, too coarse to
    // compare the entity's position with its GPU copy.
    out.precision(12);
    out << "entity,file,alive,parked,parent,slot,x,y,angle,gpu_x,gpu_y,gpu_angle\n";
    for (const auto& [id, r] : s.world->entities) {
        out << id << ',' << dump_quoted(r.filename) << ',' << int(r.alive) << ',' << int(r.parked) << ',' << r.parent
            << ',' << r.gpu_slot << ',' << r.x << ',' << r.y << ',' << r.rotation << ',';
        if (s.slots.table && r.gpu_slot >= 0 && uint32_t(r.gpu_slot) < s.slots.slot_count &&
            size_t(r.gpu_slot) < s.slots.ents.size()) {
            const EntityState& g = s.slots.ents[size_t(r.gpu_slot)];
            out << g.a.x << ',' << g.a.y << ',' << g.a.z << '\n';
        } else {
            // Together with the comma already written after the angle, this leaves three empty
            // fields and keeps the row at twelve columns.
            out << ",,\n";
        }
    }
    out.flush();
    return out.good();
}

bool write_plane(const std::string& folder, const char* name, const uint32_t* words, const PhysicsDumpSources& s) {
    std::ofstream out = open_in(folder, name, std::ios::out | std::ios::binary);
    // Six 32-bit values, 24 bytes, precede the cell words; they and the words are written in the
    // machine's own byte order.
    const int32_t header[6] = {0x31434252 /* "RBC1" */, s.planes_x, s.planes_y, kPlaneW, kPlaneH, s.frame};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(words), std::streamsize(kPlaneWords * 4));
    out.flush();
    return out.good();
}

bool write_materials(const std::string& folder, const MaterialTable* materials) {
    std::ofstream out = open_in(folder, "materials.csv");
    out << "id,name\n";
    if (materials)
        for (size_t i = 0; i < materials->materials.size(); ++i)
            out << i << ',' << materials->materials[i].name << '\n';
    out.flush();
    return out.good();
}

// The engine's documents after the physics system's; a group is written only when all before were good.
bool write_engine_documents(const std::string& folder, const PhysicsDumpSources& s) {
    bool good = write_allocation(folder, s.bodies);
    // The call stands before "&& good" so that the sprites are written even if the allocation file
    // failed. The plane group below uses the same order, so one bad file does not suppress the
    // others of its group.
    good = write_sprites(folder, s) && good;
    if (good && s.world) good = write_entities(folder, s);
    if (good && s.planes) {
        good = write_plane(folder, "cells.bin", s.planes, s);
        good = write_plane(folder, "terrain_age.bin", s.planes + kPlaneWords, s) && good;
        good = write_materials(folder, s.materials) && good;
    }
    return good;
}

}  // namespace

std::string physics_dump_folder(const std::string& program_folder, int64_t unix_ms, int frame) {
    const std::string name = "rigid_" + std::to_string(unix_ms) + "_f" + std::to_string(frame);
    return (std::filesystem::path(program_folder) / "debug" / name).string();
}

std::string physics_dump_context(const PhysicsDumpSources& s) {
    const int physics_frame = s.poses && !s.poses->empty() ? s.poses->back().frame : 0;
    // The longest float prints as 47 characters with %f: a sign, 39 digits, the point and six
    // decimals. Two of them, the comma and the terminator need exactly 96.
    char player[96];
    std::snprintf(player, sizeof player, "%f,%f", double(s.player_x), double(s.player_y));
    return "seed=" + std::to_string(s.seed) + "\nframe=" + std::to_string(s.frame) +
           "\nphysics_frame=" + std::to_string(physics_frame) + "\nview=" + std::to_string(s.view_x) + "," +
           std::to_string(s.view_y) + "\nfree_camera=" + (s.free_camera ? "1" : "0") + "\nplayer=" + player;
}

PhysicsDumpResult run_physics_dump(const PhysicsDumpSources& s, int64_t unix_ms) {
    // At frame 120 the newest pose should be that of frame 119; at frame 0 the result is clamped
    // to 0. Recording must come before the context is built, because physics_frame is read from
    // the end of the history.
    const int previous = std::max(s.frame - 1, 0);
    if (s.poses && s.record_poses && (s.poses->empty() || s.poses->back().frame != previous)) s.record_poses(previous);
    PhysicsDumpResult r;
    r.folder = physics_dump_folder(s.program_folder, unix_ms, s.frame);
    static const PoseHistory no_poses;
    // The chain stops at the first failure: without a physics system nothing is written and saved
    // is false.
    r.saved = s.system &&
              write_physics_dump(s.poses ? *s.poses : no_poses, r.folder, *s.system, physics_dump_context(s)) &&
              write_engine_documents(r.folder, s);
    std::printf("physics dump %s: %s\n", r.saved ? "saved" : "FAILED", r.folder.c_str());
    return r;
}

}  // namespace kr
