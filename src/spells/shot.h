#pragma once
// One cast of a wand as gun.lua builds it: the root shot with its projectile
// entries, each entry's triggers owning payload shots of their own, and what
// the cast reported beside the shot.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kr {

struct Shot;

struct ShotTrigger {
    int32_t kind = 0;    // 1 timer, 2 hit world, 3 death
    int32_t frames = 0;  // the timer's frames (kind 1), else 0
    // Owned; never moves once created, so references to it stay valid while the tree grows.
    std::unique_ptr<Shot> payload;
};

struct ShotProjectile {
    std::string file;      // the projectile's entity file as gun.lua named it
    std::string kind_key;  // empty: the kind follows from the file and the shot's cast state
    std::vector<ShotTrigger> triggers;
};

struct Shot {
    std::map<std::string, double> numbers;     // numeric cast state; booleans as 1 and 0
    std::map<std::string, std::string> texts;  // text cast state
    std::vector<ShotProjectile> projectiles;

    // The number registered under the name in this shot (not in its payloads), else the default.
    double number(const std::string& name, double fallback) const;
    // The text registered under the name in this shot, else "".
    std::string text(const std::string& name) const;
};

struct ShotResult {
    Shot shot;
    double mana = 0;            // mana left after a successful cast
    int32_t reload_frames = 0;  // 0: the cast started no reload
    double recoil = 0;
    bool not_enough_mana = false;
    bool card_used_up = false;
    int32_t card_count = 0;
    std::vector<std::string> played_actions;
    std::vector<std::string> evaluated_actions;
    std::string error;  // the Lua error of a failed call
};

// Projectile entries of the shot and of every payload under it, at any depth.
int count_shot_projectiles(const Shot& shot);

}  // namespace kr
