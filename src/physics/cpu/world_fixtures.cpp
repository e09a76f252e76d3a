// Fixtures, their broad-phase proxies and filters.
#include <algorithm>
#include <stdexcept>

#include "physics/cpu/contacts.h"
#include "physics/cpu/world.h"

namespace kerva::cpu {

// Attaches fixtures to bodies and keeps one broad-phase proxy per piece for as long as the body is
// active. A fixture holds tight boxes in piece_boxes, while the tree holds enlarged ones, so small
// movements need no tree update. Creation links the fixture before recomputing mass, since the
// mass reset walks the body's fixture list, and undoes everything with -1 if that reset fails.
// Destruction unlinks first for the same reason, then removes contacts and proxies and frees the
// slot. Proxies that are new or have outgrown their box are queued in the move buffer.
int WorldToi::create_fixture(int body, WorldFixture def, const ContactListeners& listeners) {
    if (locked) return -1;
    if (body < 0 || std::size_t(body) >= bodies.size() || !bodies[std::size_t(body)].alive)
        throw std::invalid_argument("fixture requires live body");
    if (def.pieces.empty()) throw std::invalid_argument("fixture needs geometry");

    def.body = body;
    def.alive = 1;
    def.proxies.clear();
    def.piece_boxes.clear();
    const double density = def.density;
    int index;
    if (!fixture_free.empty()) {
        index = fixture_free.back();
        fixture_free.pop_back();
        fixtures[std::size_t(index)] = std::move(def);
    } else {
        index = int(fixtures.size());
        fixtures.push_back(std::move(def));
    }
    WorldBody& b = bodies[std::size_t(body)];
    if (b.active) create_proxies(index);
    b.fixture_list.insert(b.fixture_list.begin(), index);
    if (density > 0.0 && !reset_mass_data(body)) {
        destroy_fixture(index, listeners);
        return -1;
    }
    new_fixture = 1;
    return index;
}

bool WorldToi::destroy_fixture(int fixture, const ContactListeners& listeners) {
    if (locked || !fixtures.at(std::size_t(fixture)).alive) return false;
    const int body = fixtures[std::size_t(fixture)].body;
    WorldBody& b = bodies[std::size_t(body)];
    b.fixture_list.erase(std::remove(b.fixture_list.begin(), b.fixture_list.end(), fixture), b.fixture_list.end());
    // A copy is walked because destroying a contact may edit the body's list. Contacts of the
    // body's other fixtures are left alone.
    for (const int c : std::vector<std::int32_t>(b.contact_list)) {
        const WorldContact& ct = contacts[std::size_t(c)];
        if (ct.alive && (ct.fixture_a == fixture || ct.fixture_b == fixture))
            destroy_contact_if_alive(*this, c, listeners);
    }
    if (bodies[std::size_t(body)].active) destroy_proxies(fixture);
    WorldFixture& f = fixtures[std::size_t(fixture)];
    f.alive = 0;
    f.pieces.clear();
    f.proxies.clear();
    f.piece_boxes.clear();
    fixture_free.push_back(fixture);
    reset_mass_data(body);
    return true;
}

// Stores the new filter, then has refilter flag existing contacts, which were accepted under the
// old bits.
void WorldToi::set_fixture_filter(int fixture, std::uint16_t category, std::uint16_t mask, std::int16_t group) {
    WorldFixture& f = fixtures.at(std::size_t(fixture));
    f.category_bits = category;
    f.mask_bits = mask;
    f.group = group;
    refilter(fixture);
}

// Marks the fixture's contacts for a new filter check instead of destroying them here, and touches
// its proxies so that pairs the old filter rejected can be considered again.
void WorldToi::refilter(int fixture) {
    const WorldFixture& f = fixtures.at(std::size_t(fixture));
    if (f.body < 0) return;
    for (const int c : bodies[std::size_t(f.body)].contact_list) {
        WorldContact& ct = contacts[std::size_t(c)];
        if (ct.fixture_a == fixture || ct.fixture_b == fixture) ct.refilter = 1;
    }
    for (const int p : f.proxies) broad_phase.touch_proxy(p);
}

void WorldToi::create_proxies(int fixture) {
    WorldFixture& f = fixtures.at(std::size_t(fixture));
    // A second set would leave the first proxies in the tree with no fixture pointing to them, so
    // destroy_proxies must come first.
    if (!f.proxies.empty()) throw std::invalid_argument("proxies already exist");
    f.piece_boxes.clear();
    const Xform& xf = bodies[std::size_t(f.body)].transform;
    for (std::size_t i = 0; i < f.pieces.size(); ++i) {
        const Aabb box = piece_aabb(f.pieces[i], xf);
        f.piece_boxes.push_back(box);
        const Aabb fat{box.lower_x - proxy_margin, box.lower_y - proxy_margin, box.upper_x + proxy_margin,
                       box.upper_y + proxy_margin};
        const int node = broad_phase.tree.create_leaf(fat, -1);
        // The proxy table is indexed by tree node, so it must reach that number: node 7 with five
        // entries grows it to eight.
        if (broad_phase.proxies.size() < std::size_t(node) + 1) broad_phase.proxies.resize(std::size_t(node) + 1);
        broad_phase.proxies[std::size_t(node)] = {fat, 1, fixture, int(i), node};
        broad_phase.move_buffer.push_back(node);
        f.proxies.push_back(node);
    }
}

void WorldToi::destroy_proxies(int fixture) {
    WorldFixture& f = fixtures.at(std::size_t(fixture));
    for (const int id : f.proxies) {
        BroadProxy& p = broad_phase.live_proxy(id);
        // Queued entries become -1 rather than being erased, so the others keep their positions
        // and none names the dead proxy.
        std::replace(broad_phase.move_buffer.begin(), broad_phase.move_buffer.end(), id, -1);
        broad_phase.tree.destroy_leaf(p.node);
        p.node = -1;
        p.alive = 0;
    }
    f.proxies.clear();
    f.piece_boxes.clear();
}

// Refits each piece to a box covering its poses at xf1 and xf2. The tight boxes are updated even
// for a fixture without proxies.
void WorldToi::synchronize_fixture(int fixture, const Xform& xf1, const Xform& xf2) {
    WorldFixture& f = fixtures.at(std::size_t(fixture));
    f.piece_boxes.resize(f.pieces.size());
    for (std::size_t i = 0; i < f.pieces.size(); ++i) {
        const Aabb swept = aabb_union(piece_aabb(f.pieces[i], xf1), piece_aabb(f.pieces[i], xf2));
        f.piece_boxes[i] = swept;
        if (f.proxies.empty()) continue;  // the body is inactive: no proxies to move
        if (i >= f.proxies.size()) throw std::invalid_argument("dead proxy");
        const int id = f.proxies[i];
        BroadProxy& p = broad_phase.live_proxy(id);
        // While the enlarged box still contains the swept one, neither the tree nor the move
        // buffer is touched.
        if (aabb_contains(p.fat_box, swept)) continue;
        const double dx = displacement_multiplier * (xf2.x - xf1.x);
        const double dy = displacement_multiplier * (xf2.y - xf1.y);
        // The box is stretched only in the direction of travel, so a body that keeps going stays
        // inside it longer. With dx = 0.4 and dy = -0.2, upper_x gains 0.4 and lower_y drops by
        // 0.2, both beyond the margin; the other two sides get the margin alone. Equal transforms,
        // as in a teleport, add no stretch.
        p.fat_box = {swept.lower_x - proxy_margin + std::min(dx, 0.0), swept.lower_y - proxy_margin + std::min(dy, 0.0),
                     swept.upper_x + proxy_margin + std::max(dx, 0.0),
                     swept.upper_y + proxy_margin + std::max(dy, 0.0)};
        broad_phase.tree.move_leaf(p.node, p.fat_box);
        broad_phase.move_buffer.push_back(id);
    }
}

}  // namespace kerva::cpu
