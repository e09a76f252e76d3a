// The rigid-body kernels over whole ticks on lavapipe: bodies filed through
// an unattached RigidBodyTable over the mapped rigid buffers, their shapes
// sent to the kernels' copy, ticks through the engine's simulation recording.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "gpu/entity_table.h"
#include "gpu/projectile_events.h"
#include "rigid_world.h"

namespace kr::test {
namespace {

// The cells that the body placement rule gives the solid pixels of a record.
std::set<std::pair<int, int>> solid_pixel_cells(const RigidWorld& w, int record, const std::vector<std::string>& rows) {
    const RigidBodyRecord& r = w.table.record(record);
    const RigidShapeHeader& hd = w.table.header(r.shape);
    std::set<std::pair<int, int>> cells;
    const double c = std::cos(double(r.angle)), s = std::sin(double(r.angle));
    for (size_t row = 0; row < rows.size(); ++row)
        for (size_t col = 0; col < rows[row].size(); ++col) {
            if (rows[row][col] != '#') continue;
            const double mx = double(col) + 0.5 - hd.centroid_x, my = double(row) + 0.5 - hd.centroid_y;
            cells.insert({int(std::floor(r.x + c * mx - s * my)), int(std::floor(r.y + s * mx + c * my))});
        }
    return cells;
}

TEST(RigidKernels, TheOwnerSlotFollowsItsBody) {
    RigidWorld w;
    const int slot = 5;
    w.upload_records(std::vector<EntityState>(8));
    const int record = w.add_body(full_block(10, 6), slot, 2.0, 3.0, 300.0, 200.0);
    ASSERT_EQ(record, 0);
    RigidBodyRecord& r = w.table.record(record);
    r.x = 320.25f;
    r.y = 180.5f;
    r.angle = 0.5f;
    w.run(1);

    // The origin is the pivot turned about the centroid (5, 3) with the body.
    const EntityState moved = w.ent(slot);
    const double dx = 2.0 - 5.0, dy = 3.0 - 3.0;
    EXPECT_NEAR(moved.a.x, 320.25 + std::cos(0.5) * dx - std::sin(0.5) * dy, 1e-3);
    EXPECT_NEAR(moved.a.y, 180.5 + std::sin(0.5) * dx + std::cos(0.5) * dy, 1e-3);
    EXPECT_FLOAT_EQ(moved.a.z, 0.5f);
}

TEST(RigidKernels, BodyCellsMarkExactlyTheSolidPixels) {
    const std::vector<std::string> ring = {
        "########", "#......#", "#..##..#", "#......#", "###..###", "..#..#..",
    };
    struct Case {
        const char* what;
        float x, y, angle;
    };
    const Case cases[] = {
        {"upright", 400.25f, 300.25f, 0.0f},
        {"a quarter turn", 500.25f, 250.25f, 1.5707964f},
    };
    RigidWorld w;
    std::vector<int> records;
    for (const Case& c : cases) {
        const int record = w.add_body(ring, -1, 0.0, 0.0, 0.0, 0.0);
        RigidBodyRecord& r = w.table.record(record);
        r.x = c.x;
        r.y = c.y;
        r.angle = c.angle;
        records.push_back(record);
    }
    w.run(1);

    const std::vector<uint32_t> marks = w.read_words(w.g.bodyCells, uint64_t(CellWorld::W) * CellWorld::H * 4);
    for (size_t k = 0; k < records.size(); ++k) {
        std::set<std::pair<int, int>> marked;
        for (int y = 0; y < CellWorld::H; ++y)
            for (int x = 0; x < CellWorld::W; ++x)
                if (marks[size_t(y) * CellWorld::W + x] == uint32_t(records[k] + 1)) marked.insert({x, y});
        EXPECT_EQ(marked, solid_pixel_cells(w, records[k], ring)) << cases[k].what;
    }
}

TEST(RigidKernels, DisplaceMovesSandFromUnderABodyAndKeepsIt) {
    RigidWorld w;
    w.fill(380, 300, 60, 30, "sand");
    const size_t sand_before = w.count("sand");
    // Half of it in the sand, half in the air above.
    const int record = w.add_body(full_block(12, 12), -1, 0.0, 0.0, 404.0, 294.0);
    w.upload();
    w.run(2);
    w.read_back();

    EXPECT_EQ(w.count("sand"), sand_before);
    const uint32_t sand = uint32_t(w.material("sand"));
    int under = 0;
    for (const auto& [x, y] : solid_pixel_cells(w, record, full_block(12, 12))) under += w.material_at(x, y) == sand;
    EXPECT_EQ(under, 0);
}

TEST(RigidKernels, WithGpuRigidABodyFallsOntoRockAndSleeps) {
    RigidWorld w;
    const int rock_top = 400;
    w.fill(200, rock_top, 400, 40, "rock");
    w.upload();
    // A 12 x 12 crate whose bottom is 40 pixels above the rock.
    const int record = w.add_body(full_block(12, 12), -1, 0.0, 0.0, 394.0, double(rock_top - 40 - 12));
    w.inputs.gpu_rigid = true;
    w.speed = 0;  // the rock stays as it is: no cell movement or reactions

    int asleep_at = -1;
    for (int tick = 10; tick <= 300 && asleep_at < 0; tick += 10) {
        w.run(10);
        if (w.table.record(record).flags & rigid_flag::asleep) asleep_at = tick;
    }
    ASSERT_GT(asleep_at, 0) << "still awake after 300 ticks";
    const RigidBodyRecord& r = w.table.record(record);
    const RigidShapeHeader& hd = w.table.header(r.shape);
    EXPECT_NEAR(r.y - hd.centroid_y + 12.0, double(rock_top), 1.5);
    EXPECT_NEAR(r.x, 394.0 + hd.centroid_x, 1.0);
    EXPECT_NEAR(r.angle, 0.0, 0.05);
    EXPECT_EQ(r.vx, 0.0f);
    EXPECT_EQ(r.vy, 0.0f);
}

// Half floats (x low, y high) as the float whose bits they are.
float halves(float x, float y) {
    auto half = [](float f) {
        if (f == 0.0f) return 0u;
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return uint32_t(((b >> 16) & 0x8000u) | ((((b >> 23) & 0xFFu) - 112u) << 10) | ((b >> 13) & 0x3FFu));
    };
    const uint32_t bits = half(x) | (half(y) << 16);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST(RigidKernels, WithGpuRigidEventsSteerPushAndBlastTheirBodiesAwake) {
    RigidWorld w;
    w.inputs.gpu_rigid = true;
    w.speed = 0;
    // Four sleeping 12 x 12 bodies in the air, owned by slots 1 to 4.
    std::vector<int> bodies;
    for (int k = 0; k < 4; ++k) {
        bodies.push_back(w.add_body(full_block(12, 12), k + 1, 0.0, 0.0, 100.0 + 100.0 * k, 100.0));
        w.table.record(bodies.back()).flags |= rigid_flag::asleep;
    }
    auto centre = [&](int k) { return std::pair<float, float>{w.table.record(k).x, w.table.record(k).y}; };
    auto* events = static_cast<ProjectileEvents*>(w.mapped.fxXevPtr);
    const auto [x0, y0] = centre(bodies[0]);
    const auto [x2, y2] = centre(bodies[2]);
    const auto [x3, y3] = centre(bodies[3]);
    const ProjectileEvent list[] = {
        {x0, y0 - 2.0f, 8.0f, 3.0f},                                 // a blast 2 pixels above body 0's centre
        {6.0f, 0.0f, xev_code::body_velocity - 2, halves(1.2f, 0)},  // steer slot 2 fully to (1.2, 0) per six
        {x2, y2, xev_code::body_impulse - 3, halves(60.0f, 0)},      // an impulse at body 2's centre
        {x3, y3, xev_code::script_shot, 1.0f},                       // a pair whose second record
        {x3, y3, 30.0f, 5.0f},                                       // is no blast on body 3
    };
    events->count = 5;
    std::memcpy(events->events, list, sizeof list);
    w.run(1);

    const double k = 3.0 / std::sqrt(144.0 / 20.0);  // the blast's push on a 144-pixel body at its centre
    const float g = 1.0f / 30.0f;                    // the tick's gravity once awake
    struct Expect {
        const char* what;
        double vx, vy, omega;
    };
    const Expect expected[] = {
        {"blasted straight up", 0.0, -k + g, -0.05 * k},
        {"steered", 0.2, g, 0.0},
        {"pushed", 60.0 / 144.0 * 10.0 / 60.0, g, 0.0},
    };
    for (int i = 0; i < 3; ++i) {
        const RigidBodyRecord& r = w.table.record(bodies[size_t(i)]);
        EXPECT_EQ(r.flags & rigid_flag::asleep, 0u) << expected[i].what;
        EXPECT_NEAR(r.vx, expected[i].vx, 1e-3) << expected[i].what;
        EXPECT_NEAR(r.vy, expected[i].vy, 1e-3) << expected[i].what;
        EXPECT_NEAR(r.omega, expected[i].omega, 1e-4) << expected[i].what;
    }
    EXPECT_NE(w.table.record(bodies[3]).flags & rigid_flag::asleep, 0u);
    EXPECT_EQ(events->count, 0u);  // the tick's events are used up
}

TEST(RigidKernels, BurningBodiesReportTheirBurntPixelsAndNoneFromIndex4096) {
    RigidWorld w;
    w.speed = 0;  // the burning cells stay as they are
    const uint32_t wood = uint32_t(w.material("wood"));
    for (int y = 190; y < 250; ++y)
        for (int x = 90; x < 230; ++x) w.cell(x, y) = wood | (1u << 27);
    w.upload();
    // A 128 x 40 wooden body over the fire (5,120 pixels: more than a state
    // block holds), and a body of another slot whose block follows it.
    std::vector<EntityState> slots(3);
    slots[1].ex5.x = 3;                   // fire hit points: three ticks to burn out
    slots[1].ex5.z = float(wood) + 1.0f;  // the body's material + 1
    w.upload_records(slots);
    const int big = w.add_body(full_block(128, 40), 1, 0.0, 0.0, 100.0, 200.0);
    const int next = w.add_body(full_block(8, 8), 2, 0.0, 0.0, 500.0, 100.0);

    std::map<int, int> reported;  // pixel -> times
    int other = 0;
    for (int tick = 0; tick < 30; ++tick) {
        w.run(1);
        const uint32_t n = w.ctrl_word(kBurntReportCountByte / 4);
        ASSERT_LE(n, kBurntReportsMax);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = kBurntReportsByte / 4 + 4 * i;
            if (int(w.ctrl_word(at)) == big)
                ++reported[int(w.ctrl_word(at + 1))];
            else
                ++other;
        }
        w.set_ctrl(kBurntReportCountByte / 4, 0);
    }
    EXPECT_EQ(other, 0);
    ASSERT_EQ(reported.size(), size_t(kBodyPixelBlockWords));
    EXPECT_EQ(reported.begin()->first, 0);
    EXPECT_EQ(reported.rbegin()->first, int(kBodyPixelBlockWords) - 1);
    for (const auto& [pixel, times] : reported) ASSERT_EQ(times, 1) << pixel;
    const std::vector<uint32_t> states = w.read_words(w.g.work41, 2 * kBodyPixelBlockBytes);
    for (uint32_t i = 0; i < kBodyPixelBlockWords; ++i) {
        ASSERT_NE(states[i] & kBodyPixelBurnt, 0u) << i;
        ASSERT_EQ(states[kBodyPixelBlockWords + i], 0u) << "the next record's block, word " << i;
    }
    EXPECT_EQ(w.table.record(big).kernel_word, 0u);  // burnt out: nothing burns any more
    EXPECT_EQ(w.table.record(next).kernel_word, 0u);
}

}  // namespace
}  // namespace kr::test
