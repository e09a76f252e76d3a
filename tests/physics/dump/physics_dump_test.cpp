/*
 * Runs the physics dump into a scratch folder and reads the written files back. The Dump fixture
 * wires a physics system, a pose history and cell planes into the dump's sources, and write sets
 * the frame, runs the dump and keeps what it printed. The tests then check the folder name, the
 * printed line, the pose rows, the binary planes and the failure path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "../../scratch_folder.h"
#include "physics/frame_dump.h"
#include "physics/phys_system.h"

namespace kr {
namespace {

// Binary mode keeps line ends and bytes as they are, which the exact size check on the planes
// relies on.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sources point at the other members and the recorder captures this, so a Dump has to stay
// where it was built. They are wired in the constructor body, when all members exist.
struct Dump {
    test::ScratchFolder scratch{"kr_physics_dump"};
    phys::PhysSystem system;
    PoseHistory poses;
    // Two planes of 1024 x 576 cells lie one after the other in this buffer.
    std::vector<uint32_t> planes = std::vector<uint32_t>(2 * 1024 * 576, 7);
    PhysicsDumpSources s;

    Dump() {
        s.system = &system;
        s.poses = &poses;
        s.record_poses = [this](int frame) {
            PoseFrame f{frame, {PoseRow{}}};
            f.rows[0].snap.body = 3;
            // The quotes in the name test the escaping in the CSV file.
            f.rows[0].file = "data/\"odd\".xml";
            poses.push_back(f);
        };
        s.planes = planes.data();
        s.planes_x = -512;
        s.planes_y = 100;
        s.program_folder = scratch.path().string();
    }
    PhysicsDumpResult write(int frame) {
        // The second argument is fixed so that the folder name can be predicted. The captured
        // output must be fetched after the run, or later tests would print into it.
        s.frame = frame;
        testing::internal::CaptureStdout();
        PhysicsDumpResult r = run_physics_dump(s, 1765700000000);
        printed = testing::internal::GetCapturedStdout();
        return r;
    }
    std::string printed;
};

// A dump at frame 500 wants the poses of frame 499. The history ends at 400, so the recorder is
// called for 499 and its frame is appended.
TEST(PhysicsDump, DumpAt500HoldsOnlyPoseFrame499) {
    Dump d;
    d.poses.push_back({400, {PoseRow{}}});  // an old frame is kept; only 499 is added
    const PhysicsDumpResult r = d.write(500);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.folder, (d.scratch.path() / "debug" / "rigid_1765700000000_f500").string());
    EXPECT_EQ(d.printed, "physics dump saved: " + r.folder + "\n");
    const std::string context = read_file(std::filesystem::path(r.folder) / "context.txt");
    EXPECT_NE(context.find("\nframe=500\nphysics_frame=499\n"), std::string::npos) << context;
    std::istringstream poses(read_file(std::filesystem::path(r.folder) / "poses.csv"));
    std::string line;
    std::getline(poses, line);
    EXPECT_EQ(line.rfind("frame,body,cpu,", 0), 0u);
    std::vector<std::string> rows;
    while (std::getline(poses, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("400,", 0), 0u);
    // A quote inside the name is written as a backslash and a quote, and the whole name stands in
    // quotes.
    EXPECT_EQ(rows[1].rfind("499,3,-1,-1,-1,0,\"data/\\\"odd\\\".xml\",", 0), 0u) << rows[1];

    // The decision rests on the frame number alone: the frame 499 given here has no rows, and
    // still nothing is recorded.
    d.poses = {{499, {}}};  // the history already ends with the previous frame: nothing is added
    ASSERT_TRUE(d.write(500).saved);
    EXPECT_EQ(d.poses.size(), 1u);
}

TEST(PhysicsDump, CellPlanesAreHeaderAndWholeWindow) {
    Dump d;
    const PhysicsDumpResult r = d.write(30);
    ASSERT_TRUE(r.saved);
    for (const char* name : {"cells.bin", "terrain_age.bin"}) {
        const std::string bytes = read_file(std::filesystem::path(r.folder) / name);
        // The header is six 32-bit integers, 24 bytes, and the plane 1024 x 576 x 4 = 2359296
        // bytes, together 2359320.
        ASSERT_EQ(bytes.size(), 2359320u) << name;
        EXPECT_EQ(bytes.substr(0, 4), "RBC1");
        int32_t header[6];
        std::memcpy(header, bytes.data(), sizeof header);
        // The first integer holds the four letters checked above. Then come the window's x and y,
        // and the last one is the frame.
        EXPECT_EQ(header[1], -512);
        EXPECT_EQ(header[2], 100);
        EXPECT_EQ(header[5], 30);
    }
    for (const char* name : {"colliders.csv", "contacts.csv", "allocation.txt", "sprites.csv", "materials.csv"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(r.folder) / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(r.folder) / "entities.csv"));  // no entity world
}

TEST(PhysicsDump, UnwritableFolderFailsAndReturns) {
    Dump d;
    // A plain file stands where the program folder should be, so no folder can be made below it.
    // The dump must report this by its result and its printed line and not by an exception.
    std::ofstream(d.scratch / "program") << "a file, not a folder";
    d.s.program_folder = (d.scratch / "program").string();
    const PhysicsDumpResult r = d.write(12);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(d.printed, "physics dump FAILED: " + r.folder + "\n");
}

}  // namespace
}  // namespace kr
