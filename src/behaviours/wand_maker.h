#pragma once
// The debug mode's wand maker: the values and spell lists a wand is composed
// from, loaded from the wand in the hand, written to it, or made into a new
// wand that the player picks up; the status line of the panel; and the watch
// that finds a new wand in the wand slots. The panel that shows it is the
// UI's (ui/wand_maker_panel.h). Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class EntityRuntime;
class PlayerInventory;
struct PlayerState;

struct WandMakerValues {
    bool shuffle = false;
    int32_t spells_per_cast = 1;
    int32_t cast_delay = 10;  // frames
    int32_t recharge = 20;    // frames
    int32_t mana_max = 1000;
    int32_t mana_charge = 500;
    int32_t capacity = 10;
    double spread = 0;  // degrees
    double speed = 1;   // multiplier
    std::vector<std::string> deck;
    std::vector<std::string> always_cast;
};

// The eight stepped values of the panel, in its row order.
enum class MakerStat { spells_per_cast, cast_delay, recharge, mana_max, mana_charge, capacity, spread, speed };
inline constexpr MakerStat kMakerStats[] = {MakerStat::spells_per_cast, MakerStat::cast_delay,  MakerStat::recharge,
                                            MakerStat::mana_max,        MakerStat::mana_charge, MakerStat::capacity,
                                            MakerStat::spread,          MakerStat::speed};

enum class MakerList { always_cast, deck };

// A wand being made: its cards from its own scripts are killed until the
// countdown ends, then the copy of the values taken at the start is written.
struct PendingWand {
    int entity = 0;
    int countdown = 0;
    WandMakerValues values;
};

// A wand handed to the player, looked for in the wand slots each frame.
struct WandWatch {
    int entity = 0;
    int countdown = 0;
};

inline constexpr const char* kMadeWandFile = "data/entities/items/wand_level_03.xml";
inline constexpr int kMakingFrames = 6;
inline constexpr int kWatchFrames = 30;

class WandMaker {
public:
    WandMakerValues values;
    std::string status;
    MakerList add_target = MakerList::deck;
    PendingWand pending;
    WandWatch watch;
    int made_wand = 0;  // the last wand made

    // Writes the values into every AbilityComponent of the wand and, when asked,
    // replaces its cards; then tells the inventory that the wand changed.
    static void write_wand(EntityRuntime& world, PlayerInventory* inventory, int wand, const WandMakerValues& values,
                           bool replace_cards);
    // The buttons. `held_wand` is the wand in the hand, 0 for none.
    void load_held(EntityRuntime& world, PlayerInventory* inventory, int held_wand);
    void apply_to_held(EntityRuntime& world, PlayerInventory* inventory, int held_wand);
    // Spawns the wand at the point and starts the creation with a copy of the values.
    void create_wand(EntityRuntime& world, double x, double y, bool announce = true);
    // KR_MAKERTEST's text: the deck, a '|' and the always-cast list, then a creation at the point.
    void make_test_wand(EntityRuntime& world, std::string_view lists, double x, double y);

    // A button's step of a value (shift: ten times as far), clamped to its range.
    void step(MakerStat stat, int direction, bool shift);
    // The capacity is at least the deck's length.
    void fit_capacity_to_deck();
    // The value's text as the panel shows it.
    std::string value_text(MakerStat stat) const;
    std::vector<std::string>& list(MakerList which) {
        return which == MakerList::deck ? values.deck : values.always_cast;
    }

    // One frame of the creation. The player (0: none) picks the finished wand up and it is watched.
    void update_creation(EntityRuntime& world, PlayerInventory* inventory, int player);
    // One frame of the watch: the wand slot that holds the watched wand (the watch
    // ends and the status says so), else -1. A watch of the last made wand that
    // runs out while no slot key is pending says the wand stayed on the ground.
    int update_watch(const PlayerInventory* inventory, bool slot_key_pending);
};

// The wand in the player's hand: the gun runtime's equipped wand while a wand slot is selected, else 0.
int held_wand(const PlayerState& player);

// The pieces between commas, in order, without the empty ones; blanks stay.
std::vector<std::string> split_comma_list(std::string_view text);

// Kills every child of the wand that is a card.
void kill_wand_cards(EntityRuntime& world, int wand);

}  // namespace kr
