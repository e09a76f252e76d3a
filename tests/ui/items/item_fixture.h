#pragma once
// A small gun with a bolt card, wand sprites with and without a grip, the two
// flask base pictures, a few materials and translations, and the item
// operations bound over them.
#include <map>
#include <string>
#include <vector>

#include "behaviours/player_inventory.h"
#include "data/fixtures/added_material.h"
#include "data/material_table.h"
#include "spells/gun_test_support.h"
#include "ui/item_images.h"
#include "ui/ui_image.h"

namespace kr::test {

// A 4 x 1 base picture: blue 75, blue 255, a transparent texel and blue 150.
const std::vector<uint32_t> kBase = {0xff00004bu, 0x80ffff00u | 0xffu, 0x00123456u, 0xff000096u};

inline std::map<std::string, std::string> item_files() {
    auto files = small_gun_files();
    files["data/items_gfx/potion.png"] = png_file(4, 1, kBase);
    files["data/ui_gfx/items/potion.png"] = png_file(4, 1, kBase);
    files["bolt.png"] = png_file(2, 2, {0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u});
    files["data/items_gfx/plain_wand.png"] = png_file(6, 4, std::vector<uint32_t>(24, 0xff808080u));
    files["data/items_gfx/gripped.png"] = png_file(8, 2, std::vector<uint32_t>(16, 0xff808080u));
    files["data/items_gfx/gripped.xml"] =
        R"(<Sprite filename="data/items_gfx/gripped.png" offset_x="2" offset_y="1" default_animation="stand">)"
        R"(<RectAnimation name="stand" pos_x="0" pos_y="0" frame_count="1" frame_width="8" frame_height="2"/>)"
        R"(</Sprite>)";
    files["data/ui_gfx/inventory/icon_mana_max.png"] = png_file(5, 3, std::vector<uint32_t>(15, 0xffffffffu));
    files["data/ui_gfx/inventory/icon_gun_permanent_actions.png"] =
        png_file(4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    files["data/translations/common.csv"] =
        ",en,de,\nitem_wand,Rod,Stab,\nkr_named,Old Oak,Alte Eiche,\nBolt,Bolt of light,Blitz,\n";
    return files;
}

struct ItemFixture : GunFixture {
    explicit ItemFixture(const std::map<std::string, std::string>& files = item_files()) : GunFixture(files) {
        ui.wak = wak.get();
        load_potion_bases(caches, *wak);
        add_test_material(table, "water").graphics_color = 0x204080;
        add_test_material(table, "brine").wang_color = 0x00204080;  // the same colour by its wang colour
        add_test_material(table, "lava").graphics_color = 0xc8c8c8;
    }
    ItemImages items() { return {caches, ui, world, wak.get(), &table, &inventory, &gun, &gun.lua()}; }
    int flask(const std::string& mix) {
        const int e = world.create_entity("flask");
        world.add_component(e, "MaterialInventoryComponent", {{"count_per_material_type.mix", mix}});
        return e;
    }

    ItemImageCaches caches;
    UiImageCache ui;
    MaterialTable table;
    PlayerInventory inventory{world, &gun};
};

}  // namespace kr::test
