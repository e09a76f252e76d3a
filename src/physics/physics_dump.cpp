/*
 * Turns the recorded pose history and the present state of the physics system into one text file
 * and three CSV tables. write_physics_dump opens all four streams before it writes any content,
 * then hands each CSV stream to its own writer. The poses come from the history passed in, while
 * colliders and contacts are read from the system during the call, so those two tables describe
 * that moment only.
 */
#include "physics/physics_dump.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "physics/phys_system.h"

namespace kr {

namespace {

constexpr const char* kContextNote =
    "\nCoordinates: world pixels; velocities: pixels/frame; angles: radians.\n"
    "Body -1 is cell terrain. Collider radius is the solver skin, in pixels.\n"
    "poses.csv retains up to 180 ticks while F3 is enabled; body slots can be reused.\n";

void write_poses(std::ostream& out, const PoseHistory& poses) {
    // Header and values are matched by position alone, so a new column has to go into both at the
    // same place.
    out << "frame,body,cpu,shape,slot,entity,file,material,flags,type,group,x,y,angle,vx,vy,omega,mass,awake,active,"
           "frozen,bullet,nailed,born_tick,sleep_convert,conversion_target,settle_static\n";
    for (const PoseFrame& frame : poses)
        for (const PoseRow& r : frame.rows) {
            const phys::BodySnapshot& b = r.snap;
            const phys::ConversionBlock& c = r.conversion;
            out << frame.frame << ',' << b.body << ',' << b.cpu << ',' << b.shape << ',' << r.slot << ',' << r.entity
                << ',' << dump_quoted(r.file) << ',' << r.material << ',' << r.flags << ',' << b.type << ',' << b.group
                << ',' << b.x << ',' << b.y << ',' << b.angle << ',' << b.vx << ',' << b.vy << ',' << b.omega << ','
                << b.mass << ',' << int(b.awake) << ',' << int(b.active) << ',' << int(b.frozen) << ',' << int(b.bullet)
                << ',' << int(b.nailed) << ',' << uint32_t(c.born_tick) << ',' << int(c.sleep_convert) << ','
                << c.conversion_target << ',' << int(c.settle_static) << '\n';
        }
}

// Writes one row per vertex and repeats the polygon's own values on each. A triangle followed by a
// quad gives polygon 0 with vertices 0 to 2, then polygon 1 with vertices 0 to 3.
void write_colliders(std::ostream& out, const phys::PhysSystem& system) {
    out << "polygon,body,fixture,category,mask,group,sensor,radius,vertex,x,y\n";
    int polygon = 0;
    for (const phys::ColliderPolygon& p : system.list_colliders()) {
        for (size_t v = 0; v < p.vertices.size(); ++v)
            out << polygon << ',' << p.body << ',' << p.fixture << ',' << p.category << ',' << p.mask << ',' << p.group
                << ',' << int(p.sensor) << ',' << p.radius << ',' << v << ',' << p.vertices[v].x << ','
                << p.vertices[v].y << '\n';
        // Counts in list order, so a polygon without vertices writes no row but still uses up its
        // number.
        ++polygon;
    }
}

void write_contacts(std::ostream& out, const phys::PhysSystem& system) {
    out << "body_a,body_b,x,y,separation\n";
    for (const phys::ContactPoint& c : system.list_contacts())
        out << c.body_a << ',' << c.body_b << ',' << c.x << ',' << c.y << ',' << c.separation << '\n';
}

}  // namespace

std::string dump_quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

bool write_physics_dump(const PoseHistory& poses, const std::string& folder, const phys::PhysSystem& system,
                        const std::string& context) {
    std::error_code error;
    // The error_code form reports a failure here instead of throwing; a folder that already exists
    // is no error.
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    const std::filesystem::path dir(folder);
    std::ofstream text(dir / "context.txt"), pose_file(dir / "poses.csv"), collider_file(dir / "colliders.csv"),
        contact_file(dir / "contacts.csv");
    if (!text || !pose_file || !collider_file || !contact_file) return false;
    text << context << kContextNote;
    // The stream default of 6 significant digits would turn 12345.678 into 12345.7.
    for (std::ofstream* csv : {&pose_file, &collider_file, &contact_file}) csv->precision(12);
    write_poses(pose_file, poses);
    write_colliders(collider_file, system);
    write_contacts(contact_file, system);
    // Buffered text may reach the disk only now, so a write error has to be forced out before
    // good() is asked.
    for (std::ofstream* f : {&text, &pose_file, &collider_file, &contact_file}) f->flush();
    return text.good() && pose_file.good() && collider_file.good() && contact_file.good();
}

}  // namespace kr
