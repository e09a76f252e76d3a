#pragma once
// The switches of the test and diagnostic hooks of the materials step, parsed
// once at start-up. A switch whose value does not match its format is unset.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// World cells x0..x1, y0..y1, bounds included.
struct CellBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct TestSpawnSwitch {  // KR_TESTSPAWN, KR_TESTSPAWN_UP, KR_TESTSPAWN_DX
    std::vector<std::string> files;
    double up = 0, dx = 0;
};

struct TestShotSwitch {  // KR_TESTSHOT, KR_TESTSHOTFILE, KR_TESTSHOTDX, KR_TESTSHOTDY, KR_TESTSHOTAT
    int frame = 0;
    std::string file = "data/entities/projectiles/ice.xml";
    double dx = 900, dy = 0;
    std::optional<std::pair<double, double>> at;  // instead of the spawn point + (0, -6)
};

struct MatBoxSwitch {  // KR_MATBOX, KR_MATBOX_MAP
    CellBox box;
    int every = 30;
    bool map = false;
};

struct ListFileSwitch {  // KR_LISTFILE, KR_LISTFILE_EVERY
    std::string text;
    int every = 300;
};

struct TestHitSwitch {  // KR_TESTHIT
    int frame = 0;
    double damage = 1;
    std::string file;  // empty: the test-spawn entities
};

struct BlastSpawnSwitch {  // KR_BLASTSPAWN
    int frame = 0;
    double dx = 0, dy = 0;  // from the first test-spawn entity
    double radius = 0;
    double durability = 100;
    double energy = 20000;
};

struct SolidCountSwitch {  // KR_SOLIDCOUNT, KR_SOLIDBOX
    int period = 0;
    CellBox box{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
};

struct CellHistSwitch {  // KR_CELLHIST
    int x = 0, y = 0, width = 0, height = 0;
};

struct FireTestSwitch {  // KR_FIRETEST
    int frame = 0;
    float dx = 0, dy = 0;
};

struct BounceFxSwitch {  // KR_BOUNCEFXAT
    int frame = 0;
    float dx = 0, dy = 0;
    int second = 0;  // the second shot's frame
};

struct BombAtSwitch {  // KR_BOMBAT
    int frame = 0;
    float dx = 0, dy = 0, vx = 0, vy = 0;
};

struct TestHookSwitches {
    std::optional<TestSpawnSwitch> test_spawn;
    std::optional<TestShotSwitch> test_shot;
    std::optional<MatBoxSwitch> mat_box;
    std::optional<ListFileSwitch> list_file;
    std::optional<TestHitSwitch> test_hit;
    std::optional<BlastSpawnSwitch> blast_spawn;
    std::optional<SolidCountSwitch> solid_count;
    bool fire_count = false;  // KR_FIRECOUNT
    std::optional<CellHistSwitch> cell_hist;
    std::optional<FireTestSwitch> fire_test;
    std::optional<BounceFxSwitch> bounce_fx;
    std::optional<BombAtSwitch> bomb_at;
};

// The text of a switch by name, none when unset.
using SwitchText = std::function<std::optional<std::string>(const char* name)>;
TestHookSwitches parse_test_hook_switches(const SwitchText& text);

}  // namespace kr
