/*
 * Carries one cast from the fire button to the queued shot. wand_in_hand decides whether the wand
 * may fire, and GunRuntime::fire yields a ShotResult that the rest of the tick reads. Its recoil
 * pushes the body, its played actions feed the log and the visualizer tiles, and its shot goes to
 * the create sounds, the shot scripts and spawn_shot, in that order. Scripts may alter the shot,
 * so they must run before it is spawned. PlayerCastState keeps the cast count, the wand's kick and
 * the cached sound roots between ticks.
 */
#include "spells/frame/player_cast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/gpu_write.h"
#include "spells/gun_runtime.h"
#include "spells/spells_switches.h"

namespace kr {

namespace {

constexpr const char* kVisualizerTag = "workshop_spell_visualizer";
constexpr const char* kVisualizerTileTag = "workshop_spell_visualizer_tile";
constexpr const char* kVisualizerTileFile = "data/entities/buildings/workshop_spell_visualizer_tile.xml";
constexpr const char* kEmptyCardSprite = "data/ui_gfx/gun_actions/empty.png";
constexpr double kTileStep = 16;
constexpr int kTilesPerRow = 10;
constexpr int kTileRows = 3;
constexpr int kCastPointSteps = 8;

struct Vec2 {
    float x = 0, y = 0;
};

// Besides the button, control and an aim cell, the gun's equipped wand must be the entity in the
// selected wand slot, with no item selected. The range test on the slot guards the index into
// wand_slots.
bool wand_in_hand(const CastInputs& in, const CastWorld& w) {
    const int wand = w.gun.equipped_wand();
    if (!in.fire || !in.control || in.aim_x < 0 || wand == 0 || in.selected_item_slot >= 0) return false;
    const int slot = in.selected_wand_slot;
    return slot >= 0 && slot < int(w.wand_slots.size()) && w.wand_slots[size_t(slot)] == wand;
}

void print_played(const std::vector<std::string>& played) {
    for (const std::string& id : played) std::printf(" %s", id.c_str());
    std::printf("\n");
}

// The wand's item_recoil_max, 1 without one, within [0, 2].
double wand_kick(EntityRuntime& runtime, int wand) {
    const std::vector<int> abilities = runtime.get_components(wand, "AbilityComponent", "", true);
    if (abilities.empty()) return 1;
    const std::string text = runtime.component_text_or(abilities.front(), "item_recoil_max", "1");
    // Text that is no number reads as 0, which means no kick; 3.5 is cut to 2.
    return std::clamp(std::atof(text.c_str()), 0.0, 2.0);
}

// Pushes the player's body away from the aim point and sends the two velocity lanes.
void recoil_body(CastWorld& w, Vec2 aim, double recoil) {
    EntityState& player = w.player_record;
    const float dx = aim.x - player.a.x, dy = aim.y - player.a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // An aim exactly on the player has no direction; returning here avoids a division by zero.
    if (!(length > 0)) return;
    // The record's velocity is per tick. A recoil of 60 with the aim straight to the right takes 1
    // from a.z and leaves a.w alone.
    const float push = float(recoil / 60.0);
    player.a.z -= dx / length * push;
    player.a.w -= dy / length * push;
    const float velocity[2] = {player.a.z, player.a.w};
    // Only z and w of lane a are sent, so the position in the GPU record is not overwritten.
    gpu_write_ent(w.upload, *w.upload.g, 0, ent_offset::a + ent_offset::lz, velocity, sizeof velocity);
}

// Shows the cast's cards on every visualizer: the last cast only, rows of ten, three rows at most.
void lay_out_visualizers(CastWorld& w, const std::vector<std::string>& played) {
    EntityRuntime& runtime = w.runtime;
    // All old tiles go before any new one is spawned. Inside the loop below, this would remove the
    // tiles just laid out for the previous visualizer.
    for (int tile : runtime.entities_with_tag(kVisualizerTileTag)) runtime.kill_entity(tile);
    for (int visualizer : runtime.entities_with_tag(kVisualizerTag)) {
        double x0 = 0, y0 = 0, rotation = 0, scale_x = 1, scale_y = 1;
        if (!runtime.is_alive(visualizer) || !runtime.get_transform(visualizer, x0, y0, rotation, scale_x, scale_y))
            continue;
        double x = x0, y = y0;
        int column = 0, row = 0;
        for (const std::string& id : played) {
            const ActionInfo* action = w.gun.find_action(id);
            // An action that is unknown or has no sprite still takes its place in the row, shown
            // as the empty card.
            const std::string sprite = action && !action->sprite.empty() ? action->sprite : kEmptyCardSprite;
            const std::vector<ComponentDef> extra{
                {"=SpriteComponent", {{"image_file", sprite}}},
                {"SpriteReplace", {{"image_file", sprite}, {"offset_x", "2"}, {"offset_y", "2"}, {"z_index", "1"}}},
            };
            runtime.spawn_from_xml(kVisualizerTileFile, x, y, 0, true, &extra);
            x += kTileStep;
            // The twelfth card lands in column 1 of row 1, at x0 + 16, y0 + 16. The thirtieth
            // completes the third row and ends the loop.
            if (++column < kTilesPerRow) continue;
            column = 0;
            x = x0;
            y += kTileStep;
            if (++row == kTileRows) break;
        }
    }
}

// Along the aim from the origin; along the facing when the aim is on the origin.
Vec2 aim_direction(Vec2 origin, Vec2 aim, float facing) {
    const float dx = aim.x - origin.x, dy = aim.y - origin.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Such a short vector gives no usable direction, and a length of 0 would divide by zero.
    if (length < 0.001f) return {facing >= 0 ? 1.0f : -1.0f, 0.0f};
    return {dx / length, dy / length};
}

void play_cast_sounds(const CastServices::Audio& audio, const ShotResult& result, Vec2 origin) {
    auto play = [&](std::string_view event) { audio.play(event, origin.x, origin.y, 1.0f); };
    if (result.card_used_up) play("magic_wand/action_consumed");
    if (result.not_enough_mana) play("magic_wand/out_of_mana");
    if (result.card_count == 0) play("magic_wand/casting_empty_wand");
    if (result.mana <= 0) play("magic_wand/out_of_mana");
}

// Eight steps out along the direction, pulled back a step at a time while the cell blocks.
Vec2 cast_point(const CellTestView& cells, Vec2 origin, Vec2 dir) {
    // With the origin at (100, 50) and the aim to the right, p starts at x 108; if the cells from
    // 105 on block, it stops at 104. After eight steps back it is at the origin again, which is
    // used without a test.
    Vec2 p{origin.x + kCastPointSteps * dir.x, origin.y + kCastPointSteps * dir.y};
    for (int i = 0; i < kCastPointSteps && cell_blocks_flask(cells, int32_t(std::floor(p.x)), int32_t(std::floor(p.y)));
         ++i) {
        p.x -= dir.x;
        p.y -= dir.y;
    }
    return p;
}

// Looks the file's roots up once. A file without a definition is stored with an empty list, so it
// is not asked for again. The returned reference stays valid when the map grows, since
// unordered_map does not move its elements.
const std::vector<std::string>& create_sound_roots(PlayerCastState& state, EntityDefCache& defs,
                                                   const std::string& file) {
    auto found = state.projectile_create_sounds.find(file);
    if (found != state.projectile_create_sounds.end()) return found->second;
    const EntityDef* def = defs.get(file);
    std::vector<std::string> roots = def ? def->audio_event_roots() : std::vector<std::string>{};
    return state.projectile_create_sounds.emplace(file, std::move(roots)).first->second;
}

// Plays per projectile entry, so a file that occurs twice in the shot sounds twice.
void play_create_sounds(PlayerCastState& state, CastWorld& w, const Shot& shot, Vec2 at) {
    for (const ShotProjectile& projectile : shot.projectiles)
        for (const std::string& root : create_sound_roots(state, w.defs, projectile.file))
            w.services.audio.play(root + "/create", at.x, at.y, 1.0f);
}

}  // namespace

void run_player_cast(PlayerCastState& state, const CastInputs& in, CastWorld& w) {
    if (!wand_in_hand(in, w)) return;
    const int wand = w.gun.equipped_wand();
    ShotResult result;
    // When the gun does not fire, the tick ends before the count, the kick or any sound is
    // touched.
    if (!w.gun.fire(in.frame, result)) return;
    ++state.player_cast_count;

    const SpellsSwitches& sw = spells_switches();
    // Counted before the shot scripts run, so entries they drop are still in the logged number.
    const int projectiles = count_shot_projectiles(result.shot);
    if (sw.shot_log) {
        std::printf("frame %d: cast %d projectile(s):", in.frame, projectiles);
        print_played(result.played_actions);
    }
    state.wand_recoil_kick = wand_kick(w.runtime, wand);

    // The aim is a cell of the window; adding the window's corner makes it a world position, so
    // cell 200 with the view at 1000 is 1200.
    const Vec2 aim{float(in.aim_x + in.view_x), float(in.aim_y + in.view_y)};
    if (result.recoil > 0) recoil_body(w, aim, result.recoil);
    if ((in.in_workshop || sw.workshop || in.castprobe) && !result.played_actions.empty())
        lay_out_visualizers(w, result.played_actions);

    if (in.automated) {
        std::printf("frame %d: cast %d projectile(s), mana %.0f, played:", in.frame, projectiles, result.mana);
        print_played(result.played_actions);
        if (!result.error.empty()) std::printf("gun error: %.300s\n", result.error.c_str());
    }

    // The cast starts 5 cells above the player's position, as y grows downwards.
    const Vec2 origin{w.ctrl[kCtrlPlayerX], w.ctrl[kCtrlPlayerY] - 5.0f};
    const Vec2 dir = aim_direction(origin, aim, w.ctrl[kCtrlPlayerFacing]);
    const bool audio = w.services.audio.ready && w.services.audio.play;
    if (audio) play_cast_sounds(w.services.audio, result, origin);

    const Vec2 at = cast_point(w.cells, origin, dir);
    // Comes before the shot scripts, so the sounds are those of the shot as the gun built it.
    if (audio) play_create_sounds(state, w, result.shot, at);
    const int player = w.runtime.player;
    // The script may change or drop entries of result.shot in place, and spawn_shot below takes
    // what is left.
    if (w.services.run_shot_scripts && w.runtime.tree_has_script(player, "script_shot"))
        w.services.run_shot_scripts(result.shot, at.x, at.y, dir.x, dir.y);
    // Shooter 1 is slot 0; the record keeps the herd id + 1, the projectiles want the id (-1: none).
    if (w.services.spawn_shot)
        w.services.spawn_shot(result.shot, at.x, at.y, dir.x, dir.y, in.frame, 1, w.player_record.ex8.y - 1);
    // Sent for every fired cast, whatever spawn_shot returned.
    w.runtime.send_script_event(player, "script_wand_fired", "wand_fired", {LVal::number(wand)});
}

}  // namespace kr
