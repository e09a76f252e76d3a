// Kernels whose results must not depend on thread timing. Each scene runs in
// four child processes of this program: lavapipe with 1 and with 8 threads,
// each with the invocations in their order and reversed (control word
// kCtrlReverseOrder). A child writes the buffers the scene leaves into a file;
// the parent compares the four files byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "child_runs.h"
#include "gpu/ctrl_record.h"
#include "gpu/work63_layout.h"
#include "projectile_world.h"
#include "rigid_world.h"

namespace kr::test {
namespace {

constexpr const char* kOutVar = "KR_KERNEL_ORDER_OUT";
constexpr const char* kReversedVar = "KR_KERNEL_ORDER_REVERSED";

struct Dump {
    std::vector<char> bytes;
    void add(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
    template <typename T>
    void add(const std::vector<T>& v) {
        add(v.data(), v.size() * sizeof(T));
    }
};

// In a child: the scene's dump into the file the parent named; false in the parent.
bool child_writes(const Dump& d) { return test::child_writes(kOutVar, d.bytes); }
bool in_child() { return !child_out(kOutVar).empty(); }
uint32_t reversed() { return in_child() && std::string(std::getenv(kReversedVar)) == "1" ? 1u : 0u; }

// Runs this test in a child with the thread count and order; its dump.
std::vector<char> run_child(int threads, bool reverse) {
    return run_test_in_child(kOutVar, threads, {std::string(kReversedVar) + "=" + (reverse ? "1" : "0")},
                             std::to_string(threads) + (reverse ? "r" : "f"));
}

void expect_same_in_every_order() {
    const std::vector<char> first = run_child(1, false);
    ASSERT_FALSE(first.empty());
    for (const auto& [threads, reverse] : {std::pair{1, true}, {8, false}, {8, true}})
        EXPECT_TRUE(run_child(threads, reverse) == first) << threads << " threads, reversed " << reverse;
}

constexpr std::string_view kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" durability="8" />
)";

constexpr const char* kStill = R"(<VelocityComponent gravity_y="0" air_friction="0"/>)";

// A dud dies at its first step, exploding over its neighbours and filling the
// blast with rock; a knocker flies into the creature and pushes it.
ProjectileStepWorld& projectile_world() {
    static ProjectileStepWorld w(
        kMaterials,
        {
            {"data/dud.xml", std::string("<Entity><ProjectileComponent lifetime=\"1\" on_death_explode=\"1\">"
                                         "<config_explosion explosion_radius=\"3\" create_cell_material=\"rock\" "
                                         "create_cell_probability=\"50\"/></ProjectileComponent>") +
                                 kStill + "</Entity>"},
            {"data/spark.xml", std::string("<Entity><ProjectileComponent speed_min=\"60\" speed_max=\"60\" "
                                           "lifetime=\"200\"/>") +
                                   kStill + "</Entity>"},
            {"data/knocker.xml", std::string("<Entity><ProjectileComponent speed_min=\"300\" speed_max=\"300\" "
                                             "lifetime=\"200\" knockback_force=\"0.5\"/>") +
                                     kStill + "</Entity>"},
        });
    return w;
}

// 40 knockers hit the creature in slot 1 in the same tick; 1,200 duds with a
// payload on their death die together over one place: more explosions,
// fills, events and triggers than the queues hold.
TEST(KernelOrder, ProjStepExplosionsEventsTriggersAndKnockback) {
    if (!in_child()) return expect_same_in_every_order();
    ProjectileStepWorld& w = projectile_world();
    w.restart();
    w.set_ctrl(kCtrlReverseOrder, reversed());
    const EntityState records[2] = {EntityState(), creature_at(300, 400, 1)};
    w.upload_records(records);
    ASSERT_TRUE(w.shoot("data/knocker.xml", 295.5f, 400.5f, 1, 0, 40, 1, 0));
    for (int k = 0; k < 6; ++k) {
        Shot shot;
        for (int i = 0; i < 200; ++i) {
            ShotProjectile dud{"data/dud.xml", "", {}};
            auto payload = std::make_unique<Shot>();
            payload->projectiles.push_back({"data/spark.xml", "", {}});
            dud.triggers.push_back({3, 0, std::move(payload)});
            shot.projectiles.push_back(std::move(dud));
        }
        ASSERT_TRUE(w.shoot(shot, 500.5f + k, 100.5f, 1, 0));
    }
    w.run_ticks(1);

    Dump d;
    const ProjectileEvents* ev = w.events();
    EXPECT_EQ(ev->count, kProjectileEventsMax);
    d.add(ev, sizeof(ProjectileEvents));
    EXPECT_EQ(w.edit_count(), kEditsMaxRecords);
    d.add(w.mapped.editsPtr, kEditsBytes);
    const std::vector<uint32_t> work63 = w.read_words(w.g.work63, kWork63TriggersEndWord);
    EXPECT_EQ(work63[kWork63TriggersWord], 1024u) << "the trigger queue is full";
    d.add(work63.data() + kWork63TriggersWord, (kWork63TriggersEndWord - kWork63TriggersWord) * 4);
    const EntityState hit = w.read_records()[1];
    EXPECT_EQ(hit.x.x, 40 * 100) << "every hit's damage of 0.1 adds up";
    EXPECT_FLOAT_EQ(hit.ex11.y, 40 * 0.5f) << "every push of the tick adds up";
    EXPECT_FLOAT_EQ(hit.ex11.z, 0.0f);
    d.add(&hit, sizeof hit);
    d.add(w.read_words(w.g.fxCtl, 16400 / 4));
    // The next tick launches every payload the queue kept, in its order: a
    // spark each, flying high above the knockers' row.
    w.run_ticks(1);
    const std::vector<FProj> slots = w.slots();
    size_t sparks = 0;
    for (int s : ProjectileStepWorld::live(slots)) sparks += slots[size_t(s)].a.y < 250.0f ? 1 : 0;
    EXPECT_EQ(sparks, 1024u);
    d.add(slots);
    w.set_ctrl(kCtrlReverseOrder, 0);
    ASSERT_TRUE(child_writes(d));
}

// Five wooden bodies over fire burn out on the same ticks, 1,280 pixels at
// once, with room for 256 reports a tick.
TEST(KernelOrder, RigidBurnReports) {
    if (!in_child()) return expect_same_in_every_order();
    RigidWorld w;
    w.speed = 0;  // the burning cells stay as they are
    w.set_ctrl(kCtrlReverseOrder, reversed());
    const uint32_t wood = uint32_t(w.material("wood"));
    for (int y = 90; y < 150; ++y)
        for (int x = 90; x < 600; ++x) w.cell(x, y) = wood | (1u << 27);
    w.upload();
    std::vector<EntityState> slots(6);
    for (int k = 1; k < 6; ++k) {
        slots[size_t(k)].ex5.x = 3;                   // fire hit points: three ticks to burn out
        slots[size_t(k)].ex5.z = float(wood) + 1.0f;  // the body's material + 1
    }
    w.upload_records(slots);
    for (int k = 0; k < 5; ++k) w.add_body(full_block(16, 16), k + 1, 0.0, 0.0, 100.0 + 100.0 * k, 100.0);

    Dump d;
    uint32_t reports = 0;
    for (int tick = 0; tick < 12; ++tick) {
        w.run(1);
        const uint32_t n = w.ctrl_word(kBurntReportCountByte / 4);
        ASSERT_LE(n, kBurntReportsMax);
        reports += n;
        for (uint32_t i = 0; i < 1 + 4 * n; ++i) {
            const uint32_t word = i == 0 ? n : w.ctrl_word(kBurntReportsByte / 4 + i - 1);
            d.add(&word, 4);
        }
        w.set_ctrl(kBurntReportCountByte / 4, 0);
    }
    EXPECT_EQ(reports, 5u * 256u) << "every pixel burnt out and was reported once";
    d.add(w.read_words(w.g.work41, 5 * kBodyPixelBlockBytes));
    w.set_ctrl(kCtrlReverseOrder, 0);
    ASSERT_TRUE(child_writes(d));
}

}  // namespace
}  // namespace kr::test
