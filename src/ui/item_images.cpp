/*
 * Finds the pictures, names and use counts of the player's items by reading component fields as
 * text and looking them up among the actions, the materials or the sprite files. item_icon and
 * item_display_name test what an entity carries and send it down the card, flask or wand path.
 * Wand sprites and tinted flasks come from the caches in ItemImages, filled on first request.
 * load_potion_bases has to run before the first potion_icon call, because a tint of an empty base
 * is cached as an empty picture and is not made again.
 */
#include "ui/item_images.h"

#include <algorithm>

#include "behaviours/player_inventory.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/material_inventory_summary.h"
#include "entities/sprite_frames.h"
#include "lua/lua_host.h"
#include "spells/gun_runtime.h"
#include "ui/ui_image.h"

namespace kr {
namespace {

// The field's text in the component, "" when it lacks it (nothing is added).
std::string field_text(EntityRuntime& world, int component, const std::string& field) {
    const ComponentRecord* c = world.find_component(component);
    if (!c) return {};
    auto it = c->fields.find(field);
    return it == c->fields.end() ? std::string() : it->second;
}

std::vector<int> components_of(EntityRuntime& world, int entity, std::string_view type) {
    return world.get_components(entity, type, "", true);
}

std::string translated(LuaHost* lua, const std::string& key) { return lua ? lua->translate(key) : std::string(); }

}  // namespace

const ActionInfo* card_action(ItemImages& items, int card) {
    if (!items.gun) return nullptr;
    const std::vector<int> actions = components_of(items.world, card, "ItemActionComponent");
    return items.gun->find_action(first_component_field(items.world, actions, "action_id"));
}

void load_potion_bases(ItemImageCaches& caches, const Wak& wak) {
    Image& world = caches.potion_bases[0];
    world = Image{};
    if (!load_sprite_frames_sized(wak, "data/items_gfx/potion.png", "", world.pixels, world.width, world.height))
        world = Image{};
    caches.potion_bases[1] = load_image_argb(wak, "data/ui_gfx/items/potion.png");
}

// A graphics_color of 0 counts as unset. The final OR forces full alpha, so 0x00204060 becomes
// 0xff204060, and colours that differ in alpha alone share one entry in potion_icons.
uint32_t potion_tint(const MaterialTable* materials, std::string_view material) {
    if (material.empty()) return 0xffb0b0b0u;
    const MaterialDef* m = materials ? materials->find(material) : nullptr;
    if (!m) return 0xff4080c0u;
    return (m->graphics_color != 0 ? m->graphics_color : m->wang_color) | 0xff000000u;
}

Image tint_potion(const Image& base, uint32_t colour) {
    Image out = base;
    for (uint32_t& p : out.pixels) {
        if ((p >> 24) == 0) continue;
        // A blue value of 75 gives k = 0.5, so a colour channel of 200 becomes 100. From 240 up k
        // stays at 1.6, where 200 would give 320 and is clamped to 255.
        const float k = std::min(static_cast<float>(p & 0xffu) / 150.0f, 1.6f);
        uint32_t rgb = 0;
        for (int shift : {16, 8, 0}) {
            const int channel = static_cast<int>(static_cast<float>(colour >> shift & 0xffu) * k);
            rgb |= static_cast<uint32_t>(std::clamp(channel, 0, 255)) << shift;
        }
        p = (p & 0xff000000u) | rgb;
    }
    return out;
}

const Image* wand_sprite_image(ItemImages& items, int wand) {
    const std::vector<int> abilities = components_of(items.world, wand, "AbilityComponent");
    if (abilities.empty()) return nullptr;
    const std::string file = field_text(items.world, abilities.front(), "sprite_file");
    if (file.empty()) return nullptr;
    ItemImageCaches& c = items.caches;
    auto it = c.wand_sprites.find(file);
    // The file gets an entry even when its load fails, so a missing sprite is tried once and not
    // on every request.
    if (it == c.wand_sprites.end()) {
        Image picture;
        if (!items.wak ||
            !load_sprite_frames_sized(*items.wak, file, "", picture.pixels, picture.width, picture.height))
            picture = Image{};
        // Without an offset in the sprite the grip is the middle of the left edge: (0, 4.5) for a
        // picture 9 pixels high.
        std::pair<float, float> grip{0.0f, static_cast<float>(picture.height) * 0.5f};
        SpriteFrames frames;
        // A width of at least 1 shows that the first load ran, and so that wak is not null, before
        // it is dereferenced here. An offset of (0, 0) counts as not given.
        if (picture.width >= 1 && load_sprite_frames(*items.wak, file, "", frames) &&
            (frames.offset_x != 0 || frames.offset_y != 0))
            grip = {frames.offset_x, frames.offset_y};
        c.wand_sprite_offsets[file] = grip;
        // Map nodes do not move on later inserts, so the address handed out can also serve as the
        // key in turned_sprites.
        it = c.wand_sprites.emplace(file, std::move(picture)).first;
    }
    return it->second.width >= 1 ? &it->second : nullptr;
}

// The cache key is the tint and not the material, so two materials of one colour share a picture.
// Any variant other than 0 is taken as 1.
const Image* potion_icon(ItemImages& items, std::string_view material, int variant) {
    const size_t v = variant == 0 ? 0 : 1;
    const uint32_t colour = potion_tint(items.materials, material);
    auto& cache = items.caches.potion_icons[v];
    auto it = cache.find(colour);
    if (it == cache.end()) it = cache.emplace(colour, tint_potion(items.caches.potion_bases[v], colour)).first;
    return it->second.width > 0 ? &it->second : nullptr;
}

const Image* item_icon(ItemImages& items, int entity, int32_t& type, float& fill) {
    // Both are set before the first return, so a caller that gets null does not read stale values.
    type = -1;
    fill = -1;
    if (!items.inventory || !items.gun) return nullptr;
    if (items.inventory->has_component(entity, "ItemActionComponent")) {
        const ActionInfo* action = card_action(items, entity);
        if (!action) return nullptr;
        type = action->type;
        return ui_image(items.ui, action->sprite);
    }
    // Whatever is neither a card nor a material container is tried as a wand, which gives null
    // without an AbilityComponent.
    if (!items.inventory->has_component(entity, "MaterialInventoryComponent")) return wand_sprite_image(items, entity);
    std::string material;
    double total = 0;
    material_inventory_summary(items.world, entity, material, total);
    // An amount of 250 gives 0.25. Nothing caps it here, so 1500 gives 1.5.
    fill = static_cast<float>(total / 1000.0);
    return potion_icon(items, material, 1);
}

std::string spell_uses_text(ItemImages& items, int entity) {
    if (!card_action(items, entity)) return {};
    // card_action gives null without a gun runtime, so items.gun is known to be set here.
    const int32_t uses = items.gun->card_uses_remaining(entity);
    return uses < 0 ? std::string() : std::to_string(uses);
}

std::string first_component_field(EntityRuntime& world, const std::vector<int>& components, const std::string& field) {
    return components.empty() ? std::string() : field_text(world, components.front(), field);
}

// The first ItemComponent that passes each test wins; an empty name or an empty translation moves
// on to the next one. With a null lua each translation is empty, so the title is "Wand".
std::string wand_title(EntityRuntime& world, LuaHost* lua, int wand) {
    for (int item : components_of(world, wand, "ItemComponent")) {
        if (field_text(world, item, "always_use_item_name_in_ui") != "1") continue;
        const std::string name = field_text(world, item, "item_name");
        if (name.empty()) continue;
        std::string title = translated(lua, name);
        if (!title.empty()) return title;
    }
    std::string wand_word = translated(lua, "$item_wand");
    return wand_word.empty() ? std::string("Wand") : wand_word;
}

std::string item_display_name(ItemImages& items, int entity) {
    if (!items.inventory || !items.gun) return {};
    if (items.inventory->has_component(entity, "ItemActionComponent")) {
        const ActionInfo* action = card_action(items, entity);
        return action ? translated(items.lua, action->name) : std::string();
    }
    if (items.inventory->is_wand(entity)) return wand_title(items.world, items.lua, entity);
    return {};
}

}  // namespace kr
