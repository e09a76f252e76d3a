/*
 * Rewrites what a freshly spawned entity will be drawn with by appending component definitions to
 * its extra_components list. The entry point at the bottom tries a wand, a card and a boss-bar
 * case in that order, each behind its own test. A SpriteReplace entry carries a full copy of a
 * live sprite's fields, while the card case can also append plain SpriteComponent entries. The
 * list itself is the only record of what has been done, so the tests read it again before each
 * case, and entries from one case can rule out a later one.
 */
#include "behaviours/spawned_entity_sprites.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "spells/gun_runtime.h"

namespace kr {

namespace {

constexpr const char* kReplace = "SpriteReplace";
constexpr const char* kBackgroundPrefix = "data/ui_gfx/inventory/item_bg_";

// The background file of an action type, clamped to 0-7.
std::string background_file(int type) {
    // The position in this array is the action type, so the names must keep their order: type 2
    // gives item_bg_modifier.png, and a type of 9 ends at 7, the passive one.
    static const char* const kByType[] = {"projectile", "static_projectile", "modifier", "draw_many",
                                          "material",   "other",             "utility",  "passive"};
    return std::string(kBackgroundPrefix) + kByType[std::clamp(type, 0, 7)] + ".png";
}

bool lacks_sprite_replace(const EntityRecord& e) {
    return std::none_of(e.extra_components.begin(), e.extra_components.end(),
                        [](const ComponentDef& d) { return d.type == kReplace; });
}

// Looks at entries of every type, so a SpriteReplace copy and a plain SpriteComponent both count
// once their image path starts with the background prefix.
bool lacks_item_background_sprite(const EntityRecord& e) {
    return std::none_of(e.extra_components.begin(), e.extra_components.end(), [](const ComponentDef& d) {
        return component_def_value(d, "image_file", "").rfind(kBackgroundPrefix, 0) == 0;
    });
}

std::vector<int> sprites_of(EntityRuntime& world, int entity) {
    return world.get_components(entity, "SpriteComponent", "", true);
}

// A full copy of the sprite's fields; "_enabled" "0" when it is to be left out.
ComponentDef replacement(EntityRuntime& world, int sprite, bool left_out) {
    // The id must belong to an existing component because the result is dereferenced at once;
    // callers pass ids fresh from sprites_of.
    ComponentDef d{kReplace, world.find_component(sprite)->fields};
    if (left_out) d.attrs["_enabled"] = "0";
    return d;
}

bool has_component(EntityRuntime& world, int entity, const char* type) {
    return !world.get_components(entity, type, "", true).empty();
}

// Detects a script's changes by comparing the live sprites with those of the entity's file.
// Without a definition for the file nothing counts as changed and the wand is left as it is.
void adapt_wand(EntityRuntime& world, EntityDefCache& defs, EntityRecord& e) {
    std::vector<ComponentDef> copies;
    for (const int c : sprites_of(world, e.id)) copies.push_back(replacement(world, c, false));
    bool changed = false;
    if (const EntityDef* def = defs.get(e.filename)) {
        std::vector<const ComponentDef*> file_sprites;
        for (const ComponentDef& d : def->components)
            if (d.type == "SpriteComponent") file_sprites.push_back(&d);
        // Sprites are paired by position, the first live one with the first in the file, and the
        // three fields are compared as text. Sprites beyond the shorter list are not compared.
        for (size_t i = 0; i < copies.size() && i < file_sprites.size(); ++i)
            for (const char* field : {"image_file", "offset_x", "offset_y"})
                if (component_def_value(copies[i], field, "") != component_def_value(*file_sprites[i], field, ""))
                    changed = true;
    }
    if (entity_switches().wand_debug) {
        const std::string first_image = copies.empty() ? "-" : component_def_value(copies.front(), "image_file", "");
        std::printf("on_spawned wand %d: %zu sprites, changed %d, first %s%c", e.id, copies.size(), int(changed),
                    first_image.c_str(), '\n');
    }
    // One difference is enough to append the copies of all sprites, the unchanged ones too.
    if (changed) e.extra_components.insert(e.extra_components.end(), copies.begin(), copies.end());
}

// The entity must have an ItemActionComponent, since front() is taken without a test; the caller
// checks this first. An unknown action leaves the card untouched.
void adapt_card(EntityRuntime& world, GunRuntime& gun, EntityRecord& e) {
    const std::vector<int> actions = world.get_components(e.id, "ItemActionComponent", "", true);
    const ActionInfo* action = gun.find_action(world.component_text_or(actions.front(), "action_id", ""));
    if (!action) return;
    const std::string background = background_file(action->type);
    bool identified = false;
    for (const int c : sprites_of(world, e.id)) {
        auto& fields = world.find_component(c)->fields;
        // The item_identified tag is tested first, so a sprite with both tags gets the icon and
        // not the background.
        if (world.component_has_tag(c, "item_identified")) {
            fields["image_file"] = action->sprite;
            identified = true;
        } else if (world.component_has_tag(c, "item_bg")) {
            fields["image_file"] = background;
        } else {
            continue;
        }
        // Both the text field and the runtime's enabled state are set: the copies below take over
        // the text, but is_component_enabled decides which of them are left out.
        fields["_enabled"] = "1";
        world.set_component_enabled(c, true);
    }
    // The copies are made in a second pass so that they hold the images written above. A card with
    // only an item_bg sprite does not end here and gets the two new sprites below.
    if (identified) {
        for (const int c : sprites_of(world, e.id))
            e.extra_components.push_back(replacement(world, c, !world.is_component_enabled(c)));
        return;
    }
    // The background path starts with kBackgroundPrefix, which is how a later call knows that this
    // card is done.
    e.extra_components.push_back(
        {"SpriteComponent", {{"image_file", background}, {"offset_x", "10"}, {"offset_y", "19"}, {"z_index", "-1.5"}}});
    e.extra_components.push_back(
        {"SpriteComponent", {{"image_file", action->sprite}, {"offset_x", "8"}, {"offset_y", "17"}, {"z_index", "-1.51"}}});
}

bool is_bar_sprite(EntityRuntime& world, int sprite) {
    return world.component_has_tag(sprite, "health_bar") || world.component_has_tag(sprite, "health_bar_back");
}

// A boss whose bar the HUD draws: the bar's sprites are left out of its GPU spawn.
void adapt_boss_bar(EntityRuntime& world, EntityRecord& e) {
    // A missing in_world reads as empty and so counts as drawn on the HUD; with no bar component
    // at all, any_of is false and the function leaves.
    const std::vector<int> bars = world.get_components(e.id, "BossHealthBarComponent", "", false);
    const bool on_hud = std::any_of(bars.begin(), bars.end(), [&](int c) {
        return world.component_text_or(c, "in_world", "") != "1";
    });
    const std::vector<int> sprites = sprites_of(world, e.id);
    if (!on_hud || std::none_of(sprites.begin(), sprites.end(), [&](int c) { return is_bar_sprite(world, c); }))
        return;
    // Every sprite is copied, not just the bar's: a body sprite keeps its fields, while a
    // health_bar sprite beside it gets "_enabled" "0".
    for (const int c : sprites)
        e.extra_components.push_back(replacement(world, c, !world.is_component_enabled(c) || is_bar_sprite(world, c)));
}

}  // namespace

void adapt_spawned_sprites(EntityRuntime& world, EntityDefCache& defs, GunRuntime* gun, int entity) {
    EntityRecord* e = world.find_entity(entity);
    if (!e) return;
    if (has_component(world, entity, "AbilityComponent") && lacks_sprite_replace(*e)) adapt_wand(world, defs, *e);
    if (gun && lacks_item_background_sprite(*e) && has_component(world, entity, "ItemActionComponent"))
        adapt_card(world, *gun, *e);
    // Tested again because the wand or card step may just have added SpriteReplace entries, and a
    // second set would repeat the same sprites.
    if (lacks_sprite_replace(*e)) adapt_boss_bar(world, *e);
}

}  // namespace kr
