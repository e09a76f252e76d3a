// Draws the demo game's sprite pictures: the player in its marker colour with
// its arm, the slime, the grub, the bat and the mossback with their animation strips,
// the base creature's body and shadow, the strider's body and leg segment, the burrower's and the dragon's
// heads and segments, the flasks, the two flask pictures a
// material's colour is laid over, the inventory's statistic icons, the wand, the crate (in
// red-green shades, which a physics shape tints with its material), the
// collapse pictures that chunks of loose ground are cut with, the rope
// segment, the spell cards' background and the spell icons, the castprobe
// hall's props (the training dummy, the hanging lantern, the spell refresh,
// the full heal, the spark coil, the lamp and the wisp lamp), the wisp and the
// minnow, the electricity spark and the
// spell refresh's glints,
// the projectiles with their explosion strips, and the ring emitter's
// emission picture. The frame sizes and strips are those of the sprite XML
// files beside the pictures.
// Usage: spritegen <staged game data folder>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "spritegen/sprite_canvas.h"
#include "wakpack/wak_writer.h"

namespace {

using kr::dot;
using kr::oval;
using kr::painted;
using kr::rect;
using kr::SpriteCanvas;

// No material of the demo game has this colour, so a picture of the world
// shows where the player is drawn.
constexpr uint32_t kMarker = 0xffff30d0u;
constexpr uint32_t kEye = 0xff201018u;

void write(const std::filesystem::path& path, const SpriteCanvas& canvas) {
    std::filesystem::create_directories(path.parent_path());
    kr::write_bytes_file(path, canvas.png());
}

// 10 x 16 frames: "stand" (2 frames, a blink) in the first row, "walk"
// (4 frames, the legs swinging) in the second. The feet are the last row.
void player_frame(SpriteCanvas& c, int fx, int fy, int leg_swing, bool blink) {
    c.paint({rect(3, 0, 5, 5, kMarker)}, fx, fy);  // head
    if (!blink) c.paint({dot(5, 2, kEye), dot(7, 2, kEye)}, fx, fy);
    c.paint({rect(2, 5, 6, 6, kMarker), rect(2, 9, 6, 1, 0xffa01c80u),  // body, belt, legs
             rect(3 - leg_swing, 11, 2, 5, kMarker), rect(6 + leg_swing, 11, 2, 5, kMarker)},
            fx, fy);
}

SpriteCanvas player() {
    SpriteCanvas c(40, 32);
    player_frame(c, 0, 0, 0, false);
    player_frame(c, 10, 0, 0, true);
    const int swing[4] = {-1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) player_frame(c, i * 10, 16, swing[i], false);
    return c;
}

// The player's hotspots, laid out like player.png: in every frame the right
// arm's root at the shoulder, the cape's root at the neck and the kick at the
// front foot, each a pixel of its own colour (player.xml's Hotspot colours).
constexpr uint32_t kArmRootColour = 0xffff0000u, kCapeRootColour = 0xff00ff00u, kKickColour = 0xff0000ffu;

SpriteCanvas player_hotspots() {
    SpriteCanvas c(40, 32);
    for (int f = 0; f < 6; ++f) {
        const int fx = f < 2 ? f * 10 : (f - 2) * 10, fy = f < 2 ? 0 : 16;
        c.paint({dot(6, 6, kArmRootColour), dot(4, 5, kCapeRootColour), dot(7, 15, kKickColour)}, fx, fy);
    }
    return c;
}

// The arm the HandPool draws: 5 x 3 texels, sleeve and a hand, and its hand
// hotspot at the hand.
SpriteCanvas player_arm() { return painted(5, 3, {rect(0, 0, 4, 2, 0xffa01c80u), rect(4, 0, 1, 2, 0xffe8b090u)}); }
SpriteCanvas player_arm_hotspots() { return painted(5, 3, {dot(4, 1, 0xff00ff00u)}); }

// The demo's wanderer mark, shown in the HUD and over the player's head.
SpriteCanvas wanderer_mark() {
    return painted(7, 7, {oval(3, 3, 3, 3, 0xffe0c040u), oval(3, 3, 2, 2, 0xff6a4a20u), dot(3, 3, 0xffe0c040u)});
}

// 12 x 8 frames: "stand" (2 frames of a wobble) in the first row, "walk"
// (4 frames of a squash that creeps forward) in the second.
void slime_frame(SpriteCanvas& c, int fx, int fy, double squash, double shift) {
    const double rx = 5.0 + squash, ry = 3.5 - squash;
    const double cx = fx + 6.0 + shift, cy = fy + 8.0 - ry;
    c.paint({oval(cx, cy, rx, ry, 0xff2e7a24u), oval(cx, cy - 0.5, rx - 0.8, ry - 0.8, 0xff48b838u),
             dot(int(cx) - 2, int(cy - ry) + 1, 0xffa0f090u),  // a shine
             dot(int(cx) + 1, int(cy) - 1, kEye), dot(int(cx) + 3, int(cy) - 1, kEye)});
}

// The third row is "attack" (2 frames: it stretches forward), the fourth
// "jump_prepare" (2 frames: it squashes down before a leap).
SpriteCanvas slime() {
    SpriteCanvas c(48, 32);
    slime_frame(c, 0, 0, 0.0, 0.0);
    slime_frame(c, 12, 0, 0.6, 0.0);
    const double squash[4] = {0.0, 0.8, 0.3, -0.3}, shift[4] = {-0.5, 0.0, 0.5, 0.0};
    for (int i = 0; i < 4; ++i) slime_frame(c, i * 12, 8, squash[i], shift[i]);
    slime_frame(c, 0, 16, -0.6, 1.0);
    slime_frame(c, 12, 16, -1.0, 1.5);
    slime_frame(c, 0, 24, 1.2, 0.0);
    slime_frame(c, 12, 24, 1.6, 0.0);
    return c;
}

// One of the slime's three ragdoll parts: its standing frame cut to the columns
// first ... last, neighbouring parts sharing two columns where they are joined.
SpriteCanvas slime_part(int first, int last) {
    SpriteCanvas whole(12, 8);
    slime_frame(whole, 0, 0, 0.0, 0.0);
    SpriteCanvas c(12, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = first; x <= last; ++x) c.put(x, y, whole.argb[size_t(y) * 12 + size_t(x)]);
    return c;
}

// 8 x 4 frames, one row of 2: a pale grub of three segments, the second
// frame stretched by a cell.
SpriteCanvas grub() {
    SpriteCanvas c(16, 4);
    for (int f = 0; f < 2; ++f) {
        const int fx = f * 8, stretch = f;
        for (int k = 0; k < 3; ++k) c.fill_ellipse(fx + 2.0 + k * (1.5 + 0.5 * stretch), 2.5, 1.4, 1.2, 0xffd8c8a0u);
        c.put(fx + 6 + stretch, 2, kEye);
    }
    return c;
}

// 12 x 8 frames, one row of 4: the wings up, level, down and level again.
// "stand" and "walk" are the same strip at two speeds.
// A second row of 2 is "attack": the wings swept back, the body lunging forward.
void bat_frame(SpriteCanvas& c, int fx, int fy, int wing, int lunge) {
    for (int k = 1; k <= 4; ++k) {
        const int lift = wing * k / 4;
        c.fill_rect(fx + 5 - k, fy + 3 + lift, 1, 2, 0xff3a2236u);
        c.fill_rect(fx + 6 + k - lunge, fy + 3 + lift, 1, 2, 0xff3a2236u);
    }
    c.paint({oval(6 + lunge, 4, 2, 2.5, 0xff503048u), rect(5 + lunge, 3, 2, 1, 0xffff4040u)}, fx, fy);
}

SpriteCanvas bat() {
    SpriteCanvas c(48, 16);
    const int wing[4] = {-2, 0, 2, 0};
    for (int i = 0; i < 4; ++i) bat_frame(c, i * 12, 0, wing[i], 0);
    bat_frame(c, 0, 8, -3, 1);
    bat_frame(c, 12, 8, -3, 2);
    return c;
}

// 16 x 10 frames: "stand" (1 frame) in the first row, "walk" (2 frames) in
// the second: a brown crawler under a mossy shell.
void mossback_frame(SpriteCanvas& c, int fx, int fy, int step) {
    c.paint({rect(3 + step, 8, 2, 2, 0xff4a3020u), rect(11 - step, 8, 2, 2, 0xff4a3020u),
             oval(8, 6.5, 6.5, 2.5, 0xff6a4a30u), oval(7.5, 4, 6, 3.5, 0xff5a8a30u), dot(4, 2, 0xff88b848u),
             dot(9, 1, 0xff88b848u)},
            fx, fy);
}

SpriteCanvas mossback_eye() { return painted(3, 3, {rect(0, 0, 3, 3, 0xfff0f0d0u), dot(1, 1, kEye)}); }

// 8 x 8 frames of a plain creature: "stand" (1 frame), "walk" (2 frames).
void creature_body_frame(SpriteCanvas& c, int fx, int fy, int step) {
    c.paint({rect(2 + step, 6, 1, 2, 0xff584838u), rect(5 - step, 6, 1, 2, 0xff584838u),
             oval(4, 3.5, 3.5, 3, 0xff8a7868u), dot(5, 2, kEye)},
            fx, fy);
}

// A strip of w x h frames of a creature drawn by `frame`: "stand" (1 frame)
// in the first row, "walk" (2 frames, its feet a step back and forth) in the
// second.
SpriteCanvas stand_and_walk(int w, int h, void (*frame)(SpriteCanvas& c, int fx, int fy, int step)) {
    SpriteCanvas c(2 * w, 2 * h);
    frame(c, 0, 0, 0);
    frame(c, 0, h, -1);
    frame(c, w, h, 1);
    return c;
}

// 12 x 8 frames of the sheep a polymorph makes: a woolly body, a dark face
// to the right and legs that step. The flying kinds carry pale feathers or
// dark leather over the back.
void sheep_frame(SpriteCanvas& c, int fx, int fy, int step) {
    c.paint({rect(3 + step, 6, 1, 2, 0xff3a3430u), rect(7 - step, 6, 1, 2, 0xff3a3430u),  // legs
             oval(5.5, 4.5, 4.5, 2.5, 0xffd0ccbcu), oval(5, 4, 3.5, 1.8, 0xfff4f2eau),    // wool
             rect(9, 2, 3, 3, 0xff4a403au), dot(10, 3, 0xfff0e8d0u)},                     // face and eye
            fx, fy);
}

// The grazer of the soil mound, 12 x 8 frames: "stand" (1 frame), "walk" (2
// frames) and "eat" (2 frames, its head down in the ground and chewing).
void grazer_frame(SpriteCanvas& c, int fx, int fy, int step, int head_down) {
    c.paint({rect(3 + step, 6, 1, 2, 0xff3a3020u), rect(7 - step, 6, 1, 2, 0xff3a3020u),
             oval(5.5, 4.5, 4.5, 2.5, 0xff8a6a40u), oval(5, 4, 3.5, 1.6, 0xffb08a58u),
             rect(9, 2 + head_down, 3, 3, 0xff5a4028u), dot(10, 3 + head_down, 0xfff0e8d0u)},
            fx, fy);
}

SpriteCanvas grazer() {
    SpriteCanvas c(24, 24);
    grazer_frame(c, 0, 0, 0, 0);
    grazer_frame(c, 0, 8, -1, 0);
    grazer_frame(c, 12, 8, 1, 0);
    grazer_frame(c, 0, 16, 0, 2);
    grazer_frame(c, 12, 16, 0, 3);
    return c;
}

void sheep_fly_frame(SpriteCanvas& c, int fx, int fy, int step) {
    sheep_frame(c, fx, fy, step);
    c.paint({oval(4, 1.5, 2.5, 1.2, 0xfff8f8ffu), dot(2, 1, 0xffc8d0e0u)}, fx, fy);
}

void sheep_bat_frame(SpriteCanvas& c, int fx, int fy, int step) {
    sheep_frame(c, fx, fy, step);
    c.paint({rect(2, 1 - step, 3, 1, 0xff3a2236u), rect(5, 0, 2, 2, 0xff3a2236u)}, fx, fy);
}

SpriteCanvas creature_shadow() { return painted(8, 2, {oval(4, 1, 4, 1, 0x60000000u)}); }

// The strider's body: a 12 x 8 shell with two eyes; its legs hang from the middle.
SpriteCanvas strider_body() {
    return painted(12, 8, {oval(6, 4, 6, 4, 0xff2e5a48u), oval(6, 3.5, 4.5, 2.5, 0xff4f8a6cu), dot(4, 3, 0xffe8f0a0u),
                           dot(8, 3, 0xffe8f0a0u)});
}

// A strider leg segment: 10 x 3 texels along +x from its root at the middle of the left edge, so the sprites
// kernel turns it about the root and stretches it to the segment's length.
SpriteCanvas strider_leg() {
    return painted(10, 3, {rect(0, 0, 10, 3, 0xff244636u), rect(1, 1, 8, 1, 0xff6fa888u), dot(9, 1, 0xffa8d0b0u)});
}

// The burrower's head, 7 x 7 round its middle: a pink-brown snout with a dark mouth at the front (+x, the way
// the worm step turns it) and its body segment, a 6 x 6 ringed disc.
SpriteCanvas burrower_head() {
    return painted(7, 7, {oval(3.5, 3.5, 3.5, 3.5, 0xffb06a60u), oval(3, 3.5, 2.2, 2.2, 0xffc88478u),
                          rect(5, 3, 2, 1, 0xff301818u)});
}
SpriteCanvas burrower_body() {
    return painted(6, 6, {oval(3, 3, 3, 3, 0xff9c5a52u), oval(3, 3, 2, 2, 0xffb06a60u), rect(2, 0, 1, 6, 0xff86483fu)});
}

// The dragon's head, 12 x 10 round its middle, jaws and an eye towards +x, and its body segment, a 10 x 8 scaled
// disc with a crest.
SpriteCanvas dragon_head() {
    return painted(12, 10, {oval(6, 5, 6, 5, 0xff5a1e2au), oval(5, 5, 4, 3.5, 0xff8a2c3cu),
                            rect(8, 4, 4, 2, 0xff2a0c10u), dot(7, 2, 0xfff0d040u), rect(1, 0, 2, 2, 0xffd8a050u)});
}
SpriteCanvas dragon_body() {
    return painted(10, 8, {oval(5, 4, 5, 4, 0xff6e2232u), oval(5, 4.5, 3.5, 2.5, 0xff9c3444u),
                           rect(3, 0, 4, 1, 0xffd8a050u)});
}

// A grey pebble with a pale top.
SpriteCanvas pebble() { return painted(4, 4, {oval(2, 2, 2, 1.6, 0xff6a6a70u), dot(1, 1, 0xffa8a8b0u)}); }

// A corked flask of clear glass, half full of a blue liquid.
SpriteCanvas flask() {
    return painted(8, 10,
                   {rect(3, 0, 2, 1, 0xff8a5e38u), rect(3, 1, 2, 2, 0xc0d8e8f0u), oval(4, 6.5, 4, 3.5, 0xc0d8e8f0u),
                    oval(4, 7, 3, 2.5, 0xff4070ffu), dot(2, 5, 0xffffffffu)});
}

// A flask that a material's colour is laid over: grey shades whose blue
// channel (75 in the shadow up to 255 in the highlight) scales the colour.
SpriteCanvas potion_base(int w, int h) {
    SpriteCanvas c(w, h);
    const double cx = (w - 1) * 0.5, cy = h * 0.62, rx = w * 0.5, ry = h * 0.38;
    c.paint({rect(w / 2 - 1, 0, 2, 1, 0xff8c8c8cu), rect(w / 2 - 1, 1, 2, h / 4, 0xff969696u)});
    // Lit from the upper left: brightest there, darkest at the lower right rim;
    // the light of the body's pixels is spread over 75..255.
    std::vector<std::tuple<int, int, double>> body;
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = dx * dx + dy * dy;
            if (d > 1) continue;
            const double light = 1 - 0.5 * d - 0.25 * (dx + dy);
            body.emplace_back(x, y, light);
            lo = std::fmin(lo, light);
            hi = std::fmax(hi, light);
        }
    for (const auto& [x, y, light] : body) {
        const uint32_t v = uint32_t(std::lround(75 + 180 * (light - lo) / (hi - lo)));
        c.put(x, y, 0xff000000u | v << 16 | v << 8 | v);
    }
    return c;
}

// The inventory's 7 x 7 statistic icons, light strokes on nothing.
SpriteCanvas inventory_icon(const char* name) {
    const uint32_t ink = 0xffe0d8c0u, blue = 0xff70a8ffu;
    const std::string n = name;
    if (n == "icon_gun_shuffle")
        return painted(7, 7, {rect(0, 1, 5, 1, ink), rect(2, 5, 5, 1, ink), dot(5, 0, ink), dot(1, 6, ink)});
    if (n == "icon_gun_actions_per_round")
        return painted(7, 7, {rect(0, 3, 7, 1, ink), dot(5, 1, ink), dot(5, 5, ink), dot(3, 2, ink)});
    if (n == "icon_fire_rate_wait")
        return painted(7, 7, {oval(3, 3, 3, 3, ink), oval(3, 3, 2, 2, 0), rect(3, 1, 1, 3, ink)});
    if (n == "icon_gun_reload_time")
        return painted(7, 7, {oval(3, 3, 3, 3, blue), oval(3, 3, 2, 2, 0), rect(3, 3, 3, 1, blue)});
    if (n == "icon_mana_max") return painted(7, 7, {rect(1, 1, 5, 5, blue), rect(2, 2, 3, 3, 0xffb8d8ffu)});
    if (n == "icon_mana_charge_speed")
        return painted(7, 7, {rect(3, 0, 1, 7, blue), rect(1, 2, 5, 1, blue), dot(3, 0, ink)});
    if (n == "icon_gun_capacity")
        return painted(7, 7,
                       {rect(0, 1, 3, 2, ink), rect(4, 1, 3, 2, ink), rect(0, 4, 3, 2, ink), rect(4, 4, 3, 2, ink)});
    if (n == "icon_spread_degrees")
        return painted(7, 7, {dot(0, 3, ink), rect(1, 2, 2, 3, ink), dot(5, 0, ink), dot(6, 3, ink), dot(5, 6, ink)});
    if (n == "icon_gun_permanent_actions") return painted(7, 7, {rect(1, 0, 5, 7, ink), rect(2, 1, 3, 5, 0xff8060c0u)});
    if (n == "icon_action_type") return painted(7, 7, {oval(3, 3, 3, 3, 0xffff9040u), dot(3, 3, ink)});
    if (n == "icon_mana_drain") return painted(7, 7, {rect(2, 0, 3, 5, blue), dot(3, 6, blue)});
    return painted(7, 7, {rect(1, 1, 5, 1, ink), rect(3, 1, 1, 5, ink), rect(1, 5, 5, 1, ink)});  // max uses
}

SpriteCanvas wand() {
    return painted(12, 3,
                   {rect(0, 1, 10, 1, 0xff7a4e28u), rect(0, 0, 3, 3, 0xff5a3a1eu), rect(10, 0, 2, 3, 0xff40b0ffu)});
}

// A glint of the spell refresh's sprite particles: a pale four-pointed star
// of the given arm length with a white core.
SpriteCanvas glint(int arm) {
    const int side = 2 * arm + 1;
    SpriteCanvas c(side, side);
    for (int i = 0; i < side; ++i) {
        c.put(i, arm, 0xc0fff0a0u);
        c.put(arm, i, 0xc0fff0a0u);
    }
    c.put(arm, arm, 0xffffffffu);
    if (arm > 1)
        for (int d : {-1, 1}) {
            c.put(arm + d, arm, 0xfffffff0u);
            c.put(arm, arm + d, 0xfffffff0u);
        }
    return c;
}

// The wand found on the hall floor: a longer, pale shaft with a green crystal.
SpriteCanvas wand_found() {
    return painted(14, 4,
                   {rect(0, 1, 11, 2, 0xffc8b890u), rect(0, 1, 2, 2, 0xff8a7040u), rect(11, 0, 3, 4, 0xff30d060u),
                    dot(12, 1, 0xffc0ffd0u)});
}

// The spell icons, 16 x 16 each, one per action of gun_actions.lua: a small
// emblem of what the card does on a clear ground.
SpriteCanvas spell_icon(const std::string& id) {
    SpriteCanvas c(16, 16);
    if (id == "kr_spark" || id == "kr_spark_timer") {
        c.paint({oval(8, 8, 3, 3, 0xffffe080u), oval(8, 8, 1.5, 1.5, 0xffffffffu)});
        for (int i = 2; i < 14; i += 3) c.put(i, 15 - i, 0xffffd060u);
        if (id == "kr_spark_timer") c.fill_rect(11, 1, 4, 4, 0xff60a0ffu);
    } else if (id == "kr_ember") {
        c.paint({oval(8, 9, 4.5, 4, 0xffc03810u), oval(8, 8.5, 2.5, 2.2, 0xffff9a30u)});
    } else if (id == "kr_stone_wall") {
        c.paint({rect(5, 2, 6, 12, 0xff707070u), rect(6, 3, 4, 10, 0xff8a8a8au)});
    } else if (id == "kr_haste") {
        for (int i = 0; i < 3; ++i) c.paint({rect(3, 4, 2, 8, 0xff60e0ffu), rect(5, 7, 1, 2, 0xff60e0ffu)}, i * 4);
    } else if (id == "kr_double") {
        c.paint({oval(5, 8, 2.5, 2.5, 0xfff0c040u), oval(11, 8, 2.5, 2.5, 0xfff0c040u)});
    } else if (id == "kr_homing") {
        c.paint({oval(8, 8, 5.5, 5.5, 0xffd04040u), oval(8, 8, 4, 4, 0x00000000u), oval(8, 8, 1.5, 1.5, 0xffd04040u)});
    }
    return c;
}

// Planks and nails in red-green shades without blue, for the material tint.
SpriteCanvas crate() {
    SpriteCanvas c = painted(12, 12, {rect(0, 0, 12, 12, 0xff505000u), rect(1, 1, 10, 10, 0xff909000u)});
    for (int i = 1; i < 11; ++i) c.put(i, i, 0xff606000u);
    c.paint({dot(1, 1, 0xff303000u), dot(10, 1, 0xff303000u), dot(1, 10, 0xff303000u), dot(10, 10, 0xff303000u)});
    return c;
}

// A collapse picture of loose ground: a rough blob of w x h, opaque where a
// chunk of ground breaks out.
SpriteCanvas collapse(int w, int h) {
    SpriteCanvas c(w, h);
    const double rx = w / 2.0, ry = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            const double wobble = 0.15 * ((x * 7 + y * 13) % 5) / 4.0;
            if (dx * dx + dy * dy <= 1.0 - wobble) c.put(x, y, 0xffffffffu);
        }
    return c;
}

// The frame a spell card is drawn on in the inventory.
SpriteCanvas spell_card_background() {
    return painted(16, 16,
                   {rect(0, 0, 16, 16, 0xff3a3448u), rect(1, 1, 14, 14, 0xff6a5a88u), rect(2, 2, 12, 12, 0xff241e30u)});
}

// The scripts' GUI frames, cut in 3 x 3 pieces: the grey frame (9 x 9, a light
// rim round a dark see-through middle) and the slider's amber knob (6 x 6).
SpriteCanvas gui_frame_gray() {
    return painted(9, 9, {rect(0, 0, 9, 9, 0xffb0b0b0u), rect(1, 1, 7, 7, 0xff505050u), rect(3, 3, 3, 3, 0xc0202020u)});
}

SpriteCanvas gui_knob() { return painted(6, 6, {rect(0, 0, 6, 6, 0xffc08020u), rect(2, 2, 2, 2, 0xffffd070u)}); }

// One point of a rope: a short twisted strand.
SpriteCanvas rope_segment() {
    return painted(3, 4,
                   {rect(0, 0, 3, 4, 0xff9a7040u), dot(1, 0, 0xff6a4a28u), dot(0, 2, 0xff6a4a28u),
                    dot(2, 3, 0xff6a4a28u)});
}

// The training dummy, 12 x 20, its foot on the bottom row: a straw body with
// a sack head and a target painted on its chest, on a wooden post.
// A hanging sign: a 16 x 8 board in red-green shades for the wood tint, and its 4 x 4 weight below it.
SpriteCanvas sign_board() {
    SpriteCanvas c = painted(16, 8, {rect(0, 0, 16, 8, 0xff604000u), rect(1, 1, 14, 6, 0xffa07000u)});
    c.paint({rect(3, 3, 10, 1, 0xff402800u), dot(7, 0, 0xff302000u), dot(8, 0, 0xff302000u)});
    return c;
}

SpriteCanvas sign_weight() {
    return painted(16, 13, {rect(6, 9, 4, 4, 0xff505050u), rect(7, 10, 2, 2, 0xff808080u)});  // in the board's frame
}

// A plank of 24 x 4 in red-green shades for the wood tint: a darker rim, a grain line and two nail heads.
SpriteCanvas plank() {
    SpriteCanvas c = painted(24, 4, {rect(0, 0, 24, 4, 0xff584000u), rect(1, 1, 22, 2, 0xff987000u)});
    c.paint({rect(4, 2, 15, 1, 0xff785800u), dot(2, 1, 0xff302000u), dot(21, 1, 0xff302000u)});
    return c;
}

// A stone block of 10 x 10 and a barrel of 8 x 10 with its hoops.
SpriteCanvas stone_block() {
    SpriteCanvas c = painted(10, 10, {rect(0, 0, 10, 10, 0xff606060u), rect(1, 1, 8, 8, 0xff8a8a8au)});
    c.paint({dot(3, 3, 0xff707070u), dot(6, 5, 0xff707070u), dot(4, 7, 0xff707070u)});
    return c;
}

// The drone, 10 x 6: a grey hull with a darker rim, a red eye at the front and
// two rotor stubs on top.
SpriteCanvas drone() {
    return painted(10, 6,
                   {rect(1, 1, 8, 4, 0xff46505au), rect(2, 2, 6, 2, 0xff7a8896u), dot(7, 2, 0xffe02020u),
                    rect(1, 0, 2, 1, 0xff30363cu), rect(7, 0, 2, 1, 0xff30363cu), rect(3, 5, 4, 1, 0xff30363cu)});
}

// The drone's bolt, 3 x 3: a pale blue dot with a dim rim.
SpriteCanvas drone_bolt() {
    return painted(3, 3, {rect(0, 1, 3, 1, 0xff4060c0u), rect(1, 0, 1, 3, 0xff4060c0u), dot(1, 1, 0xffb0d0ffu)});
}

// A gold nugget, 6 x 4: a lump of gold with a shine.
SpriteCanvas gold_nugget() {
    return painted(6, 4, {oval(3, 2, 3, 2, 0xffb08010u), oval(2.5, 1.5, 2, 1.2, 0xffe0b020u), dot(2, 1, 0xfffff0a0u)});
}

SpriteCanvas water_barrel() {
    return painted(8, 10,
                   {rect(0, 0, 8, 10, 0xff604000u), rect(1, 0, 6, 10, 0xff906000u), rect(0, 2, 8, 1, 0xff404040u),
                    rect(0, 7, 8, 1, 0xff404040u)});
}

SpriteCanvas dummy_target() {
    return painted(12, 20,
                   {rect(5, 4, 2, 15, 0xff7a4e28u), rect(3, 19, 6, 1, 0xff5a3a1eu),     // post, foot
                    rect(0, 7, 12, 2, 0xffc8a050u), oval(6, 9.5, 3.5, 4, 0xffd8b860u),  // arms, body
                    oval(6, 3, 3, 3, 0xffb89870u), oval(6, 9.5, 2, 2, 0xffd02020u),     // head, target
                    oval(6, 9.5, 1, 1, 0xfff0e0c0u), rect(1, 7, 1, 2, 0xffa08040u),     // straw ends
                    rect(10, 7, 1, 2, 0xffa08040u)});
}

// The hanging lantern, 7 x 20: a chain of 12 rows up to the ceiling above the
// origin, under it a brass cap, a warm glass body and a foot.
SpriteCanvas temple_lantern() {
    SpriteCanvas c(7, 20);
    for (int y = 0; y < 12; ++y) c.put(3, y, y % 2 ? 0xff806a40u : 0xff5a4a30u);
    c.paint({rect(1, 12, 5, 1, 0xffb08a30u), rect(0, 13, 7, 5, 0xffb08a30u), rect(1, 13, 5, 5, 0xffffd890u),
             rect(2, 14, 3, 3, 0xffffffe0u), rect(1, 18, 5, 1, 0xffb08a30u), dot(3, 19, 0xff806a40u)});
    return c;
}

// The spell refresh, 10 x 10: a violet orb with a bright rune across it.
SpriteCanvas spell_refresh() {
    return painted(10, 10,
                   {oval(5, 5, 5, 5, 0xff6030a0u), oval(5, 5, 3.8, 3.8, 0xffa060f0u), rect(4, 2, 2, 6, 0xfff0d8ffu),
                    rect(2, 4, 6, 2, 0xfff0d8ffu), dot(3, 2, 0xffffffffu)});
}

// The full heal, 9 x 8: a red heart with a shine.
SpriteCanvas heart_fullhp() {
    SpriteCanvas c = painted(9, 8, {oval(2.5, 2.5, 2.5, 2.5, 0xffd02030u), oval(6.5, 2.5, 2.5, 2.5, 0xffd02030u)});
    for (int y = 3; y < 8; ++y) c.fill_rect(y - 3, y, 9 - 2 * (y - 3), 1, 0xffd02030u);
    c.paint({dot(2, 1, 0xffffc0c0u), dot(1, 2, 0xffffc0c0u)});
    return c;
}

// The spark coil, 7 x 10, standing on the floor at the wire's left end: a
// copper winding round an iron core under a bright terminal.
SpriteCanvas spark_coil() {
    SpriteCanvas c = painted(7, 10, {rect(0, 8, 7, 2, 0xff404448u), rect(2, 1, 3, 7, 0xff606468u)});
    for (int y = 2; y < 8; y += 2) c.fill_rect(1, y, 5, 1, 0xffc07830u);
    c.fill_rect(2, 0, 3, 1, 0xfff0f0ffu);
    return c;
}

// The lamp, 7 x 11, standing on the floor at the wire's right end: a glass
// bulb with a filament on a dark foot.
SpriteCanvas lamp() {
    return painted(7, 11,
                   {rect(1, 8, 5, 3, 0xff383028u), oval(3.5, 4, 3.5, 4, 0xc0f0f0d0u), rect(3, 3, 1, 5, 0xffffd070u)});
}

// The wisp lamp, 7 x 12: a dark post under a hollow cage of pale green glass that its wisp leaves.
SpriteCanvas wisp_lamp() {
    return painted(7, 12, {rect(2, 7, 3, 5, 0xff2c3430u), rect(0, 11, 7, 1, 0xff2c3430u),
                           oval(3.5, 3.5, 3.5, 3.5, 0xa0a8f0c8u), oval(3.5, 3.5, 2, 2, 0x40d0fff0u)});
}

// The wisp, 5 x 5: a pale cyan glow round a white core.
SpriteCanvas wisp() {
    return painted(5, 5, {oval(2.5, 2.5, 2.5, 2.5, 0x8090f0ffu), oval(2.5, 2.5, 1.3, 1.3, 0xfff0ffffu)});
}

// The minnow, 6 x 3, facing right: a silver body with a darker back, a forked tail and an eye.
SpriteCanvas minnow() {
    return painted(6, 3, {oval(3.5, 1.5, 2.5, 1.5, 0xffb8c8d0u), rect(2, 0, 3, 1, 0xff607888u),
                          dot(0, 0, 0xff8098a8u), dot(0, 2, 0xff8098a8u), dot(1, 1, 0xff8098a8u),
                          dot(5, 1, 0xff182028u)});
}

// The torch, 3 x 9: a wooden stick under a pitch-dark head that its flame sits on.
SpriteCanvas torch() { return painted(3, 9, {rect(1, 2, 1, 7, 0xff6a4526u), rect(0, 0, 3, 2, 0xff302418u)}); }

// The electricity spark, 5 x 5: a white core in a blue glow.
SpriteCanvas electricity() {
    return painted(5, 5, {oval(2.5, 2.5, 2.5, 2.5, 0x9060a0ffu), oval(2.5, 2.5, 1.2, 1.2, 0xffffffffu)});
}

// The spark, two 5 x 3 frames side by side: a white-hot head on the right
// (the way it flies) with a fading tail that flickers between the frames.
SpriteCanvas spark() {
    SpriteCanvas c(10, 3);
    for (int f = 0; f < 2; ++f) {
        const int fx = f * 5;
        c.put(fx + 0, 1, f ? 0x00000000u : 0x90ffd070u);
        c.put(fx + 1, 1, f ? 0x90ffd070u : 0xc0ffe090u);
        c.put(fx + 2, 1, 0xe0fff0b0u);
        c.put(fx + 3, 1, 0xffffffffu);
        c.put(fx + 4, 1, 0xfffffff0u);
        c.put(fx + 3, 0, f ? 0x80fff0a0u : 0xa0fff0a0u);
        c.put(fx + 3, 2, f ? 0xa0fff0a0u : 0x80fff0a0u);
    }
    return c;
}

// The ember, two 6 x 6 frames side by side: a glowing coal whose hot core
// shifts as it tumbles.
SpriteCanvas ember() {
    SpriteCanvas c(12, 6);
    for (int f = 0; f < 2; ++f) {
        c.paint({oval(3, 3, 2.8, 2.6, 0xffc03810u), oval(2.7 + 0.6 * f, 2.8, 1.8, 1.6, 0xffff7a20u),
                 oval(2.5 + f, 2.6, 0.9, 0.9, 0xffffd060u)},
                f * 6);
    }
    return c;
}

// The stone wall, 6 x 16: a grey slab with lighter chips and a dark crack.
SpriteCanvas stone_wall() {
    SpriteCanvas c = painted(6, 16, {rect(0, 0, 6, 16, 0xff585858u), rect(1, 1, 4, 14, 0xff707070u)});
    for (const int y : {2, 7, 12}) c.put(2, y, 0xff8a8a8au);
    for (const int y : {4, 10}) c.put(4, y, 0xff8a8a8au);
    for (int y = 5; y < 10; ++y) c.put(1 + (y % 3 == 0), y, 0xff404040u);
    return c;
}

// An explosion strip: `frames` square frames of `side` pixels in one row. A
// fire ball with a white-hot core grows, the core cools and shrinks, and the
// last frames turn into a thin ring of smoke; the first frame is the
// brightest, so the explosion's colour is a warm orange.
SpriteCanvas explosion(int side, int frames) {
    SpriteCanvas c(side * frames, side);
    const double half = side / 2.0;
    for (int f = 0; f < frames; ++f) {
        const double t = double(f) / double(frames - 1);
        const double cx = f * side + half, cy = half;
        const double r = (half - 1.0) * (0.45 + 0.55 * t);
        if (t < 0.7) {
            c.fill_ellipse(cx, cy, r, r, 0xffe06018u);
            c.fill_ellipse(cx, cy, r * (0.75 - 0.3 * t), r * (0.75 - 0.3 * t), 0xffff9a30u);
            if (t < 0.5) c.fill_ellipse(cx, cy, r * (0.45 - 0.5 * t), r * (0.45 - 0.5 * t), 0xfffff0c0u);
            // Burning scraps thrown past the rim.
            for (int k = 0; k < 8; ++k) {
                const double a = k * 0.785398 + f * 0.4;
                c.put(int(cx + (r + 1.0) * std::cos(a)), int(cy + (r + 1.0) * std::sin(a)), 0xffffc050u);
            }
        } else {
            c.fill_ellipse(cx, cy, r, r, 0x90585050u);
            c.fill_ellipse(cx, cy, r * 0.7, r * 0.7, t < 0.9 ? 0x70a04020u : 0x00000000u);
        }
    }
    return c;
}

// The ring emitter's emission picture, 16 x 16: a ring of radius 6 whose
// pixels carry the tick they emit on in green (one turn in 16 ticks) and a
// full emission chance in red.
SpriteCanvas ring_emitter() {
    SpriteCanvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x + 0.5 - 8.0, dy = y + 0.5 - 8.0;
            if (std::abs(std::hypot(dx, dy) - 6.0) >= 0.75) continue;
            const double turn = (std::atan2(dy, dx) + 3.14159265358979) / 6.28318530717959;
            const uint32_t tick = uint32_t(turn * 16.0) % 16u;
            c.put(x, y, 0xffff0000u | (tick << 8));
        }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spritegen <staged game data folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path data = argv[1];
        write(data / "entities/player/gfx/player.png", player());
        write(data / "entities/player/gfx/player_hotspots.png", player_hotspots());
        write(data / "enemies_gfx/player_arm.png", player_arm());
        write(data / "enemies_gfx/player_arm_hotspots.png", player_arm_hotspots());
        write(data / "ui_gfx/status_indicators/kr_wanderer.png", wanderer_mark());
        write(data / "entities/animals/gfx/kr_slime.png", slime());
        write(data / "entities/animals/gfx/kr_bat.png", bat());
        write(data / "entities/animals/gfx/kr_grub.png", grub());
        write(data / "entities/animals/gfx/mossback.png", stand_and_walk(16, 10, mossback_frame));
        write(data / "entities/animals/gfx/mossback_eye.png", mossback_eye());
        write(data / "entities/animals/gfx/creature_body.png", stand_and_walk(8, 8, creature_body_frame));
        write(data / "entities/animals/gfx/creature_shadow.png", creature_shadow());
        write(data / "entities/animals/gfx/sheep.png", stand_and_walk(12, 8, sheep_frame));
        write(data / "entities/animals/gfx/kr_grazer.png", grazer());
        write(data / "entities/animals/gfx/kr_strider_body.png", strider_body());
        write(data / "entities/animals/gfx/kr_strider_leg.png", strider_leg());
        write(data / "entities/animals/gfx/sheep_fly.png", stand_and_walk(12, 8, sheep_fly_frame));
        write(data / "entities/animals/gfx/sheep_bat.png", stand_and_walk(12, 8, sheep_bat_frame));
        write(data / "entities/animals/gfx/kr_burrower_head.png", burrower_head());
        write(data / "entities/animals/gfx/kr_burrower_body.png", burrower_body());
        write(data / "entities/animals/gfx/kr_dragon_head.png", dragon_head());
        write(data / "entities/animals/gfx/kr_dragon_body.png", dragon_body());
        write(data / "items_gfx/flask.png", flask());
        write(data / "items_gfx/kr_pebble.png", pebble());
        write(data / "items_gfx/wand.png", wand());
        write(data / "items_gfx/kr_wand_found.png", wand_found());
        write(data / "props_gfx/crate.png", crate());
        for (const auto& [name, w, h] : {std::tuple{"1", 10, 8}, std::tuple{"2", 14, 10}, std::tuple{"3", 8, 12}})
            write(data / (std::string("props_gfx/collapse_") + name + ".png"), collapse(w, h));
        write(data / "props_gfx/kr_rope_segment.png", rope_segment());
        write(data / "props_gfx/dummy_target.png", dummy_target());
        write(data / "props_gfx/kr_sign_board.png", sign_board());
        write(data / "props_gfx/kr_sign_weight.png", sign_weight());
        write(data / "props_gfx/kr_stone_block.png", stone_block());
        write(data / "props_gfx/kr_plank.png", plank());
        write(data / "props_gfx/kr_water_barrel.png", water_barrel());
        write(data / "enemies_gfx/kr_drone.png", drone());
        write(data / "projectiles_gfx/kr_drone_bolt.png", drone_bolt());
        write(data / "items_gfx/kr_goldnugget.png", gold_nugget());
        for (const auto& [name, first, last] :
             {std::tuple{"left", 0, 5}, std::tuple{"middle", 4, 8}, std::tuple{"right", 7, 11}})
            write(data / (std::string("ragdolls/kr_slime/") + name + ".png"), slime_part(first, last));
        write(data / "props_gfx/temple_lantern.png", temple_lantern());
        write(data / "items_gfx/spell_refresh.png", spell_refresh());
        write(data / "items_gfx/heart_fullhp.png", heart_fullhp());
        write(data / "ui_gfx/inventory/item_bg_spell.png", spell_card_background());
        write(data / "ui_gfx/decorations/9piece0_gray.png", gui_frame_gray());
        write(data / "ui_gfx/decorations/9piece0.png", gui_knob());
        write(data / "items_gfx/potion.png", potion_base(8, 10));
        write(data / "ui_gfx/items/potion.png", potion_base(16, 16));
        for (const char* icon :
             {"icon_gun_shuffle", "icon_gun_actions_per_round", "icon_fire_rate_wait", "icon_gun_reload_time",
              "icon_mana_max", "icon_mana_charge_speed", "icon_gun_capacity", "icon_spread_degrees",
              "icon_gun_permanent_actions", "icon_action_type", "icon_mana_drain", "icon_action_max_uses"})
            write(data / "ui_gfx/inventory" / (std::string(icon) + ".png"), inventory_icon(icon));
        for (const char* id :
             {"kr_spark", "kr_ember", "kr_stone_wall", "kr_haste", "kr_double", "kr_homing", "kr_spark_timer"})
            write(data / "ui_gfx/gun_actions" / (std::string(id) + ".png"), spell_icon(id));
        write(data / "props_gfx/kr_spark_coil.png", spark_coil());
        write(data / "props_gfx/kr_lamp.png", lamp());
        write(data / "props_gfx/kr_wisp_lamp.png", wisp_lamp());
        write(data / "entities/animals/gfx/kr_wisp.png", wisp());
        write(data / "entities/animals/gfx/kr_minnow.png", minnow());
        write(data / "props_gfx/kr_torch.png", torch());
        write(data / "particles/kr_electricity.png", electricity());
        for (const auto& [n, arm] : {std::pair{"1", 2}, std::pair{"2", 3}, std::pair{"3", 1}})
            write(data / (std::string("particles/kr_glint_") + n + ".png"), glint(arm));
        write(data / "projectiles_gfx/kr_spark.png", spark());
        write(data / "projectiles_gfx/kr_ember.png", ember());
        write(data / "projectiles_gfx/kr_stone_wall.png", stone_wall());
        write(data / "particles/image_emitters/kr_ring.png", ring_emitter());
        struct Strip {
            const char* file;
            int side, frames;
        };
        for (const Strip& s :
             {Strip{"explosion_008.png", 16, 5}, Strip{"explosion_012.png", 24, 5}, Strip{"explosion_032.png", 40, 6},
              Strip{"explosion_064.png", 64, 6}, Strip{"explosion_128.png", 96, 7}})
            write(data / "particles" / s.file, explosion(s.side, s.frames));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spritegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
