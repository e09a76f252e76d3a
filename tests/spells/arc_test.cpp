// Arcs: their lifetime, the end they start from, bolts that explode where they
// strike, and material lines as mode-7 cell edits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "spells/bolt_fixture.h"
#include "spells/effect_generators.h"
#include "spells/lightning.h"

namespace kr {
namespace {

using test::BoltFixture;

// Adds a live target at (60.5, 20.5), 50 cells right of the arc's own entity at (10.5, 20.5) in
// the same row, and counts how often a lightning path is traced.
struct ArcFixture : BoltFixture {
    int target = entity_at(60.5, 20.5);
    int traced = 0;

    ArcFixture() {
        // The real tracer is copied before the member is replaced; calling through the member
        // instead would make the wrapper call itself. The wrapper holds this fixture's address, so
        // the fixture must not be copied or moved.
        auto real = ctx.trace_lightning_path;
        ctx.trace_lightning_path = [this, real](double sx, double sy, double tx, double ty, double& ox, double& oy) {
            ++traced;
            return real(sx, sy, tx, ty, ox, oy);
        };
    }
    // emplace leaves an existing key alone, so a test that passes its own mArcTarget keeps it.
    // Returns the new component's id.
    int arc(std::map<std::string, std::string> fields) {
        fields.emplace("mArcTarget", std::to_string(target));
        return world.add_component(twin.entity, "ArcComponent", fields);
    }
    void tick() { update_arc_components(ctx, twin, record(twin.entity)); }
    // Whether the arc generator's next draw keeps the arc starting at this entity.
    static bool starts_here() {
        // Draws from a copy, so the shared generator does not advance. The answer holds for the
        // next draw alone: ask right before the tick it should predict. Bit 16 of the state
        // decides.
        EffectLcg next = effect_generators().arc;
        next.draw();
        return ((next.state >> 16) & 1u) != 0;
    }
};

TEST(Arc, ActsForItsLifetimePlusOneTicksAndCountsDownWithoutATarget) {
    struct Case {
        const char* lifetime;  // null: missing
        const char* target;    // null: the live target
        int ticks_acting;      // of 70
        int traced;
    };
    // Lifetime 2 acts at 2, 1 and 0 and ends at -1, three ticks. Missing or empty text counts as
    // 60, hence 61. With target 0 or a dead one the count still runs, 6 ticks from 5, but no path
    // is traced.
    for (const Case c : {Case{nullptr, nullptr, 61, 61}, Case{"", nullptr, 61, 61}, Case{"2", nullptr, 3, 3},
                         Case{"-1", nullptr, 0, 0}, Case{"5", "0", 6, 0}, Case{"5", "dead", 6, 0}}) {
        ArcFixture f;
        std::map<std::string, std::string> fields{{"type", "LIGHTNING"}};
        if (c.lifetime) fields["lifetime"] = c.lifetime;
        const int arc = f.arc(fields);
        if (c.target && std::string(c.target) == "0") f.world.find_component(arc)->fields["mArcTarget"] = "0";
        if (c.target && std::string(c.target) == "dead") f.world.kill_entity(f.target);
        int acting = 0;
        // 70 ticks outlast the longest case of 61. A tick counts as acting when it changes the
        // lifetime text, which stops at -1.
        for (int t = 0; t < 70; ++t) {
            const std::string before = f.field(arc, "lifetime");
            f.tick();
            acting += f.field(arc, "lifetime") != before;
        }
        const char* name = c.lifetime ? c.lifetime : "missing";
        EXPECT_EQ(acting, c.ticks_acting) << name;
        EXPECT_EQ(f.traced, c.traced) << name;
        EXPECT_EQ(f.field(arc, "lifetime"), "-1") << name;
    }
}

TEST(Arc, ALightningArcStartsAtTheEndItsGeneratorPicksAndExplodesWhereItStrikes) {
    ArcFixture f;
    // The wall is one cell wide and stands between the two ends, so the bolt meets it whichever
    // end it starts from.
    f.put_column(30, "rock");
    f.ctx.log = true;
    f.arc({{"type", "1"}});
    // The explosion's settings come from a LightningComponent on the same entity; its damage must
    // arrive in the spawned explosion's fields.
    f.world.add_component(f.twin.entity, "LightningComponent", {{"config_explosion.damage", "2"}});
    // Asked before the tick, because the tick itself takes the draw.
    const bool here = ArcFixture::starts_here();
    testing::internal::CaptureStdout();
    f.tick();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(f.explosions.size(), 1u);
    const test::SpawnedExplosion& boom = f.explosions[0];
    // From this entity the bolt strikes the left face of the wall, from the target its right face.
    EXPECT_NEAR(boom.x, here ? 30 : 31, 1.0);
    EXPECT_EQ(boom.fields.at("damage"), "2");
    EXPECT_EQ(boom.shooter, 0);
    // The expected line is built from the recorded explosion, so the log must name the very point
    // where it was spawned.
    char line[128];
    std::snprintf(line, sizeof line, "frame 50: arc lightning of %d hits (%.0f, %.0f)\n", f.twin.entity, boom.x,
                  boom.y);
    EXPECT_EQ(out, line);
}

TEST(Arc, EndsInOneCellDrawOneEventOrAZeroLengthLine) {
    ArcFixture f;
    f.move(f.target, 10.5, 20.5);  // on this entity
    f.arc({{"type", "LIGHTNING"}});
    f.tick();
    EXPECT_EQ(f.events.size(), 1u);
    EXPECT_TRUE(f.explosions.empty());

    ArcFixture g;
    g.move(g.target, 10.5, 20.5);
    g.arc({{"type", "MATERIAL"}, {"material", "glass"}});
    g.tick();
    ASSERT_EQ(g.edits.size(), 1u);
    const EditRecord& e = g.edits[0];
    // A mode-7 edit stores the line's start in x and y and its end in radius and mode_a, so equal
    // pairs mean zero length.
    EXPECT_EQ(e.x, e.radius);
    EXPECT_EQ(e.y, e.mode_a);
}

TEST(Arc, AnyOtherTypeDrawsAMaterialLineStoppedByAnotherMaterial) {
    struct Case {
        const char* type;
        const char* in_the_way;  // on the cell column x = 40; null: nothing
        bool stopped;
    };
    // Empty text, numbers other than 1 and lower-case "lightning" all give a material line, so the
    // type name is case-sensitive. Glass does not stop a glass line, but rock and water do.
    for (const Case c : {Case{"2", nullptr, false}, Case{"", "rock", true}, Case{"lightning", "glass", false},
                         Case{"0", "water", true}}) {
        ArcFixture f;
        if (c.in_the_way) f.put_column(40, c.in_the_way);
        f.arc({{"type", c.type}, {"material", "glass"}});
        const bool here = ArcFixture::starts_here();
        f.tick();
        EXPECT_EQ(f.traced, 0) << c.type;
        ASSERT_EQ(f.edits.size(), 1u) << c.type;
        const EditRecord& e = f.edits[0];
        // The start is whichever end the generator picked, and the line runs toward the other one.
        const double ax = here ? 10.5 : 60.5, bx = here ? 60.5 : 10.5;
        EXPECT_EQ(e.x, float(ax)) << c.type;
        EXPECT_EQ(e.y, 20.5f);
        EXPECT_EQ(e.mode, 7.0f);
        EXPECT_EQ(e.material, float(test::bolt_materials().find("glass")->index));
        EXPECT_EQ(e.rate, 0.0f);
        EXPECT_EQ(e.mode_b, 0.0f);
        // From either side a stopped line ends inside column 40 itself, not in the cell before it;
        // an unstopped one reaches the far end exactly.
        if (c.stopped)
            EXPECT_EQ(std::floor(e.radius), 40) << c.type;
        else
            EXPECT_EQ(e.radius, float(bx)) << c.type;
        EXPECT_EQ(e.mode_a, 20.5f);
    }
}

TEST(Arc, AMaterialLineNeedsAKnownMaterialAndRoomInTheEditList) {
    ArcFixture f;
    // Rock at both ends makes the result independent of the generator's pick: the line is stopped
    // in its first cell.
    f.put(10, 20, "rock");
    f.put(60, 20, "rock");  // both start cells hold another material
    f.arc({{"type", "2"}, {"material", "glass"}});
    // An unknown material adds no edit, so the two arcs together leave one.
    f.arc({{"type", "2"}, {"material", "unobtainium"}});
    f.tick();
    ASSERT_EQ(f.edits.size(), 1u);
    EXPECT_EQ(f.edits[0].x, f.edits[0].radius);  // a line of length zero
    // Fills the list to 250 entries. The glass arc still has lifetime left and would add another,
    // so an unchanged size shows that the limit holds.
    f.edits.resize(250);
    f.tick();
    EXPECT_EQ(f.edits.size(), 250u);
}

}  // namespace
}  // namespace kr
