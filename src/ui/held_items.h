#pragma once
// Held things: the HUD rows of the four wand and four flask slots and the
// wand in the hand (mana, delays, cards), and what fx_hand draws in the world
// from the HandPool: the held picture (cached in the pool once for the run,
// addressed through the player's hand lanes with its aim, grip and recoil),
// the player's arm and the pictures NPCs hold.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "gpu/hand_pool.h"
#include "ui/sprite_hotspots.h"

namespace kr {

class EntityRuntime;
class GunRuntime;
class PlayerInventory;
class Wak;
struct EntityState;
struct HudFrame;
struct Image;
struct ItemImages;
struct NpcItem;

// Held pictures copied into the pool, by picture, for the run.
struct HandPictureCache {
    std::map<const Image*, std::uint32_t> offsets;  // pool word of each picture
    std::uint32_t next = hand_pool::pictures;
};

inline constexpr int kHandPictureTexels = 4096;

// The pool word where the picture's texels lie, copied there on first sight; -1 for a picture of more than
// 4096 texels or one that no longer fits below the NPC records.
std::int64_t hand_picture_offset(HandPictureCache& cache, std::span<std::uint32_t> pool, const Image& picture);

struct ArmState {
    bool loaded = false;
    std::int32_t width = 0, height = 0;
    float pivot_x = 0, pivot_y = 0, hand_x = 0, hand_y = 0;
};

inline constexpr const char* kPlayerArmXml = "data/enemies_gfx/player_arm.xml";
inline constexpr const char* kPlayerArmPng = "data/enemies_gfx/player_arm.png";

// The player's hand lanes: ex15 (aim x, aim y, visible, rotation), ex17 (picture word, width, height, 0),
// ex18 (grip x, grip y, recoil offset, 0).
using HandLanes = std::array<float, 12>;

struct HeldItemsState {
    HandPictureCache pictures;
    bool arm_tried = false;
    ArmState arm;
    bool lanes_sent = false;
    HandLanes lanes{};  // as last uploaded
};

// The HUD rows of the slots and of the held wand.
struct SlotRowsFrame {
    ItemImages& items;
    const PlayerInventory& inventory;
    GunRuntime* gun = nullptr;  // null or not ready: no held wand
    int selected_wand_slot = 0;
    int selected_item_slot = -1;  // -1: a wand in hand
    int frame = 0;
};
void fill_slot_rows(HudFrame& hud, const SlotRowsFrame& f);

// The flask row's text: "empty flask", or "flask: " + material + (" " or " mix ") + the amount.
std::string flask_row_text(const std::string& material, int materials, double total);

// What the player's hand shows this frame.
struct HandFrame {
    ItemImages& items;
    const PlayerInventory& inventory;
    GunRuntime* gun = nullptr;
    int selected_wand_slot = 0;
    int selected_item_slot = -1;
    bool player = false;  // the player exists and is not polymorphed
    bool paused = false;
    const EntityState* record = nullptr;  // the player's record
    bool aim_known = false;               // the mouse's world point, else 100 cells ahead
    double aim_x = 0, aim_y = 0;
    std::span<std::uint32_t> pool;  // the HandPool; empty: nothing is held visibly
    double& recoil;                 // the cast's wand kick, decayed here
};
// The lanes the player's record gets; visible 0 when nothing is shown.
HandLanes hand_lanes(HeldItemsState& s, const HandFrame& f);

// Sends the lanes into the player's record (slot 0) when they differ from the last ones sent.
void send_hand_lanes(HeldItemsState& s, const HandLanes& lanes, std::span<EntityState> ents,
                     const std::function<void(int slot, std::size_t offset, std::size_t len)>& upload);

// The arm: loaded once from the arm sprite's "hand" hotspot and picture (at most 5 x 5 texels), then each
// frame its header words at the player's right_arm_root hotspot, or word 0 cleared.
struct ArmFrame {
    const Wak* wak = nullptr;
    SpriteHotspots* hotspots = nullptr;
    EntityRuntime* world = nullptr;
    HotspotFrame at;
    int player = 0;  // entity; 0 none
    const EntityState* record = nullptr;
    std::span<std::uint32_t> pool;
    bool log = false;  // KR_ARMLOG
};
void update_arm(HeldItemsState& s, const ArmFrame& f);

// The NPCs' held pictures, at most 10 records, then their count.
struct NpcHandsFrame {
    ItemImages& items;
    const std::map<int, NpcItem>& npcs;
    std::span<const EntityState> records;  // one per slot in use
    std::function<bool(int entity)> parked = {};
    std::span<std::uint32_t> pool;
    int frame = 0;
    bool log = false;  // KR_HANDLOG
};
void update_npc_hands(HeldItemsState& s, const NpcHandsFrame& f);

}  // namespace kr
