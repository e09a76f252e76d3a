#pragma once
// The pictures and names of the player's items: a wand's sprite and grip, the
// tinted flask, a card's picture and uses left, a wand's title and the name the
// pick-up message shows. Every picture is made once for the run (a failure
// too, kept empty) and handed out by a pointer that stays valid until the
// caches go. Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/image.h"

namespace kr {

class EntityRuntime;
struct ActionInfo;
class GunRuntime;
class LuaHost;
class MaterialTable;
class PlayerInventory;
class Wak;
struct UiImageCache;

struct ItemImageCaches {
    // By a wand's sprite_file, byte for byte: the sprite's first frame, and the
    // point of it that sits in the hand.
    std::map<std::string, Image, std::less<>> wand_sprites;
    std::map<std::string, std::pair<float, float>, std::less<>> wand_sprite_offsets;
    // Variant 0: a flask in the world; variant 1: a flask in a slot.
    std::array<Image, 2> potion_bases;
    std::array<std::map<uint32_t, Image>, 2> potion_icons;  // by the opaque tint colour
    // The wand sprites turned upright for the panels, by the address of the cached sprite.
    std::map<const Image*, Image> turned_sprites;
};

// What the operations read; a null service is allowed only where an operation says what it gives then.
struct ItemImages {
    ItemImageCaches& caches;
    UiImageCache& ui;
    EntityRuntime& world;
    const Wak* wak = nullptr;  // none: no sprite is read
    const MaterialTable* materials = nullptr;
    PlayerInventory* inventory = nullptr;
    GunRuntime* gun = nullptr;
    LuaHost* lua = nullptr;
};

// The two flask pictures the tints start from, read once at start-up.
void load_potion_bases(ItemImageCaches& caches, const Wak& wak);

// The colour a flask of the material is tinted with: grey for "", blue-grey for an unknown material, else its
// graphics colour (its wang colour when that is 0), opaque.
uint32_t potion_tint(const MaterialTable* materials, std::string_view material);
// The base picture tinted by the colour: each visible pixel's blue channel b scales the colour by min(b / 150, 1.6).
Image tint_potion(const Image& base, uint32_t colour);

// The action of the card's first ItemActionComponent; null for an unknown one, or without a gun runtime.
const ActionInfo* card_action(ItemImages& items, int card);

// The first frame of the wand's sprite_file, or null; records the file's grip in wand_sprite_offsets.
const Image* wand_sprite_image(ItemImages& items, int wand);
// The flask of the material tinted, variant 0 or 1; null when the variant has no base picture.
const Image* potion_icon(ItemImages& items, std::string_view material, int variant);
// A slot's picture: a card's (type set to its action's), a flask's (fill set to its amount / 1000) or a wand's.
// type and fill are -1 when they do not apply.
const Image* item_icon(ItemImages& items, int entity, int32_t& type, float& fill);
// The uses left of a card of a known action, "" for an unlimited one and for everything else.
std::string spell_uses_text(ItemImages& items, int entity);
// The field of the first of the components, "" when the list is empty or it lacks the field.
std::string first_component_field(EntityRuntime& world, const std::vector<int>& components, const std::string& field);
// A wand's title: its item name when it asks for it, else the translation of "$item_wand", else "Wand".
std::string wand_title(EntityRuntime& world, LuaHost* lua, int wand);
// The name of an item as the pick-up message shows it: a card's translated action name, a gun wand's title,
// else "".
std::string item_display_name(ItemImages& items, int entity);

}  // namespace kr
