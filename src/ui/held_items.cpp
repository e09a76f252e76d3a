/*
 * Fills the HUD's item, wand and spell rows and writes the held pictures, the player's arm and the
 * NPCs' hands into data for the GPU. Hand pictures pass through hand_picture_offset, which copies
 * them once into the shared pool; HeldItemsState keeps that cache, the arm and the lanes last
 * sent. hand_lanes computes the player's values and send_hand_lanes stores and uploads them when
 * they change. update_arm and update_npc_hands write straight into their own ranges of the pool.
 */
#include "ui/held_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "behaviours/npc_held_items.h"
#include "behaviours/player_inventory.h"
#include "data/image.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/material_inventory.h"
#include "entities/material_inventory_summary.h"
#include "spells/fx_tables.h"
#include "spells/gun_runtime.h"
#include "spells/wand_item.h"
#include "ui/hud_frame.h"
#include "ui/item_images.h"
#include "ui/ui_image.h"

namespace kr {

namespace {

// Largest width and height, in texels, of the arm picture copied into the pool.
constexpr int kArmSide = 5;
constexpr double kAimAhead = 100;

// The pool holds 32-bit words, so floats are stored by their bit pattern: 1.0f becomes 0x3F800000,
// not 1.
std::uint32_t float_word(float v) {
    std::uint32_t w;
    std::memcpy(&w, &v, 4);
    return w;
}

void put_float(std::span<std::uint32_t> pool, std::uint32_t word, float v) { pool[word] = float_word(v); }

// The wand's grip as its sprite file's offsets give it, (0, height / 2) when unknown.
std::pair<float, float> wand_grip(ItemImages& items, int wand, const Image& picture) {
    const std::vector<int> abilities = items.world.get_components(wand, "AbilityComponent", "", true);
    const std::string file = first_component_field(items.world, abilities, "sprite_file");
    // The offsets are keyed by sprite file, so a wand whose file was never recorded takes the
    // default grip.
    const auto known = items.caches.wand_sprite_offsets.find(file);
    if (known != items.caches.wand_sprite_offsets.end()) return known->second;
    return {0.0f, float(picture.height) / 2};
}

// The fallback covers a missing or empty field; text that is not a number gives 0 from atof
// instead.
double ability_number(ItemImages& items, int wand, const char* field, double fallback) {
    const std::vector<int> abilities = items.world.get_components(wand, "AbilityComponent", "", true);
    const std::string text = first_component_field(items.world, abilities, field);
    return text.empty() ? fallback : std::atof(text.c_str());
}

// A selected item slot takes precedence: with item_slot 0 or more no wand is held, even if that
// item slot is empty. 0 means no wand.
int held_wand(const PlayerInventory& inv, int wand_slot, int item_slot) {
    if (item_slot >= 0 || wand_slot < 0 || wand_slot >= int(inv.wand_slots.size())) return 0;
    return inv.wand_slots[size_t(wand_slot)];
}

int held_item(const PlayerInventory& inv, int item_slot) {
    return item_slot >= 0 && item_slot < int(inv.item_slots.size()) ? inv.item_slots[size_t(item_slot)] : 0;
}

}  // namespace

// Returns an offset from the start of the pool, to which callers add kFxPoolEngineBase. The cache
// is keyed by the picture's address, so a picture must stay at that address with the same pixels.
// Space is handed out in sequence through cache.next and not taken back.
std::int64_t hand_picture_offset(HandPictureCache& cache, std::span<std::uint32_t> pool, const Image& picture) {
    const auto known = cache.offsets.find(&picture);
    if (known != cache.offsets.end()) return known->second;
    const std::int64_t texels = std::int64_t(picture.width) * picture.height;
    // Picture texels must end before the npc_count word, where the NPC data begins. A refused
    // picture is not cached, so the next call tests it again.
    if (picture.width < 1 || picture.height < 1 || texels > kHandPictureTexels ||
        cache.next + texels > hand_pool::npc_count || pool.size() < hand_pool::npc_count ||
        picture.pixels.size() < size_t(texels))
        return -1;
    std::copy_n(picture.pixels.begin(), texels, pool.begin() + cache.next);
    const std::uint32_t at = cache.next;
    cache.offsets.emplace(&picture, at);
    cache.next += std::uint32_t(texels);
    return at;
}

std::string flask_row_text(const std::string& material, int materials, double total) {
    if (materials == 0 || total <= 0) return "empty flask";
    std::string name = material;
    std::replace(name.begin(), name.end(), '_', ' ');
    return "flask: " + name + (materials > 1 ? " mix " : " ") + std::to_string(std::int64_t(total));
}

// Empty slots get a row too, so a row's index is also its slot's index. The lists are rebuilt from
// scratch on each call.
void fill_slot_rows(HudFrame& hud, const SlotRowsFrame& f) {
    ItemImages& items = f.items;
    const PlayerInventory& inv = f.inventory;
    const int wand = held_wand(inv, f.selected_wand_slot, f.selected_item_slot);
    hud.active_wand = wand ? f.selected_wand_slot : -1;
    hud.item_slots.clear();
    for (int item : inv.item_slots) {
        ItemSlot& row = hud.item_slots.emplace_back();
        if (!item) {
            row.hidden = true;
            continue;
        }
        std::string material;
        double total = 0;
        const int inventory = material_inventory_summary(items.world, item, material, total);
        const int kinds = inventory ? int(read_material_counts(items.world, inventory).size()) : 0;
        row.image = potion_icon(items, material, 1);
        // A total of 1000 is a full flask, so 250 gives 0.25.
        row.fill = float(total / 1000);
        row.name = flask_row_text(material, kinds, total);
    }
    // Item slots are numbered after four wand slots: item slot 2 becomes 6. Selecting an empty
    // slot gives -1.
    hud.active_slot = f.selected_item_slot >= 0 && held_item(inv, f.selected_item_slot) ? 4 + f.selected_item_slot : -1;
    hud.wand_slots.clear();
    GunRuntime* gun = f.gun && f.gun->ready() ? f.gun : nullptr;
    for (int w : inv.wand_slots) {
        WandSlot& row = hud.wand_slots.emplace_back();
        if (!w) continue;
        row.image = wand_sprite_image(items, w);
        row.name = wand_display_name(items.world, w, items.lua);
        if (!gun) continue;
        // The row shows the first positive count among the wand's cards. Failing that it shows 0
        // if some card is used up, and otherwise keeps its negative default: counts -1, 0, 5 show
        // 5, while -1, 0 show 0.
        bool used_up = false;
        for (const WandCard& card : gun->wand_cards(w)) {
            const int uses = gun->find_action(card.action_id) ? gun->card_uses_remaining(card.entity) : -1;
            if (uses > 0) {
                row.uses = uses;
                break;
            }
            used_up = used_up || uses == 0;
        }
        if (row.uses < 0 && used_up) row.uses = 0;
    }
    hud.spell_icons.clear();
    hud.spell_uses.clear();
    // The spell lists are already empty here, while mana and the wait frames keep whatever values
    // the frame held.
    if (!wand || !gun || gun->equipped_wand() == 0) return;
    hud.mana = float(gun->mana());
    hud.max_mana = float(gun->mana_max());
    hud.fire_wait_frames = gun->frames_until_next_fire(f.frame);
    hud.reload_frames = gun->frames_until_reloaded(f.frame);
    for (const WandCard& card : gun->wand_cards(gun->equipped_wand())) {
        const ActionInfo* action = gun->find_action(card.action_id);
        // An unknown action still adds a null picture and -1 uses, which keeps the two lists the
        // same length and in card order.
        hud.spell_icons.push_back(action ? ui_image(items.ui, action->sprite) : nullptr);
        hud.spell_uses.push_back(action ? gun->card_uses_remaining(card.entity) : -1);
    }
}

// Lanes 0 and 1 hold the aim, 2 the present flag, 3 the recoil rotation, 4 the picture's place in
// the pool, 5 and 6 its size, 8 and 9 the grip, and 10 the recoil offset. All zeros, the result of
// every early return, means that no hand is drawn.
HandLanes hand_lanes(HeldItemsState& s, const HandFrame& f) {
    HandLanes lanes{};
    ItemImages& items = f.items;
    const int item = held_item(f.inventory, f.selected_item_slot);
    const int wand = item ? 0 : held_wand(f.inventory, f.selected_wand_slot, f.selected_item_slot);
    const bool equipped = wand && f.gun && f.gun->ready() && f.gun->equipped_wand() != 0;
    // Recoil decays before the early returns, so it also fades with empty hands. This call still
    // uses the value from before the decay, which lets the full kick show once. At the default
    // speed of 15, a recoil of 1 drops to 0.75 in a tick.
    const double before = f.recoil;
    if (!f.paused) f.recoil = std::max(f.recoil - (wand ? ability_number(items, wand, "item_recoil_recovery_speed", 15) : 15) / 60, 0.0);
    if (!f.player || !f.record || (!item && !equipped) || f.pool.empty()) return lanes;
    const Image* picture = nullptr;
    if (item) {
        std::string material;
        double total = 0;
        material_inventory_summary(items.world, item, material, total);
        picture = potion_icon(items, material, 0);
    } else {
        picture = wand_sprite_image(items, wand);
    }
    if (!picture) return lanes;
    const std::int64_t offset = hand_picture_offset(s.pictures, f.pool, *picture);
    if (offset < 0) return lanes;
    const EntityState& r = *f.record;
    const double facing = r.st.y < 0 ? -1 : 1;
    // Without a known aim the hand points kAimAhead cells the way the player faces and 5 cells up.
    lanes[0] = float(f.aim_known ? f.aim_x : r.a.x + facing * kAimAhead);
    lanes[1] = float(f.aim_known ? f.aim_y : r.a.y - 5);
    lanes[2] = 1;
    lanes[4] = float(offset + kFxPoolEngineBase);
    lanes[5] = float(picture->width);
    lanes[6] = float(picture->height);
    const auto [gx, gy] = wand ? wand_grip(items, wand, *picture) : std::pair{0.0f, float(picture->height) / 2};
    lanes[8] = gx;
    lanes[9] = gy;
    if (wand) {
        lanes[10] = float(ability_number(items, wand, "item_recoil_offset_coeff", 1) * before);
        // The coefficient is in degrees per unit of recoil and the factor is pi / 180: a
        // coefficient of 5 with a recoil of 2 is 10 degrees, about 0.175 radians.
        lanes[3] = float(ability_number(items, wand, "item_recoil_rotation_coeff", 5) * before * 0.017453292);
    }
    return lanes;
}

void send_hand_lanes(HeldItemsState& s, const HandLanes& lanes, std::span<EntityState> ents,
                     const std::function<void(int slot, std::size_t offset, std::size_t len)>& upload) {
    // Unchanged lanes cost no upload. lanes_sent forces the first one, since lanes of all zeros
    // could equal the initial state.
    if (ents.empty() || (s.lanes_sent && s.lanes == lanes)) return;
    EntityState& r = ents[0];
    r.ex15 = {lanes[0], lanes[1], lanes[2], lanes[3]};
    r.ex17 = {lanes[4], lanes[5], lanes[6], lanes[7]};
    r.ex18 = {lanes[8], lanes[9], lanes[10], lanes[11]};
    if (upload) {
        upload(0, ent_offset::ex15, sizeof(EntVec4));
        // One upload covers ex17 and ex18, which relies on ex18 following ex17 directly in
        // EntityState.
        upload(0, ent_offset::ex17, 2 * sizeof(EntVec4));
    }
    s.lanes = lanes;
    s.lanes_sent = true;
}

void update_arm(HeldItemsState& s, const ArmFrame& f) {
    if (f.pool.size() < hand_pool::npc_count) return;
    if (!s.arm_tried && f.wak && f.hotspots) {
        // Set before loading, so a failed load is not repeated; until the archive and the hotspots
        // are both there, the attempt is put off.
        s.arm_tried = true;
        const HotspotTrack& hand = f.hotspots->track(kPlayerArmXml, "default", "hand");
        const Image picture = load_image_argb(*f.wak, kPlayerArmPng);
        if (hand.ok && !hand.positions.empty() && hand.positions[0].first >= 0 && picture.width > 0) {
            ArmState& a = s.arm;
            a.width = std::min(kArmSide, picture.width);
            a.height = std::min(kArmSide, picture.height);
            // Copies the picture's top left corner, packed by the arm's width and not the
            // picture's: with width 5, texel (1, 2) goes to word 11.
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    f.pool[hand_pool::arm_texel_words + size_t(y * a.width + x)] =
                        picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
            a.pivot_x = hand.offset_x;
            a.pivot_y = hand.offset_y;
            a.hand_x = float(hand.positions[0].first);
            a.hand_y = float(hand.positions[0].second);
            a.loaded = true;
        }
    }
    double rx = 0, ry = 0;
    const bool root = s.arm.loaded && f.world && f.hotspots && f.record && f.player &&
                      entity_hotspot_position(*f.hotspots, *f.world, f.at, f.player, "right_arm_root", rx, ry);
    const bool log = f.log && f.at.tick % 20 == 0;
    if (!root) {
        // The pool keeps its contents between frames, so the flag has to be cleared or the
        // previous arm would remain.
        f.pool[hand_pool::arm_present] = 0;
        if (log) {
            std::size_t comps = 0;
            if (f.world && f.player) comps = f.world->get_components(f.player, "HotspotComponent", "right_arm_root", false).size();
            std::printf("arm off: ok %d hotspot comps %zu\n", s.arm.loaded ? 1 : 0, comps);
        }
        return;
    }
    const ArmState& a = s.arm;
    // The root is stored relative to the entity's position, in the same cells.
    const float ox = float(rx - f.record->a.x), oy = float(ry - f.record->a.y);
    f.pool[hand_pool::arm_present] = 1;
    f.pool[hand_pool::arm_texels] = kFxPoolEngineBase + hand_pool::arm_texel_words;
    // Sizes go in as plain integers, unlike the root, pivot and hand, which are float bits.
    f.pool[hand_pool::arm_size] = std::uint32_t(a.width);
    f.pool[hand_pool::arm_size + 1] = std::uint32_t(a.height);
    put_float(f.pool, hand_pool::arm_root, ox);
    put_float(f.pool, hand_pool::arm_root + 1, oy);
    put_float(f.pool, hand_pool::arm_pivot, a.pivot_x);
    put_float(f.pool, hand_pool::arm_pivot + 1, a.pivot_y);
    put_float(f.pool, hand_pool::arm_hand, a.hand_x);
    put_float(f.pool, hand_pool::arm_hand + 1, a.hand_y);
    if (log)
        std::printf("arm root %+.1f %+.1f pivot %.0f %.0f hand %.0f %.0f size %dx%d facing %d\n", ox, oy, a.pivot_x,
                    a.pivot_y, a.hand_x, a.hand_y, a.width, a.height, f.record->st.y < 0 ? -1 : 1);
}

// Packs one record per NPC that holds a drawable item. A skipped NPC leaves no gap, because count
// advances after a record is written, and NPCs beyond npc_max are left out.
void update_npc_hands(HeldItemsState& s, const NpcHandsFrame& f) {
    if (f.pool.size() < hand_pool::npc_records + hand_pool::npc_words * hand_pool::npc_max) return;
    ItemImages& items = f.items;
    EntityRuntime& world = items.world;
    const bool log = f.log && f.frame % 10 == 0;
    // Limits the slots considered to the records read back, and to 4096 at most.
    const std::size_t slots = std::min(f.records.size(), std::size_t(4096));
    std::uint32_t count = 0;
    for (const auto& [npc, held] : f.npcs) {
        if (count >= hand_pool::npc_max) break;
        if (!held.item || !world.is_alive(held.item) || (f.parked && f.parked(npc))) continue;
        const EntityRecord* e = world.find_entity(npc);
        if (!e || e->gpu_slot < 1 || std::size_t(e->gpu_slot) >= slots) continue;
        const Image* picture = wand_sprite_image(items, held.item);
        if (!picture) continue;
        const std::int64_t offset = hand_picture_offset(s.pictures, f.pool, *picture);
        if (offset < 0) continue;
        const EntityState& r = f.records[size_t(e->gpu_slot)];
        const float facing = r.st.y < 0 ? -1.0f : 1.0f;
        const float middle = (r.box.z + r.box.w) / 2;
        const auto [gx, gy] = wand_grip(items, held.item, *picture);
        NpcHandRecord rec;
        // Shifted by one, so slot 7 is stored as 8 and a used record never holds 0 here.
        rec.slot_plus_one = e->gpu_slot + 1;
        rec.picture = std::uint32_t(offset) + kFxPoolEngineBase;
        rec.width = float(picture->width);
        rec.height = float(picture->height);
        // The horizontal grip is truncated to a whole texel, while grip_y keeps its fraction.
        rec.grip_x = std::int32_t(gx);
        rec.grip_y = gy;
        rec.facing_x4 = facing * 4;
        rec.box_middle_y = middle;
        // An NPC that is not aiming points 100 cells ahead and 20 cells below the middle of its
        // box.
        rec.aim_x = held.aiming ? held.aim_x : r.a.x + facing * 100;
        rec.aim_y = held.aiming ? held.aim_y : r.a.y + middle + 20;
        std::memcpy(&f.pool[hand_pool::npc_records + hand_pool::npc_words * count], &rec, sizeof rec);
        if (log)
            std::printf("npc %d gpu %d at %.1f,%.1f (rt %.1f,%.1f) item %d aim %.0f,%.0f box %.1f %.1f\n", npc,
                        e->gpu_slot, r.a.x, r.a.y, e->x, e->y, held.item, rec.aim_x, rec.aim_y, r.box.z, r.box.w);
        ++count;
    }
    // Written even when it is 0, so that records left from an earlier frame fall outside the
    // count.
    f.pool[hand_pool::npc_count] = count;
    if (log) std::printf("frame %d: npc hands %u (hold %zu)\n", f.frame, count, f.npcs.size());
}

}  // namespace kr
