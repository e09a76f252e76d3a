// Contact creation, update, filtering and destruction.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "physics/cpu/contacts.h"
#include "physics/cpu/distance.h"
#include "physics/cpu/world.h"

namespace kerva::cpu {
namespace {

// Carries contacts from first proximity to removal. Pairs from the broad phase become contacts
// once they pass the filters; refreshing then walks the existing ones, drops those that are
// filtered out or whose fat boxes have parted, and recomputes touching state and manifold for the
// others. A live contact's index stands in the world's list and in the lists of both bodies, and
// these must change together. Destroyed slots go to a free list and are reused, so an index
// identifies a contact just while it is alive.
CollisionFilter filter_of(const WorldFixture& f) { return {f.category_bits, f.mask_bits, f.group}; }

// Sorts pieces into point (1), segment (2) and polygon (3); five corners give 3. Counts of zero or
// above max_piece_vertices throw.
int piece_class(const FixturePiece& p) {
    const std::size_t n = p.vertices.size();
    if (n < 1 || n > std::size_t(max_piece_vertices)) throw std::invalid_argument("unsupported convex vertex count");
    return n >= 3 ? 3 : int(n);
}

void erase_value(std::vector<std::int32_t>& list, std::int32_t value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

WorldBody& body_of(WorldToi& w, int fixture) { return w.bodies[std::size_t(w.fixtures[std::size_t(fixture)].body)]; }

}  // namespace

// A shared non-zero group decides alone: positive collides, negative does not. Otherwise each
// side's mask must accept the other's category. Category 2 with mask 4 against category 4 with
// mask 1 fails, because 1 & 2 is 0.
bool filters_match(const CollisionFilter& a, const CollisionFilter& b) {
    if (a.group == b.group && a.group != 0) return a.group > 0;
    return (b.mask_bits & a.category_bits) != 0 && (a.mask_bits & b.category_bits) != 0;
}

// The listener's filter comes last, so it is asked just about pairs that the built-in rules allow.
bool pair_may_collide(WorldToi& world, int fixture_a, int fixture_b, const ContactListeners& listeners) {
    const WorldFixture& fa = world.fixtures.at(std::size_t(fixture_a));
    const WorldFixture& fb = world.fixtures.at(std::size_t(fixture_b));
    const WorldBody& ba = world.bodies[std::size_t(fa.body)];
    const WorldBody& bb = world.bodies[std::size_t(fb.body)];
    bool joined = false;
    for (const int j : bb.joint_list) {
        const WorldJoint& joint = world.joints[std::size_t(j)];
        // The list belongs to B's body, so finding A's body at either end means the joint links
        // the two. One such joint with collide_connected off is enough to block the pair.
        if (joint.alive && !joint.collide_connected && (joint.def.body_a == fa.body || joint.def.body_b == fa.body)) {
            joined = true;
            break;
        }
    }
    if (fa.body == fb.body) return false;
    // Without a dynamic body on either side, no impulse could move anything.
    if ((ba.type != BodyType::dynamic && bb.type != BodyType::dynamic) || joined) return false;
    if (!filters_match(filter_of(fa), filter_of(fb))) return false;
    if (listeners.pair_filter) return listeners.pair_filter(world, fixture_a, fixture_b);
    return true;
}

// Friction is the geometric mean, so 0.4 and 0.9 give 0.6 and a frictionless side makes the
// contact frictionless. Restitution takes the larger value, so one bouncy side is enough.
ContactMaterial mix_contact_material(double friction_a, double friction_b, double restitution_a, double restitution_b) {
    return {std::sqrt(friction_a * friction_b), std::max(restitution_a, restitution_b)};
}

void find_new_contacts(WorldToi& world, const ContactListeners& listeners) {
    for (const auto& [proxy_a, proxy_b] : world.broad_phase.find_pairs()) {
        const BroadProxy& pa = world.broad_phase.proxies[std::size_t(proxy_a)];
        const BroadProxy& pb = world.broad_phase.proxies[std::size_t(proxy_b)];
        // Copied into locals because the order of the two sides may be swapped below.
        int fa = pa.fixture, fb = pb.fixture, ia = pa.piece, ib = pb.piece;
        if (!pair_may_collide(world, fa, fb, listeners)) continue;
        const int class_a = piece_class(world.fixtures[std::size_t(fa)].pieces[std::size_t(ia)]);
        // Two segments do not form a contact.
        if (class_a == 2 && piece_class(world.fixtures[std::size_t(fb)].pieces[std::size_t(ib)]) == 2) continue;

        bool exists = false;
        // Searching one body's list is enough, since a contact is entered in the lists of both.
        // Both orders are compared because creation may have swapped the sides.
        for (const int c : body_of(world, fb).contact_list) {
            const WorldContact& ct = world.contacts[std::size_t(c)];
            if (!ct.alive) continue;
            if ((ct.fixture_a == fa && ct.piece_a == ia && ct.fixture_b == fb && ct.piece_b == ib) ||
                (ct.fixture_a == fb && ct.piece_a == ib && ct.fixture_b == fa && ct.piece_b == ia)) {
                exists = true;
                break;
            }
        }
        if (exists) continue;

        const int class_b = piece_class(world.fixtures[std::size_t(fb)].pieces[std::size_t(ib)]);
        // Brings mixed pairs into a fixed order: a point goes second, and a segment goes before a
        // polygon. Point against polygon becomes polygon, point; polygon against segment becomes
        // segment, polygon. The piece indexes must be swapped along with the fixtures.
        if ((class_a == 1 && class_b != 1) || (class_a == 3 && class_b == 2)) {
            std::swap(fa, fb);
            std::swap(ia, ib);
        }
        const WorldFixture& fxa = world.fixtures[std::size_t(fa)];
        const WorldFixture& fxb = world.fixtures[std::size_t(fb)];
        WorldContact ct;
        ct.fixture_a = fa;
        ct.fixture_b = fb;
        ct.piece_a = ia;
        ct.piece_b = ib;
        ct.enabled = 1;
        ct.alive = 1;
        const ContactMaterial mat = mix_contact_material(fxa.friction, fxb.friction, fxa.restitution, fxb.restitution);
        ct.friction = mat.friction;
        ct.restitution = mat.restitution;
        const bool sensor = fxa.sensor || fxb.sensor;
        const int body_a = fxa.body;
        const int body_b = fxb.body;

        int index;
        if (!world.contact_free.empty()) {
            index = world.contact_free.back();
            world.contact_free.pop_back();
            world.contacts[std::size_t(index)] = ct;
        } else {
            index = int(world.contacts.size());
            world.contacts.push_back(ct);
        }
        // New contacts go to the front, so the lists run from newest to oldest.
        world.contact_list.insert(world.contact_list.begin(), index);
        WorldBody& ba = world.bodies[std::size_t(body_a)];
        WorldBody& bb = world.bodies[std::size_t(body_b)];
        ba.contact_list.insert(ba.contact_list.begin(), index);
        bb.contact_list.insert(bb.contact_list.begin(), index);
        // Sensor pairs give no physical response, so they leave sleeping bodies asleep.
        if (!sensor) {
            ba.wake();
            bb.wake();
        }
    }
}

// Recomputes the contact at the bodies' current transforms, then reports the change. The touching
// flag is stored before the listeners run, so they see the new state.
void update_contact(WorldToi& world, int contact, const ContactListeners& listeners) {
    WorldContact& ct = world.contacts.at(std::size_t(contact));
    const ContactManifold old_manifold = ct.manifold;
    const bool was_touching = ct.touching != 0;
    // Set again on each update, so a contact that was disabled stays so until the next one at
    // most.
    ct.enabled = 1;
    const WorldFixture& fa = world.fixtures[std::size_t(ct.fixture_a)];
    const WorldFixture& fb = world.fixtures[std::size_t(ct.fixture_b)];
    WorldBody& ba = world.bodies[std::size_t(fa.body)];
    WorldBody& bb = world.bodies[std::size_t(fb.body)];
    const FixturePiece& pa = fa.pieces[std::size_t(ct.piece_a)];
    const FixturePiece& pb = fb.pieces[std::size_t(ct.piece_b)];
    const bool sensor = fa.sensor || fb.sensor;

    bool touching;
    if (sensor) {
        touching = pieces_overlap(make_distance_proxy(pa), ba.transform, make_distance_proxy(pb), bb.transform);
        // An empty manifold gives the solver no points, so a sensor detects overlap without
        // pushing.
        ct.manifold = ContactManifold{};
    } else {
        const ContactManifold m = compute_manifold(pa, ba.transform, pb, bb.transform);
        const ContactImpulse old_impulses[2] = {ct.impulses[0], ct.impulses[1]};
        ct.manifold = m;
        touching = m.point_count > 0;
        for (int i = 0; i < 2; ++i) ct.impulses[i] = {};
        for (int i = 0; i < m.point_count; ++i) {
            for (int j = 0; j < old_manifold.point_count; ++j) {
                // Points are matched by id, not by position in the array. If the old ids were 7, 9
                // and the new ones are 9, 7, each impulse follows its point; a point without a
                // match starts from zero. This is what gives warm starting a useful first guess.
                if (old_manifold.points[j].id == m.points[i].id) {
                    ct.impulses[i] = old_impulses[j];
                    break;
                }
            }
        }
        // Waking just on a change lets bodies in steady contact fall asleep.
        if (touching != was_touching) {
            ba.wake();
            bb.wake();
        }
    }
    ct.touching = touching ? 1 : 0;

    if (!was_touching && touching && listeners.touch_begin) listeners.touch_begin(world, contact);
    if (was_touching && !touching && listeners.touch_end) listeners.touch_end(world, contact);
    // Runs on every update of a touching, non-sensor contact, not just the first, and passes the
    // previous manifold for comparison.
    if (!sensor && touching && listeners.pre_solve) listeners.pre_solve(world, contact, old_manifold);
}

// Removes the index from all three lists but leaves the slot and its alive flag to the caller. The
// fixture indexes in the slot must still be valid, as they lead to the bodies.
void unlink_contact(WorldToi& world, int contact) {
    const WorldContact& ct = world.contacts[std::size_t(contact)];
    erase_value(body_of(world, ct.fixture_a).contact_list, contact);
    erase_value(body_of(world, ct.fixture_b).contact_list, contact);
    erase_value(world.contact_list, contact);
}

void destroy_contact(WorldToi& world, int contact, const ContactListeners& listeners) {
    // The listener is told while the contact is still linked and its data intact.
    if (world.contacts.at(std::size_t(contact)).touching && listeners.touch_end) listeners.touch_end(world, contact);
    unlink_contact(world, contact);
    // Looked up after the listener has run, so no reference is held across a call that receives
    // the world.
    WorldContact& ct = world.contacts[std::size_t(contact)];
    ct.alive = 0;
    world.contact_free.push_back(contact);
}

// Destroying a contact twice would put its slot on the free list twice, and two later contacts
// would then share it. Use this when an index may already be dead.
void destroy_contact_if_alive(WorldToi& world, int contact, const ContactListeners& listeners) {
    if (world.contacts.at(std::size_t(contact)).alive) destroy_contact(world, contact, listeners);
}

void refresh_contacts(WorldToi& world, const ContactListeners& listeners) {
    // Walks a copy because destroying a contact erases from the world's list. An entry in the copy
    // may have died in the meantime, hence the alive check.
    for (const int c : std::vector<std::int32_t>(world.contact_list)) {
        WorldContact& ct = world.contacts[std::size_t(c)];
        if (!ct.alive) continue;
        // Handled before the sleep test, so changed filters also take effect between sleeping
        // bodies.
        if (ct.refilter) {
            if (!pair_may_collide(world, ct.fixture_a, ct.fixture_b, listeners)) {
                destroy_contact(world, c, listeners);
                continue;
            }
            ct.refilter = 0;
        }
        const WorldFixture& fa = world.fixtures[std::size_t(ct.fixture_a)];
        const WorldFixture& fb = world.fixtures[std::size_t(ct.fixture_b)];
        const WorldBody& ba = world.bodies[std::size_t(fa.body)];
        const WorldBody& bb = world.bodies[std::size_t(fb.body)];
        const bool active_a = ba.awake && ba.type != BodyType::static_body;
        const bool active_b = bb.awake && bb.type != BodyType::static_body;
        // If neither body is awake and movable, nothing has changed and the contact is kept as it
        // is.
        if (!active_a && !active_b) continue;
        const BroadProxy& pa = world.broad_phase.proxies[std::size_t(fa.proxies[std::size_t(ct.piece_a)])];
        const BroadProxy& pb = world.broad_phase.proxies[std::size_t(fb.proxies[std::size_t(ct.piece_b)])];
        // Tests the fat boxes, not the exact shapes, so a contact outlives a small gap and is not
        // destroyed and rebuilt by slight movement.
        if (!aabb_overlap(pa.fat_box, pb.fat_box)) {
            destroy_contact(world, c, listeners);
            continue;
        }
        update_contact(world, c, listeners);
    }
}

}  // namespace kerva::cpu
